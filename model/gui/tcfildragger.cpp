// Filter curve editor.
#include "tcfildragger.h"

#include "curvemath.h"

#include <QPainter>

// Each binding is {tag, id}; both arrays follow the Section order HPF, LPF, NOTCH.
const tcFILDragger::Descriptor tcFILDragger::kDescriptor = {
    // HPF: FILT_HPF_KNOB, LPF: FILT_LPF_KNOB, notch: FILT_NOTCH_KNOB
    {{{3005, 3003}, {3007, 3005}, {3006, 3004}}},
    // FILT_HPF_ENABLE, FILT_LPF_ENABLE, FILT_NOTCH_ENABLE
    {{{3002, 3000}, {3004, 3002}, {3003, 3001}}},
};

tcFILDragger::tcFILDragger(tcGuiApGraph *graph, tcControlGroup *group, tcPX7Bench *bench, const Descriptor &binding)
    : tcCurveEditor(graph, group, bench, "Filter Boost / Cut dB", -15.0, 15.0), m_binding(binding)
{
    // Order matches the Section enum, so m_colour[s] is the colour of section s.
    m_colour = {skinColor("HPFcolor"), skinColor("LPFcolor"), skinColor("NOTCHcolor")};
    m_sumColour = skinColor("PEQSUMcolor", SUM_DEFAULT);
    set_plot_size(m_plot_w, m_plot_h);
}

void tcFILDragger::setFreq(int section, double hz)
{
    // Out-of-range sections are ignored, as are unchanged frequencies.
    if (section < 0 || section >= SECTIONS || m_freq[size_t(section)] == hz)
        return;
    m_freq[size_t(section)] = hz;
    changed();
}

void tcFILDragger::setIn(int section, bool on)
{
    if (section < 0 || section >= SECTIONS || m_in[size_t(section)] == on)
        return;
    m_in[size_t(section)] = on;
    changed();
}

QPoint tcFILDragger::handle(int section) const
{
    // Each section has its own height from kHandleDb: HPF at 3 dB, LPF at 2 dB, NOTCH at 1 dB.
    return QPoint(xOfFreq(m_freq[size_t(section)]), yOfLevel(kHandleDb[size_t(section)]));
}

void tcFILDragger::resizeCurves(int n)
{
    for (tcCurveData &c : m_curves)
        c.db.assign(size_t(n), 0.0);
    m_sum.db.assign(size_t(n), 0.0);
}

void tcFILDragger::computeCurves()
{
    // Every section's curve is computed whether it is in or not, so out sections still draw their
    // own curve.
    curvemath::highPassCurve(m_hz, m_freq[HPF], m_curves[HPF].db);
    curvemath::lowPassCurve(m_hz, m_freq[LPF], m_curves[LPF].db);
    curvemath::notchCurve(m_hz, m_freq[NOTCH], m_curves[NOTCH].db);
    // Section responses in dB add up; out sections contribute 0, e.g. HPF -3 dB and notch -1 dB,
    // both in, give -4 dB.
    for (size_t k = 0; k < m_hz.size(); ++k) {
        double s = 0.0;
        for (int i = 0; i < SECTIONS; ++i)
            if (m_in[size_t(i)])
                s += m_curves[size_t(i)].db[k];
        m_sum.db[k] = s;
    }
    for (tcCurveData &c : m_curves)
        fillPoints(c);
    fillPoints(m_sum);
}

// ---- drawing ----------------------------------------------------------------------

void tcFILDragger::draw_below_grid(QPainter &p)
{
    recompute();
    p.save();
    clipToPlot(p);
    // The sum is filled between the 0 dB row and its curve, so cuts hang below the zero line.
    drawArea(p, m_sum.points, yOfLevel(0.0), m_sumColour);
    p.restore();
}

void tcFILDragger::draw_above_grid(QPainter &p) { drawLevelAxis(p); }

void tcFILDragger::draw_top(QPainter &p)
{
    recompute();
    p.save();
    clipToPlot(p);
    // Drawing NOTCH first and HPF last puts the HPF curve on top; all crosses are drawn after
    // every curve.
    for (int s : {NOTCH, LPF, HPF}) {
        p.setPen(QPen(m_colour[size_t(s)], 1));
        p.drawPolyline(m_curves[size_t(s)].points);
    }
    for (int s : {HPF, LPF, NOTCH})
        drawCross(p, handle(s), m_colour[size_t(s)]);
    p.restore();
}

// ---- input ------------------------------------------------------------------------

int tcFILDragger::sectionAt(int x, int y) const
{
    // HPF is tested first, then LPF, so it wins where handles overlap.
    for (int s : {HPF, LPF, NOTCH})
        if (handleRect(handle(s)).contains(x, y))
            return s;
    return NONE;
}

int tcFILDragger::left_press(int x, int y)
{
    tcGuiGraphDragger::left_press(x, y);
    m_pick = editing() ? sectionAt(x, y) : NONE;
    m_point = QPoint(x, y);
    return 0;
}

int tcFILDragger::left_release(int, int)
{
    m_pick = NONE;
    return 0;
}

int tcFILDragger::drag(int dx, int dy)
{
    if (m_pick == NONE || !editing())
        return 0;
    // Only x counts; the handle keeps its place on the level axis.
    m_point += QPoint(dx, dy);
    const tcCurveBinding &b = m_binding.freq[size_t(m_pick)];
    // The row comes from the accumulated x alone; dy is accumulated but never read.
    const int row = rowOf(b.id, freqOfX(m_point.x()));
    if (row == storedRow(b.id))
        return 0;
    // The group shows the stored row back through setFreq, so the handle snaps to it.
    writeRaw(b, row);
    return DRAG_DIRTY;
}

int tcFILDragger::double_click(int x, int y)
{
    if (!editing())
        return 0;
    const int s = sectionAt(x, y);
    if (s != NONE)
        writeSwitch(m_binding.in[size_t(s)], !m_in[size_t(s)]);
    return 0;
}
