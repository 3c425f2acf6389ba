// Curve editors on a loaded processor bench: mouse events on the spectrum graph must
// reach the live map as knob turns would, snap to the value tables and stop at the ranges.
#include "model/gui/tccompdragger.h"
#include "model/gui/tcdesdragger.h"
#include "model/gui/tcfildragger.h"
#include "model/gui/tcgroups.h"
#include "model/gui/tcpeqdragger.h"
#include "model/gui/tcpx7bench.h"

#include "model/tcglobalmap.h"
#include "model/tcparammap.h"

#include "gui/gui_apgraph.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_knob.h"
#include "gui/tczuzadwidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// Skin folder from the test data; the colours the drawing tests compare against come from it.
const QString kSkin = QStringLiteral(RN38_TEST_DATA "/editors/skin");

// Graph view bit that shows the curve editors; the mouse tests depend on it being set.
constexpr int kEditorView = tcGuiApGraph::SHOW_EDITOR;

// One call of the map's change callback, kept in order so tests can check what changed and whether
// the user made the change.
struct Change
{
    uint16_t id;
    uint16_t ch;
    int origin;
};

// Builds a host widget holding a loaded bench on a fresh parameter map, then drives the editors
// with synthetic mouse events sent to the host.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before load() so that every change is seen. User changes are also marked in
        // m_send, which the tests read with isMarked.
        m_map.setChangeCallback([this](uint16_t id, uint16_t ch, int origin) {
            m_changes.push_back({id, ch, origin});
            if (origin == ORIGIN_USER)
                m_send.mark(id, ch);
        });
        m_host = std::make_unique<tcZUZadWidget>();
        m_host->resize(480, 480);
        // The bench gets the host as parent and the two maps. Because the host owns it, TearDown
        // only resets m_host.
        m_bench = new tcPX7Bench(m_host.get(), kSkin, {&m_map, &m_globals, nullptr, nullptr});
        m_host->set_master(m_bench);
        // load() returns 0 on success. On failure the bench's report is printed and the fixture
        // stops.
        ASSERT_EQ(m_bench->load(), 0) << m_bench->lastReport();
        m_bench->setGraphView(kEditorView);
        // Clears whatever loading and the view switch recorded, so each test starts with empty
        // change and mark lists.
        forget();
    }

    // Destroying the host takes the bench and its editors with it, while the maps handed to the
    // bench still exist.
    void TearDown() override { m_host.reset(); }

    void forget()
    {
        m_changes.clear();
        m_send.clearAll();
    }

    // Simulates a value arriving from the processor. It is stored with ORIGIN_PROCESSOR, so the
    // callback records it without marking it; then the bench refreshes that parameter.
    void fromProcessor(uint16_t id, int32_t raw)
    {
        m_map.setRaw(id, 0, raw, ORIGIN_PROCESSOR);
        m_bench->refreshParam(id, 0);
    }
    // Row the map stores for this value on channel 0; tests use it as the expected snapped result
    // of a drag.
    int rowOf(uint16_t id, double value) const { return int(m_map.positionOf(id, 0, float(value))); }

    tcGuiApGraph *graph() const { return m_bench->graph(); }
    // The static_cast assumes the group under id really is a Group. Each wrapper below pairs an id
    // with its group type.
    template <class Editor, class Group>
    Editor *editorOf(tcGroupId id) const
    {
        return static_cast<Group *>(m_bench->group(id))->editor();
    }
    tcFILDragger *filter() const { return editorOf<tcFILDragger, tcControlGroupFilter>(tcGroupId::Filter); }
    tcPEQDragger *eq() const { return editorOf<tcPEQDragger, tcControlGroupParametric>(tcGroupId::Parametric); }
    tcDESDragger *deesser() const { return editorOf<tcDESDragger, tcControlGroupDeEsser>(tcGroupId::DeEsser); }
    tcCompDragger *dynamics(tcGroupId id) const
    {
        return static_cast<tcControlGroupDynamics *>(m_bench->group(id))->editor();
    }

    // Plot pixels to host pixels.
    QPoint onHost(QPoint plot) const { return graph()->plot_rect().topLeft() + plot; }

    // sendEvent delivers synchronously, so the map and widgets already show the result when this
    // returns.
    void mouse(QEvent::Type type, QPoint plot, Qt::MouseButton button, Qt::MouseButtons held)
    {
        const QPointF pos(onHost(plot));
        QMouseEvent e(type, pos, m_host->mapToGlobal(pos), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(m_host.get(), &e);
    }
    // A press holds the button being pressed; a release holds none.
    void press(QPoint p, Qt::MouseButton b = Qt::LeftButton) { mouse(QEvent::MouseButtonPress, p, b, b); }
    void release(QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonRelease, p, b, Qt::NoButton);
    }
    // Stops the host's move throttle before each move; the tests read the map as soon as moveTo
    // returns.
    void moveTo(QPoint p, Qt::MouseButtons held = Qt::LeftButton)
    {
        m_host->move_throttle().stop();
        mouse(QEvent::MouseMove, p, Qt::NoButton, held);
    }
    void dragFrom(QPoint from, QPoint to)
    {
        press(from);
        moveTo(to);
        release(to);
    }
    // Follows Qt's order for a double click: a full click, then the double-click event and a
    // second release.
    void doubleClick(QPoint p)
    {
        press(p);
        release(p);
        mouse(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
        release(p);
    }

    // True if any recorded change came from somewhere other than the user, such as a fromProcessor
    // call.
    bool anyChangeOtherThanUser() const
    {
        for (const Change &c : m_changes)
            if (c.origin != ORIGIN_USER)
                return true;
        return false;
    }
    // Grabs the whole host on every call. Tests that read many pixels grab once instead.
    QRgb pixelOnPlot(QPoint plot) const { return m_host->grab().toImage().pixel(onHost(plot)); }
    int knobValue(const char *id) const
    {
        return static_cast<tcGuiKnob *>(m_bench->find_object(id, GUI_KIND_KNOB))->value();
    }

    tcParamMap m_map;
    tcGlobalMap m_globals;
    // Parameters marked by user changes since the last forget().
    tcParamFlags m_send;
    std::vector<Change> m_changes;
    std::unique_ptr<tcZUZadWidget> m_host; // owns the bench
    tcPX7Bench *m_bench = nullptr;
};

