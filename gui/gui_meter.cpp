/*
 * Draws a level meter from strip images: each bar is split at a pixel edge into a lit and an unlit
 * frame, and is shown with a peak marker, a per-channel overload lamp, a background and eleven
 * scale labels. prepare must run first, since it takes the frame sizes, fills one byte-to-pixel
 * table per dB span and sizes the boxes that repaints use. set_levels compares each channel's old
 * and new reading through changed_part, which mirrors paint_bar's geometry, and asks the parent
 * widget to repaint only the pixels that differ. paint skips whatever the painter's clip does not
 * meet.
 */
#include "gui_meter.h"

#include "gui_image.h"
#include "tcbench.h"
#include "tczuzadwidget.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct StyleRow
{
    const char *word;
    std::array<const char *, tcGuiMeter::LABELS> labels;
};

// In style-code order.
constexpr std::array<StyleRow, tcGuiMeter::METER_STYLE_COUNT> kStyles{{
    {"VU30", {"+20", "+17", "+14", "+11", "+8", "+5", "+2", "-1", "-4", "-7", "-10"}},
    {"VU40", {"+20", "+16", "+12", "+8", "+4", "0", "-4", "-8", "-12", "-16", "-20"}},
    {"VU60", {"+20", "+14", "+8", "+2", "-4", "-10", "-16", "-22", "-28", "-34", "-40"}},
    {"VUFS30", {"0", "-3", "-6", "-9", "-12", "-15", "-18", "-21", "-24", "-27", "-30"}},
    {"VUFS40", {"0", "-4", "-8", "-12", "-16", "-20", "-24", "-28", "-32", "-36", "-40"}},
    {"VUFS60", {"0", "-6", "-12", "-18", "-24", "-30", "-36", "-42", "-48", "-54", "-60"}},
    {"GR20", {"0", "-2", "-4", "-6", "-8", "-10", "-12", "-14", "-16", "-18", "-20"}},
    {"GR30", {"0", "-3", "-6", "-9", "-12", "-15", "-18", "-21", "-24", "-27", "-30"}},
}};

// Indexed by Span, so the order must stay 20, 30, 40, 60.
constexpr std::array<double, 4> kSpanDb{20.0, 30.0, 40.0, 60.0};

// trunc(dB / span * (n - 1) + 0.5) for a non-negative attenuation dB.
int scale_pos(double atten_db, double span, int n) { return int(atten_db / span * double(n - 1) + 0.5); }

} // namespace

tcGuiMeter::tcGuiMeter(tcBenchMaster *owner, std::string_view id, int index)
    : tcGuiObject(owner, id, GUI_KIND_METER, index)
{
    m_w = 15;
    m_h = 250;
    m_text_x = 0;
    m_text_y = 0;
}

tcGuiObject *tcGuiMeter::clone(tcBenchMaster *owner) const
{
    // The copy keeps style, layout and the same image pointers; readings, activity, dimming and
    // the tables are not copied, so it needs its own prepare.
    auto *o = new tcGuiMeter(owner, m_id.view(), m_index);
    copy_base_to(*o);
    o->m_style = m_style;
    o->m_clip = m_clip;
    o->m_channels = m_channels;
    o->m_vertical = m_vertical;
    o->m_bar_x = m_bar_x;
    o->m_bar_y = m_bar_y;
    o->m_lamp_x = m_lamp_x;
    o->m_lamp_y = m_lamp_y;
    o->m_bar_image = m_bar_image;
    o->m_lamp_image = m_lamp_image;
    o->m_bg_image = m_bg_image;
    o->m_caption_given = m_caption_given;
    return o;
}

void tcGuiMeter::set_text_x(int v)
{
    m_text_x = v;
    m_caption_given = true;
}

void tcGuiMeter::set_text_y(int v)
{
    m_text_y = v;
    m_caption_given = true;
}

int tcGuiMeter::style_from_word(const char *word)
{
    for (int i = 0; i < METER_STYLE_COUNT; ++i)
        if (word && std::strcmp(word, kStyles[i].word) == 0)
            return i;
    return -1;
}

