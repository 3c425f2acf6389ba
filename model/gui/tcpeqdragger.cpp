// Parametric EQ curve editor.
#include "tcpeqdragger.h"

#include "curvemath.h"

#include "gui/gui_apgraph.h"
#include "gui/tczuzadwidget.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <utility>

namespace {
constexpr const char *kBandNames[tcPEQDragger::BANDS] = {"LOW", "MID 1", "MID 2", "HIGH"};
constexpr const char *kBandColours[tcPEQDragger::BANDS] = {"PEQ1color", "PEQ2color", "PEQ3color", "PEQ4color"};
} // namespace

// Band b: PEQn_F_KNOB, PEQn_Q_KNOB, PEQn_L_KNOB (6002 + 3b ...) and PEQn_ENABLE.
const tcPEQDragger::Descriptor tcPEQDragger::kDescriptor = {{
    {{6002, 6006}, {6003, 6010}, {6004, 6014}, {6026, 6002}},
    {{6005, 6007}, {6006, 6011}, {6007, 6015}, {6027, 6003}},
    {{6008, 6008}, {6009, 6012}, {6010, 6016}, {6028, 6004}},
    {{6011, 6009}, {6012, 6013}, {6013, 6017}, {6029, 6005}},
}};

tcPEQDragger::tcPEQDragger(tcGuiApGraph *graph, tcControlGroup *group, tcPX7Bench *bench, const Descriptor &binding)
    : tcCurveEditor(graph, group, bench, "Filter Boost / Cut dB", -15.0, 15.0), m_binding(binding)
{
    for (int b = 0; b < BANDS; ++b)
        m_colour[size_t(b)] = skinColor(kBandColours[b]);
    m_sumColour = skinColor("PEQSUMcolor", SUM_DEFAULT);
    set_plot_size(m_plot_w, m_plot_h);
}

tcPEQDragger::~tcPEQDragger() { delete m_menu.data(); }

// ---- values -----------------------------------------------------------------------

void tcPEQDragger::setValue(double Values::*field, int band, double v)
{
    // Shared setter behind setFreq, setWidth and setLift: the member pointer picks the field. An
    // out-of-range band or an unchanged value returns before changed() is called, so repeated
    // feeds of the same value cause no recompute or redraw.
    if (band < 0 || band >= BANDS || m_band[size_t(band)].*field == v)
        return;
    m_band[size_t(band)].*field = v;
    changed();
}

void tcPEQDragger::setFreq(int band, double hz) { setValue(&Values::freq, band, hz); }
void tcPEQDragger::setWidth(int band, double octaves) { setValue(&Values::width, band, octaves); }
void tcPEQDragger::setLift(int band, double db) { setValue(&Values::lift, band, db); }

void tcPEQDragger::setIn(int band, bool on)
{
    if (band < 0 || band >= BANDS || m_band[size_t(band)].in == on)
        return;
    m_band[size_t(band)].in = on;
    changed();
}

// No range check is made here. Callers pass 0 to 3, and m_selected later indexes m_band and
// m_binding unchecked.
void tcPEQDragger::selectBand(int band)
{
    if (band == m_selected)
        return;
    m_selected = band;
    // Only the marker moves; the curves stay.
    if (editing()) {
        m_ap->mark_dirty();
        updatePlot();
    }
}

void tcPEQDragger::slot_select_eq1() { selectBand(0); }
void tcPEQDragger::slot_select_eq2() { selectBand(1); }
void tcPEQDragger::slot_select_eq3() { selectBand(2); }
void tcPEQDragger::slot_select_eq4() { selectBand(3); }

QPoint tcPEQDragger::handle(int band) const
{
    const Values &v = m_band[size_t(band)];
    return QPoint(xOfFreq(v.freq), yOfLevel(v.lift));
}

// Example with MARKER_DB 2 and an axis top of 15 dB: a lift of 10 puts the marker at 12 dB, but a
// lift of 14 would need 16 dB, so the marker goes to 12 dB below the handle.
QPoint tcPEQDragger::marker() const
{
    const Values &v = m_band[size_t(m_selected)];
    // Above the handle, or below it when above would leave the axis.
    const double db = v.lift + MARKER_DB <= m_level.max ? v.lift + MARKER_DB : v.lift - MARKER_DB;
    return QPoint(xOfFreq(v.freq), yOfLevel(db));
}