// ---- filter ---------------------------------------------------------------------

TEST_F(EditorTest, FilterEditorSpansThePlotAndFollowsTheMap)
{
    // Block 6 brings up the filter group, whose editor becomes the graph's dragger.
    m_bench->selectBlock(6);
    tcFILDragger *ed = filter();
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(graph()->dragger(), ed);
    ASSERT_EQ(graph()->plot_width(), 300);
    // One curve point per plot pixel, so the editor's grid is the 300-point grid from
    // frequencyGrid.
    ASSERT_EQ(ed->points(), 300);
    EXPECT_DOUBLE_EQ(ed->grid()[0], 20.0);
    EXPECT_NEAR(ed->grid()[299], 20000.0, 0.02);

    // Only the notch in, at 1 kHz: flat far away, the full -60 dB at the first point above.
    fromProcessor(3004, rowOf(3004, 1000.0));
    fromProcessor(3001, 1);
    // The editor shows the stored value, which after snapping to a row need not be exactly 1000.
    EXPECT_EQ(ed->freq(tcFILDragger::NOTCH), m_map.getFloat(3004, 0));
    const auto sum = ed->sum().db;
    int at = 0;
    // Same search as firstPointAtOrAbove: the first grid point at or above the notch frequency.
    while (ed->grid()[size_t(at)] < ed->freq(tcFILDragger::NOTCH))
        ++at;
    EXPECT_EQ(sum[size_t(at)], -60.0);
    EXPECT_NEAR(sum.front(), 0.0, 0.01);
    EXPECT_NEAR(sum.back(), 0.0, 0.01);
    // The plotted point at that index also sits on the -60 dB line, not only the summed value.
    EXPECT_EQ(ed->sum().points[at].y(), ed->yOfLevel(-60.0));

    // Handles stack HPF over LPF over notch on the level axis.
    EXPECT_EQ(ed->handle(tcFILDragger::HPF).y(), ed->yOfLevel(3.0));
    // A smaller y is higher on the plot.
    EXPECT_LT(ed->handle(tcFILDragger::HPF).y(), ed->handle(tcFILDragger::LPF).y());
    EXPECT_LT(ed->handle(tcFILDragger::LPF).y(), ed->handle(tcFILDragger::NOTCH).y());
}

