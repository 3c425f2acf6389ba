// De-esser curve editor.
#include "tcdesdragger.h"

#include "curvemath.h"

#include <QPainter>

#include "gui/gui_apgraph.h"
#include "tcpx7bench.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Each step of the reduction byte below 255 is a quarter dB, so 215 means 40 steps, 10 dB.
constexpr double kReductionDbPerStep = 0.25;
} // namespace

// DEES_F_KNOB, DEES_Q_KNOB, DEES_ENABLE.
const tcDESDragger::Descriptor tcDESDragger::kDescriptor = {{5007, 5005}, {5008, 5006}, {5002, 5000}};

tcDESDragger::tcDESDragger(tcGuiApGraph *graph, tcControlGroup *group, tcPX7Bench *bench, const Descriptor &binding)
    : tcCurveEditor(graph, group, bench, "Filter Boost / Cut dB", -15.0, 15.0), m_binding(binding),
      m_colour(skinColor("DEEScolor"))
{
    // Called with the current plot size so the grid and curve arrays exist before the first paint.
    set_plot_size(m_plot_w, m_plot_h);
}

void tcDESDragger::setFreq(double hz)
{
    if (m_freq == hz)
        return;
    m_freq = hz;
    changed();
}

void tcDESDragger::setWidth(double octaves)
{
    // Zero, negative and NaN widths are rejected because q() divides by the width.
    if (m_width == octaves || !(octaves > 0.0))
        return;
    m_width = octaves;
    changed();
}

void tcDESDragger::setIn(bool on)
{
    if (m_in == on)
        return;
    m_in = on;
    changed();
}

void tcDESDragger::setReduction(uint8_t value)
{
    if (m_reduction == value)
        return;
    m_reduction = value;
    // The curves do not depend on the reduction, so nothing is marked dirty; only a repaint is
    // requested, and only while the gain reduction view of this editor is shown.
    if (m_ap && m_ap->dragger() == this && (m_ap->display() & tcGuiApGraph::SHOW_GAIN_REDUCTION) && m_ap->is_visible()
        && m_bench)
        m_bench->request_update(m_ap->plot_rect());
}

double tcDESDragger::reductionDb(size_t k)
{
    // Brings m_curve up to date with the current frequency and width before it is read.
    recompute();
    if (k >= m_curve.db.size())
        return 0.0;
    // The band-pass decides how much of the reduction reaches each frequency:
    // gain = 1 - (1 - g) * |band-pass|, g the reduction as a gain.
    const double g = std::pow(10.0, -double(255 - m_reduction) * kReductionDbPerStep / 20.0);
    // Removing the lift turns the drawn curve back into the band-pass response; a point at 0 dB
    // gives bp = 1 and so the full reduction g.
    const double bp = std::pow(10.0, (m_curve.db[k] - CURVE_LIFT_DB) / 20.0);
    // The gain is clamped at 1e-6 (-120 dB) so the logarithm never sees zero or a negative value.
    return 20.0 * std::log10(std::max(1.0 - (1.0 - g) * bp, 1e-6));
}

QPoint tcDESDragger::handle(int which) const
{
    if (which == FREQ)
        return QPoint(xOfFreq(m_freq), yOfLevel(CURVE_LIFT_DB));
    // The response is 3 dB down where q (r - 1/r) = 1, i.e. r - 1/r = bandwidth.
    const double r = (m_width + std::sqrt(m_width * m_width + 4.0)) / 2.0;
    return QPoint(xOfFreq(m_freq * r), yOfLevel(0.0));
}

void tcDESDragger::resizeCurves(int n)
{
    m_curve.db.assign(size_t(n), 0.0);
    m_sum.db.assign(size_t(n), 0.0);
}

void tcDESDragger::computeCurves()
{
    // The band-pass goes into m_sum first; m_curve is derived from it before m_sum may be
    // overwritten, so the curve still shows while the de-esser is out.
    curvemath::bandPassCurve(m_hz, m_freq, q(), m_sum.db);
    for (size_t k = 0; k < m_hz.size(); ++k) {
        m_curve.db[k] = m_sum.db[k] + CURVE_LIFT_DB;
        if (!m_in)
            m_sum.db[k] = OUT_DB;
    }
    fillPoints(m_curve);
    fillPoints(m_sum);
}

