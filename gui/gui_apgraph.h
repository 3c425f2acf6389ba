// tcGuiApGraph (kind 14): a channel's audio spectrum (or oscilloscope trace)
// and gain reduction, with an optional curve editor attached as its dragger.
// Nine placements ("position1" to "position9") let the owner move and resize
// it. Owned by the bench's list; fed by the main control group from the
// meter timer. GUI thread only.
#pragma once

#include "gui_graph.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

// The graph's own dragger while no curve editor is shown: takes the input
// and draws nothing.
class tcSpectrumDragger final : public tcGuiGraphDragger
{
    Q_OBJECT
public:
    using tcGuiGraphDragger::tcGuiGraphDragger;
};

class tcGuiApGraph final : public tcGuiGraph
{
public:
    static constexpr int PLACEMENTS = 9;
    static constexpr int DATA_BYTES = 500;
    static constexpr int LEVEL_TABLES = 8;
    // Display flags.
    enum : int { SHOW_EDITOR = 1, SHOW_AUDIO = 2, SHOW_GAIN_REDUCTION = 4 };

    tcGuiApGraph(tcBenchMaster *owner, std::string_view id, int index);
    ~tcGuiApGraph() override;

    void prepare() override;
    void draw_layer_background(QPainter &p) override;
    void draw_layer_under_grid(QPainter &p) override;
    void draw_layer_over_grid(QPainter &p) override;
    void draw_layer_top(QPainter &p) override;
    void draw_layer_live(QPainter &p) override;

    bool left_press(int x, int y) override;
    void release(int x, int y) override;
    bool right_press(int x, int y) override;
    void drag(int x, int y, int modifiers) override;
    void hover(int x, int y, int modifiers) override;
    void wheel(int steps, int modifiers) override;
    void double_click(int x, int y) override;
    bool accepts_right() const override { return true; }
    bool accepts_wheel() const override { return true; }
    bool accepts_double_click() const override { return true; }
    bool accepts_hover() const override { return true; }

    // Moves the graph to placement n (0 to 8); nothing for n above 8 or for
    // the current placement.
    void select_layout(int n);
    int layout() const { return m_layout; }
    // Display flags (SHOW_*): rebuilds the title and redraws.
    void set_display(int flags);
    int display() const { return m_display; }
    void set_channel(int channel, bool stereo);
    void set_extra_title(const QString &text);
    // Level table used for the spectrum trace, 0 to 7 (each 3 dB higher).
    void set_level_table(int t);
    // The oscilloscope option: the data bytes are signed samples drawn about the
    // plot's middle instead of spectrum levels. Repaints when it changes.
    void set_scope(bool on);
    // Stale data: the last trace stays, greyed, until cleared. Repaints the plot
    // when it changes.
    void set_dimmed(bool dimmed);
    bool dimmed() const { return m_dimmed; }
    bool scope() const { return m_scope; }
    // Copies 500 bytes (fewer are zero-filled) and repaints the plot when the
    // audio or gain-reduction display is on.
    void set_data(std::span<const uint8_t> bytes);
    // Zeroes the data and repaints the plot.
    void clear_data();
    // Attaches a curve editor (not owned; may be null). It is used while
    // SHOW_EDITOR is set and receives the plot size now and on every layout.
    void set_dragger(tcGuiGraphDragger *dragger);
    tcGuiGraphDragger *dragger() const { return m_dragger; }
    tcGuiGraphDragger *spectrum_dragger() const { return m_spectrum.get(); }
    // The dragger that takes input and draws: the editor with SHOW_EDITOR,
    // else the spectrum dragger.
    tcGuiGraphDragger *active_dragger() const;

    // Pixel row (skin pixels) of byte b in level table t.
    int level_y(int t, uint8_t b) const { return m_level_tables[t][b]; }
    const std::array<uint8_t, DATA_BYTES> &data() const { return m_data; }
    // The trace's points in skin pixels (what the live layer draws).
    void trace(std::array<QPoint, DATA_BYTES> &out) const;

    // Skin setters: placement n (0 to 8); placement 0 also places the object.
    void set_placement(int n, int x, int y, int w, int h);
    void set_placement_x(int n, int v);
    void set_placement_y(int n, int v);
    void set_placement_w(int n, int v);
    void set_placement_h(int n, int v);

    std::array<QRect, PLACEMENTS> m_placements;
    std::array<int, PLACEMENTS> m_placement_given{}; // bits: 1 x, 2 y, 4 w, 8 h
    uint32_t m_audio = 0xFF00FF00u;

private:
    void apply_layout();
    void build_axes();
    void build_title();
    void build_level_tables();
    void apply(int result);
    QPoint to_plot(int x, int y) const;

    int m_layout = 0;
    int m_display = 0;
    int m_channel = 0;
    bool m_stereo = false;
    QString m_extra_title;
    int m_level_table = 0;
    bool m_scope = false;
    bool m_dimmed = false;
    std::array<uint8_t, DATA_BYTES> m_data{};
    std::array<std::array<int, 256>, LEVEL_TABLES> m_level_tables{};
    std::unique_ptr<tcSpectrumDragger> m_spectrum;
    QPointer<tcGuiGraphDragger> m_dragger;
    QPointer<tcGuiGraphDragger> m_press_dragger; // the one that took the press
    bool m_press_outside = false;
    int m_last_x = 0, m_last_y = 0;
};
