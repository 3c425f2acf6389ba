/*
 * Draws a graph object with a log-frequency bottom axis, a linear dBFS left axis, a 500-byte audio
 * trace and an optional gain-reduction overlay, and routes mouse input to a dragger. The skin
 * fills nine placements, and prepare completes them from the object's own box. apply_layout then
 * moves the object into the chosen placement and rebuilds the axes, title and level tables, in
 * that order, before passing the plot size to both draggers. Input is converted to plot-relative
 * points and goes to the attached editor while SHOW_EDITOR is set, otherwise to the graph's own
 * spectrum dragger; the dragger that took a press also gets the drag and the release. Each dragger
 * returns flags that apply turns into a dirty mark, a repaint, or both.
 */
#include "gui_apgraph.h"

#include "tcbench.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// build_level_tables maps bytes onto about 50 dB of this 51 dB span. For table 0, byte 1 lands
// near -49.8 dB and byte 255 at 0 dB.
constexpr double kLevelMin = -51.0; // level axis, dBFS
constexpr double kLevelMax = 0.0;
constexpr double kFreqMin = 20.0; // frequency axis, Hz
constexpr double kFreqMax = 20000.0;

struct FreqLabel
{
    double hz;
    const char *text;
};
// Labelled major ticks at 1-2-5 steps across the three decades, placed on the log axis by their Hz
// value.
constexpr FreqLabel kFreqLabels[] = {{20, "20"},   {50, "50"},   {100, "100"}, {200, "200"},   {500, "500"},
                                     {1000, "1K"}, {2000, "2K"}, {5000, "5K"}, {10000, "10K"}, {20000, "20K"}};
// Unlabelled minor ticks for the remaining whole multiples within each decade.
constexpr double kFreqMinor[] = {30,  40,  60,  70,   80,   90,   300,  400,  600,
                                 700, 800, 900, 3000, 4000, 6000, 7000, 8000, 9000};

} // namespace

tcGuiApGraph::tcGuiApGraph(tcBenchMaster *owner, std::string_view id, int index)
    : tcGuiGraph(owner, id, GUI_KIND_APGRAPH, index), m_spectrum(std::make_unique<tcSpectrumDragger>(this))
{
    m_w = 560;
    m_h = 250;
    // Until the skin setters or prepare change them, every placement equals the default 560x250
    // box at the object's position.
    m_placements.fill(QRect(m_x, m_y, m_w, m_h));
}

tcGuiApGraph::~tcGuiApGraph() = default;

// Setting all four fields marks all four bits, so prepare keeps the whole rectangle as given.
void tcGuiApGraph::set_placement(int n, int x, int y, int w, int h)
{
    set_placement_x(n, x);
    set_placement_y(n, y);
    set_placement_w(n, w);
    set_placement_h(n, h);
}

// Each single setter records its bit in m_placement_given so prepare knows which fields the skin
// supplied. Placement 0 also moves the object itself.
void tcGuiApGraph::set_placement_x(int n, int v)
{
    // moveLeft keeps the width, and setWidth keeps the left edge, so the four setters can run in
    // any order.
    m_placements[n].moveLeft(v);
    m_placement_given[n] |= 1;
    if (n == 0)
        m_x = v;
}

void tcGuiApGraph::set_placement_y(int n, int v)
{
    m_placements[n].moveTop(v);
    m_placement_given[n] |= 2;
    if (n == 0)
        m_y = v;
}

void tcGuiApGraph::set_placement_w(int n, int v)
{
    m_placements[n].setWidth(v);
    m_placement_given[n] |= 4;
    if (n == 0)
        m_w = v;
}

void tcGuiApGraph::set_placement_h(int n, int v)
{
    m_placements[n].setHeight(v);
    m_placement_given[n] |= 8;
    if (n == 0)
        m_h = v;
}