// ---- drawing ----------------------------------------------------------------------

void tcDESDragger::draw_below_grid(QPainter &p)
{
    recompute();
    p.save();
    clipToPlot(p);
    // The band rises from the bottom of the plot.
    QColor area = m_colour;
    area.setAlpha(0x80);
    // The base is the plot height, so the area is drawn up from the bottom of the plot.
    drawArea(p, m_sum.points, m_plot_h, area);
    p.restore();
}

void tcDESDragger::draw_above_grid(QPainter &p) { drawLevelAxis(p); }

void tcDESDragger::draw_top(QPainter &p)
{
    recompute();
    p.save();
    clipToPlot(p);
    p.setPen(QPen(m_colour, 1));
    p.drawPolyline(m_curve.points);
    drawCross(p, handle(FREQ), m_colour);
    // The bandwidth handle is a small square on the band's edge.
    const QPoint w = handle(WIDTH);
    p.setBrush(Qt::NoBrush);
    // The drawn square is 6 by 6, smaller than the 9 by 9 hit area of handleRect.
    p.drawRect(QRect(w.x() - 3, w.y() - 3, 6, 6));
    p.restore();
}

void tcDESDragger::draw_gain_reduction(QPainter &p)
{
    // 255 means no reduction, so nothing is drawn and no recompute is needed.
    if (m_reduction == 255)
        return;
    recompute();
    const int zero = yOfLevel(0.0);
    std::vector<QLine> lines;
    lines.reserve(m_curve.db.size());
    for (size_t k = 0; k < m_curve.db.size(); ++k) {
        // reductionDb calls recompute each time, which returns at once after the first call
        // because the dirty flag is cleared.
        const int y = yOfLevel(reductionDb(k));
        // Only points whose pixel row lies past the 0 dB row get a line; the rest are skipped.
        if (y > zero)
            lines.emplace_back(int(k), zero, int(k), y);
    }
    if (lines.empty())
        return;
    p.save();
    QColor c = m_colour;
    c.setAlpha(0xC0);
    p.setPen(QPen(c, 1));
    p.drawLines(lines.data(), int(lines.size()));
    p.restore();
}

// ---- input ------------------------------------------------------------------------

int tcDESDragger::handleAt(int x, int y) const
{
    // FREQ is tested first, so it wins where the two handles overlap.
    for (int h : {FREQ, WIDTH})
        if (handleRect(handle(h)).contains(x, y))
            return h;
    return NONE;
}

int tcDESDragger::left_press(int x, int y)
{
    tcGuiGraphDragger::left_press(x, y);
    // A press while the editor is not shown never picks a handle, so a later drag does nothing.
    m_pick = editing() ? handleAt(x, y) : NONE;
    m_point = QPoint(x, y);
    return 0;
}

int tcDESDragger::left_release(int, int)
{
    m_pick = NONE;
    return 0;
}

int tcDESDragger::drag(int dx, int dy)
{
    if (m_pick == NONE || !editing())
        return 0;
    // m_point accumulates the movement since the press, so the frequency follows the pointer and
    // not the sum of rounded steps.
    m_point += QPoint(dx, dy);
    const tcCurveBinding &b = m_pick == FREQ ? m_binding.freq : m_binding.width;
    const int before = storedRow(b.id);
    // FREQ maps the pointer's x to a frequency and then to its nearest row; WIDTH moves relative
    // to the stored row, e.g. dx = 3 adds 3 rows.
    const int row = m_pick == FREQ ? rowOf(b.id, freqOfX(m_point.x())) : before + dx * WIDTH_ROWS_PER_PIXEL;
    // An unchanged row writes nothing and asks for no repaint.
    if (row == before)
        return 0;
    writeRaw(b, row);
    return DRAG_DIRTY;
}

int tcDESDragger::double_click(int x, int y)
{
    // The toggle starts from m_in, the value last fed by the group.
    if (editing() && handleAt(x, y) == FREQ)
        writeSwitch(m_binding.in, !m_in);
    return 0;
}
