/*
 * Maps axis values to plot pixels and back, and draws a graph in two parts: a cached pixmap and a
 * live layer painted over it on every paint. The cached pixmap holds the background, grid, tick
 * labels, titles and the subclass layers. prepare lays out the plot from the gutters and marks the
 * cache dirty. paint rebuilds the cache when it is dirty or when its device size or pixel ratio no
 * longer matches the painter, then copies it out and draws the live layer. The dragger base only
 * records press points and the plot size for derived editors.
 */
#include "gui_graph.h"

#include "tcbench.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Keeps a computed pixel in a range an int holds (curves may run far off
// the plot; NaN from a degenerate parameter lands at 0).
double safe_pixel(double v)
{
    if (std::isnan(v))
        return 0.0;
    return std::clamp(v, -1.0e6, 1.0e6);
}

} // namespace

// ---------------------------------------------------------------------------
// Axis

int tcGraphAxis::to_pixel(double v) const
{
    // Log axes count decades from min: min 20, max 20000, length 300 and v 200 give log10(10) *
    // 300 / log10(1000) + 0.5 = 100.5, pixel 100. The result is returned without the vertical flip
    // applied to linear axes below.
    if (kind == LOG) {
        // Non-positive bounds, an empty range or a non-positive value have no usable logarithm,
        // and all of them map to pixel 0.
        if (min <= 0.0 || max <= min || v <= 0.0)
            return 0;
        return int(safe_pixel(std::log10(v / min) * length / std::log10(max / min) + 0.5));
    }
    // A zero-width range would divide by zero.
    if (max == min)
        return 0;
    // Adding 0.5 before truncation rounds: min 0, max 10, length 200 and v 2.5 give 50.5, pixel
    // 50. A vertical axis then returns 200 - 50 = 150, so larger values sit higher.
    const int t = int(safe_pixel((v - min) / (max - min) * length + 0.5));
    return horizontal ? t : length - t;
}

// This is the inverse of to_pixel. A zero or negative length returns min instead of dividing by
// zero.
double tcGraphAxis::to_value(int pixel) const
{
    if (length <= 0)
        return min;
    if (kind == LOG) {
        if (min <= 0.0 || max <= min)
            return min;
        return min * std::pow(10.0, std::log10(max / min) * pixel / length);
    }
    // For a horizontal axis p = length - pixel, so length - p is the pixel itself. For a vertical
    // axis length - pixel is measured up from the bottom, which puts max at pixel 0.
    const int p = horizontal ? length - pixel : pixel;
    return double(length - p) / length * (max - min) + min;
}

// The pixel is fixed when the tick is added, so ticks must be added again after length, min, max
// or kind change.
void tcGraphAxis::add_tick(double v, int flags, const QString &label) { ticks.push_back({to_pixel(v), flags, label}); }

// ---------------------------------------------------------------------------
// Dragger

tcGuiGraphDragger::tcGuiGraphDragger(tcGuiGraph *graph, QObject *parent) : QObject(parent), m_graph(graph)
{
    // The plot size is copied once here, or left at zero for a null graph. Later changes reach the
    // dragger only through set_plot_size.
    if (graph) {
        m_plot_w = graph->plot_width();
        m_plot_h = graph->plot_height();
    }
}

tcGuiGraphDragger::~tcGuiGraphDragger() = default;

void tcGuiGraphDragger::set_plot_size(int w, int h)
{
    m_plot_w = w;
    m_plot_h = h;
}

// Records the press point for derived editors and asks the graph for nothing (no DRAG_* bits).
int tcGuiGraphDragger::left_press(int x, int y)
{
    m_press_x = x;
    m_press_y = y;
    return 0;
}

// Does the same for the right button, in separate fields, so both presses can be tracked at once.
int tcGuiGraphDragger::right_press(int x, int y)
{
    m_rpress_x = x;
    m_rpress_y = y;
    return 0;
}

// ---------------------------------------------------------------------------
// Graph

tcGuiGraph::tcGuiGraph(tcBenchMaster *owner, std::string_view id, int kind, int index)
    : tcGuiObject(owner, id, kind, index)
{
    // Only the bottom axis is horizontal; the left and right axes keep the vertical default.
    m_axes[AXIS_BOTTOM].horizontal = true;
}