const char *tcGuiMeter::label(int style, int n)
{
    // An out-of-range style or index gives an empty string.
    if (style < 0 || style >= METER_STYLE_COUNT || n < 0 || n >= LABELS)
        return "";
    return kStyles[style].labels[n];
}

tcGuiMeter::Span tcGuiMeter::span_of(int style)
{
    // VU30, VUFS30, GR30 and any invalid code use the 30 dB table.
    switch (style) {
    case METER_VU40:
    case METER_VUFS40: return SPAN_40;
    case METER_VU60:
    case METER_VUFS60: return SPAN_60;
    case METER_GR20: return SPAN_20;
    default: return SPAN_30;
    }
}

int tcGuiMeter::lit_frame(int style)
{
    // The images hold three lit/unlit frame pairs: 0 and 1 for the 30 and 40 dB level styles, 2
    // and 3 for 60 dB, 4 and 5 for gain reduction; the unlit frame is the lit one plus one.
    switch (style) {
    case METER_VU60:
    case METER_VUFS60: return 2;
    case METER_GR20:
    case METER_GR30: return 4;
    default: return 0;
    }
}

int tcGuiMeter::table_pos(uint8_t b) const { return m_tables[span_of(m_style)][b]; }

QRect tcGuiMeter::bar_rect(int ch) const { return QRect(m_x + m_bar_x[ch], m_y + m_bar_y[ch], m_bar_w, m_bar_h); }

QRect tcGuiMeter::lamp_rect(int ch) const { return QRect(m_x + m_lamp_x[ch], m_y + m_lamp_y[ch], m_lamp_w, m_lamp_h); }

QPoint tcGuiMeter::label_pos(int n) const { return QPoint(m_label_h[n], m_label_v[n]); }

void tcGuiMeter::prepare()
{
    take_default_font();
    if (m_bar_image) {
        // A wrong frame count is only reported; preparation carries on with the frames the image
        // has.
        if (m_bar_image->sections() != FRAMES)
            m_owner->report("WARNING: Meter bar image does not have 6 sections.");
        m_bar_image->prepare();
        m_bar_w = m_bar_image->frame_width();
        m_bar_h = m_bar_image->frame_height();
    }
    // Scale labels: 0, -3 ... -30 dB on the 30 dB mapping.
    m_label_v.fill(0);
    m_label_h.fill(0);
    // 3n dB over 30 dB is n tenths of the bar, so these positions fit every style's eleven evenly
    // spaced labels; with a 200-pixel vertical bar, label 10 sits at int(199 + 0.5) = 199. This
    // needs m_bar_h and m_bar_w from the block above.
    for (int n = 0; n < LABELS; ++n) {
        if (m_vertical)
            m_label_v[n] = scale_pos(3.0 * n, 30.0, m_bar_h);
        else
            m_label_h[n] = m_bar_w - scale_pos(3.0 * n, 30.0, m_bar_w);
    }
    if (m_lamp_image) {
        if (m_lamp_image->sections() != FRAMES)
            m_owner->report("WARNING: Meter ovr image does not have 6 sections.");
        m_lamp_image->prepare();
        m_lamp_w = m_lamp_image->frame_width();
        m_lamp_h = m_lamp_image->frame_height();
    }
    if (m_bg_image) {
        m_bg_image->prepare();
        // A background image sets the object size, which m_box below then uses.
        m_w = m_bg_image->m_w;
        m_h = m_bg_image->m_h;
    }
    for (int s = 0; s < SPAN_COUNT; ++s) {
        for (int b = 0; b < 256; ++b) {
            // Byte b is (255 - b) / 4 dB below full scale, so 255 is 0 dB and 135 is 30 dB. On a
            // 200-pixel vertical bar with the 30 dB table, b = 225 (7.5 dB) gives int(7.5 / 30 *
            // 199 + 0.5) = 50 unlit rows. Bytes past the span fall outside the bar and are clamped
            // where used; horizontal entries are m_bar_w minus the same value.
            const double atten = double(255 - b) / 4.0;
            m_tables[s][b] =
                m_vertical ? scale_pos(atten, kSpanDb[s], m_bar_h) : m_bar_w - scale_pos(atten, kSpanDb[s], m_bar_w);
        }
    }
    // The box covers the bars and lamps too: without a background image they may lie
    // outside the default size, and a repaint of part of a bar must reach the meter.
    m_box = guiBox(m_x, m_y, m_w, m_h);
    // Both channels' bars are included whatever m_channels is, so a later switch to two channels
    // stays inside the box.
    for (int ch = 0; ch < MAX_CHANNELS; ++ch) {
        m_box |= bar_rect(ch);
        if (m_lamp_image)
            m_box |= lamp_rect(ch);
    }
    layout_text(m_text_flags);
    // Must follow layout_text, which overwrites the m_text_box that layout_labels widens.
    layout_labels();
    m_ready = true;
}

