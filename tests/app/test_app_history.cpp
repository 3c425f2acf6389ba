// Undo, redo and the change journal through the real panel: the main window on the
// default skin against rn38-sim on loopback, driven with mouse and key events; a second
// client (rn38ctl) plays someone else changing the processor.
#include "app/panelhistory.h"
#include "app/px7widget.h"
#include "common/tcinifile.h"
#include "gui/gui_knob.h"
#include "journal/journal.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "link/tcpresetgrabber.h"
#include "store/tcpresettable.h"

#include "../common/testfiles.h"
#include "tests/app/paneltest.h"
#include "tests/common/simprocess.h"

#include <QAction>
#include <QJsonDocument>
#include <QWheelEvent>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using paneltest::centreOf;
using paneltest::kWaitMs;
using paneltest::waitFor;

std::vector<int32_t> allParams(const tcParamMap &m)
{
    std::vector<int32_t> out;
    for (uint16_t id = tcParamMap::firstId(); id != PID_END; id = tcParamMap::nextId(id))
        for (uint16_t ch = 0; ch < 2; ++ch)
            out.push_back(m.getRaw(id, ch));
    return out;
}

class History : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim = std::make_unique<linktest::SimProcess>(QStringList{QStringLiteral("--quiet")});
        ASSERT_NE(sim->port(), 0);
        QDir d(dir.path());
        d.mkpath(QStringLiteral("maps"));
        testfiles::copyTree(QStringLiteral(RN38_SOURCE_DIR "/skins/default"),
                            d.filePath(QStringLiteral("skins/default")));
        {
            tcIniFile dev(d.filePath(QStringLiteral("maps/DEMO.cfg")));
            dev.setText(QStringLiteral("Device"), QStringLiteral("IPAddr"), QStringLiteral("127.0.0.1"));
        }
        {
            tcIniFile ini(d.filePath(QStringLiteral("PX7QT.ini")));
            ini.setText(QStringLiteral("DEVICE"), QStringLiteral("name"), QStringLiteral("DEMO"));
            ini.setInt(QStringLiteral("DEVICE"), QStringLiteral("port"), sim->port());
            ini.setInt(QStringLiteral("OPTIONS"), QStringLiteral("ONLINE"), 1);
            ini.setText(QStringLiteral("SKIN"), QStringLiteral("name"), QStringLiteral("default"));
            ini.setInt(QStringLiteral("SKIN"), QStringLiteral("file"), 0);
        }
        window = std::make_unique<PX7Widget>(dir.path());
        window->show();
        ASSERT_NE(window->history(), nullptr);
        rn38::PanelHistory::Timing t;
        t.gestureIdleMs = 250;
        t.processorQuietMs = 250;
        t.takeQuietMs = 300;
        t.syncQuietMs = 300;
        t.takeGiveUpMs = 12000; // a loaded machine may answer a take slowly
        window->history()->setTiming(t);
        ASSERT_TRUE(waitFor([&] { return window->isOnline() && window->presetTable().row(1).used != 0; }));
        // The state sent after the log-in is in and over.
        ASSERT_TRUE(waitFor([&] { return !window->history()->syncing(); }));
    }

    void TearDown() override
    {
        if (window)
            window->close();
        window.reset();
        if (sim)
            EXPECT_TRUE(sim->stop());
    }

    // Drags the high-pass knob up by three steps with the left button.
    void dragKnob()
    {
        tcPX7Bench *bench = window->bench();
        bench->selectBlock(6);
        auto *knob = dynamic_cast<tcGuiKnob *>(bench->find_object("FILT_HPF_KNOB"));
        ASSERT_NE(knob, nullptr);
        // Slower than the idle time: only the held button keeps it one step.
        ASSERT_TRUE(paneltest::dragUp(*window, knob, 3, 300));
    }

    void undoKey() { QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier); }
    void redoKey() { QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
    int steps() { return window->history()->stack().index(); }

    std::vector<QJsonObject> journal(const QString &what)
    {
        return rn38::readJournal(dir.path(), {QStringLiteral("DEMO"), {}, {}, what}).entries;
    }

    // Every entry as "origin what", for failure messages.
    QString journalText()
    {
        QStringList out;
        for (const QJsonObject &o : journal({}))
            out << o["origin"].toString() + ' ' + o["what"].toString() + ' ' + o["state"].toString();
        return QStringLiteral("steps %1; journal: %2").arg(steps()).arg(out.join(", "));
    }

    // The processor's own values, as it sends them after a new log-in.
    void reconnect()
    {
        window->setOnlineMode(false);
        window->setOnlineMode(true);
        ASSERT_TRUE(waitFor([&] { return window->isOnline(); }));
    }

    QTemporaryDir dir;
    std::unique_ptr<linktest::SimProcess> sim;
    std::unique_ptr<PX7Widget> window;
};

} // namespace