// Base preparation runs first. Any field that was not given for placements 1 to 8 then takes the
// object's value. For example, if only x=100 was given for placement 3, it becomes QRect(100, m_y,
// m_w, m_h).
void tcGuiApGraph::prepare()
{
    tcGuiGraph::prepare();
    // What the skin did not give of a placement is the object's own box.
    for (int n = 1; n < PLACEMENTS; ++n) {
        const int given = m_placement_given[n];
        const QRect r = m_placements[n];
        m_placements[n] = QRect((given & 1) ? r.x() : m_x, (given & 2) ? r.y() : m_y, (given & 4) ? r.width() : m_w,
                                (given & 8) ? r.height() : m_h);
    }
    // Placement 0 is rewritten from the object's box, which its setters kept in sync.
    m_placements[0] = QRect(m_x, m_y, m_w, m_h);
    apply_layout();
}

// The order matters. The axes and level tables read the plot size, so they follow layout_plot, and
// the level tables read the left axis, so they follow build_axes.
void tcGuiApGraph::apply_layout()
{
    const QRect r = m_placements[m_layout];
    m_x = r.x();
    m_y = r.y();
    m_w = r.width();
    m_h = r.height();
    layout_plot();
    m_anchor_left = m_anchor_right = m_anchor_bottom = 3;
    build_axes();
    build_title();
    build_level_tables();
    m_box = guiBox(m_x, m_y, m_w, m_h);
    m_text_box = m_box;
    // The editor may be absent, since it is not owned and the guarded pointer is null once it is
    // deleted.
    if (m_dragger)
        m_dragger->set_plot_size(m_plot_w, m_plot_h);
    m_spectrum->set_plot_size(m_plot_w, m_plot_h);
    mark_dirty();
}

// Out-of-range and repeated indices are ignored. The old update rectangle is taken before moving,
// so the united request also repaints the area the graph leaves.
void tcGuiApGraph::select_layout(int n)
{
    if (n < 0 || n >= PLACEMENTS || n == m_layout)
        return;
    const QRect old = update_rect();
    m_layout = n;
    apply_layout();
    if (m_owner)
        static_cast<tcBench *>(m_owner)->request_update(old.united(update_rect()));
}

// Both axes are rebuilt from scratch on every layout, because their pixel length follows the plot
// size.
void tcGuiApGraph::build_axes()
{
    tcGraphAxis &f = m_axes[AXIS_BOTTOM];
    f = tcGraphAxis{};
    f.kind = tcGraphAxis::LOG;
    f.horizontal = true;
    f.length = m_plot_w;
    f.min = kFreqMin;
    f.max = kFreqMax;
    for (const FreqLabel &l : kFreqLabels)
        f.add_tick(l.hz, tcGraphTick::MAJOR | tcGraphTick::LABELLED, QString::fromLatin1(l.text));
    for (double hz : kFreqMinor)
        f.add_tick(hz, tcGraphTick::MINOR);

    tcGraphAxis &lv = m_axes[AXIS_LEFT];
    lv = tcGraphAxis{};
    lv.kind = tcGraphAxis::LINEAR;
    lv.length = m_plot_h;
    lv.min = kLevelMin;
    lv.max = kLevelMax;
    lv.title = QStringLiteral("Audio Spectrum dBFS");
    // Ticks run from 0 dB down to -51 dB in 3 dB steps. Multiples of 6 are major and the others
    // minor, and all are labelled: 0 and -6 are major, -3 and -51 minor.
    for (int db = 0; db >= int(kLevelMin); db -= 3)
        lv.add_tick(db, (db % 6 == 0 ? tcGraphTick::MAJOR : tcGraphTick::MINOR) | tcGraphTick::LABELLED,
                    QString::number(db));
    // The right axis is cleared, so it carries no ticks or title.
    m_axes[AXIS_RIGHT] = tcGraphAxis{};
}

