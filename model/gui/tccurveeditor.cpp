// Curve editor base: grid, level axis, colours, write path and drawing helpers.
#include "tccurveeditor.h"

#include "curvemath.h"
#include "tccontrolgroup.h"
#include "model/tcparammap.h"
#include "tcpx7bench.h"

#include "gui/gui_apgraph.h"

#include <QFontMetrics>
#include <QLine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Eleven evenly spaced ticks split either level range into ten 3 dB steps, e.g. -15, -12, …, 15.
constexpr int kLevelTicks = 11;
constexpr int kTickLength = 4;
constexpr int kLabelGap = 3;
} // namespace

// Only the range and title of the level axis are set here; its length and ticks wait for
// set_plot_size.
tcCurveEditor::tcCurveEditor(tcGuiApGraph *graph, tcControlGroup *group, tcPX7Bench *bench, const char *levelTitle,
                             double levelMin, double levelMax)
    : tcGuiGraphDragger(graph), m_ap(graph), m_group(group), m_bench(bench)
{
    m_level.kind = tcGraphAxis::LINEAR;
    m_level.min = levelMin;
    m_level.max = levelMax;
    m_level.title = QString::fromLatin1(levelTitle);
}

tcCurveEditor::~tcCurveEditor() = default;

void tcCurveEditor::set_plot_size(int w, int h)
{
    tcGuiGraphDragger::set_plot_size(w, h);
    // The base class gets the raw width, but the grid is sized from this clamped copy, so a
    // negative width gives an empty grid.
    w = std::max(0, w);
    // Ticks are rebuilt only when the height changes, so repeated calls with the same height keep
    // them.
    if (m_level.length != h) {
        m_level.length = h;
        m_level.ticks.clear();
        for (int i = 0; i < kLevelTicks; ++i) {
            // The value runs from min to max over kLevelTicks - 1 intervals; for -15..15 and i = 3
            // it is -15 + 30 * 3 / 10 = -6.
            const double v = m_level.min + (m_level.max - m_level.min) * i / (kLevelTicks - 1);
            // The label is the value rounded to an integer, so -6.0 reads "-6".
            m_level.add_tick(v, tcGraphTick::MAJOR | tcGraphTick::LABELLED, QString::number(int(std::lround(v))));
        }
    }
    // The grid is rebuilt only on a width change: m_hz is sized first, filled by frequencyGrid,
    // and then the subclass sizes its curve arrays to the same n, so computeCurves can index all
    // of them by the same k.
    if (w != points()) {
        m_hz.assign(size_t(w), 0.0);
        curvemath::frequencyGrid(m_hz);
        resizeCurves(w);
    }
    // Set even when only the height changed, because the plot points of every curve depend on the
    // level axis length.
    m_dirty = true;
}

void tcCurveEditor::recompute()
{
    // Curves are computed lazily: several value changes between paints cost one computeCurves.
    if (!m_dirty)
        return;
    computeCurves();
    m_dirty = false;
}

// ---- axes ---------------------------------------------------------------------

int tcCurveEditor::xOfFreq(double hz) const { return m_ap ? m_ap->axis(tcGuiGraph::AXIS_BOTTOM).to_pixel(hz) : 0; }

double tcCurveEditor::freqOfX(int x) const
{
    // With no graph there is no frequency axis, so every x maps to the grid's low frequency.
    return m_ap ? m_ap->axis(tcGuiGraph::AXIS_BOTTOM).to_value(x) : curvemath::kGridLowHz;
}

int tcCurveEditor::yOfLevel(double db) const { return m_level.to_pixel(db); }

double tcCurveEditor::levelOfY(int y) const { return m_level.to_value(y); }

// ---- state ----------------------------------------------------------------------

bool tcCurveEditor::editing() const
{
    // All three must hold: a graph exists, this editor is its dragger, and the editor display bit
    // is set.
    return m_ap && m_ap->dragger() == this && (m_ap->display() & tcGuiApGraph::SHOW_EDITOR);
}

void tcCurveEditor::changed()
{
    m_dirty = true;
    // While hidden only the flag is set; the curves catch up on the first recompute after the
    // editor is shown again.
    if (!editing())
        return;
    m_ap->mark_dirty();
    updatePlot();
}

void tcCurveEditor::updatePlot() const
{
    if (editing() && m_ap->is_visible() && m_bench)
        m_bench->request_update(m_ap->plot_rect());
}

// ---- writes ---------------------------------------------------------------------

