/*
 * Draws dynamics transfer curves on top of the graph base. set_mode chooses a curve type, a level
 * range from kModes and a curve count, rebuilds both axes over that one range and resets every
 * curve's parameters. set_curve changes one curve. Each change runs breakpoints, which gives up to
 * five (input, output) dB points for the curve type, then compute, which maps them through the
 * axes into skin-pixel polylines. The axes must be built before compute, since it uses their
 * to_pixel and the plot rectangle; draw_layer_over_grid only draws what compute stored.
 */
#include "gui_dyngraph.h"

#include <QPainter>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

struct ModeRange
{
    double lo, hi;
};
// Indexed by Mode: -80 to 0, -60 to 20 and -80 to 20 dB.
constexpr std::array<ModeRange, tcGuiDynGraph::MODE_COUNT> kModes{{{-80.0, 0.0}, {-60.0, 20.0}, {-80.0, 20.0}}};

// Ticks every 5 dB, major and labelled every 10 dB (every 50 / 100 dB on the
// wide range used before a mode is chosen).
void level_ticks(tcGraphAxis &a)
{
    a.ticks.clear();
    // The default range of -200 to 200 dB spans 400 dB and gets the sparse ticks. Every kModes
    // range spans at most 100 dB.
    const bool wide = a.max - a.min > 150.0;
    const int minor = wide ? 50 : 5;
    const int major = wide ? 100 : 10;
    // The first tick is min rounded up to a multiple of minor. For -200 with minor 50: ticks every
    // 50 dB, with majors at -200, -100, 0, 100 and 200. A negative v gives a zero remainder
    // exactly on multiples, so the major test holds for negative values.
    for (int v = int(std::ceil(a.min / minor)) * minor; v <= a.max; v += minor) {
        if (v % major == 0)
            a.add_tick(v, tcGraphTick::MAJOR | tcGraphTick::LABELLED, QString::number(v));
        else
            a.add_tick(v, tcGraphTick::MINOR);
    }
}

} // namespace

tcGuiDynGraph::tcGuiDynGraph(tcBenchMaster *owner, std::string_view id, int index)
    : tcGuiGraph(owner, id, GUI_KIND_DYNGRAPH, index)
{
    m_w = 180;
    m_h = 170;
    m_gutter_left = 30;
    m_gutter_bottom = 25;
    // Labels close to the plot so the bottom title fits under them.
    m_anchor_left = 3;
    m_anchor_right = 3;
    m_anchor_bottom = 1;
}

void tcGuiDynGraph::prepare()
{
    tcGuiGraph::prepare();
    // Done after the base prepare, so the axes and polylines use the plot geometry as it stands
    // then.
    build_axes();
    for (int c = 0; c < m_curves; ++c)
        compute(c);
}

void tcGuiDynGraph::build_axes()
{
    tcGraphAxis &in = m_axes[AXIS_BOTTOM];
    tcGraphAxis &out = m_axes[AXIS_LEFT];
    // Both axes share the input range, so unity gain is the diagonal.
    in.kind = out.kind = tcGraphAxis::LINEAR;
    in.horizontal = true;
    out.horizontal = false;
    in.min = out.min = m_in_min;
    in.max = out.max = m_in_max;
    in.length = m_plot_w;
    out.length = m_plot_h;
    out.title = QStringLiteral("dBFS");
    in.title = QStringLiteral("dB");
    level_ticks(in);
    level_ticks(out);
    // The right axis is reset to a default axis.
    m_axes[AXIS_RIGHT] = tcGraphAxis{};
}

void tcGuiDynGraph::set_mode(int curve_type, int mode, int curves)
{
    const bool curves_ok = curves > 0 && curves <= MAX_DYNGRAPH_CURVES;
    Q_ASSERT_X(curves_ok, "tcGuiDynGraph::set_mode", "max_curves > 0 && max_curves <= MAX_DYNGRAPH_CURVES");
    // A bad count is rejected even when asserts are off, leaving the state unchanged.
    if (!curves_ok)
        return;
    // Only mode is clamped. An unknown curve type falls to the default branch of breakpoints: five
    // points on the diagonal.
    mode = std::clamp(mode, 0, MODE_COUNT - 1);
    if (curve_type == m_curve_type && mode == m_mode && curves == m_curves)
        return;
    m_curve_type = curve_type;
    m_mode = mode;
    m_curves = curves;
    m_in_min = kModes[mode].lo;
    m_in_max = kModes[mode].hi;
    build_axes();
    // All five slots are reset and recomputed, not just m_curves, so every polyline matches the
    // new axes.
    for (int c = 0; c < MAX_DYNGRAPH_CURVES; ++c) {
        m_params[c] = tcDynCurveParams{};
        compute(c);
    }
    mark_dirty();
    if (m_visible)
        repaint();
}