TEST_F(History, DragAndTakeUndoAndRedoReachTheProcessorAndTheJournal)
{
    tcParamMap &map = window->paramMap();
    const int32_t before = map.getRaw(3003, 0);
    dragKnob();
    const int32_t dragged = map.getRaw(3003, 0);
    ASSERT_GT(dragged, before);
    ASSERT_TRUE(waitFor([&] { return steps() == 1; }));
    // One journal entry for the whole drag, from its first to its last value.
    // Under Stereo both channels moved: an entry for each.
    const size_t channels = map.getRaw(3003, 1) == dragged ? 2 : 1;
    std::vector<QJsonObject> params = journal(QStringLiteral("param"));
    ASSERT_EQ(params.size(), channels);
    EXPECT_EQ(params[0]["channel"].toString(), QStringLiteral("A"));
    EXPECT_EQ(params[0]["origin"].toString(), QStringLiteral("panel"));
    EXPECT_EQ(params[0]["id"].toInt(), 3003);
    EXPECT_EQ(params[0]["old_raw"].toInt(), before);
    EXPECT_EQ(params[0]["new_raw"].toInt(), dragged);

    // A take through the panel's sender, as the take dialogs send it.
    const std::vector<int32_t> beforeTake = allParams(map);
    takePreset(window->sender(), 1);
    ASSERT_TRUE(waitFor([&] { return steps() == 2; }, 15000)) << journalText().toStdString();
    const std::vector<int32_t> taken = allParams(map);
    ASSERT_NE(taken, beforeTake);
    std::vector<QJsonObject> takes = journal(QStringLiteral("take"));
    ASSERT_EQ(takes.size(), 1u);
    EXPECT_EQ(takes[0]["preset"].toInt(), 2);
    EXPECT_GT(takes[0]["changed"].toInt(), 1);
    EXPECT_EQ(journal(QStringLiteral("param")).size(), channels); // the take wrote no parameter entries

    // The menu shows both commands with their shortcuts.
    auto *undo = window->findChild<QAction *>(QStringLiteral("actionUndo"));
    auto *redo = window->findChild<QAction *>(QStringLiteral("actionRedo"));
    ASSERT_TRUE(undo && redo);
    EXPECT_TRUE(window->popupMenu()->actions().contains(undo));
    EXPECT_EQ(undo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(redo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    EXPECT_TRUE(undo->isEnabled());

    // Undo the take: every value it changed goes back, and to the processor.
    undoKey();
    EXPECT_EQ(allParams(map), beforeTake);
    EXPECT_EQ(steps(), 1);
    // Undo the drag, then redo it.
    undoKey();
    EXPECT_EQ(map.getRaw(3003, 0), before);
    redoKey();
    EXPECT_EQ(map.getRaw(3003, 0), dragged);
    EXPECT_TRUE(redo->isEnabled());

    takes = journal(QStringLiteral("take"));
    ASSERT_EQ(takes.size(), 2u);
    EXPECT_TRUE(takes[1]["undo"].toBool());
    params = journal(QStringLiteral("param"));
    ASSERT_EQ(params.size(), 3 * channels);
    EXPECT_TRUE(params[channels]["undo"].toBool());
    EXPECT_EQ(params[channels]["new_raw"].toInt(), before);
    EXPECT_TRUE(params[2 * channels]["redo"].toBool());

    // The processor agrees: what it sends after a new log-in is what the panel shows.
    ASSERT_TRUE(waitFor([&] { return !window->sendFlags().anyMarked(); }));
    const std::vector<int32_t> shown = allParams(map);
    map.setRaw(3003, 0, before, ORIGIN_PROCESSOR);
    reconnect();
    EXPECT_TRUE(waitFor([&] { return allParams(map) == shown && !window->history()->syncing(); }));
    // Same processor: the history stays.
    EXPECT_TRUE(waitFor([&] { return window->history()->canUndo(); }));
    const auto links = journal(QStringLiteral("link"));
    ASSERT_GE(links.size(), 3u);
    EXPECT_EQ(links[0]["state"].toString(), QStringLiteral("up"));
    EXPECT_EQ(links[1]["state"].toString(), QStringLiteral("down"));
}

TEST_F(History, ProcessorChangeMeanwhileEndsTheUndoForThatValue)
{
    tcParamMap &map = window->paramMap();
    dragKnob();
    const int32_t dragged = map.getRaw(3003, 0);
    ASSERT_TRUE(waitFor([&] { return steps() == 1 && !window->sendFlags().anyMarked(); }));

    // Someone else sets the same value on the processor (channel A, to its minimum).
    QProcess ctl;
    ctl.start(QStringLiteral(RN38_BIN_DIR "/rn38ctl"),
              {"--workdir", dir.path(), "--device", "DEMO", "--port", QString::number(sim->port()), "--timeout", "20",
               "set", "3003", "0", "--channel", "A"});
    ASSERT_TRUE(ctl.waitForFinished(30000));
    ASSERT_EQ(ctl.exitCode(), 0) << ctl.readAllStandardError().toStdString();
    ASSERT_TRUE(waitFor([&] { return map.getRaw(3003, 0) != dragged; }));
    const int32_t theirs = map.getRaw(3003, 0);

    auto *note = window->findChild<QLabel *>(QStringLiteral("historyNote"));
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(waitFor([&] { return note->isVisible(); }));
    EXPECT_TRUE(note->text().contains(QStringLiteral("processor"))) << note->text().toStdString();

    // Undo leaves their value alone.
    undoKey();
    QTest::qWait(100);
    EXPECT_EQ(map.getRaw(3003, 0), theirs);

    // The journal has rn38ctl's own entry and the panel's record of it.
    ASSERT_TRUE(waitFor([&] {
        for (const QJsonObject &o : journal(QStringLiteral("param")))
            if (o["origin"].toString() == QStringLiteral("processor"))
                return true;
        return false;
    }));
    int fromCtl = 0, seen = 0;
    for (const QJsonObject &o : journal(QStringLiteral("param"))) {
        if (o["channel"].toString() != QStringLiteral("A"))
            continue; // under Stereo the panel shows channel B follow
        fromCtl += o["origin"].toString() == QStringLiteral("ctl");
        if (o["origin"].toString() == QStringLiteral("processor")) {
            ++seen;
            EXPECT_EQ(o["old_raw"].toInt(), dragged);
            EXPECT_EQ(o["new_raw"].toInt(), theirs);
        }
    }
    EXPECT_EQ(fromCtl, 1);
    EXPECT_EQ(seen, 1);
}

TEST_F(History, PresetCommandsAreJournalledOnceByWhoeverGaveThem)
{
    // Ours: the panel's entry, and its echo from the processor is not a second one.
    ASSERT_TRUE(window->presetTable().row(5).isOccupied());
    clearPresets(window->sender(), 5, 1);
    ASSERT_TRUE(waitFor([&] { return !window->presetTable().row(5).isOccupied(); }));
    // Someone else's: rn38ctl's own entry and the panel's record of what the processor did.
    ASSERT_TRUE(window->presetTable().row(6).isOccupied());
    QProcess ctl;
    ctl.start(QStringLiteral(RN38_BIN_DIR "/rn38ctl"), {"--workdir", dir.path(), "--device", "DEMO", "--port",
                                                        QString::number(sim->port()), "presets", "clear", "7"});
    ASSERT_TRUE(ctl.waitForFinished(30000));
    ASSERT_EQ(ctl.exitCode(), 0) << ctl.readAllStandardError().toStdString();
    ASSERT_TRUE(waitFor([&] { return !window->presetTable().row(6).isOccupied(); }));
    ASSERT_TRUE(waitFor([&] { return journal(QStringLiteral("clear")).size() == 3; }));
    QTest::qWait(200);
    QStringList seen;
    for (const QJsonObject &o : journal(QStringLiteral("clear")))
        seen << QStringLiteral("%1 %2").arg(o["origin"].toString()).arg(o["preset"].toInt());
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"ctl 7", "panel 6", "processor 7"}));
}