void tcCurveEditor::writeRaw(const tcCurveBinding &b, int row)
{
    // A nonzero tag goes through the group's control, the same path as a knob turn; tag 0 writes
    // the live map on the edit channel and then asks the bench to show the parameter.
    if (b.tag != 0) {
        m_group->setControlValue(b.tag, row);
        return;
    }
    m_bench->map().setRaw(b.id, m_bench->editChannel(), row, ORIGIN_USER);
    m_bench->showParam(b.id);
}

void tcCurveEditor::writeSwitch(const tcCurveBinding &b, bool on)
{
    if (b.tag != 0) {
        m_group->setCheckState(b.tag, on);
        return;
    }
    m_bench->map().setBool(b.id, m_bench->editChannel(), on, ORIGIN_USER);
    m_bench->showParam(b.id);
}

int tcCurveEditor::rowOf(uint16_t id, double value) const
{
    // The value is narrowed to float before the map finds its nearest row on the edit channel.
    return int(m_bench->map().positionOf(id, m_bench->editChannel(), float(value)));
}

int tcCurveEditor::storedRow(uint16_t id) const { return m_bench->map().getRaw(id, m_bench->editChannel()); }

QColor tcCurveEditor::skinColor(const char *name, uint32_t fallback) const
{
    // The fallback is used both with no bench and when the skin has no colour of that name.
    const tcSkinColor *c = m_bench ? m_bench->find_color(name) : nullptr;
    return QColor::fromRgba(c ? c->value : fallback);
}

// ---- drawing --------------------------------------------------------------------

void tcCurveEditor::clipToPlot(QPainter &p) const { p.setClipRect(QRect(0, 0, m_plot_w, m_plot_h), Qt::IntersectClip); }

void tcCurveEditor::fillPoints(tcCurveData &c) const
{
    // One plot point per grid entry: x is the index k itself, y the level converted through the
    // level axis.
    const int n = int(c.db.size());
    if (c.points.size() != n)
        c.points.resize(n);
    for (int k = 0; k < n; ++k)
        c.points[k] = QPoint(k, yOfLevel(c.db[size_t(k)]));
}

void tcCurveEditor::drawArea(QPainter &p, const QPolygon &pts, int base, const QColor &colour) const
{
    std::vector<QLine> lines;
    // One line per point, so reserving the polygon's size avoids any reallocation.
    lines.reserve(size_t(pts.size()));
    for (const QPoint &pt : pts)
        lines.emplace_back(pt.x(), base, pt.x(), pt.y());
    p.setPen(QPen(colour, 1));
    p.drawLines(lines.data(), int(lines.size()));
}

void tcCurveEditor::drawCross(QPainter &p, QPoint at, const QColor &colour) const
{
    p.setPen(QPen(colour, 1));
    // Each arm spans 2 * HANDLE_HALF + 1 = 9 pixels, the same size as handleRect.
    p.drawLine(at.x() - HANDLE_HALF, at.y(), at.x() + HANDLE_HALF, at.y());
    p.drawLine(at.x(), at.y() - HANDLE_HALF, at.x(), at.y() + HANDLE_HALF);
}

void tcCurveEditor::drawLevelAxis(QPainter &p) const
{
    // Both the gutter colour and the heading font come from these, so nothing is drawn without
    // them.
    if (!m_ap || !m_bench)
        return;
    p.save();
    p.setFont(m_bench->heading_font());
    const QColor fg = QColor::fromRgba(m_ap->m_gutter_fg);
    p.setPen(fg);
    constexpr int kText = Qt::TextSingleLine | Qt::TextDontClip;
    for (const tcGraphTick &t : m_level.ticks) {
        // Ticks sit just inside the plot's right edge, ending on its last pixel column; labels
        // start kLabelGap pixels right of it in the gutter.
        p.drawLine(m_plot_w - kTickLength, t.pos, m_plot_w - 1, t.pos);
        // A zero-size rect with TextDontClip and AlignVCenter centres each label on its tick's
        // row.
        p.drawText(QRect(m_plot_w + kLabelGap, t.pos, 0, 0), kText | Qt::AlignLeft | Qt::AlignVCenter, t.label);
    }
    // The title reads upward along the graph's right edge.
    const int line = p.fontMetrics().height();
    // Distance from the plot origin to the graph's right edge, in the painter's plot coordinates.
    const int rightEdge = m_ap->m_w - m_ap->plot_area().x();
    // Moving to half a text line inside the right edge, at mid-height, puts the centre of the
    // rotated title there.
    p.translate(rightEdge - line / 2 - 1, m_plot_h / 2);
    p.rotate(270);
    p.drawText(QRect(0, 0, 0, 0), kText | Qt::AlignCenter, m_level.title);
    // Undoes the font, pen, translation and rotation for the caller.
    p.restore();
}