// Any nonzero channel counts as the second channel. Parts are joined with " & ", and with no flags
// the title is empty. For example, stereo channel 1 showing audio and gain reduction gives "Right
// Audio & Right Gain Reduction".
void tcGuiApGraph::build_title()
{
    const QString name = m_stereo ? (m_channel == 0 ? QStringLiteral("Left ") : QStringLiteral("Right "))
                                  : (m_channel == 0 ? QStringLiteral("Channel 1 ") : QStringLiteral("Channel 2 "));
    QString t;
    if (m_display & SHOW_AUDIO)
        t += name + QStringLiteral("Audio");
    if (m_display & SHOW_GAIN_REDUCTION) {
        if (!t.isEmpty())
            t += QStringLiteral(" & ");
        t += name + QStringLiteral("Gain Reduction");
    }
    // The extra title appears only in editor mode and only when non-empty.
    if ((m_display & SHOW_EDITOR) && !m_extra_title.isEmpty()) {
        if (!t.isEmpty())
            t += QStringLiteral(" & ");
        t += m_extra_title;
    }
    m_title = t;
}

void tcGuiApGraph::build_level_tables()
{
    const tcGraphAxis &lv = m_axes[AXIS_LEFT];
    const int top = m_plot_rect.y();
    for (int t = 0; t < LEVEL_TABLES; ++t) {
        // Byte 0 sits one row below the plot, so trace moves it below the clip and it is never
        // drawn.
        m_level_tables[t][0] = top + m_plot_h + 1; // just below the plot
        for (int b = 1; b < 256; ++b)
            m_level_tables[t][b] = top + lv.to_pixel((b / 255.0 - 1.0) * 50.0 + 3.0 * t);
    }
}

// Unchanged flags do nothing. Otherwise the title is rebuilt, and the graph is marked dirty but
// repainted only while visible.
void tcGuiApGraph::set_display(int flags)
{
    if (flags == m_display)
        return;
    m_display = flags;
    build_title();
    mark_dirty();
    if (m_visible)
        repaint();
}

void tcGuiApGraph::set_channel(int channel, bool stereo)
{
    if (channel == m_channel && stereo == m_stereo)
        return;
    m_channel = channel;
    m_stereo = stereo;
    build_title();
    mark_dirty();
    if (m_visible)
        repaint();
}

void tcGuiApGraph::set_extra_title(const QString &text)
{
    if (text == m_extra_title)
        return;
    m_extra_title = text;
    build_title();
    mark_dirty();
    if (m_visible)
        repaint();
}

// The value is clamped to 0..7, so out-of-range input picks the nearest table. No repaint happens
// here; the next trace uses the new table.
void tcGuiApGraph::set_level_table(int t) { m_level_table = std::clamp(t, 0, LEVEL_TABLES - 1); }

// Only the audio trace depends on scope mode, so a repaint is needed only while audio is shown.
void tcGuiApGraph::set_scope(bool on)
{
    if (m_scope == on)
        return;
    m_scope = on;
    if (m_visible && (m_display & SHOW_AUDIO))
        repaint();
}

// At most 500 bytes are copied and the rest are zeroed, so an empty span leaves all zeros. Only
// the plot area is requested for update, and only when a trace is shown and there is an owner.
void tcGuiApGraph::set_data(std::span<const uint8_t> bytes)
{
    const size_t n = std::min(bytes.size(), size_t(DATA_BYTES));
    std::memcpy(m_data.data(), bytes.data(), n);
    std::fill(m_data.begin() + n, m_data.end(), 0);
    if (m_visible && (m_display & (SHOW_AUDIO | SHOW_GAIN_REDUCTION)) && m_owner)
        static_cast<tcBench *>(m_owner)->request_update(m_plot_rect);
}

void tcGuiApGraph::set_dimmed(bool dimmed)
{
    if (m_dimmed == dimmed)
        return;
    m_dimmed = dimmed;
    if (m_visible && m_owner)
        static_cast<tcBench *>(m_owner)->request_update(m_plot_rect);
}