// ---- curves -----------------------------------------------------------------------

void tcPEQDragger::resizeCurves(int n)
{
    for (tcCurveData &c : m_curves)
        c.db.assign(size_t(n), 0.0);
    m_sum.db.assign(size_t(n), 0.0);
}

void tcPEQDragger::computeCurves()
{
    // Every band's curve is computed, even for bands that are out, so each can still be drawn;
    // only the sum below skips bands that are out.
    for (int b = 0; b < BANDS; ++b) {
        const Values &v = m_band[size_t(b)];
        curvemath::eqBandCurve(m_hz, v.freq, v.width, v.lift, m_curves[size_t(b)].db);
    }
    // The sum is the plain dB addition of the in bands at each frequency sample. For example, +3
    // dB and -5 dB at the same sample give -2 dB; with no band in, the sum is flat 0 dB.
    for (size_t k = 0; k < m_hz.size(); ++k) {
        double s = 0.0;
        for (int b = 0; b < BANDS; ++b)
            if (m_band[size_t(b)].in)
                s += m_curves[size_t(b)].db[k];
        m_sum.db[k] = s;
    }
    for (tcCurveData &c : m_curves)
        fillPoints(c);
    fillPoints(m_sum);
}

// ---- drawing ----------------------------------------------------------------------

void tcPEQDragger::draw_below_grid(QPainter &p)
{
    recompute();
    p.save();
    clipToPlot(p);
    // The summed response is filled against the 0 dB line, so boosts and cuts shade on opposite
    // sides of it. This is painted before the grid, so grid lines stay visible over the area.
    drawArea(p, m_sum.points, yOfLevel(0.0), m_sumColour);
    p.restore();
}

void tcPEQDragger::draw_above_grid(QPainter &p) { drawLevelAxis(p); }

void tcPEQDragger::draw_top(QPainter &p)
{
    recompute();
    p.save();
    clipToPlot(p);
    // Bands are drawn from last to first, so band 0's line ends up on top where curves overlap.
    for (int b = BANDS - 1; b >= 0; --b) {
        p.setPen(QPen(m_colour[size_t(b)], 1));
        p.drawPolyline(m_curves[size_t(b)].points);
    }
    for (int b = 0; b < BANDS; ++b)
        drawCross(p, handle(b), m_colour[size_t(b)]);
    // The marker: a small triangle pointing at the selected handle.
    const QPoint m = marker();
    // dir is 1 when the marker lies above the handle on screen (smaller y). The tip is then at +2
    // px toward the handle and the base at -2 px; below the handle the signs flip, so the tip
    // always points at the handle.
    const int dir = m.y() < handle(m_selected).y() ? 1 : -1;
    const QPoint tri[3] = {QPoint(m.x(), m.y() + 2 * dir), QPoint(m.x() - 3, m.y() - 2 * dir),
                           QPoint(m.x() + 3, m.y() - 2 * dir)};
    p.setPen(QPen(m_colour[size_t(m_selected)], 1));
    p.setBrush(m_colour[size_t(m_selected)]);
    p.drawPolygon(tri, 3);
    p.restore();
}

// ---- input ------------------------------------------------------------------------

int tcPEQDragger::left_press(int x, int y)
{
    // The base press runs first, then the button is recorded only while editing. A press outside
    // editing leaves m_button None, so drag and hover ignore the following moves.
    tcGuiGraphDragger::left_press(x, y);
    m_button = editing() ? Button::Left : Button::None;
    m_point = QPoint(x, y);
    if (m_button != Button::Left)
        return 0;
    // Grabbing a handle selects its band (the selected band wins where handles meet);
    // a press elsewhere moves the selected band.
    if (handleRect(handle(m_selected)).contains(x, y))
        return 0;
    for (int b = 0; b < BANDS; ++b) {
        if (handleRect(handle(b)).contains(x, y)) {
            selectBand(b);
            return 0;
        }
    }
    return 0;
}