// The text box covers the scale labels, so that a repaint of the object
// redraws them and a paint of their area reaches the meter.
void tcGuiMeter::layout_labels()
{
    // Without a caption position or an owner nothing is laid out, and m_labels_rect keeps its
    // previous value.
    if (!m_caption_given || !m_owner)
        return;
    // The heading font is the one paint draws the labels with, so the measured boxes match the
    // drawn text.
    const QFontMetrics fm(static_cast<tcBench *>(m_owner)->heading_font());
    QRect labels;
    for (int n = 0; n < LABELS; ++n) {
        const QPoint c = QPoint(m_x + m_text_x, m_y + m_text_y) + label_pos(n);
        QRect r = fm.boundingRect(QString::fromLatin1(label(m_style, n)));
        r.moveCenter(c);
        m_label_rects[size_t(n)] = r.adjusted(-2, -2, 2, 2);
        labels = labels.united(m_label_rects[size_t(n)]);
    }
    m_labels_rect = labels;
    m_text_box = m_text_box.united(labels);
}

void tcGuiMeter::paint_bar(QPainter &p, int ch) const
{
    const QRect bar = bar_rect(ch);
    if (!m_bar_image || !m_bar_image->has_pixmap()) {
        tcGuiImage::draw_placeholder(p, bar.x(), bar.y());
        return;
    }
    const int lit_f = lit_frame(m_style);
    const int unlit_f = lit_f + 1;
    const bool active = m_active[ch];
    // An inactive channel shows dark: a level bar empty, a gain-reduction bar
    // (whose unlit frame is the bright one) as no reduction.
    const bool reduction = m_style == METER_GR20 || m_style == METER_GR30;
    const int pos = active ? table_pos(m_level[ch]) : reduction ? table_pos(255) : (m_vertical ? m_bar_h : 0);
    // Peak markers exist for the VU and VUFS styles only, and a peak byte of 255 (0 dB) draws
    // none.
    const bool peak = active && has_peak() && m_peak[ch] < 255;
    if (m_vertical) {
        const int unlit = std::clamp(pos, 0, m_bar_h);
        if (unlit > 0)
            m_bar_image->draw_frame_part(p, unlit_f, QRect(0, 0, m_bar_w, unlit), bar.topLeft());
        if (unlit < m_bar_h)
            m_bar_image->draw_frame_part(p, lit_f, QRect(0, unlit, m_bar_w, m_bar_h - unlit),
                                         bar.topLeft() + QPoint(0, unlit));
        // The marker runs PEAK_THICKNESS rows down from the peak position, is cut at the bar
        // bottom and is drawn in the lit frame.
        if (peak) {
            const int top = table_pos(m_peak[ch]);
            const int bottom = std::min(top + PEAK_THICKNESS, m_bar_h);
            if (top >= 0 && top < bottom)
                m_bar_image->draw_frame_part(p, lit_f, QRect(0, top, m_bar_w, bottom - top),
                                             bar.topLeft() + QPoint(0, top));
        }
    } else {
        const int lit = std::clamp(pos, 0, m_bar_w);
        if (lit > 0)
            m_bar_image->draw_frame_part(p, lit_f, QRect(0, 0, lit, m_bar_h), bar.topLeft());
        if (lit < m_bar_w)
            m_bar_image->draw_frame_part(p, unlit_f, QRect(lit, 0, m_bar_w - lit, m_bar_h),
                                         bar.topLeft() + QPoint(lit, 0));
        if (peak) {
            // Horizontally the marker ends at the peak position and reaches up to five columns
            // left: with a 200-pixel bar and peak byte 225, table value 150 gives columns 145 to
            // 149.
            const int end = std::min(table_pos(m_peak[ch]), m_bar_w);
            const int start = std::max(end - PEAK_THICKNESS, 0);
            if (start < end)
                m_bar_image->draw_frame_part(p, lit_f, QRect(start, 0, end - start, m_bar_h),
                                             bar.topLeft() + QPoint(start, 0));
        }
    }
}