// Zero bytes draw nothing in spectrum mode but a flat line at mid-height in scope mode.
void tcGuiApGraph::clear_data()
{
    m_data.fill(0);
    if (m_visible && m_owner)
        static_cast<tcBench *>(m_owner)->request_update(m_plot_rect);
}

// The plot size is passed straight away, so the new editor can draw before the next layout.
void tcGuiApGraph::set_dragger(tcGuiGraphDragger *dragger)
{
    if (dragger == m_dragger)
        return;
    m_dragger = dragger;
    if (dragger)
        dragger->set_plot_size(m_plot_w, m_plot_h);
    mark_dirty();
    if (m_visible)
        repaint();
}

// Falls back to the spectrum dragger created in the constructor, so the input handlers call the
// result without a null check.
tcGuiGraphDragger *tcGuiApGraph::active_dragger() const
{
    if ((m_display & SHOW_EDITOR) && m_dragger)
        return m_dragger;
    return m_spectrum.get();
}

// ---- drawing ---------------------------------------------------------------

void tcGuiApGraph::draw_layer_background(QPainter &p) { fill_background(p); }

namespace {
// The painter is translated to the plot's corner so the dragger draws in plot-relative
// coordinates; restore undoes the translation.
template <typename Hook>
void at_plot(QPainter &p, const QRect &plot, Hook hook)
{
    p.save();
    p.translate(plot.topLeft());
    hook(p);
    p.restore();
}
} // namespace

void tcGuiApGraph::draw_layer_under_grid(QPainter &p)
{
    if (tcGuiGraphDragger *d = active_dragger())
        at_plot(p, plot_area(), [d](QPainter &q) { d->draw_below_grid(q); });
}

void tcGuiApGraph::draw_layer_over_grid(QPainter &p)
{
    if (tcGuiGraphDragger *d = active_dragger())
        at_plot(p, plot_area(), [d](QPainter &q) { d->draw_above_grid(q); });
}

void tcGuiApGraph::draw_layer_top(QPainter &p)
{
    if (tcGuiGraphDragger *d = active_dragger())
        at_plot(p, plot_area(), [d](QPainter &q) { d->draw_top(q); });
}

// Computes one point per data byte in skin pixels. Points that fall below the plot are moved to
// bottom+2, outside the live layer's clip.
void tcGuiApGraph::trace(std::array<QPoint, DATA_BYTES> &out) const
{
    const int left = m_plot_rect.x();
    const int top = m_plot_rect.y();
    const int bottom = m_plot_rect.bottom();
    const bool scope = m_scope;
    const auto &table = m_level_tables[m_level_table];
    for (int i = 0; i < DATA_BYTES; ++i) {
        // Spread evenly over the plot whatever its width.
        const int x = left + int(double(i) * m_plot_w / DATA_BYTES + 0.5);
        int y;
        if (scope) {
            // In scope mode the byte is read as a signed sample from -128 to 127. For example,
            // s=64 on a 200-pixel plot gives (1-0.5)*100 + 0.5, row 50, and s=-128 lands one row
            // below the plot.
            const int s = int(int8_t(m_data[i]));
            y = int((1.0 - s / 128.0) * (m_plot_h * 0.5) + 0.5) + top;
        } else {
            y = table[m_data[i]];
        }
        if (y > bottom)
            y = bottom + 2;
        out[i] = QPoint(x, y);
    }
}