TEST_F(History, WheelBurstOnOneKnobIsOneStepAndAnotherKnobAnother)
{
    tcParamMap &map = window->paramMap();
    tcPX7Bench *bench = window->bench();
    bench->selectBlock(6);
    auto wheel = [&](const char *id, int times) {
        auto *knob = dynamic_cast<tcGuiKnob *>(bench->find_object(id));
        ASSERT_NE(knob, nullptr);
        const QPoint pt = centreOf(*window, knob);
        for (int i = 0; i < times; ++i) {
            QWheelEvent e(pt, window->mapToGlobal(pt), QPoint(), QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase,
                          false);
            QCoreApplication::sendEvent(window.get(), &e);
            QTest::qWait(30);
        }
    };
    const int32_t before = map.getRaw(3003, 0);
    wheel("FILT_HPF_KNOB", 5);
    const int32_t after = map.getRaw(3003, 0);
    ASSERT_NE(after, before);
    const int32_t lpfBefore = map.getRaw(3005, 0);
    wheel("FILT_LPF_KNOB", 3);
    ASSERT_NE(map.getRaw(3005, 0), lpfBefore);
    ASSERT_TRUE(waitFor([&] { return steps() == 2; }));
    undoKey();
    EXPECT_EQ(map.getRaw(3005, 0), lpfBefore);
    EXPECT_EQ(map.getRaw(3003, 0), after);
    undoKey();
    EXPECT_EQ(map.getRaw(3003, 0), before);
}