int tcPEQDragger::right_press(int x, int y)
{
    tcGuiGraphDragger::right_press(x, y);
    m_button = editing() ? Button::Right : Button::None;
    m_rightMoved = false;
    m_point = QPoint(x, y);
    return 0;
}

int tcPEQDragger::left_release(int x, int y)
{
    // Either button's release ends the gesture. A right press with no widening in between
    // (m_rightMoved still false) counts as a click and opens the band menu at the release point.
    const Button was = std::exchange(m_button, Button::None);
    if (was == Button::Right && !m_rightMoved && editing())
        openMenu(x, y);
    return 0;
}

int tcPEQDragger::widen(int rows)
{
    if (rows == 0)
        return 0;
    m_rightMoved = true;
    const tcCurveBinding &b = m_binding[size_t(m_selected)].width;
    // Success is judged by the stored row after the write, not by assuming the write took. If the
    // row reads back as before, no redraw is requested.
    const int before = storedRow(b.id);
    writeRaw(b, before + rows);
    return storedRow(b.id) != before ? DRAG_DIRTY : 0;
}

int tcPEQDragger::drag(int dx, int dy)
{
    if (!editing())
        return 0;
    if (m_button == Button::Right)
        // The larger movement wins; up and right widen.
        return widen(std::abs(dx) >= std::abs(dy) ? dx : -dy);
    if (m_button != Button::Left)
        return 0;
    // m_point accumulates the deltas from the press point, so the handle follows the pointer's
    // absolute position rather than adding rounded steps.
    m_point += QPoint(dx, dy);
    const Band &b = m_binding[size_t(m_selected)];
    int result = 0;
    // Frequency and lift are quantised to their control rows and written only when the row
    // changes. Small moves inside one row therefore write nothing and return 0.
    const int freqRow = rowOf(b.freq.id, freqOfX(m_point.x()));
    if (freqRow != storedRow(b.freq.id)) {
        writeRaw(b.freq, freqRow);
        result = DRAG_DIRTY;
    }
    const int liftRow = rowOf(b.lift.id, levelOfY(m_point.y()));
    if (liftRow != storedRow(b.lift.id)) {
        writeRaw(b.lift, liftRow);
        result = DRAG_DIRTY;
    }
    return result;
}

int tcPEQDragger::hover(int x, int y)
{
    if (m_button != Button::Right || !editing())
        return 0;
    // Right-button movement arrives as absolute positions. The delta is taken from the last
    // position and m_point is updated, so each move is counted only once.
    const int dx = x - m_point.x();
    const int dy = y - m_point.y();
    m_point = QPoint(x, y);
    return widen(std::abs(dx) >= std::abs(dy) ? dx : -dy);
}

void tcPEQDragger::openMenu(int x, int y)
{
    QWidget *host = m_ap->parent_widget();
    // The menu is built once, parented to the host widget. m_menu is a QPointer, so if the host
    // deletes the menu it reads null and the next right click builds a new one.
    if (!m_menu) {
        m_menu = new QMenu(host);
        void (tcPEQDragger::*const selectors[BANDS])() = {
            &tcPEQDragger::slot_select_eq1, &tcPEQDragger::slot_select_eq2, &tcPEQDragger::slot_select_eq3,
            &tcPEQDragger::slot_select_eq4};
        for (int b = 0; b < BANDS; ++b) {
            QAction *a = m_menu->addAction(QString::fromLatin1(kBandNames[b]));
            a->setCheckable(true);
            connect(a, &QAction::triggered, this, selectors[b]);
        }
    }
    const QList<QAction *> actions = m_menu->actions();
    // Check marks are refreshed on every opening, because the selection can change through drags
    // or group feeds between openings.
    for (int b = 0; b < BANDS && b < actions.size(); ++b)
        actions[b]->setChecked(b == m_selected);
    // x and y are relative to the plot, so the plot's top-left corner is added before converting
    // to global coordinates for popup.
    const QPoint at = m_ap->plot_rect().topLeft() + QPoint(x, y);
    m_menu->popup(guiSkinToGlobal(host, at));
}
