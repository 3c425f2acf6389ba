// tcCurveEditor: what the curve editors on the main spectrum graph share: the frequency
// grid of the plot, a level axis of their own, handle geometry, skin colours, and the
// write path that sends a dragged handle through the owning group's knob or check box.
// Owned by the block group that creates it; attached to the graph while the block is
// visible. GUI thread only.
#pragma once

#include "gui/gui_graph.h"

#include <QColor>
#include <QPoint>
#include <QPolygon>
#include <QRect>

#include <cstdint>
#include <span>
#include <vector>

class tcGuiApGraph;
class tcControlGroup;
class tcPX7Bench;

// One parameter an editor writes: the group's knob or check box of that tag, or, for a
// tag of 0, the live map directly (origin 0).
struct tcCurveBinding
{
    int tag;
    uint16_t id;
};

// One curve: its response in dB at every grid point and the plot points drawn for it.
struct tcCurveData
{
    std::vector<double> db;
    QPolygon points;
};

class tcCurveEditor : public tcGuiGraphDragger
{
    Q_OBJECT
public:
    static constexpr int HANDLE_HALF = 4; // handles are 9 by 9 pixels
    static constexpr uint32_t WHITE = 0xFFFFFFFFu;
    static constexpr uint32_t SUM_DEFAULT = 0xFF808080u;

    // Level axis: "Filter Boost / Cut dB" -15..15 or "Gain Reduction dB" -30..0, 11 ticks.
    tcCurveEditor(tcGuiApGraph *graph, tcControlGroup *group, tcPX7Bench *bench, const char *levelTitle,
                  double levelMin, double levelMax);
    ~tcCurveEditor() override;

    void set_plot_size(int w, int h) override;

    // Recomputes the curves when a value changed since the last time (the paint does it
    // first thing).
    void recompute();
    bool isDirty() const { return m_dirty; }
    int points() const { return int(m_hz.size()); }
    std::span<const double> grid() const { return m_hz; }
    const tcGraphAxis &levelAxis() const { return m_level; }
    static QRect handleRect(QPoint p) { return QRect(p.x() - HANDLE_HALF, p.y() - HANDLE_HALF, 9, 9); }

    // Plot pixels of a frequency / level, and back.
    int xOfFreq(double hz) const;
    double freqOfX(int x) const;
    int yOfLevel(double db) const;
    double levelOfY(int y) const;

protected:
    // Fills the curves from the current values on m_hz (already re-made for the width).
    virtual void computeCurves() = 0;
    // The plot width changed to n points: size the curve arrays.
    virtual void resizeCurves(int n) = 0;

    // True while the graph shows this editor (display bit 0); input is ignored otherwise.
    bool editing() const;
    // A shown value changed: recompute before the next paint and redraw the plot.
    void changed();
    // Asks for the plot area to be repainted (nothing while the editor is not shown).
    void updatePlot() const;

    // Write path. `row` is the raw number (float row); it runs the same road as a knob turn.
    void writeRaw(const tcCurveBinding &b, int row);
    void writeSwitch(const tcCurveBinding &b, bool on);
    // Nearest stored row of a value, and the stored row (edit channel).
    int rowOf(uint16_t id, double value) const;
    int storedRow(uint16_t id) const;

    QColor skinColor(const char *name, uint32_t fallback = WHITE) const;

    // Drawing helpers; the painter is at the plot origin.
    void clipToPlot(QPainter &p) const;
    void fillPoints(tcCurveData &c) const;
    // One vertical line per point from y `base` to the curve's points.
    void drawArea(QPainter &p, const QPolygon &pts, int base, const QColor &colour) const;
    void drawCross(QPainter &p, QPoint at, const QColor &colour) const;
    // The editor's level axis: ticks on the plot's right edge, labels and title in the
    // right gutter.
    void drawLevelAxis(QPainter &p) const;

    tcGuiApGraph *m_ap;
    tcControlGroup *m_group;
    tcPX7Bench *m_bench;
    tcGraphAxis m_level;
    std::vector<double> m_hz;
    bool m_dirty = true;
};
