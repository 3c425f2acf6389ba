// Processor bench and control groups: a small skin loaded into a tcPX7Bench on a host
// widget, driven with mouse events, checked against the live maps.
#include "model/gui/tcgroups.h"
#include "model/gui/tcpx7bench.h"

#include "model/tcglobalmap.h"
#include "model/tcparammap.h"

#include "common/tcinifile.h"
#include "gui/gui_apgraph.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_display.h"
#include "gui/gui_dyngraph.h"
#include "gui/gui_knob.h"
#include "gui/gui_lamp.h"
#include "gui/gui_meter.h"
#include "gui/gui_radio.h"
#include "gui/tczuzadwidget.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

namespace {

const QString kSkin = QStringLiteral(RN38_TEST_DATA "/groups/skin");

struct Change
{
    uint16_t id;
    uint16_t ch;
    int origin;
};

class FakeWindow final : public tcBenchWindow
{
public:
    void quickSave() override { ++saves; }
    void quickCompare() override { ++compares; }
    int saves = 0;
    int compares = 0;
};

class BenchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before any of its body runs, so no later line here has
        // to cope with a missing temporary directory.
        ASSERT_TRUE(m_dir.isValid());
        // The ini file lives in a fresh temporary directory for each test, so options saved by one
        // test (CONTROL, GRCURVE, ONLINE and the rest) never reach the next one.
        m_ini = std::make_unique<tcIniFile>(m_dir.filePath(QStringLiteral("PX7QT.ini")));
        // Parameter changes of every origin are recorded, but only ORIGIN_USER and ORIGIN_BOTH are
        // marked in m_send, which the tests read as "would be sent to the processor"; a
        // processor-origin write therefore leaves m_send clear.
        m_map.setChangeCallback([this](uint16_t id, uint16_t ch, int origin) {
            m_changes.push_back({id, ch, origin});
            if (origin == ORIGIN_USER || origin == ORIGIN_BOTH)
                m_send.mark(id, ch);
        });
        // Global changes are recorded with ch set to 0, and only ORIGIN_USER marks m_globalSend
        // (ORIGIN_BOTH is not accepted here, unlike the parameter callback).
        m_globals.setChangeCallback([this](uint16_t id, int origin) {
            m_globalChanges.push_back({id, 0, origin});
            if (origin == ORIGIN_USER)
                m_globalSend.mark(id);
        });
        // The host is sized 480 by 480, the same size the skin's background reports, so grabbed
        // pixels and object boxes line up with widget coordinates.
        m_host = std::make_unique<tcZUZadWidget>();
        m_host->resize(480, 480);
        load();
    }

    // Resetting the host destroys the bench it owns before the maps, ini and window it points to,
    // so the bench never outlives them; m_bench dangles afterwards and must not be used.
    void TearDown() override { m_host.reset(); }

    // Builds a bench on the host with the shared skin and asserts that it loads; lastReport() is
    // streamed so a failed load shows the bench's own message. Calling it again, as the
    // saved-block test does, replaces the previous bench as the host's master.
    void load()
    {
        // The bench receives raw pointers to fixture members, which are declared before m_host and
        // are therefore still alive whenever the bench is.
        m_bench = new tcPX7Bench(m_host.get(), kSkin, {&m_map, &m_globals, m_ini.get(), &m_window});
        m_host->set_master(m_bench);
        ASSERT_EQ(m_bench->load(), 0) << m_bench->lastReport();
        // The changes and send flags produced while loading are dropped, so each test sees only
        // what its own actions cause.
        forget();
    }

    void forget()
    {
        m_changes.clear();
        m_globalChanges.clear();
        m_send.clearAll();
        m_globalSend.clearAll();
    }

    // The processor changes a value: origin 1, then the window's refresh slot.
    void fromProcessor(uint16_t id, uint16_t ch, int32_t raw)
    {
        // Writing with ORIGIN_PROCESSOR fires the change callback without marking m_send, so any
        // mark a test finds afterwards must come from the bench's reaction to refreshParam.
        m_map.setRaw(id, ch, raw, ORIGIN_PROCESSOR);
        m_bench->refreshParam(id, ch);
    }
    void globalFromProcessor(uint16_t id, int32_t value)
    {
        m_globals.setInt(id, value, ORIGIN_PROCESSOR);
        m_bench->refreshGlobal(id);
    }

    // EXPECT_NE records a failure but still returns null, so a mistyped id fails the test without
    // stopping it; centre() tolerates the null, while the other helpers dereference it.
    tcGuiObject *object(const char *id) const
    {
        tcGuiObject *o = m_bench->find_object(id);
        EXPECT_NE(o, nullptr) << id;
        return o;
    }
    // The cast is unchecked: the caller must name the real widget type of the object, or the
    // accessor reads the wrong class.
    template <class T>
    T *as(const char *id) const
    {
        return static_cast<T *>(object(id));
    }
    QPoint centre(const char *id) const
    {
        const tcGuiObject *o = object(id);
        // m_box is in host coordinates, so its centre is where the synthetic mouse events are
        // aimed.
        return o ? o->m_box.center() : QPoint();
    }

    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
    {
        // The event's button is always Qt::LeftButton, with only the held-buttons state varying;
        // the global position is mapped from the host so the event is consistent if the widget
        // reads either coordinate.
        QMouseEvent e(type, QPointF(pos), m_host->mapToGlobal(QPointF(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
        // sendEvent delivers synchronously, so the bench has fully reacted by the time mouse()
        // returns and the test can check the maps at once.
        QCoreApplication::sendEvent(m_host.get(), &e);
    }
    void click(const char *id)
    {
        const QPoint p = centre(id);
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
        // The release carries Qt::NoButton as the held state, because after a release no button is
        // down.
        mouse(QEvent::MouseButtonRelease, p, Qt::NoButton);
    }
    // Drags an object vertically (up is positive) in one move.
    void dragUp(const char *id, int pixels)
    {
        const QPoint p = centre(id);
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
        // The host's move throttle is stopped between the press and the single move, so the drag's
        // effect can be checked as soon as dragUp returns.
        m_host->move_throttle().stop();
        // Screen y grows downward, so subtracting moves the pointer up: dragUp(id, 10) moves from
        // y to y-10 and the knob tests expect the raw value to rise by 10, while a negative count
        // drags down (-5 lowers it by 5).
        mouse(QEvent::MouseMove, p - QPoint(0, pixels), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p - QPoint(0, pixels), Qt::NoButton);
    }
    // What the typed-value entry showed: the line above the field, the complaint after
    // the first OK (empty when there was none) and the text a second OK stored.
    struct Entry
    {
        QString info, message, second;
    };
    // Double-clicks a display and types `text` into its edit dialog; after a complaint,
    // OK again when the dialog typed in a value for it, else Cancel.
    Entry typeInto(const char *id, const QString &text)
    {
        Entry e;
        // Queued with a zero timeout so it runs inside the event loop that the double click's
        // dialog opens; e is captured by reference, which holds only because the dialog is
        // finished before typeInto returns.
        QTimer::singleShot(0, [&e, text] {
            auto *dlg = qobject_cast<tcDisplayEditDlg *>(QApplication::activeModalWidget());
            // ASSERT_NE inside the lambda returns only from the lambda; typeInto then returns an
            // empty Entry and the caller's checks fail.
            ASSERT_NE(dlg, nullptr);
            e.info = dlg->info_text();
            dlg->line_edit()->setText(text);
            dlg->accept();
            // A dialog that closes on the first OK has accepted the text, so message and second
            // stay empty.
            if (!dlg->isVisible())
                return;
            e.message = dlg->message_text();
            // If the line edit still holds the typed text, the dialog offered no replacement
            // value, so the entry is cancelled and the map must keep its previous value.
            if (dlg->line_edit()->text() == text) {
                dlg->reject();
                return;
            }
            // Otherwise the dialog has put a value of its own into the field, such as a clamped
            // limit, and a second OK stores it.
            e.second = dlg->line_edit()->text();
            dlg->accept();
        });
        // The double click is sent only after the timer is queued, so the lambda is already
        // waiting when the modal dialog starts.
        mouse(QEvent::MouseButtonDblClick, centre(id), Qt::LeftButton);
        return e;
    }

    std::string shown(const char *id) const { return as<tcGuiDisplay>(id)->shown(); }
    int knobValue(const char *id) const { return as<tcGuiKnob>(id)->value(); }
    int state(const char *id) const { return as<tcGuiButton>(id)->state(); }
    bool ticked(const char *id) const { return as<tcGuiCheckBox>(id)->ticked(); }
    bool visible(const char *id) const { return object(id)->is_visible(); }

    // Only ORIGIN_USER counts here; ORIGIN_BOTH changes are not treated as user changes.
    bool anyUserChange() const
    {
        for (const Change &c : m_changes)
            if (c.origin == ORIGIN_USER)
                return true;
        return false;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<tcIniFile> m_ini;
    tcParamMap m_map;
    tcGlobalMap m_globals;
    // Flags set only by the change callback; tests use them to tell user edits, which must reach
    // the processor, from refreshes that must not.
    tcParamFlags m_send;
    tcGlobalFlags m_globalSend;
    // Every parameter change, whatever its origin, in the order the callbacks fired.
    std::vector<Change> m_changes;
    std::vector<Change> m_globalChanges;
    FakeWindow m_window;
    std::unique_ptr<tcZUZadWidget> m_host; // owns the bench
    // Not owned: load() replaces it, and one test points it at a bench built from another skin so
    // the helpers search that bench instead.
    tcPX7Bench *m_bench = nullptr;
};

// ---- binding and loading ------------------------------------------------------------

TEST_F(BenchTest, LoadBindsGroupsAndShowsTheSavedBlock)
{
    // The skin's background size equals the host size set in SetUp.
    EXPECT_EQ(m_bench->backgroundSize(), QSize(480, 480));
    EXPECT_TRUE(m_bench->mainGroup()->isActive());
    EXPECT_EQ(m_bench->visibleGroup(), m_bench->group(tcGroupId::System)); // CONTROL defaults to 0
    // Knob ranges come from the map: Filter HPF Freq moves over rows 8..145.
    auto *hpf = as<tcGuiKnob>("FILT_HPF_KNOB");
    EXPECT_EQ(hpf->get_min(), 8);
    EXPECT_EQ(hpf->get_max(), 145);
    // The knob holds the raw row from the map, not a converted value.
    EXPECT_EQ(hpf->value(), m_map.getRaw(3003, 0));
    EXPECT_EQ(shown("FILT_HPF_DSPY"), m_map.formatLabel(3003, 0));
    // Objects of hidden blocks are hidden; their knobs are still bound.
    EXPECT_FALSE(visible("FILT_HPF_KNOB"));
    EXPECT_EQ(hpf->m_context, m_bench->group(tcGroupId::Filter));
    EXPECT_EQ(hpf->m_tag, 3005);
}

// The background is drawn under everything; only the visible block's objects are painted
// (a knob without a bitmap draws the white placeholder square).
TEST_F(BenchTest, PaintsBackgroundAndOnlyTheVisibleBlock)
{
    // The skin's background colour, sampled in a corner where no object is drawn.
    const QRgb background = qRgb(40, 40, 48);
    const QPoint insideHpfKnob(58, 101);
    // Block 6 is the filter block, so the HPF knob's placeholder square is painted.
    m_bench->selectBlock(6);
    QImage shot = m_host->grab().toImage();
    EXPECT_EQ(shot.pixel(470, 5), background);
    EXPECT_EQ(shot.pixel(insideHpfKnob), qRgb(255, 255, 255));
    // Block 7 shows the input block; the filter objects are skipped and the background shows
    // through at the same point.
    m_bench->selectBlock(7);
    shot = m_host->grab().toImage();
    EXPECT_EQ(shot.pixel(insideHpfKnob), background);
}

TEST_F(BenchTest, SavedBlockAndGraphCurveComeBackOnTheNextLoad)
{
    // Block 5 is the expander, and graph curve 2 is chosen; both must survive a reload.
    m_bench->selectBlock(5);
    m_bench->setGraphCurve(2, 0);
    m_host->set_master(nullptr); // saves CONTROL and SPECTRA_RANGE
    EXPECT_EQ(m_ini->getInt("OPTIONS", "CONTROL", -1), 5);
    EXPECT_EQ(m_ini->getInt("OPTIONS", "GRCURVE", -1), 2);
    // load() creates a fresh bench that reads CONTROL and GRCURVE back from the same ini.
    load();
    EXPECT_EQ(m_bench->visibleGroup(), m_bench->group(tcGroupId::Expander));
    EXPECT_EQ(m_bench->graphCurve(), 2);
}

TEST_F(BenchTest, SkinWithoutBackgroundFailsTheLoad)
{
    // A skin directory with no BKGRND image; the bench is still made a child of the host, which
    // owns and frees it.
    auto *bench = new tcPX7Bench(m_host.get(), QStringLiteral(RN38_TEST_DATA "/groups/nobkgrnd"),
                                 {&m_map, &m_globals, m_ini.get(), &m_window});
    m_host->set_master(bench);
    EXPECT_EQ(bench->load(), -1);
    EXPECT_EQ(bench->lastReport(), "ERROR: Loading the skin file, no BKGRND image found");
    EXPECT_EQ(bench->mainGroup(), nullptr);
    // After a failed load there are no groups, and both a parameter refresh and a full-size zeroed
    // meter packet must be accepted without effect.
    bench->refreshParam(3003, 0); // harmless without groups
    bench->feedMeters(std::array<uint8_t, kMeterPacketSize>{});
}

// What goes wrong in a skin reaches the log at warning level, with the file and line, and
// the bench keeps the list for the window to show.
TEST_F(BenchTest, SkinProblemsAreWarningsWithFileAndLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile xml(dir.filePath("skin.xml"));
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write("<skin>\n  <knob id=\"K\">\n</skin>\n");
    xml.close();

    // Static, because a lambda that captures nothing is needed to convert to the QtMessageHandler
    // function pointer, and it can still reach a static; it is cleared so an earlier run leaves
    // nothing behind.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg)
                warnings << text;
        });
    auto *bench = new tcPX7Bench(m_host.get(), dir.path(), {&m_map, &m_globals, m_ini.get(), &m_window});
    m_host->set_master(bench);
    EXPECT_EQ(bench->load(), -1);
    // The previous handler is restored right after the load, before any check, so later messages
    // go where they normally go.
    qInstallMessageHandler(previous);

    ASSERT_FALSE(bench->problems().empty());
    // rfind with position 0 returning 0 is a starts-with test, since the parser's message
    // continues after the prefix.
    EXPECT_EQ(bench->problems().front().rfind("skin.xml:3: Parse error at line 3:", 0), 0u)
        << bench->problems().front();
    EXPECT_EQ(bench->problems().back(), "ERROR: Loading the skin file");
    EXPECT_TRUE(warnings.join('\n').contains(QLatin1String("skin.xml:3: Parse error at line 3")))
        << warnings.join('\n').toStdString();
    EXPECT_FALSE(warnings.join('\n').contains(QLatin1String("Entering file"))) << "progress is not a warning";
}

// ---- the road of a knob turn ------------------------------------------------------

struct ChannelCase
{
    // stereo picks the mode, selected is the channel button chosen (0 for A, 1 for B), and writesA
    // and writesB say which map channels a drag must change.
    bool stereo;
    int selected;
    bool writesA;
    bool writesB;
};
// gtest uses this to name each case in its output, for example "dualB".
void PrintTo(const ChannelCase &c, std::ostream *os)
{
    *os << (c.stereo ? "stereo" : "dual") << (c.selected ? "B" : "A");
}

class KnobChannelTest : public BenchTest, public ::testing::WithParamInterface<ChannelCase>
{};

TEST_P(KnobChannelTest, DragWritesTheEditChannelWithOriginZero)
{
    const ChannelCase c = GetParam();
    m_bench->setStereo(c.stereo);
    m_bench->selectChannel(c.selected);
    m_bench->selectBlock(6);
    // In stereo the edit channel stays 0 whatever is selected; in dual mono it follows the
    // selection.
    EXPECT_EQ(m_bench->editChannel(), c.stereo ? 0 : c.selected);
    // Different starting values for the two channels (60 and 70) make a write to the wrong channel
    // visible; in stereo only channel 0 is seeded.
    fromProcessor(3003, 0, 60);
    if (!c.stereo)
        fromProcessor(3003, 1, 70);
    forget();
    const int a = m_map.getRaw(3003, 0), b = m_map.getRaw(3003, 1);
    // The value the drag starts from is that of the channel being edited, which in stereo is
    // always A's.
    const int before = c.writesA ? a : b;

    dragUp("FILT_HPF_KNOB", 10);

    // For dual B: before is 70, channel 1 must become 80 and channel 0 stay 60; in stereo both
    // channels end at A's value plus 10.
    EXPECT_EQ(m_map.getRaw(3003, 0), c.writesA ? before + 10 : a);
    EXPECT_EQ(m_map.getRaw(3003, 1), c.writesB ? before + 10 : b);
    EXPECT_EQ(m_send.isMarked(3003, 0), c.writesA);
    EXPECT_EQ(m_send.isMarked(3003, 1), c.writesB);
    ASSERT_FALSE(m_changes.empty());
    // Every change the drag causes must be ORIGIN_USER, never ORIGIN_BOTH or a processor origin.
    for (const Change &ch : m_changes)
        EXPECT_EQ(ch.origin, ORIGIN_USER);
    EXPECT_EQ(knobValue("FILT_HPF_KNOB"), before + 10);
    EXPECT_EQ(shown("FILT_HPF_DSPY"), m_map.formatLabel(3003, m_bench->editChannel()));
}

// Four cases: dual mono writes only the selected channel; stereo writes both, whichever channel is
// selected.
INSTANTIATE_TEST_SUITE_P(Channels, KnobChannelTest,
                         ::testing::Values(ChannelCase{false, 0, true, false}, ChannelCase{false, 1, false, true},
                                           ChannelCase{true, 0, true, true}, ChannelCase{true, 1, true, true}));

struct KnobCase
{
    int block;
    const char *knob;
    const char *display;
    uint16_t id;
};
void PrintTo(const KnobCase &c, std::ostream *os) { *os << c.knob; }

class BlockKnobTest : public BenchTest, public ::testing::WithParamInterface<KnobCase>
{};

// Every block's knobs reach their parameter; the compressor works without its graph.
TEST_P(BlockKnobTest, KnobWritesItsParameter)
{
    const KnobCase c = GetParam();
    m_bench->selectBlock(c.block);
    ASSERT_TRUE(visible(c.knob));
    const int before = m_map.getRaw(c.id, 0);
    // A 5-pixel drag downward must lower the raw row by exactly 5.
    dragUp(c.knob, -5);
    EXPECT_EQ(m_map.getRaw(c.id, 0), before - 5);
    EXPECT_TRUE(m_send.isMarked(c.id, 0));
    EXPECT_EQ(shown(c.display), m_map.formatLabel(c.id, 0));
}

// Block numbers as used throughout: 7 input, 6 filter, 5 expander, 3 parametric EQ, 2 compressor,
// 1 output.
INSTANTIATE_TEST_SUITE_P(Blocks, BlockKnobTest,
                         ::testing::Values(KnobCase{7, "INPUT_LINE_GAIN_KNOB", "INPUT_LINE_GAIN_DSPY", 2002},
                                           KnobCase{6, "FILT_HPF_KNOB", "FILT_HPF_DSPY", 3003},
                                           KnobCase{5, "EXP_THR_KNOB", "EXP_THR_DSPY", 4001},
                                           KnobCase{3, "PEQ1_F_KNOB", "PEQ1_F_DSPY", 6006},
                                           KnobCase{2, "COMP1_THR_KNOB", "COMP1_THR_DSPY", 8003},
                                           KnobCase{1, "LIM_THR_KNOB", "LIM_THR_DSPY", 9001}));

TEST_F(BenchTest, ExpanderCurveFollowsItsKnobs)
{
    m_bench->selectBlock(5);
    // Dragging the threshold knob first shows that the graph follows a user edit; the processor
    // write below shows it also follows a refresh.
    dragUp("EXP_THR_KNOB", -20);
    const auto &p = as<tcGuiDynGraph>("EXP_GRAPH")->params(0);
    EXPECT_FLOAT_EQ(p.threshold, m_map.getFloat(4001, 0));
    EXPECT_FLOAT_EQ(p.depth, m_map.getFloat(4003, 0));
    EXPECT_FLOAT_EQ(p.lower_ratio, m_map.getFloat(4002, 0));
    fromProcessor(4003, 0, 40); // Expander Depth 20 dB
    EXPECT_FLOAT_EQ(as<tcGuiDynGraph>("EXP_GRAPH")->params(0).depth, 20.0f);
}

// Each band's curve: its threshold and ratio, shifted by makeup + trim (at most +48 dB).
TEST_F(BenchTest, CompressorCurvesCarryMakeupPlusTrim)
{
    // The compgraph skin contains a compressor graph with three curves; the bench replaces the
    // fixture's bench as the host's master.
    auto *bench = new tcPX7Bench(m_host.get(), QStringLiteral(RN38_TEST_DATA "/groups/compgraph"),
                                 {&m_map, &m_globals, m_ini.get(), &m_window});
    m_host->set_master(bench);
    ASSERT_EQ(bench->load(), 0);
    // Pointing m_bench at the new bench makes as() and dragUp search the compgraph skin's objects.
    m_bench = bench;
    auto *graph = as<tcGuiDynGraph>("COMP_GRAPH");
    ASSERT_EQ(graph->curves(), 3);
    m_map.setFloat(8019, 0, 10.0f, ORIGIN_PROCESSOR); // Comp Makeup
    bench->refreshParam(8019, 0);
    m_map.setFloat(8013, 0, -50.0f, ORIGIN_PROCESSOR); // Comp 3 Thresh
    bench->refreshParam(8013, 0);
    // The band 1 gain equals the makeup of 10 only while band 1's trim adds nothing.
    EXPECT_FLOAT_EQ(graph->params(0).gain, 10.0f);
    EXPECT_FLOAT_EQ(graph->params(2).threshold, -50.0f);
    EXPECT_FLOAT_EQ(graph->params(1).ratio, m_map.getFloat(8009, 0));

    bench->selectBlock(2);
    m_map.setFloat(8019, 0, 40.0f, ORIGIN_PROCESSOR);
    bench->refreshParam(8019, 0);
    // 30 pixels gives +15 dB of trim, so each row of this knob is half a decibel.
    dragUp("COMP1_OUT_KNOB", 30); // Comp 1 Trim +15 dB
    EXPECT_FLOAT_EQ(m_map.getFloat(8007, 0), 15.0f);
    // Band 1 gets makeup 40 plus trim 15, which is 55 and is limited to 48; band 2 has no trim and
    // keeps 40.
    EXPECT_FLOAT_EQ(graph->params(0).gain, 48.0f);
    EXPECT_FLOAT_EQ(graph->params(1).gain, 40.0f);
}

TEST_F(BenchTest, CheckBoxWritesAndMainBlockRedrawsFlow)
{
    m_bench->selectBlock(6);
    // Read with the comments here, states 3 and 1 differ only in bit 1, which drops when the
    // filter is switched in.
    EXPECT_EQ(state("FLOW_FILTER"), 3); // out, visible
    click("FILT_HPF_ENABLE");
    EXPECT_TRUE(m_map.getBool(3000, 0));
    EXPECT_TRUE(m_send.isMarked(3000, 0));
    EXPECT_EQ(state("FLOW_FILTER"), 1); // in, visible
}

// ---- typed entry --------------------------------------------------------------------

TEST_F(BenchTest, TypedValuesShowTheRangeAndSayWhenClampedOrNotUnderstood)
{
    // Dual mono, so typed values go to channel 0 alone and channel 1 cannot disturb the checks.
    m_bench->setStereo(false);
    m_bench->selectBlock(6);
    const MAP_FLOAT *hpf = m_map.floatEntry(3003, 0);
    ASSERT_NE(hpf, nullptr);
    // Formatted with six significant digits, the same way the range line in the dialog's info text
    // is compared.
    const QString lo = QString::number(hpf->valueAt(hpf->minPosition), 'g', 6);
    const QString hi = QString::number(hpf->valueAt(hpf->maxPosition), 'g', 6);
    struct Case
    {
        QString text;
        const char *complaint;
        QString stored;
        float value;
    };
    // Each case lists the typed text, the complaint expected after the first OK, the text the
    // second OK stores, and the value the map must hold afterwards. Refused entries repeat the
    // previous case's value because nothing changes.
    const Case cases[] = {
        {"81.3", "", "", 81.3f},
        {"99999", "is outside", hi, 99999.0f},    // clamped to the top, after saying so
        {"abc", "is not a number", "", 99999.0f}, // refused: nothing changes
        {"-5", "is outside", lo, -5.0f},          // clamped to the bottom
        {"12..5", "is not a number", "", -5.0f},
    };
    for (const Case &c : cases) {
        // Read before typing, because the info line shows the value the field held before this
        // entry.
        const QString now = QString::fromStdString(m_map.formatLabel(3003, 0)).trimmed();
        const Entry e = typeInto("FILT_HPF_DSPY", c.text);
        EXPECT_TRUE(e.info.startsWith("Now: " + now + "\nRange: " + lo + " to " + hi)) << e.info.toStdString();
        if (*c.complaint)
            EXPECT_TRUE(e.message.contains(QLatin1String(c.complaint))) << e.message.toStdString();
        else
            EXPECT_TRUE(e.message.isEmpty()) << e.message.toStdString();
        EXPECT_EQ(e.second, c.stored) << c.text.toStdString();
        // The expected row is the map's own position for the value, so 99999 maps to the top row
        // and -5 to the bottom.
        const int row = int(m_map.positionOf(3003, 0, c.value));
        EXPECT_EQ(knobValue("FILT_HPF_KNOB"), row) << c.text.toStdString();
        EXPECT_EQ(m_map.getRaw(3003, 0), row) << c.text.toStdString();
    }
    // The last case leaves -5, below the range, so the knob sits at its minimum row of 8.
    EXPECT_EQ(knobValue("FILT_HPF_KNOB"), 8); // below the range: 20 Hz
}

// ---- the road of a processor change ---------------------------------------------

TEST_F(BenchTest, ProcessorChangeRefreshesWithoutSendingBack)
{
    m_bench->setStereo(false);
    m_bench->selectBlock(6);
    forget();
    fromProcessor(3003, 0, 100);
    EXPECT_EQ(knobValue("FILT_HPF_KNOB"), 100);
    EXPECT_EQ(shown("FILT_HPF_DSPY"), m_map.formatLabel(3003, 0));
    fromProcessor(3000, 0, 1);
    EXPECT_TRUE(ticked("FILT_HPF_ENABLE"));
    EXPECT_EQ(state("FLOW_FILTER"), 1);

    // The other channel's value changes no control.
    fromProcessor(3003, 1, 120);
    EXPECT_EQ(knobValue("FILT_HPF_KNOB"), 100);
    EXPECT_FALSE(anyUserChange());
    EXPECT_FALSE(m_send.anyMarked());

    // A shared parameter shows whichever channel is edited.
    m_bench->selectChannel(1);
    forget();
    fromProcessor(2005, 0, 1);
    EXPECT_TRUE(ticked("INPUT_PHASE_A"));
    EXPECT_FALSE(m_send.anyMarked());
}

TEST_F(BenchTest, RadioGroupsFollowTheirParameter)
{
    m_bench->setStereo(false);
    // Raw 4 and raw 0 of parameter 9006 each select a different item of the OUT_EMP group.
    fromProcessor(9006, 0, 4);
    EXPECT_EQ(as<tcGuiRadioGroup>("OUT_EMP")->selected(), object("OUT_PREEMP_75"));
    fromProcessor(9006, 0, 0);
    EXPECT_EQ(as<tcGuiRadioGroup>("OUT_EMP")->selected(), object("OUT_DEEMP_75"));
    m_bench->selectBlock(1);
    click("OUT_DEEMP_50");
    // One radio item writes different values to the two channels: 1 to channel 0 and 2 to channel
    // 1.
    EXPECT_EQ(m_map.getInt(9006, 0), 1);
    EXPECT_EQ(m_map.getInt(9006, 1), 2);
    EXPECT_TRUE(m_send.isMarked(9006, 0));
}

// ---- blocks and channels --------------------------------------------------------------

struct FlowCase
{
    const char *button;
    tcGroupId group;
    int block;
};
void PrintTo(const FlowCase &c, std::ostream *os) { *os << c.button; }

class FlowTest : public BenchTest, public ::testing::WithParamInterface<FlowCase>
{};

TEST_P(FlowTest, FlowButtonShowsItsBlock)
{
    const FlowCase c = GetParam();
    // The starting block always differs from the target block (0 when the target is input, 7
    // otherwise), so the click must really switch blocks.
    m_bench->selectBlock(c.group == tcGroupId::Input ? 0 : 7);
    click(c.button);
    EXPECT_EQ(m_bench->visibleBlock(), c.block);
    EXPECT_EQ(m_bench->visibleGroup(), m_bench->group(c.group));
    // Exactly the target group is active among the block groups; Main is skipped.
    for (const auto &g : allGroupBindings())
        if (g.group != tcGroupId::Main)
            EXPECT_EQ(m_bench->group(g.group)->isActive(), g.group == c.group) << g.name;
    // Bit 0 of a flow button's state marks the block that is shown.
    EXPECT_EQ(state(c.button) & 1, 1); // the visible block's button
}

INSTANTIATE_TEST_SUITE_P(Flow, FlowTest,
                         ::testing::Values(FlowCase{"FLOW_INPUT", tcGroupId::Input, 7},
                                           FlowCase{"FLOW_FILTER", tcGroupId::Filter, 6},
                                           FlowCase{"FLOW_EXPANDER", tcGroupId::Expander, 5},
                                           FlowCase{"FLOW_DEESSER", tcGroupId::DeEsser, 4},
                                           FlowCase{"FLOW_PEQ_PRE", tcGroupId::Parametric, 3},
                                           FlowCase{"FLOW_COMP_POST", tcGroupId::Compressor, 2},
                                           FlowCase{"FLOW_OUT", tcGroupId::Output, 1},
                                           FlowCase{"FLOW_SYSTEM", tcGroupId::System, 0}));

TEST_F(BenchTest, ProcModeChoosesCompressorOrLimiter)
{
    m_bench->selectBlock(2);
    EXPECT_EQ(m_bench->visibleGroup(), m_bench->group(tcGroupId::Compressor));
    EXPECT_TRUE(visible("FLOW_COMP_POST")); // EQ before dynamics by default
    EXPECT_FALSE(visible("FLOW_COMP_PRE"));

    // Choosing the AIR processing mode writes 1 to parameter 1001, and the multiband limiter group
    // takes over block 2 in place of the compressor.
    click("COMP_PROC_MODE_AIR");
    EXPECT_EQ(m_map.getInt(1001, 0), 1);
    EXPECT_TRUE(m_send.isMarked(1001, 0));
    EXPECT_EQ(m_bench->visibleGroup(), m_bench->group(tcGroupId::MBLimiter));
    EXPECT_TRUE(visible("MBLIM_DRV_KNOB"));
    EXPECT_FALSE(visible("COMP1_THR_KNOB"));
    EXPECT_TRUE(visible("FLOW_MBLIM_POST"));
    EXPECT_FALSE(visible("FLOW_COMP_POST"));
    EXPECT_EQ(as<tcGuiRadioGroup>("MBLIM_PROC_MODE")->selected(), object("MBLIM_PROC_MODE_AIR"));

    // The EQ position button moves the dynamics button to the other side.
    click("FLOW_MBLIM_POST");
    m_bench->selectBlock(3);
    EXPECT_EQ(state("PEQ_PRE_COMP_E"), 1);
    // Clicking this switch writes false to parameter 6000, and the flow buttons for dynamics and
    // EQ swap sides.
    click("PEQ_PRE_COMP_E");
    EXPECT_FALSE(m_map.getBool(6000, 0));
    EXPECT_EQ(state("PEQ_PRE_COMP_E"), 0);
    EXPECT_EQ(state("PEQ_PRE_COMP_C"), 0); // the compressor's copy of the switch follows
    EXPECT_TRUE(visible("FLOW_MBLIM_PRE"));
    EXPECT_TRUE(visible("FLOW_PEQ_POST"));
    EXPECT_FALSE(visible("FLOW_PEQ_PRE"));

    // The processor switches back: the compressor shows again.
    m_bench->selectBlock(2);
    // Parameter 1001 back at 0 from the processor brings the compressor group back into block 2.
    fromProcessor(1001, 0, 0);
    EXPECT_EQ(m_bench->visibleGroup(), m_bench->group(tcGroupId::Compressor));
}

TEST_F(BenchTest, ChannelButtonsUnderStereoAndDualMono)
{
    // The skin loads in stereo by default.
    ASSERT_TRUE(m_bench->stereo());
    EXPECT_TRUE(visible("CHAN_LR"));
    EXPECT_FALSE(visible("CHAN_AB"));
    // In stereo the LR button changes the selected channel to 1, but editing stays on channel 0.
    click("CHAN_LR");
    EXPECT_EQ(m_bench->selectedChannel(), 1);
    EXPECT_EQ(m_bench->editChannel(), 0);
    EXPECT_EQ(state("CHAN_LR"), 1);

    m_bench->setStereo(false);
    // Leaving stereo resets the selection to channel 0.
    EXPECT_EQ(m_bench->selectedChannel(), 0);
    EXPECT_TRUE(visible("CHAN_AB"));
    // Channel 1 is seeded before B is chosen, so the knob must show 33 once editing moves to
    // channel 1.
    fromProcessor(3003, 1, 33);
    click("CHAN_AB");
    EXPECT_EQ(m_bench->editChannel(), 1);
    EXPECT_EQ(state("CHAN_AB"), 1);
    EXPECT_EQ(knobValue("FILT_HPF_KNOB"), 33);
    // Choosing channel B also writes 1 to GID_MAP_STRM as a user change, so it is marked for
    // sending.
    EXPECT_EQ(m_globals.getInt(GID_MAP_STRM), 1);
    EXPECT_TRUE(m_globalSend.isMarked(GID_MAP_STRM));
}

TEST_F(BenchTest, StereoTurnedOffRemotelyFollowsTheSelectedChannel)
{
    m_bench->selectChannel(1);
    ASSERT_EQ(m_bench->editChannel(), 0);
    // Parameter 1000 going false from the processor leaves stereo; the channel selected earlier
    // (1) becomes the edit channel.
    m_map.setBool(1000, 0, false, ORIGIN_PROCESSOR);
    m_bench->refreshParam(1000, 0);
    EXPECT_EQ(m_bench->editChannel(), 1);
    EXPECT_EQ(as<tcGuiRadioGroup>("MODE")->selected(), object("MODE_DUALMONO"));
    EXPECT_FALSE(visible("LIM_LINK"));
}

// ---- bypass ---------------------------------------------------------------------------

struct BypassCase
{
    // wantA and wantB are the bypass values after one click, and wantState is the button state.
    bool stereo;
    int channel;
    bool a, b;
    bool wantA, wantB;
    int wantState;
};
void PrintTo(const BypassCase &c, std::ostream *os)
{
    *os << (c.stereo ? "stereo" : "dual") << (c.channel ? "B" : "A") << " A" << c.a << " B" << c.b;
}

class BypassTest : public BenchTest, public ::testing::WithParamInterface<BypassCase>
{};

TEST_P(BypassTest, ButtonTogglesTheEditedBypass)
{
    const BypassCase c = GetParam();
    m_bench->setStereo(c.stereo);
    m_bench->selectChannel(c.channel);
    globalFromProcessor(GID_BYPASS_A, c.a);
    globalFromProcessor(GID_BYPASS_B, c.b);
    forget();
    click("BYPASS");
    EXPECT_EQ(m_globals.getBool(GID_BYPASS_A), c.wantA);
    EXPECT_EQ(m_globals.getBool(GID_BYPASS_B), c.wantB);
    // A bypass is marked for sending only when its value changed; for example, in the third case B
    // is already on and stays unmarked.
    EXPECT_EQ(m_globalSend.isMarked(GID_BYPASS_A), c.a != c.wantA);
    EXPECT_EQ(m_globalSend.isMarked(GID_BYPASS_B), c.b != c.wantB);
    EXPECT_EQ(state("BYPASS"), c.wantState);
}

// In stereo the click sets both bypasses to the opposite of A's; in dual mono only the edited
// channel's bypass flips.
INSTANTIATE_TEST_SUITE_P(Bypass, BypassTest,
                         ::testing::Values(BypassCase{true, 0, false, false, true, true, 1},
                                           BypassCase{true, 1, true, false, false, false, 0},
                                           BypassCase{false, 0, false, true, true, true, 1},
                                           BypassCase{false, 1, false, false, false, true, 1},
                                           BypassCase{false, 1, true, true, true, false, 0}));

// ---- delay ----------------------------------------------------------------------------

TEST_F(BenchTest, DelayKnobsAreLimitedToTenSeconds)
{
    m_bench->selectBlock(1);
    // 200 coarse steps of 500 each make 100000, the ten-second limit named by the test, which is
    // displayed as 10.0000S.
    dragUp("FM_DELAY_C_KNOB", 200);
    EXPECT_EQ(m_globals.getInt(GID_DELAY), 100000);
    dragUp("FM_DELAY_F_KNOB", 100); // 200 * 500 + 100 = 100100
    // Going past the limit is clamped to 100000, and the fine knob is pulled back to 0.
    EXPECT_EQ(m_globals.getInt(GID_DELAY), 100000);
    EXPECT_EQ(knobValue("FM_DELAY_C_KNOB"), 200);
    EXPECT_EQ(knobValue("FM_DELAY_F_KNOB"), 0);
    EXPECT_EQ(shown("FM_DELAY_DSPY"), "10.0000S");
    EXPECT_TRUE(m_globalSend.isMarked(GID_DELAY));

    dragUp("FM_DELAY_C_KNOB", -1);
    dragUp("FM_DELAY_F_KNOB", 7);
    // With 199 coarse steps and 7 fine steps the value is 99507.
    EXPECT_EQ(m_globals.getInt(GID_DELAY), 199 * 500 + 7);
    // The display shows the first eight characters of the global's formatted text.
    EXPECT_EQ(shown("FM_DELAY_DSPY"), m_globals.formatGlobal(GID_DELAY).substr(0, 8));

    globalFromProcessor(GID_DELAY, 1234);
    // 1234 splits into 2 coarse steps of 500 and 234 fine steps.
    EXPECT_EQ(knobValue("FM_DELAY_C_KNOB"), 2);
    EXPECT_EQ(knobValue("FM_DELAY_F_KNOB"), 234);
}

// ---- input block: source and mode -----------------------------------------------------

TEST_F(BenchTest, InputSourceChangesBothChannelsAndTheGainKnobShown)
{
    // Dual mono, where the gain offset knob is hidden and the line source's gain knob is shown.
    m_bench->setStereo(false);
    m_bench->selectBlock(7);
    EXPECT_TRUE(visible("INPUT_LINE_GAIN_KNOB"));
    EXPECT_FALSE(visible("INPUT_AES_GAIN_KNOB"));
    EXPECT_FALSE(visible("INPUT_OFFSET_KNOB"));
    click("INPUT_SRC_AES");
    // A source choice writes the same value to both channels, and both are marked for sending.
    EXPECT_EQ(m_map.getInt(2000, 0), 2);
    EXPECT_EQ(m_map.getInt(2000, 1), 2);
    EXPECT_TRUE(m_send.isMarked(2000, 1));
    EXPECT_TRUE(visible("INPUT_AES_GAIN_KNOB"));
    EXPECT_FALSE(visible("INPUT_LINE_GAIN_KNOB"));
    // Phase check boxes follow the edited channel.
    EXPECT_TRUE(visible("INPUT_PHASE_A"));
    EXPECT_FALSE(visible("INPUT_PHASE_B"));
}

class StereoCopyTest : public BenchTest, public ::testing::WithParamInterface<int>
{};

TEST_P(StereoCopyTest, ChoosingStereoCopiesTheChosenChannel)
{
    const int fromCh1 = GetParam();
    // STEREO_FROM_CH1 set to 1 makes stereo copy channel A's values; 0 copies channel B's.
    m_ini->setInt("OPTIONS", "STEREO_FROM_CH1", fromCh1);
    m_bench->setStereo(false);
    m_bench->selectBlock(7);
    // Different values per channel (50 and 90) and opposite bypasses (A on, B off) show which side
    // the copy came from.
    fromProcessor(6006, 0, 50);
    fromProcessor(6006, 1, 90);
    globalFromProcessor(GID_BYPASS_A, 1);
    globalFromProcessor(GID_BYPASS_B, 0);
    // The ini was changed after load, so a full refresh is needed for MONO_SRC to show the new
    // setting.
    m_bench->refreshAllGroups();
    EXPECT_EQ(ticked("MONO_SRC"), fromCh1 != 0);

    click("MODE_STEREO");
    EXPECT_TRUE(m_bench->stereo());
    EXPECT_TRUE(m_send.isMarked(1000, 0));
    const int want = fromCh1 ? 50 : 90;
    EXPECT_EQ(m_map.getRaw(6006, 0), want);
    EXPECT_EQ(m_map.getRaw(6006, 1), want);
    EXPECT_EQ(m_globals.getBool(GID_BYPASS_A), fromCh1 != 0);
    EXPECT_EQ(m_globals.getBool(GID_BYPASS_B), fromCh1 != 0);
    EXPECT_TRUE(visible("INPUT_OFFSET_KNOB"));
    EXPECT_TRUE(visible("CHAN_LR"));
}

INSTANTIATE_TEST_SUITE_P(Source, StereoCopyTest, ::testing::Values(1, 0));

TEST_F(BenchTest, MonoSourceCheckBoxSavesTheCopyDirection)
{
    m_bench->selectBlock(7);
    // The box is ticked by default, which matches STEREO_FROM_CH1 copying from channel A.
    ASSERT_TRUE(ticked("MONO_SRC"));
    click("MONO_SRC");
    EXPECT_EQ(m_ini->getInt("OPTIONS", "STEREO_FROM_CH1", -1), 0);
    // The copy direction is only a local option: no parameter is marked for sending.
    EXPECT_FALSE(m_send.anyMarked());
}

TEST_F(BenchTest, ChoosingDualMonoSpreadsTheGainOffset)
{
    ASSERT_TRUE(m_bench->stereo());
    m_bench->selectBlock(7);
    m_map.setFloat(2002, 0, 4.0f, ORIGIN_PROCESSOR); // Line Gain, both channels
    m_map.setFloat(2004, 0, 2.0f, ORIGIN_PROCESSOR); // Input Gain Offset
    click("MODE_DUALMONO");
    EXPECT_FALSE(m_bench->stereo());
    // The stereo gain of 4 with an offset of 2 splits into 3 for A and 5 for B, each channel
    // moving half the offset, and the offset is then reset to 0.
    EXPECT_FLOAT_EQ(m_map.getFloat(2002, 0), 3.0f);
    EXPECT_FLOAT_EQ(m_map.getFloat(2002, 1), 5.0f);
    EXPECT_FLOAT_EQ(m_map.getFloat(2004, 0), 0.0f);
    EXPECT_TRUE(m_send.isMarked(2002, 1));
    EXPECT_FALSE(visible("INPUT_OFFSET_KNOB"));
    EXPECT_TRUE(visible("CHAN_AB"));
    EXPECT_EQ(knobValue("INPUT_LINE_GAIN_KNOB"), m_map.getRaw(2002, 0));
}

// ---- main block buttons -----------------------------------------------------------------

TEST_F(BenchTest, MainBlockButtonsReachTheWindow)
{
    auto *main = m_bench->mainGroup();
    // The password signal comes from the System group, while the online and diff signals come from
    // the main group.
    QSignalSpy password(m_bench->group(tcGroupId::System), &tcControlGroup::sig_password);
    QSignalSpy online(main, &tcControlGroup::sig_online);
    click("QSAVE");
    click("COMPARE");
    EXPECT_EQ(m_window.saves, 1);
    EXPECT_EQ(m_window.compares, 1);
    click("ONLINE");
    EXPECT_EQ(online.count(), 1);
    EXPECT_EQ(m_ini->getInt("OPTIONS", "ONLINE", -1), 1);
    m_bench->selectBlock(0);
    click("PASSWORDS");
    EXPECT_EQ(password.count(), 1);

    main->setStatus(tcControlGroupMain::STAT_PRESET, "QSAVE", 1);
    // The status text is padded to eight characters: "QSAVE" plus three spaces.
    EXPECT_EQ(shown("STAT_PRESET"), "QSAVE   ");
    EXPECT_EQ(as<tcGuiDisplay>("STAT_PRESET")->m_status, 1);
    QSignalSpy diff(main, &tcControlGroup::sig_diff_current);
    // Double-clicking the preset status asks the window for a diff through sig_diff_current.
    mouse(QEvent::MouseButtonDblClick, centre("STAT_PRESET"), Qt::LeftButton);
    EXPECT_EQ(diff.count(), 1);
}

TEST_F(BenchTest, MeterRangeAndGraphViewCheckBoxesAreSaved)
{
    click("METER_IN_RANGE");
    EXPECT_EQ(as<tcGuiMeter>("METER_IN")->m_style, int(tcGuiMeter::METER_VU60));
    EXPECT_EQ(m_ini->getInt("OPTIONS", "IN_METER_RANGE", -1), 1);
    // The graph starts with display 2, the spectrum view.
    ASSERT_EQ(as<tcGuiApGraph>("GRAPH")->display(), 2); // GRAPHVIEW default: spectrum
    click("GRAPH_VIEW_GR");
    EXPECT_EQ(as<tcGuiApGraph>("GRAPH")->display(), 6);
    EXPECT_EQ(m_ini->getInt("OPTIONS", "GRAPHVIEW", -1), 6);
    // Meter range and graph view are local options saved to the ini; nothing is marked for sending
    // to the processor.
    EXPECT_FALSE(m_send.anyMarked());
}

TEST_F(BenchTest, SampleRateItemsCombineRateAndAutoRate)
{
    m_bench->selectBlock(7);
    // One radio item sets two globals: rate 0 with auto rate on, and both are user changes.
    click("SAMPLE_RATE_A44");
    EXPECT_EQ(m_globals.getInt(GID_SAMPRATE), 0);
    EXPECT_TRUE(m_globals.getBool(GID_AUTORATE));
    EXPECT_TRUE(m_globalSend.isMarked(GID_SAMPRATE));
    click("SAMPLE_RATE_48");
    EXPECT_EQ(m_globals.getInt(GID_SAMPRATE), 1);
    EXPECT_FALSE(m_globals.getBool(GID_AUTORATE));
    globalFromProcessor(GID_AUTORATE, 1);
    // Auto rate turned on by the processor while the rate is 1 selects the auto 48 item.
    EXPECT_EQ(as<tcGuiRadioGroup>("SAMPLE_RATE")->selected(), object("SAMPLE_RATE_A48"));
}

TEST_F(BenchTest, GlobalCheckBoxWritesTheGlobalMap)
{
    m_bench->selectBlock(0);
    click("INPUT_FOLLOW");
    EXPECT_TRUE(m_globals.getBool(GID_INFOLLOW));
    EXPECT_TRUE(m_globalSend.isMarked(GID_INFOLLOW));
    globalFromProcessor(GID_INFOLLOW, 0);
    EXPECT_FALSE(ticked("INPUT_FOLLOW"));
}

// ---- meters -----------------------------------------------------------------------------

struct LampCase
{
    // valid and rate are written to packet bytes 548 and 549; aes, k44 and k48 are the lamp states
    // expected.
    uint8_t valid;
    uint8_t rate;
    int aes, k44, k48;
};
void PrintTo(const LampCase &c, std::ostream *os) { *os << "valid " << int(c.valid) << " rate " << int(c.rate); }

class LampTest : public BenchTest, public ::testing::WithParamInterface<LampCase>
{};

TEST_P(LampTest, MeterPacketLightsTheLamps)
{
    const LampCase c = GetParam();
    std::array<uint8_t, kMeterPacketSize> packet{};
    packet[548] = c.valid;
    packet[549] = c.rate;
    m_bench->feedMeters(packet);
    EXPECT_EQ(as<tcGuiLamp>("AES_VALID")->state(), c.aes);
    EXPECT_EQ(as<tcGuiLamp>("SAMPLE_44K")->state(), c.k44);
    EXPECT_EQ(as<tcGuiLamp>("SAMPLE_48K")->state(), c.k48);
}

// Any nonzero valid byte lights AES_VALID (7 does as well as 1); rate 0 lights the 44k lamp, rate
// 1 the 48k lamp, and rate 2 neither.
INSTANTIATE_TEST_SUITE_P(Lamps, LampTest,
                         ::testing::Values(LampCase{0, 0, 0, 1, 0}, LampCase{1, 1, 1, 0, 1}, LampCase{7, 2, 1, 0, 0}));

TEST_F(BenchTest, MeterPacketDrivesMetersGraphAndReduction)
{
    std::array<uint8_t, kMeterPacketSize> packet{};
    // Bytes 18 to 547 are filled with i*7 truncated to a byte, so neighbouring bytes differ; for
    // example, byte 20 is 140 and byte 22 is 154.
    for (int i = 18; i < 548; ++i)
        packet[i] = uint8_t(i * 7);
    auto levels = [&](const char *id) {
        auto *m = as<tcGuiMeter>(id);
        return std::array<int, 2>{m->m_level[0], m->m_level[1]};
    };

    m_bench->setStereo(false);
    m_bench->selectChannel(1);
    m_bench->setGraphCurve(2, 1);
    m_bench->selectBlock(2);
    m_bench->feedMeters(packet);
    EXPECT_EQ(levels("METER_IN"), (std::array<int, 2>{packet[20], packet[22]}));
    EXPECT_EQ(levels("METER_XD"), (std::array<int, 2>{packet[27], packet[29]}));
    // Both sides of the limiter meter are read from byte 30 (value 210).
    EXPECT_EQ(levels("METER_LIM"), (std::array<int, 2>{packet[30], packet[30]}));
    EXPECT_EQ(levels("METER_OUT"), (std::array<int, 2>{packet[44], packet[46]}));
    const auto &data = as<tcGuiApGraph>("GRAPH")->data();
    // The graph data must equal the packet from byte 48 onward, for as many bytes as the graph
    // holds.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), packet.begin() + 48));
    auto *comp = static_cast<tcControlGroupDynamics *>(m_bench->group(tcGroupId::Compressor));
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(comp->reduction()[b], std::min(packet[35 + b], packet[41 + b])) << b;
    // Only channel B is shown on the limiter meter while editing it alone.
    EXPECT_FALSE(as<tcGuiMeter>("METER_LIM")->m_active[0]);
    EXPECT_TRUE(as<tcGuiMeter>("METER_LIM")->m_active[1]);

    // After the link goes down, input levels fall to 0 and the XD meter reads 255; data is a
    // reference, so it shows the cleared graph.
    m_bench->linkDown();
    EXPECT_EQ(levels("METER_IN"), (std::array<int, 2>{0, 0}));
    EXPECT_EQ(levels("METER_XD"), (std::array<int, 2>{255, 255}));
    EXPECT_EQ(data[0], 0);

    // A short packet is ignored.
    m_bench->feedMeters(std::span<const uint8_t>(packet.data(), 549));
    EXPECT_EQ(levels("METER_IN"), (std::array<int, 2>{0, 0}));
}

TEST_F(BenchTest, GraphButtonsAndStreamSelection)
{
    // GID_MAP_STRM 3 from the processor is read back as graph source 1 on channel 1.
    globalFromProcessor(GID_MAP_STRM, 3);
    EXPECT_EQ(m_bench->graphSource(), 1);
    EXPECT_EQ(m_bench->graphChannel(), 1);
    // Choosing source 0 on channel 0 writes 0 back to GID_MAP_STRM as a user change.
    m_bench->setGraphSource(0, 0);
    EXPECT_EQ(m_globals.getInt(GID_MAP_STRM), 0);
    EXPECT_TRUE(m_globalSend.isMarked(GID_MAP_STRM));
    // The graph view is a local option: it changes the display and is saved to GRAPHVIEW.
    m_bench->setGraphView(6);
    EXPECT_EQ(as<tcGuiApGraph>("GRAPH")->display(), 6);
    EXPECT_EQ(m_ini->getInt("OPTIONS", "GRAPHVIEW", -1), 6);
}

} // namespace