// Clipped to the plot. The audio polyline is drawn first, then the gain reduction, drawn by the
// editor in plot-relative coordinates and only when an editor is attached.
void tcGuiApGraph::draw_layer_live(QPainter &p)
{
    if (!(m_display & (SHOW_AUDIO | SHOW_GAIN_REDUCTION)))
        return;
    p.save();
    p.setClipRect(m_plot_rect, Qt::IntersectClip);
    if (m_display & SHOW_AUDIO) {
        std::array<QPoint, DATA_BYTES> pts;
        trace(pts);
        p.setRenderHint(QPainter::Antialiasing, false);
        // One device pixel wide: sharp at every scale, and the raster
        // engine's line path rather than its outline stroker (a fifth of
        // the cost of each meter tick at 100 %).
        QPen pen(QColor::fromRgba(m_audio), 1);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawPolyline(pts.data(), DATA_BYTES);
    }
    if ((m_display & SHOW_GAIN_REDUCTION) && m_dragger) {
        p.translate(m_plot_rect.topLeft());
        p.setClipRect(QRect(0, 0, m_plot_w, m_plot_h), Qt::IntersectClip);
        m_dragger->draw_gain_reduction(p);
    }
    p.restore();
    // The dim veil is drawn after restore, over the whole plot rectangle, so it covers both
    // traces.
    if (m_dimmed)
        p.fillRect(m_plot_rect, QColor::fromRgba(kDimVeil));
}

// ---- input -----------------------------------------------------------------

QPoint tcGuiApGraph::to_plot(int x, int y) const { return QPoint(x - m_x - m_plot_x, y - m_y - m_plot_y); }

void tcGuiApGraph::apply(int result)
{
    if (result & DRAG_DIRTY)
        mark_dirty();
    if ((result & DRAG_REPAINT) && m_visible)
        repaint();
}

// The position is stored for drag deltas. A press left or right of the plot's columns always goes
// to the spectrum dragger, even in editor mode. The chosen dragger is remembered for the drag and
// release that follow. The press is always taken.
bool tcGuiApGraph::left_press(int x, int y)
{
    m_last_x = x;
    m_last_y = y;
    const QPoint r = to_plot(x, y);
    m_press_outside = r.x() < 0 || r.x() >= m_plot_w;
    tcGuiGraphDragger *d = m_press_outside ? m_spectrum.get() : active_dragger();
    m_press_dragger = d;
    apply(d->left_press(r.x(), r.y()));
    return true;
}

bool tcGuiApGraph::right_press(int x, int y)
{
    m_last_x = x;
    m_last_y = y;
    const QPoint r = to_plot(x, y);
    // A right press is never treated as outside, so it always reaches the active dragger.
    m_press_outside = false;
    tcGuiGraphDragger *d = active_dragger();
    m_press_dragger = d;
    apply(d->right_press(r.x(), r.y()));
    return true;
}

void tcGuiApGraph::release(int x, int y)
{
    // Uses the dragger that took the press if it still exists, otherwise the current one, then
    // forgets it.
    tcGuiGraphDragger *d = m_press_dragger ? m_press_dragger.data() : active_dragger();
    m_press_dragger = nullptr;
    m_press_outside = false;
    const QPoint r = to_plot(x, y);
    apply(d->left_release(r.x(), r.y()));
}

// Deltas are measured from the previous event, not from the press. Shift multiplies them by 5, so
// a 2-pixel move becomes 10.
void tcGuiApGraph::drag(int x, int y, int modifiers)
{
    int dx = x - m_last_x;
    int dy = y - m_last_y;
    m_last_x = x;
    m_last_y = y;
    if (modifiers & GUI_MOD_SHIFT) {
        dx *= 5;
        dy *= 5;
    }
    tcGuiGraphDragger *d = m_press_dragger ? m_press_dragger.data() : active_dragger();
    apply(d->drag(dx, dy));
}

// Hovering outside the object is ignored.
void tcGuiApGraph::hover(int x, int y, int)
{
    if (!contains(x, y))
        return;
    const QPoint r = to_plot(x, y);
    apply(active_dragger()->hover(r.x(), r.y()));
}

void tcGuiApGraph::wheel(int steps, int modifiers)
{
    // Each wheel step becomes 3 units, or 10 with Shift, so -2 steps with Shift sends -20.
    apply(active_dragger()->wheel(steps * ((modifiers & GUI_MOD_SHIFT) ? 10 : 3)));
}

void tcGuiApGraph::double_click(int x, int y)
{
    const QPoint r = to_plot(x, y);
    apply(active_dragger()->double_click(r.x(), r.y()));
}
