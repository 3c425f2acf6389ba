// tcGuiMeter (kind 13): one or two level bars with peak marker, an overload
// lamp per channel, a background picture and a scale of eleven labels.
// Owned by the bench's list; the owner pushes levels from the meter timer.
// GUI thread only.
#pragma once

#include "gui_object.h"

#include <array>
#include <cstdint>
#include <span>

class tcGuiImage;

class tcGuiMeter final : public tcGuiObject
{
public:
    enum Style : int {
        METER_VU30 = 0,
        METER_VU40,
        METER_VU60,
        METER_VUFS30,
        METER_VUFS40,
        METER_VUFS60,
        METER_GR20,
        METER_GR30,
        METER_STYLE_COUNT
    };
    static constexpr int MAX_CHANNELS = 2;
    static constexpr int LABELS = 11;
    static constexpr int PEAK_THICKNESS = 5;
    static constexpr int FRAMES = 6; // frames expected in the bar and lamp images

    tcGuiMeter(tcBenchMaster *owner, std::string_view id, int index);

    tcGuiObject *clone(tcBenchMaster *owner) const override;
    void prepare() override;
    void paint(QPainter &p) override;
    bool accepts_left() const override { return false; }
    // A caption position given by the skin turns the scale labels on.
    void set_text_x(int v) override;
    void set_text_y(int v) override;

    // Owner's push, one entry per channel (byte 255 = 0 dB, 0.25 dB a step).
    // Repaints, through m_parent, only the bars (and with clip on, the lamps)
    // of the channels that changed.
    void set_levels(std::span<const uint8_t> levels, std::span<const uint8_t> peaks, std::span<const bool> overs);
    void set_style(int style, bool clip, int channels);
    void set_active(int channel, bool active);
    // Stale readings: the last picture stays, greyed, until cleared. Repaints the
    // whole meter when it changes.
    void set_dimmed(bool dimmed);
    bool dimmed() const { return m_dimmed; }

    // The style code of a skin word ("VU30" ...), -1 for another word.
    static int style_from_word(const char *word);
    // Pixel position of level byte b in the current style's table (vertical:
    // unlit pixels from the top; horizontal: lit pixels from the left).
    int table_pos(uint8_t b) const;
    // Skin-pixel rectangles of a channel's bar and lamp.
    QRect bar_rect(int channel) const;
    QRect lamp_rect(int channel) const;
    // Label n (0 = top / right end) of the current style.
    static const char *label(int style, int n);
    // Offset of label n along the bar (x for horizontal, y for vertical).
    QPoint label_pos(int n) const;

    int m_style = METER_VU30;
    bool m_clip = false;
    int m_channels = 2;
    bool m_vertical = true;
    std::array<int, MAX_CHANNELS> m_bar_x{0, 10};
    std::array<int, MAX_CHANNELS> m_bar_y{0, 0};
    std::array<int, MAX_CHANNELS> m_lamp_x{0, 10};
    std::array<int, MAX_CHANNELS> m_lamp_y{0, 0};
    std::array<bool, MAX_CHANNELS> m_active{true, true};
    std::array<uint8_t, MAX_CHANNELS> m_level{0, 0};
    std::array<uint8_t, MAX_CHANNELS> m_peak{0, 0};
    std::array<bool, MAX_CHANNELS> m_over{false, false};
    bool m_dimmed = false;
    int m_bar_w = 8, m_bar_h = 200; // one frame of the bar image
    int m_lamp_w = 0, m_lamp_h = 0; // one frame of the lamp image
    tcGuiImage *m_bar_image = nullptr;
    tcGuiImage *m_lamp_image = nullptr;
    tcGuiImage *m_bg_image = nullptr;
    bool m_caption_given = false;
    QRect m_labels_rect;                       // what the scale labels cover, skin pixels
    std::array<QRect, LABELS> m_label_rects{}; // each label's own, skin pixels
    std::array<int, LABELS> m_label_v{};       // vertical meters: y offsets
    std::array<int, LABELS> m_label_h{};       // horizontal meters: x offsets

private:
    // Tables by span: 20, 30, 40 and 60 dB.
    enum Span { SPAN_20, SPAN_30, SPAN_40, SPAN_60, SPAN_COUNT };
    static Span span_of(int style);
    static int lit_frame(int style);
    bool has_peak() const { return m_style <= METER_VUFS60; }
    void paint_bar(QPainter &p, int channel) const;
    // Skin pixels of a channel's bar that differ between showing level `la` with peak
    // `pa` and level `lb` with peak `pb`: the rows (vertical) or columns (horizontal)
    // from the first to the last that can differ; empty when none does.
    QRect changed_part(int channel, uint8_t la, uint8_t pa, uint8_t lb, uint8_t pb) const;
    void layout_labels();

    std::array<std::array<int16_t, 256>, SPAN_COUNT> m_tables{};
};