QRect tcGuiMeter::changed_part(int ch, uint8_t la, uint8_t pa, uint8_t lb, uint8_t pb) const
{
    // An inactive channel draws neither its level nor its peak (paint_bar).
    if (!m_active[ch])
        return {};
    const int length = m_vertical ? m_bar_h : m_bar_w;
    // lo and hi collect one span along the bar, starting empty (lo = length, hi = 0); add ignores
    // empty ranges.
    int lo = length, hi = 0;
    auto add = [&lo, &hi](int from, int to) {
        if (from < to) {
            lo = std::min(lo, from);
            hi = std::max(hi, to);
        }
    };
    // The edge between the unlit and the lit part.
    const int ea = std::clamp(int(table_pos(la)), 0, length);
    const int eb = std::clamp(int(table_pos(lb)), 0, length);
    // With the 30 dB table on a 200-pixel bar, bytes 225 and 221 put the edge at 50 and 56, so
    // rows 50 to 56 change; two levels clamped to the same end add nothing.
    add(std::min(ea, eb), std::max(ea, eb));
    // The peak marker, where paint_bar draws it.
    auto peak = [this](uint8_t v) -> std::pair<int, int> {
        if (!has_peak() || v >= 255)
            return {0, 0};
        if (m_vertical) {
            const int top = table_pos(v);
            const int bottom = std::min(top + PEAK_THICKNESS, m_bar_h);
            return top >= 0 && top < bottom ? std::pair{top, bottom} : std::pair{0, 0};
        }
        const int end = std::min(int(table_pos(v)), m_bar_w);
        const int start = std::max(end - PEAK_THICKNESS, 0);
        return start < end ? std::pair{start, end} : std::pair{0, 0};
    };
    const auto [a0, a1] = peak(pa);
    const auto [b0, b1] = peak(pb);
    // The old and new marker areas are added only when they differ, so an unchanged peak repaints
    // nothing.
    if (a0 != b0 || a1 != b1) {
        add(a0, a1);
        add(b0, b1);
    }
    if (lo >= hi)
        return {};
    const QRect bar = bar_rect(ch);
    // The span becomes a full-width band (vertical) or a full-height band (horizontal) of the bar,
    // in skin pixels.
    return m_vertical ? QRect(bar.x(), bar.y() + lo, bar.width(), hi - lo)
                      : QRect(bar.x() + lo, bar.y(), hi - lo, bar.height());
}