TEST_F(EditorTest, HpfHandleDragSnapsToRowsAndStopsAtItsMaximum)
{
    m_bench->selectBlock(6);
    tcFILDragger *ed = filter();
    const QPoint start = ed->handle(tcFILDragger::HPF);
    press(start);
    // The press lands on the HPF handle, so it picks that handle.
    ASSERT_EQ(ed->picked(), tcFILDragger::HPF);

    moveTo(start + QPoint(20, 7)); // vertical movement does not matter
    // Expected row: the frequency under the new x, snapped by the map.
    const int row = rowOf(3003, ed->freqOfX(start.x() + 20));
    EXPECT_EQ(m_map.getRaw(3003, 0), row);
    EXPECT_EQ(knobValue("FILT_HPF_KNOB"), row);
    EXPECT_TRUE(m_send.isMarked(3003, 0));
    EXPECT_FALSE(anyChangeOtherThanUser());
    // The handle shows the stored row, not the mouse.
    EXPECT_EQ(ed->freq(tcFILDragger::HPF), m_map.getFloat(3003, 0));
    EXPECT_EQ(ed->handle(tcFILDragger::HPF), QPoint(ed->xOfFreq(m_map.getFloat(3003, 0)), start.y()));

    // Far beyond 1 kHz: the maximum row, and the handle stops there.
    moveTo(start + QPoint(400, 0));
    EXPECT_EQ(m_map.getFloat(3003, 0), 1000.0f);
    EXPECT_EQ(m_map.getRaw(3003, 0), m_map.getRawMax(3003, 0));
    EXPECT_EQ(ed->handle(tcFILDragger::HPF).x(), ed->xOfFreq(1000.0));
    // Further moves past the maximum must record no change at all, not even a repeated write of
    // the same row.
    forget();
    moveTo(start + QPoint(420, 0));
    EXPECT_TRUE(m_changes.empty());
    release(start + QPoint(420, 0));
    // Releasing ends the drag and drops the picked handle.
    EXPECT_EQ(ed->picked(), tcFILDragger::NONE);
}

struct SectionCase
{
    int section;
    uint16_t inId;
    const char *checkBox; // nullptr: the skin has none
};
void PrintTo(const SectionCase &c, std::ostream *os) { *os << "section" << c.section; }

class SectionInTest : public EditorTest, public ::testing::WithParamInterface<SectionCase>
{};