tcGuiGraph::~tcGuiGraph() = default;

const QFont &tcGuiGraph::heading_font() const
{
    static const QFont fallback;
    // The owner is cast to tcBench to reach its heading font. Without an owner, a default QFont
    // with static lifetime is returned, so the reference stays valid.
    return m_owner ? static_cast<const tcBench *>(m_owner)->heading_font() : fallback;
}

// A 300 x 150 object with the default gutters (30, 30, 15, 20) gets a 240 x 115 plot at offset
// (30, 15); sizes smaller than the gutters clamp to 0. m_plot_rect is the same area moved by the
// object's position into skin pixels.
void tcGuiGraph::layout_plot()
{
    m_plot_x = m_gutter_left;
    m_plot_y = m_gutter_top;
    m_plot_w = std::max(0, m_w - m_gutter_left - m_gutter_right);
    m_plot_h = std::max(0, m_h - m_gutter_top - m_gutter_bottom);
    m_plot_rect = QRect(m_x + m_plot_x, m_y + m_plot_y, m_plot_w, m_plot_h);
}

void tcGuiGraph::prepare()
{
    take_default_font();
    // This first pixmap has one device pixel per skin pixel; paint resizes it for the painter's
    // ratio.
    if (m_plot.isNull() && m_w > 0 && m_h > 0)
        m_plot = QPixmap(m_w, m_h);
    layout_plot();
    m_box = guiBox(m_x, m_y, m_w, m_h);
    m_text_box = m_box;
    // Forces the next paint to rebuild the cached plot with the new layout.
    m_dirty = true;
    m_ready = true;
}

void tcGuiGraph::fill_background(QPainter &p) const
{
    p.fillRect(QRect(0, 0, m_w, m_h), QColor::fromRgba(m_gutter_bg));
    p.fillRect(plot_area(), QColor::fromRgba(m_plot_bg));
}

void tcGuiGraph::draw_grid_and_axes(QPainter &p) const
{
    p.save();
    p.setFont(heading_font());
    p.setBackgroundMode(Qt::TransparentMode);
    const QRect plot = plot_area();
    const int right = plot.x() + plot.width() - 1;
    const int bottom = plot.y() + plot.height() - 1;
    // Minor lines and labels are drawn before major ones, so major ticks cover minor ones where
    // they coincide.
    constexpr int kPasses[2] = {tcGraphTick::MINOR, tcGraphTick::MAJOR};
    for (int pass : kPasses) {
        p.setPen(QColor::fromRgba(pass == tcGraphTick::MAJOR ? m_axis_major : m_axis_minor));
        for (int a = 0; a < AXIS_COUNT; ++a) {
            for (const tcGraphTick &t : m_axes[a].ticks) {
                // Ticks outside 0..length are skipped. The bottom axis gives vertical grid lines,
                // and both side axes give horizontal lines across the whole plot.
                if (!(t.flags & pass) || t.pos < 0 || t.pos > m_axes[a].length)
                    continue;
                if (a == AXIS_BOTTOM)
                    p.drawLine(plot.x() + t.pos, plot.y(), plot.x() + t.pos, bottom);
                else
                    p.drawLine(plot.x(), plot.y() + t.pos, right, plot.y() + t.pos);
            }
        }
        p.setPen(QColor::fromRgba(m_gutter_fg));
        for (int a = 0; a < AXIS_COUNT; ++a) {
            for (const tcGraphTick &t : m_axes[a].ticks) {
                if (!(t.flags & pass) || !(t.flags & tcGraphTick::LABELLED) || t.pos < 0 || t.pos > m_axes[a].length)
                    continue;
                // Labels are anchored at a zero-size rectangle, so the alignment is relative to
                // that point, and TextDontClip lets the text spread out around it.
                constexpr int kFlags = Qt::TextSingleLine | Qt::TextDontClip;
                if (a == AXIS_BOTTOM)
                    p.drawText(QRect(plot.x() + t.pos, bottom + 1 + m_anchor_bottom, 0, 0),
                               kFlags | Qt::AlignHCenter | Qt::AlignTop, t.label);
                else if (a == AXIS_LEFT)
                    p.drawText(QRect(plot.x() - m_anchor_left, plot.y() + t.pos, 0, 0),
                               kFlags | Qt::AlignRight | Qt::AlignVCenter, t.label);
                else
                    p.drawText(QRect(right + 1 + m_anchor_right, plot.y() + t.pos, 0, 0),
                               kFlags | Qt::AlignLeft | Qt::AlignVCenter, t.label);
            }
        }
    }

    // Axis titles: left and right turned to read upward, centred on the plot
    // height; bottom centred 12 pixels below the plot; the graph's own title
    // centred in the top gutter.
    p.setPen(QColor::fromRgba(m_gutter_fg));
    const int mid_y = plot.y() + plot.height() / 2;
    const int line = p.fontMetrics().height();
    constexpr int kCentred = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip;
    if (!m_axes[AXIS_LEFT].title.isEmpty()) {
        p.save();
        // After moving to just inside the left edge and rotating by 270 degrees, the centred text
        // runs from bottom to top around mid_y.
        p.translate(line / 2 + 1, mid_y);
        p.rotate(270);
        p.drawText(QRect(0, 0, 0, 0), kCentred, m_axes[AXIS_LEFT].title);
        p.restore();
    }
    if (!m_axes[AXIS_RIGHT].title.isEmpty()) {
        p.save();
        p.translate(m_w - line / 2 - 1, mid_y);
        p.rotate(270);
        p.drawText(QRect(0, 0, 0, 0), kCentred, m_axes[AXIS_RIGHT].title);
        p.restore();
    }
    if (!m_axes[AXIS_BOTTOM].title.isEmpty())
        p.drawText(QRect(plot.x() + plot.width() / 2, bottom + 1 + 12, 0, 0),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, m_axes[AXIS_BOTTOM].title);
    if (!m_title.isEmpty())
        p.drawText(QRect(plot.x() + plot.width() / 2, plot.y() / 2, 0, 0), kCentred, m_title);
    p.restore();
}

