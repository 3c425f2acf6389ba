// Compressor / multiband limiter curve editor: gain reduction per band and crossovers.
#include "tccompdragger.h"

#include "tcpx7bench.h"

#include "gui/gui_apgraph.h"

#include <QLine>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
// Each step below 255 is a quarter dB of reduction: byte 255 is 0 dB and byte 135 is -30 dB (120
// steps × 0.25), the bottom of the axis. Lower bytes lie further down and are clamped to the plot
// height.
constexpr double kReductionDbPerStep = 0.25;
constexpr uint32_t kCrossoverLine = 0xFFC0C0C0u;
} // namespace

// Index 0 of each descriptor is the XFR1 binding and index 1 is XFR2, so drag() can index it with
// m_pick directly.
const tcCompDragger::Descriptor tcCompDragger::kCompressor = {{{7017, 8001}, {7019, 8002}}};
const tcCompDragger::Descriptor tcCompDragger::kLimiter = {{{7017, 8501}, {7019, 8502}}};

tcCompDragger::tcCompDragger(tcGuiApGraph *graph, tcControlGroup *group, tcPX7Bench *bench, const Descriptor &binding)
    : tcCurveEditor(graph, group, bench, "Gain Reduction dB", -30.0, 0.0), m_binding(binding)
{
    // Fills m_grTable for the starting size. Without this call the table stays all zero, and
    // draw_gain_reduction() draws no column until the next resize.
    set_plot_size(m_plot_w, m_plot_h);
}

void tcCompDragger::set_plot_size(int w, int h)
{
    // The base takes the new size first; the table is then rebuilt from yOfLevel, with byte 255
    // mapped at 0 dB and byte 135 at -30 dB, each entry clamped into 0..h.
    tcCurveEditor::set_plot_size(w, h);
    // Byte 255 is no reduction (the top); the columns hang down from there.
    for (int b = 0; b < 256; ++b)
        m_grTable[size_t(b)] = std::clamp(yOfLevel(-(255 - b) * kReductionDbPerStep), 0, std::max(0, h));
}

void tcCompDragger::setCrossover(int which, double hz)
{
    // Indices other than 0 and 1 are ignored, and an equal value does not call changed().
    if (which < 0 || which > 1 || m_xfr[size_t(which)] == hz)
        return;
    m_xfr[size_t(which)] = hz;
    changed();
}

void tcCompDragger::setReduction(const uint8_t *values, int count)
{
    bool differs = false;
    // Reads at most BANDS values, so a short count leaves the later bands as they were. Every band
    // read is stored, and differs records whether any of them changed.
    for (int b = 0; b < BANDS && b < count; ++b) {
        differs |= m_reduction[size_t(b)] != values[b];
        m_reduction[size_t(b)] = values[b];
    }
    // Asks for a redraw only when this editor is the graph's current dragger, the graph shows gain
    // reduction and is visible, and a bench exists.
    if (differs && m_ap && m_ap->dragger() == this && (m_ap->display() & tcGuiApGraph::SHOW_GAIN_REDUCTION)
        && m_ap->is_visible() && m_bench)
        m_bench->request_update(m_ap->plot_rect());
}

int tcCompDragger::columnX(int i) const { return int(double(i) * m_plot_w / COLUMNS + 0.5); }

int tcCompDragger::bandOfColumn(int i) const
{
    const int x = columnX(i);
    // Columns left of XFR1 belong to band 0 and columns left of XFR2 to band 1. If XFR2 lies left
    // of XFR1, band 1 gets no column.
    if (x < xOfFreq(m_xfr[XFR1]))
        return 0;
    if (x < xOfFreq(m_xfr[XFR2]))
        return 1;
    return 2;
}

QPoint tcCompDragger::handle(int which) const { return QPoint(xOfFreq(m_xfr[size_t(which)]), m_plot_h / 2); }

// ---- drawing ----------------------------------------------------------------------

void tcCompDragger::draw_above_grid(QPainter &p) { drawLevelAxis(p); }

void tcCompDragger::draw_top(QPainter &p)
{
    p.save();
    clipToPlot(p);
    // The handle box of crossover i takes band i's colour, which is the band just below that
    // crossover.
    for (int i : {XFR1, XFR2}) {
        const QPoint h = handle(i);
        p.setPen(QPen(QColor::fromRgba(kCrossoverLine), 1, Qt::DashLine));
        p.drawLine(h.x(), 0, h.x(), m_plot_h - 1);
        // The handle box takes the colour of the band below the crossover.
        p.setPen(QPen(QColor::fromRgba(kCrossoverLine), 1));
        p.setBrush(QColor::fromRgba(kBandColours[size_t(i)]));
        p.drawRect(handleRect(h).adjusted(0, 0, -1, -1));
    }
    p.restore();
}

void tcCompDragger::draw_gain_reduction(QPainter &p)
{
    // Uses the same split as bandOfColumn(), but works out the two crossover x values once instead
    // of once per column.
    const int x1 = xOfFreq(m_xfr[XFR1]);
    const int x2 = xOfFreq(m_xfr[XFR2]);
    std::array<std::vector<QLine>, BANDS> lines;
    for (int i = 0; i < COLUMNS; ++i) {
        const int x = columnX(i);
        const int band = x < x1 ? 0 : x < x2 ? 1 : 2;
        const int y = m_grTable[m_reduction[size_t(band)]];
        // A column whose table value is 0, as with no reduction, adds no line.
        if (y > 0)
            lines[size_t(band)].emplace_back(x, 0, x, y);
    }
    p.save();
    // Draws with one pen per band, sending each band's lines in a single batch.
    for (int b = 0; b < BANDS; ++b) {
        if (lines[size_t(b)].empty())
            continue;
        p.setPen(QPen(QColor::fromRgba(kBandColours[size_t(b)]), 1));
        p.drawLines(lines[size_t(b)].data(), int(lines[size_t(b)].size()));
    }
    p.restore();
}

// ---- input ------------------------------------------------------------------------

int tcCompDragger::handleAt(int x, int y) const
{
    // Rows outside the plot miss. XFR1 is tested first, so it wins when the two lines lie within
    // HANDLE_HALF of each other.
    if (y < 0 || y >= m_plot_h)
        return NONE;
    // A crossover is grabbed anywhere along its line.
    for (int i : {XFR1, XFR2})
        if (std::abs(x - handle(i).x()) <= HANDLE_HALF)
            return i;
    return NONE;
}

int tcCompDragger::left_press(int x, int y)
{
    tcGuiGraphDragger::left_press(x, y);
    m_pick = editing() ? handleAt(x, y) : NONE;
    // Drags add their deltas to this point, so the handle follows the pointer from where it was
    // pressed.
    m_point = QPoint(x, y);
    return 0;
}

int tcCompDragger::left_release(int, int)
{
    m_pick = NONE;
    return 0;
}

int tcCompDragger::drag(int dx, int dy)
{
    if (m_pick == NONE || !editing())
        return 0;
    m_point += QPoint(dx, dy);
    const tcCurveBinding &b = m_binding[size_t(m_pick)];
    // The stored row is written only when the pointer's frequency maps to a different row.
    // Returning DRAG_DIRTY tells the caller that something was written.
    const int row = rowOf(b.id, freqOfX(m_point.x()));
    if (row == storedRow(b.id))
        return 0;
    writeRaw(b, row);
    return DRAG_DIRTY;
}