void tcGuiMeter::paint(QPainter &p)
{
    if (!m_visible)
        return;
    // A level tick repaints only bar rectangles: draw only what meets the
    // clip, so the labels' text is not laid out for every tick.
    const QRect clip = p.hasClipping() ? p.clipBoundingRect().toAlignedRect() : QRect();
    auto needed = [&clip](const QRect &r) { return clip.isNull() || clip.intersects(r); };
    if (m_bg_image && m_bg_image->has_pixmap()) {
        const QRect bg(m_x, m_y, m_bg_image->frame_width(), m_bg_image->frame_height());
        const QRect part = clip.isNull() ? bg : bg.intersected(clip);
        // With a pixmap only the clipped part of the background is drawn, taken from the same
        // place in the frame.
        if (!part.isEmpty())
            m_bg_image->draw_frame_part(p, 0, part.translated(-m_x, -m_y), part.topLeft());
    } else if (m_bg_image) {
        m_bg_image->draw_frame(p, 0, m_x, m_y);
    }
    for (int ch = 0; ch < m_channels; ++ch)
        if (needed(bar_rect(ch)))
            paint_bar(p, ch);
    if (m_lamp_image) {
        const int on = lit_frame(m_style);
        for (int ch = 0; ch < m_channels; ++ch) {
            if (!needed(lamp_rect(ch)))
                continue;
            // The lamp shows frame lit_frame(style) when the channel is active and over, the next
            // frame otherwise.
            const bool lit = m_active[ch] && m_over[ch];
            m_lamp_image->draw_frame(p, lit ? on : on + 1, m_x + m_lamp_x[ch], m_y + m_lamp_y[ch]);
        }
    }
    if (m_caption_given && m_owner && needed(m_labels_rect)) {
        p.save();
        p.setPen(QColor::fromRgba(m_text_color));
        p.setBackgroundMode(Qt::TransparentMode);
        p.setFont(static_cast<tcBench *>(m_owner)->heading_font());
        const QPoint origin(m_x + m_text_x, m_y + m_text_y);
        for (int n = 0; n < LABELS; ++n) {
            // The labels sit between the bars: a bar tick meets none of them.
            if (!needed(m_label_rects[size_t(n)]))
                continue;
            const QPoint c = origin + label_pos(n);
            p.drawText(QRect(c, QSize(0, 0)), Qt::AlignCenter | Qt::TextDontClip,
                       QString::fromLatin1(label(m_style, n)));
        }
        p.restore();
    }
    // The veil goes last so that it greys bars, lamps and labels alike.
    if (m_dimmed)
        p.fillRect(QRect(m_x, m_y, m_w, m_h), QColor::fromRgba(kDimVeil));
}

void tcGuiMeter::set_dimmed(bool dimmed)
{
    if (m_dimmed == dimmed)
        return;
    m_dimmed = dimmed;
    if (m_visible)
        repaint();
}

void tcGuiMeter::set_levels(std::span<const uint8_t> levels, std::span<const uint8_t> peaks,
                            std::span<const bool> overs)
{
    // Extra entries are ignored, and channels past the shortest span keep their old readings.
    const int n = int(std::min({size_t(m_channels), levels.size(), peaks.size(), overs.size()}));
    const bool can_paint = m_visible && m_parent;
    for (int ch = 0; ch < n; ++ch) {
        // Only the pixels that change: a change below one pixel repaints nothing, and a
        // level that moves a few pixels repaints those rows, not the whole bar.
        const QRect changed = changed_part(ch, m_level[ch], m_peak[ch], levels[ch], peaks[ch]);
        const bool over_changed = overs[ch] != m_over[ch];
        m_level[ch] = levels[ch];
        m_peak[ch] = peaks[ch];
        // Readings are stored even when nothing can be painted, so the next full paint shows the
        // latest values.
        m_over[ch] = overs[ch];
        if (!can_paint)
            continue;
        if (!changed.isEmpty())
            guiUpdateSkinRect(m_parent, changed);
        // Lamps are repainted only when clip is on.
        if (m_clip && over_changed)
            guiUpdateSkinRect(m_parent, lamp_rect(ch));
    }
}

void tcGuiMeter::set_style(int style, bool clip, int channels)
{
    // set_style(99, true, 5) keeps the current style and uses two channels.
    channels = std::clamp(channels, 1, MAX_CHANNELS);
    if (style < 0 || style >= METER_STYLE_COUNT)
        style = m_style;
    if (style == m_style && clip == m_clip && channels == m_channels)
        return;
    // The first repaint covers the old labels' area, the second covers the new one after relayout.
    if (m_visible)
        repaint();
    m_style = style;
    m_clip = clip;
    m_channels = channels;
    // Label layout needs the frame sizes and the font from prepare, so it waits until prepare has
    // run.
    if (m_ready) {
        layout_text(m_text_flags);
        layout_labels();
    }
    if (m_visible)
        repaint();
}

void tcGuiMeter::set_active(int channel, bool active)
{
    if (channel < 0 || channel >= MAX_CHANNELS || m_active[channel] == active)
        return;
    m_active[channel] = active;
    // Updates go through the bench rather than m_parent and cover this channel's bar and lamp.
    if (m_visible && m_owner) {
        auto *bench = static_cast<tcBench *>(m_owner);
        bench->request_update(bar_rect(channel));
        bench->request_update(lamp_rect(channel));
    }
}