void tcGuiGraph::rebuild_plot(qreal ratio)
{
    // The backing size is in device pixels, rounded up: a width of 101 at ratio 1.5 gives 151.5,
    // which becomes 152.
    const QSize device(qCeil(m_w * ratio), qCeil(m_h * ratio));
    if (m_plot.size() != device || m_plot.devicePixelRatio() != ratio) {
        // With no area nothing is drawn and m_dirty stays set, so the rebuild is tried again on
        // the next paint.
        if (m_w <= 0 || m_h <= 0)
            return;
        m_plot = QPixmap(device);
        m_plot.setDevicePixelRatio(ratio);
    }
    // The layers are drawn in this order, and each later layer covers the earlier ones.
    QPainter pp(&m_plot);
    draw_layer_background(pp);
    draw_layer_under_grid(pp);
    draw_grid_and_axes(pp);
    draw_layer_over_grid(pp);
    draw_layer_top(pp);
    // The dirty flag is cleared only after a full draw; m_builds counts the rebuilds.
    m_dirty = false;
    ++m_builds;
}

void tcGuiGraph::paint(QPainter &p)
{
    if (!m_visible)
        return;
    // The still layers are kept at the device pixels of the painter, so the
    // grid and curves stay sharp at every scale.
    const qreal ratio = guiPaintRatio(p);
    // This uses the same size test as rebuild_plot, so a rebuild happens only when the cache would
    // actually change.
    if (m_dirty || m_plot.devicePixelRatio() != ratio || m_plot.size() != QSize(qCeil(m_w * ratio), qCeil(m_h * ratio)))
        rebuild_plot(ratio);
    if (!m_plot.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, false); // made at the painter's density
        // The source rectangle is in the pixmap's device pixels and the target in skin pixels, so
        // at matching density this is a one-to-one copy.
        p.drawPixmap(QRectF(m_x, m_y, m_w, m_h), m_plot, QRectF(0, 0, m_w * ratio, m_h * ratio));
    }
    // The live layer goes straight onto p on every paint and is never cached.
    draw_layer_live(p);
}