void tcGuiDynGraph::set_curve(int curve, float threshold, float ratio, float gain, float ceiling, float lower_threshold,
                              float depth, float lower_ratio)
{
    // Before any set_mode m_curves is 0, so every call is ignored.
    if (curve < 0 || curve >= m_curves)
        return;
    m_params[curve] = {threshold, ratio, gain, ceiling, lower_threshold, depth, lower_ratio};
    compute(curve);
    mark_dirty();
    if (m_visible)
        repaint();
}

void tcGuiDynGraph::set_curve_visible(int curve, bool visible)
{
    if (curve < 0 || curve >= MAX_DYNGRAPH_CURVES || m_curve_visible[curve] == visible)
        return;
    m_curve_visible[curve] = visible;
    mark_dirty();
    if (m_visible)
        repaint();
}

tcDynBreakpoints tcGuiDynGraph::breakpoints(int type, const tcDynCurveParams &c, double lo, double hi)
{
    const double T = c.threshold, R = c.ratio, G = c.gain, M = c.ceiling, D = c.depth, E = c.lower_ratio;
    // L is capped at T, so the lower knee never lies above the threshold.
    const double L = std::min<double>(c.lower_threshold, T);
    const double span = hi - lo;
    tcDynBreakpoints b;
    auto &p = b.pts;
    // Every type starts from unity points and overrides some of them.
    p = {{{lo, lo}, {L, L}, {T, T}, {M, M}, {hi, hi}}};
    b.count = 5;
    bool add_gain = false;
    switch (type) {
    case 0:
        // Types 0 and 1 drop the part below L by D. Type 0 also shifts it left by D/E: with L -40,
        // D 10 and E 2, p[1] is (-45, -50).
        p[0] = {lo - D / E, lo - D};
        p[1] = {L - D / E, L - D};
        add_gain = true;
        break;
    case 1:
        p[0] = {lo, lo - D};
        p[1] = {L, L - D};
        add_gain = true;
        break;
    case 2:
        // Output follows input up to M, then stays flat at M.
        p[0] = {lo, lo};
        p[1] = {M, M};
        p[2] = {hi, M};
        b.count = 3;
        break;
    case 3:
        p[0] = {lo, lo + G};
        p[1] = {T, T + G};
        b.count = 2;
        if (hi >= T && hi >= T + G) {
            // The segment from (T, T+G) to this point has slope 1/R. With T -20, G 0, R 3 and hi
            // 0, the point is (40, 0), past the plot, and is clipped when drawn.
            p[2] = {T + (hi - T - G) * R, hi};
            b.count = 3;
        }
        break;
    case 4:
        p[0] = {lo, lo + G};
        if (T + G <= M) {
            p[1] = {T, T + G};
            p[2] = {T + (M - T - G) * R, M};
        } else {
            // When gain alone already reaches M, the knee sits at input M-G and the two points
            // coincide.
            p[1] = {M - G, M};
            p[2] = {M - G, M};
        }
        b.count = 3;
        if (hi >= p[2].in && hi >= p[2].out) {
            p[3] = {hi, M};
            b.count = 4;
        }
        break;
    case 5:
    case 6: {
        const double knee = type == 6 ? L - D / E : L;
        // The first point lies a whole span lower, so the slope-1 segment below the knee runs past
        // the plot's left edge. Type 6 moves the knee left by D/E.
        p[0] = {knee - span, L - D - span};
        p[1] = {knee, L - D};
        p[2] = {L, L};
        p[3] = {T, T};
        b.count = 4;
        if (hi >= T) {
            p[4] = {T + (hi - T) * R, hi};
            b.count = 5;
        }
        add_gain = true;
        break;
    }
    default: break;
    }
    if (add_gain)
        for (int i = 0; i < b.count; ++i)
            p[i].out += G;
    return b;
}

void tcGuiDynGraph::compute(int curve)
{
    const tcDynBreakpoints b = breakpoints(m_curve_type, m_params[curve], m_in_min, m_in_max);
    // to_pixel gives an offset along each axis. Adding the plot's top-left makes skin pixels.
    const QPoint origin = m_plot_rect.topLeft();
    for (int i = 0; i < b.count; ++i)
        m_poly[curve][i] =
            origin + QPoint(m_axes[AXIS_BOTTOM].to_pixel(b.pts[i].in), m_axes[AXIS_LEFT].to_pixel(b.pts[i].out));
    m_poly_count[curve] = b.count;
}

void tcGuiDynGraph::draw_layer_background(QPainter &p) { fill_background(p); }

void tcGuiDynGraph::draw_layer_over_grid(QPainter &p)
{
    p.save();
    p.setClipRect(plot_area());
    p.translate(-m_x, -m_y); // polylines are in skin pixels
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int c = 0; c < m_curves; ++c) {
        // Hidden curves and curves with fewer than two points are skipped.
        if (!m_curve_visible[c] || m_poly_count[c] < 2)
            continue;
        p.setPen(QPen(QColor::fromRgba(m_curve_color[c]), 1));
        p.drawPolyline(m_poly[c].data(), m_poly_count[c]);
    }
    p.restore();
}