// Two double-clicks switch the section in and then out, so each section must start out after load.
TEST_P(SectionInTest, DoubleClickOnTheHandleTogglesIn)
{
    const SectionCase c = GetParam();
    m_bench->selectBlock(6);
    tcFILDragger *ed = filter();
    const QPoint h = ed->handle(c.section);
    for (bool expected : {true, false}) {
        forget();
        doubleClick(h);
        EXPECT_EQ(m_map.getBool(c.inId, 0), expected);
        EXPECT_EQ(ed->isIn(c.section), expected);
        ASSERT_FALSE(m_changes.empty());
        EXPECT_FALSE(anyChangeOtherThanUser());
        // Only sections with a check box in the skin can be checked through it.
        if (c.checkBox)
            EXPECT_EQ(static_cast<tcGuiCheckBox *>(m_bench->find_object(c.checkBox))->ticked(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Sections, SectionInTest,
                         ::testing::Values(SectionCase{tcFILDragger::HPF, 3000, "FILT_HPF_ENABLE"},
                                           SectionCase{tcFILDragger::LPF, 3002, "FILT_LPF_ENABLE"},
                                           SectionCase{tcFILDragger::NOTCH, 3001, nullptr}));

TEST_F(EditorTest, TagZeroWritesTheMapDirectly)
{
    m_bench->selectBlock(6);
    // Frequency ids in the order HPF, LPF, notch, followed by the matching in switches. The 0 in
    // each pair is the tag this test is named after.
    const tcFILDragger::Descriptor direct = {{{{0, 3003}, {0, 3005}, {0, 3004}}}, {{{0, 3000}, {0, 3002}, {0, 3001}}}};
    tcFILDragger own(graph(), m_bench->group(tcGroupId::Filter), m_bench, direct);
    // Swaps the graph's dragger for this local editor; the group's own editor is restored at the
    // end.
    graph()->set_dragger(&own);
    const QPoint start = own.handle(tcFILDragger::HPF);
    dragFrom(start, start + QPoint(25, 0));
    const int row = rowOf(3003, own.freqOfX(start.x() + 25));
    EXPECT_EQ(m_map.getRaw(3003, 0), row);
    EXPECT_TRUE(m_send.isMarked(3003, 0));
    EXPECT_FALSE(anyChangeOtherThanUser());
    EXPECT_EQ(knobValue("FILT_HPF_KNOB"), row); // shown like any other change
    doubleClick(own.handle(tcFILDragger::LPF));
    EXPECT_TRUE(m_map.getBool(3002, 0));
    graph()->set_dragger(filter());
}

TEST_F(EditorTest, MouseIsIgnoredWhileTheEditorIsNotShown)
{
    m_bench->selectBlock(6);
    tcFILDragger *ed = filter();
    const QPoint h = ed->handle(tcFILDragger::HPF);
    // SHOW_AUDIO clears the editor bit, so mouse events on the host must not reach the editor.
    m_bench->setGraphView(tcGuiApGraph::SHOW_AUDIO);
    forget();
    dragFrom(h, h + QPoint(40, 0));
    doubleClick(h);
    EXPECT_TRUE(m_changes.empty());
    // Called directly, the editor refuses too, also when the bit goes off mid-drag.
    EXPECT_EQ(ed->left_press(h.x(), h.y()), 0);
    EXPECT_EQ(ed->picked(), tcFILDragger::NONE);
    m_bench->setGraphView(kEditorView);
    ed->left_press(h.x(), h.y());
    ASSERT_EQ(ed->picked(), tcFILDragger::HPF);
    // Clearing the bit after a handle was picked makes later drag and double_click calls return 0
    // as well.
    m_bench->setGraphView(tcGuiApGraph::SHOW_AUDIO);
    EXPECT_EQ(ed->drag(40, 0), 0);
    EXPECT_EQ(ed->double_click(h.x(), h.y()), 0);
    EXPECT_TRUE(m_changes.empty());
}

// The summed area hangs from the 0 dB line in "PEQSUMcolor"; above it the plot is clear.
TEST_F(EditorTest, FilterSumIsDrawnInTheSkinColour)
{
    m_bench->selectBlock(6);
    // HPF at its 1 kHz row and switched in, so the low end of the plot lies below 0 dB.
    fromProcessor(3003, rowOf(3003, 1000.0));
    fromProcessor(3000, 1);
    tcFILDragger *ed = filter();
    const int zero = ed->yOfLevel(0.0);
    // x = 5 is near 20 Hz, far below the 1 kHz HPF. The area there reaches from just under the 0
    // dB line down to at least y = 150.
    EXPECT_EQ(pixelOnPlot(QPoint(5, zero + 3)), qRgb(0x40, 0x60, 0x80));
    EXPECT_EQ(pixelOnPlot(QPoint(5, 150)), qRgb(0x40, 0x60, 0x80));
    // Five pixels above 0 dB the plot is empty and black.
    EXPECT_EQ(pixelOnPlot(QPoint(5, zero - 5)), qRgb(0, 0, 0));
    // The HPF handle is a cross in "HPFcolor".
    EXPECT_EQ(pixelOnPlot(ed->handle(tcFILDragger::HPF) + QPoint(3, 0)), qRgb(0xFF, 0, 0));
}

// ---- parametric EQ ----------------------------------------------------------------

TEST_F(EditorTest, RightClickMenuSelectsTheBand)
{
    // Block 3 brings up the parametric EQ; band 0 starts out selected.
    m_bench->selectBlock(3);
    tcPEQDragger *ed = eq();
    ASSERT_EQ(graph()->dragger(), ed);
    EXPECT_EQ(ed->selected(), 0);
    const QPoint p(150, 60);
    press(p, Qt::RightButton);
    // A right click without movement opens the band menu.
    release(p, Qt::RightButton);
    QMenu *menu = ed->bandMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    const char *names[] = {"LOW", "MID 1", "MID 2", "HIGH"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(actions[i]->text(), QString::fromLatin1(names[i]));
        // One entry per band, and only the selected band's entry is checked.
        EXPECT_EQ(actions[i]->isChecked(), i == 0);
    }
    // Triggering the third entry selects band index 2.
    actions[2]->trigger();
    EXPECT_EQ(ed->selected(), 2);
    menu->hide();
    // The marker sits over the selected band's handle, 2 dB above its lift.
    EXPECT_EQ(ed->marker(), QPoint(ed->handle(2).x(), ed->yOfLevel(ed->lift(2) + 2.0)));
    // The slot names count from 1, so eq4 selects index 3.
    ed->slot_select_eq4();
    EXPECT_EQ(ed->selected(), 3);
    // Selecting bands writes no parameter.
    EXPECT_TRUE(m_changes.empty());
}

TEST_F(EditorTest, LeftDragMovesTheSelectedBand)
{
    m_bench->selectBlock(3);
    tcPEQDragger *ed = eq();
    // Selects band index 2, whose frequency and lift are 6008 and 6016. 6006 belongs to band 0 and
    // must not move.
    ed->slot_select_eq3();
    const int band1 = m_map.getRaw(6006, 0);
    const QPoint from(150, 100), to(170, 80);
    dragFrom(from, to);
    const int freqRow = rowOf(6008, ed->freqOfX(to.x()));
    // The frequency comes from the release point's x and the lift from its y, each snapped to a
    // row.
    const int liftRow = rowOf(6016, ed->levelOfY(to.y()));
    EXPECT_EQ(m_map.getRaw(6008, 0), freqRow);
    EXPECT_EQ(m_map.getRaw(6016, 0), liftRow);
    EXPECT_EQ(knobValue("PEQ3_F_KNOB"), freqRow);
    EXPECT_EQ(knobValue("PEQ3_L_KNOB"), liftRow);
    EXPECT_EQ(m_map.getRaw(6006, 0), band1);
    EXPECT_FALSE(anyChangeOtherThanUser());
    EXPECT_EQ(ed->handle(2), QPoint(ed->xOfFreq(m_map.getFloat(6008, 0)), ed->yOfLevel(m_map.getFloat(6016, 0))));
    EXPECT_EQ(ed->bandMenu(), nullptr); // no menu for the left button
}

TEST_F(EditorTest, GrabbingAHandleSelectsItsBand)
{
    m_bench->selectBlock(3);
    tcPEQDragger *ed = eq();
    ASSERT_EQ(ed->selected(), 0);
    const QPoint grab = ed->handle(2);
    // If the rectangles overlapped, the press could pick band 0 instead.
    ASSERT_FALSE(tcCurveEditor::handleRect(ed->handle(0)).contains(grab)) << "the handles lie apart";
    const int lowFreq = m_map.getRaw(6006, 0), lowLift = m_map.getRaw(6014, 0);
    const QPoint to = grab + QPoint(20, -10);
    dragFrom(grab, to);
    // Grabbing a handle switches the selection to that band before moving it.
    EXPECT_EQ(ed->selected(), 2);
    EXPECT_EQ(m_map.getRaw(6008, 0), rowOf(6008, ed->freqOfX(to.x())));
    EXPECT_EQ(m_map.getRaw(6016, 0), rowOf(6016, ed->levelOfY(to.y())));
    EXPECT_EQ(m_map.getRaw(6006, 0), lowFreq) << "the band selected before stays";
    EXPECT_EQ(m_map.getRaw(6014, 0), lowLift);
}

TEST_F(EditorTest, RightDragChangesTheBandwidthOneRowPerPixel)
{
    m_bench->selectBlock(3);
    tcPEQDragger *ed = eq();
    ed->slot_select_eq3();
    const int bw0 = m_map.getRaw(6012, 0);
    QPoint p(40, 100);
    press(p, Qt::RightButton);
    struct Step
    {
        QPoint by;
        int rows;
    };
    // The larger movement counts: right and up widen, left and down narrow.
    const Step steps[] = {{{5, 0}, 5}, {{0, -3}, 3}, {{-1, 4}, -4}, {{-6, 2}, -6}};
    int expected = bw0;
    for (const Step &s : steps) {
        p += s.by;
        moveTo(p, Qt::RightButton);
        expected += s.rows;
        EXPECT_EQ(m_map.getRaw(6012, 0), expected) << s.by.x() << "," << s.by.y();
    }
    EXPECT_EQ(knobValue("PEQ3_Q_KNOB"), expected);
    EXPECT_EQ(ed->width(2), m_map.getFloat(6012, 0));
    // Far to the right the bandwidth stops at its widest row.
    moveTo(QPoint(290, p.y()), Qt::RightButton);
    EXPECT_EQ(m_map.getRaw(6012, 0), m_map.getRawMax(6012, 0));
    release(QPoint(290, p.y()), Qt::RightButton);
    // A right press that dragged must not leave the band menu open after release.
    EXPECT_TRUE(ed->bandMenu() == nullptr || !ed->bandMenu()->isVisible());
    EXPECT_FALSE(anyChangeOtherThanUser());
}

// ---- de-esser ---------------------------------------------------------------------

TEST_F(EditorTest, DeEsserHandlesWriteFrequencyBandwidthAndIn)
{
    // Block 4 brings up the de-esser: frequency 5005, bandwidth 5006 and in switch 5000.
    m_bench->selectBlock(4);
    tcDESDragger *ed = deesser();
    ASSERT_EQ(graph()->dragger(), ed);
    EXPECT_EQ(ed->freq(), m_map.getFloat(5005, 0));
    EXPECT_EQ(ed->width(), m_map.getFloat(5006, 0));

    // Out: the area sits at -40 dB; the curve is the band-pass lifted by 3 dB.
    EXPECT_EQ(ed->sum().db[100], -40.0);
    const int at = int(ed->grid().size()) / 2;
    // Band-pass with the editor's q at the middle grid point; for example, q 2 one octave above
    // freq gives -10 dB. The curve is that value plus 3 dB.
    EXPECT_NEAR(
        ed->curve().db[size_t(at)] - 3.0,
        -10.0
            * std::log10(
                1.0
                + std::pow(ed->q() * (ed->grid()[size_t(at)] / ed->freq() - ed->freq() / ed->grid()[size_t(at)]), 2)),
        1e-9);

    const int bw0 = m_map.getRaw(5006, 0);
    const QPoint w = ed->handle(tcDESDragger::WIDTH);
    // The width handle moves one bandwidth row per pixel, so 4 pixels right means 4 rows.
    dragFrom(w, w + QPoint(4, 0));
    EXPECT_EQ(m_map.getRaw(5006, 0), bw0 + 4);
    EXPECT_EQ(knobValue("DEES_Q_KNOB"), bw0 + 4);

    const QPoint f = ed->handle(tcDESDragger::FREQ);
    dragFrom(f, f + QPoint(-30, 0));
    EXPECT_EQ(m_map.getRaw(5005, 0), rowOf(5005, ed->freqOfX(f.x() - 30)));
    EXPECT_EQ(ed->handle(tcDESDragger::FREQ).x(), ed->xOfFreq(m_map.getFloat(5005, 0)));

    // Double-clicking the frequency handle switches the de-esser in.
    doubleClick(ed->handle(tcDESDragger::FREQ));
    EXPECT_TRUE(m_map.getBool(5000, 0));
    EXPECT_TRUE(static_cast<tcGuiCheckBox *>(m_bench->find_object("DEES_ENABLE"))->ticked());
    // Once in, the area follows the curve minus the 3 dB lift, which is the plain band-pass.
    EXPECT_NEAR(ed->sum().db[size_t(at)], ed->curve().db[size_t(at)] - 3.0, 1e-12);
    EXPECT_FALSE(anyChangeOtherThanUser());
}

// ---- compressor and multiband limiter ------------------------------------------------

TEST_F(EditorTest, CompressorCrossoverDragStopsAtItsRange)
{
    // Block 2 shows the compressor here. Crossover 1 is 8001 and crossover 2 is 8002.
    m_bench->selectBlock(2);
    tcCompDragger *ed = dynamics(tcGroupId::Compressor);
    ASSERT_EQ(graph()->dragger(), ed);
    const QPoint x1 = ed->handle(tcCompDragger::XFR1);
    // The press is 60 pixels below the handle and still picks the crossover.
    press(x1 + QPoint(0, 60)); // anywhere along the crossover's line
    ASSERT_EQ(ed->picked(), tcCompDragger::XFR1);
    moveTo(x1 + QPoint(15, 60));
    EXPECT_EQ(m_map.getRaw(8001, 0), rowOf(8001, ed->freqOfX(x1.x() + 15)));
    EXPECT_EQ(knobValue("COMP_XFR1_KNOB"), m_map.getRaw(8001, 0));
    // 250 pixels to the right is past crossover 1's largest row, 1000 Hz, so it stops there.
    moveTo(x1 + QPoint(250, 60));
    EXPECT_EQ(m_map.getFloat(8001, 0), 1000.0f);
    EXPECT_EQ(ed->handle(tcCompDragger::XFR1).x(), ed->xOfFreq(1000.0));
    release(x1 + QPoint(250, 60));
    // Crossover 2 keeps 4000 Hz even though crossover 1 was pushed against its limit.
    EXPECT_EQ(m_map.getFloat(8002, 0), 4000.0f);
}

TEST_F(EditorTest, LimiterEditorWritesTheLimiterCrossovers)
{
    fromProcessor(1001, 1); // ZidOrora: block 2 is the multiband limiter
    m_bench->selectBlock(2);
    // Block 2's editor now belongs to the limiter group and writes 8502 for its crossover 2.
    tcCompDragger *ed = dynamics(tcGroupId::MBLimiter);
    ASSERT_EQ(graph()->dragger(), ed);
    const QPoint x2 = ed->handle(tcCompDragger::XFR2);
    dragFrom(x2, x2 + QPoint(-20, 0));
    EXPECT_EQ(m_map.getRaw(8502, 0), rowOf(8502, ed->freqOfX(x2.x() - 20)));
    // The compressor's crossover 2 stays at 4000 Hz.
    EXPECT_EQ(m_map.getFloat(8002, 0), 4000.0f);
    EXPECT_EQ(ed->crossover(tcCompDragger::XFR2), m_map.getFloat(8502, 0));
}

TEST_F(EditorTest, ReductionColumnsTakeTheirBandsColour)
{
    // Editor and gain-reduction bits together, so reduction columns are drawn.
    m_bench->setGraphView(kEditorView | tcGuiApGraph::SHOW_GAIN_REDUCTION);
    m_bench->selectBlock(2);
    tcCompDragger *ed = dynamics(tcGroupId::Compressor);
    // A byte of 255 means no reduction and maps to the top. Every 4 counts below 255 are 1 dB, so
    // 255 - 40 is 10 dB. A byte of 0 maps to the plot's bottom.
    EXPECT_EQ(ed->reductionY(255), 0);
    EXPECT_EQ(ed->reductionY(255 - 40), ed->yOfLevel(-10.0));
    EXPECT_EQ(ed->reductionY(0), graph()->plot_height());

    // Zeroed first; bytes 32, 33 and 34 carry the three bands' reduction.
    std::array<uint8_t, kMeterPacketSize> packet{};
    packet[32] = 255 - 40; // band 1: 10 dB
    packet[33] = 255 - 80; // band 2: 20 dB
    packet[34] = 255;      // band 3: none
    m_bench->feedMeters(packet);
    // reduction(n) reads back the raw byte for band n.
    EXPECT_EQ(ed->reduction(0), 255 - 40);
    EXPECT_EQ(ed->reduction(2), 255);

    EXPECT_EQ(ed->bandOfColumn(0), 0);
    EXPECT_EQ(ed->bandOfColumn(tcCompDragger::COLUMNS - 1), 2);
    // One column well inside each band.
    const int x1 = ed->handle(tcCompDragger::XFR1).x(), x2 = ed->handle(tcCompDragger::XFR2).x();
    int mid = 0;
    // First column at or right of the midpoint between the two crossover handles, inside band 2.
    while (ed->columnX(mid) < (x1 + x2) / 2)
        ++mid;
    EXPECT_EQ(ed->bandOfColumn(mid), 1);
    const QImage shot = m_host->grab().toImage();
    const auto at = [&](int column, int y) { return shot.pixel(onHost(QPoint(ed->columnX(column), y))); };
    // Column 2 near the top shows band 1's colour because band 1 reduces by 10 dB.
    EXPECT_EQ(at(2, 3), qRgb(0xFF, 0x40, 0x20));
    // Band 2 reduces by 20 dB, so its column reaches down past -15 dB.
    EXPECT_EQ(at(mid, ed->yOfLevel(-15.0)), qRgb(0xFF, 0xFF, 0x00));
    EXPECT_NE(at(2, ed->yOfLevel(-15.0)), qRgb(0xFF, 0x40, 0x20)); // band 1 ends at 10 dB
    // Band 3 has no reduction, so the top of its columns does not show its colour.
    EXPECT_NE(at(tcCompDragger::COLUMNS - 3, 3), qRgb(0x00, 0x80, 0xFF));
}

// The de-esser's gain reduction byte (28 + channel) is drawn hanging from 0 dB, deepest
// at the de-esser's frequency and nothing far from it.
TEST_F(EditorTest, DeEsserReductionIsDrawnAroundItsBand)
{
    m_bench->setGraphView(kEditorView | tcGuiApGraph::SHOW_GAIN_REDUCTION);
    m_bench->selectBlock(4);
    tcDESDragger *ed = deesser();
    ASSERT_EQ(graph()->dragger(), ed);
    // A point at -6 dB under the de-esser's frequency, inside the 10 dB of reduction fed below.
    const QPoint centre(ed->xOfFreq(ed->freq()), ed->yOfLevel(-6.0));
    // x = 2 is near 20 Hz, far from the de-esser's band.
    const QPoint far(2, ed->yOfLevel(-6.0));
    const QImage before = m_host->grab().toImage();

    std::array<uint8_t, kMeterPacketSize> packet{};
    // Filled with 255 first, so every other byte means no reduction and only channel A's byte
    // carries any.
    packet.fill(255);
    packet[28] = 255 - 40; // channel A: 10 dB
    m_bench->feedMeters(packet);
    EXPECT_EQ(ed->reduction(), 255 - 40);
    const QImage after = m_host->grab().toImage();
    EXPECT_NE(after.pixel(onHost(centre)), before.pixel(onHost(centre)));
    EXPECT_EQ(after.pixel(onHost(far)), before.pixel(onHost(far)));
    // At its centre the drawn reduction is about the full 10 dB.
    EXPECT_NEAR(ed->reductionDb(size_t(centre.x())), -10.0, 0.5);
    // RN38_SKIN_SHOTS=<folder>: also save the graph to look at.
    if (const QString out = qEnvironmentVariable("RN38_SKIN_SHOTS"); !out.isEmpty())
        after.copy(graph()->m_box).save(out + QStringLiteral("/deesser-reduction.png"));
}

} // namespace