namespace {

// The history on its own maps, no link: steps, their limit, the change of processor and
// what never enters it.
class HistoryUnit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        history = std::make_unique<rn38::PanelHistory>(params, globals, dir.path());
        params.setChangeCallback([this](uint16_t id, uint16_t ch, int o) { history->paramChanged(id, ch, o); });
        globals.setChangeCallback([this](uint16_t id, int o) { history->globalChanged(id, o); });
        history->setLink(true, QStringLiteral("Air"));
        history->flush();
        QTest::qWait(1);
    }
    // One user change, made into its own step.
    void change(uint16_t id, int32_t raw)
    {
        params.setRaw(id, 0, raw, ORIGIN_USER);
        history->flush();
    }
    QTemporaryDir dir;
    tcParamMap params;
    tcGlobalMap globals;
    std::unique_ptr<rn38::PanelHistory> history;
};

} // namespace

TEST_F(HistoryUnit, KeepsAtLeastTwoHundredStepsAndUndoesThemInOrder)
{
    const int32_t first = params.getRaw(8003, 0);
    const int lo = params.getRawMin(8003, 0), hi = params.getRawMax(8003, 0);
    int32_t v = first;
    for (int i = 0; i < 250; ++i) {
        v = v == hi ? lo : v + 1;
        change(8003, v);
    }
    EXPECT_GE(history->stack().count(), 200);
    for (int i = 0; i < 250; ++i)
        history->undo();
    EXPECT_EQ(params.getRaw(8003, 0), first);
    EXPECT_FALSE(history->canUndo());
}

TEST_F(HistoryUnit, AnotherProcessorClearsTheHistoryTheSameOneKeepsIt)
{
    change(8003, params.getRaw(8003, 0) + 3);
    ASSERT_TRUE(history->canUndo());
    history->setLink(false, QStringLiteral("Air"));
    EXPECT_FALSE(history->canUndo()); // nothing is sent while off line
    history->setLink(true, QStringLiteral("Air"));
    EXPECT_TRUE(history->canUndo());
    history->setLink(false, QStringLiteral("Air"));
    history->setLink(true, QStringLiteral("Prod"));
    EXPECT_EQ(history->stack().count(), 0);
    EXPECT_EQ(history->journal()->device(), QStringLiteral("Prod"));
}

TEST_F(HistoryUnit, SecretsAreJournalledWithoutValuesAndNeverUndone)
{
    globals.setInt(GID_UCRC, 0x1234ABCD, ORIGIN_USER);
    globals.setBool(GID_BYPASS_A, true, ORIGIN_USER);
    history->flush();
    const auto entries =
        rn38::readJournal(dir.path(), {QStringLiteral("Air"), {}, {}, QStringLiteral("global")}).entries;
    ASSERT_EQ(entries.size(), 2u);
    for (const QJsonObject &o : entries) {
        const QByteArray text = QJsonDocument(o).toJson();
        EXPECT_FALSE(text.contains(QByteArray::number(0x1234ABCD))) << text.toStdString();
    }
    // One step, the bypass only.
    ASSERT_EQ(history->stack().count(), 1);
    history->undo();
    EXPECT_FALSE(globals.getBool(GID_BYPASS_A));
    EXPECT_EQ(uint32_t(globals.getInt(GID_UCRC)), 0x1234ABCDu);
}
