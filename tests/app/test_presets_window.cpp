// The main window's preset commands against rn38-sim: package autoload at start, Save,
// Take, the difference with the current settings ("match" or the marked rows), and a
// close while a fetch or a store waits for the processor.
#include "app/px7widget.h"
#include "common/tcinifile.h"
#include "common/gui/cpresetsdlg.h"
#include "common/gui/msgbox.h"
#include "common/gui/tcpresetdialogs.h"
#include "common/gui/tcpresetviewdlgs.h"
#include "link/tcpresetgrabber.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "store/presetfile.h"
#include "store/tcfavorites.h"
#include "store/tcpresettable.h"
#include "tests/common/testfiles.h"

#include "tests/common/simprocess.h"
#include "tests/common/gui/presettest.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Polls the condition while processing events for at most eight seconds and returns false on
// time-out, so every caller wraps it in an ASSERT or EXPECT.
bool waitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, 8000); }

using testfiles::copyTree;

// Each test calls prepare() and then start() itself, so it can put files such as autoload packages
// in the folder before the window is built.
struct Window : ::testing::Test
{
    QTemporaryDir dir;
    std::unique_ptr<linktest::SimProcess> sim;
    std::unique_ptr<PX7Widget> window;
    // The tests read shown as a list of "title/text" strings, one for each message box the code
    // under test opens, and clear it before each step they check.
    presettest::Boxes boxes{QMessageBox::Ok};

    QString path(const QString &rel) const { return QDir(dir.path()).filePath(rel); }

    // A working folder with the default skin and a device "DEMO" on the simulator.
    void prepare(bool online)
    {
        // A port of 0 means the simulator did not come up, and everything after this depends on
        // it.
        sim = std::make_unique<linktest::SimProcess>(QStringList{"--quiet"});
        ASSERT_NE(sim->port(), 0);
        QDir d(dir.path());
        d.mkpath("maps");
        // The ini names skin "default", so the skin is copied into the temporary working folder
        // that the window is given.
        copyTree(RN38_SOURCE_DIR "/skins/default", path("skins/default"));
        {
            tcIniFile dev(path("maps/DEMO.cfg"));
            // The device file supplies only the loopback address; the simulator's port goes into
            // the ini below.
            dev.setText("Device", "IPAddr", "127.0.0.1");
        }
        // Unlike dev, ini is not in its own block, but its scope still ends with prepare(), before
        // start() builds the window that reads it.
        tcIniFile ini(path("PX7QT.ini"));
        ini.setText("DEVICE", "name", "DEMO");
        ini.setInt("DEVICE", "port", sim->port());
        // With ONLINE at 0 the window starts off line, so a test can check the off-line messages
        // first and then call setOnlineMode(true).
        ini.setInt("OPTIONS", "ONLINE", online ? 1 : 0);
        ini.setText("SKIN", "name", "default");
        ini.setInt("SKIN", "file", 0);
    }
    void start()
    {
        window = std::make_unique<PX7Widget>(dir.path());
        window->show();
    }
    bool online()
    {
        // A link that is up is not enough on its own: the test also waits until row 131 of the
        // preset table reads as occupied.
        return waitFor([&] { return window->isOnline() && window->presetTable().row(131).isOccupied(); });
    }
    // sim may already be null here, because the closing test resets it at the end of each case.
    void TearDown() override
    {
        if (window)
            window->close();
        window.reset();
        if (sim)
            sim->stop();
    }
};

} // namespace

// One good package and one of 32 'x' bytes: the good one is unpacked into favorites, keeping its
// subfolder, and recorded under PRESETS/packages; the bad one gives two boxes; both files are
// deleted.
TEST_F(Window, AutoloadInstallsPackagesReportsBadOnesAndDeletesBoth)
{
    prepare(false);
    const QString tree = path("src");
    QDir().mkpath(tree + "/sub");
    tcParamMap map;
    tcPresetEntry e;
    e.setName("Warm");
    // The same entry and empty map are written twice; Cold.rn38 sits in a subfolder so the test
    // can check that the package keeps the relative path.
    writePresetFile(e, map, tree + "/Warm.rn38");
    writePresetFile(e, map, tree + "/sub/Cold.rn38");
    QDir().mkpath(path("presets/autoload"));
    {
        QFile good(path("presets/autoload/rock.pkg"));
        ASSERT_TRUE(good.open(QIODevice::WriteOnly));
        good.write(tcFavorites::packageBytes(tree));
        QFile bad(path("presets/autoload/junk.pkg"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(32, 'x'));
    }
    start();
    // The deletion of each package file is the sign that autoload has dealt with it.
    ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(path("presets/autoload/rock.pkg")); }));
    ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(path("presets/autoload/junk.pkg")); }));
    EXPECT_TRUE(QFileInfo::exists(path("presets/favorites/rock/sub/Cold.rn38")));
    EXPECT_EQ(window->settings().getString("PRESETS", "packages"), "rock");
    EXPECT_EQ(boxes.shown, (QStringList{"Install Preset/This is not an RN38 preset package.",
                                        "Error/Unable to install preset package"}));
}

TEST_F(Window, SaveNeedsTheLinkAndStoresTheLiveSettingsInTheProposedSlot)
{
    prepare(false);
    start();
    // While off line, Save and Difference only show "You must be online." and open no dialog.
    window->slot_preset_save();
    EXPECT_EQ(boxes.shown, QStringList{"Preset Save/You must be online."});
    window->slot_diff_current();
    EXPECT_EQ(boxes.shown.last(), "Difference with current settings/You must be online.");

    window->setOnlineMode(true);
    ASSERT_TRUE(online());
    // firstEmptyRow is zero-based; the dialog proposes a one-based number, so an empty row 4
    // should be offered as preset 5.
    const int free = window->presetTable().firstEmptyRow().value_or(-1);
    ASSERT_GE(free, 0);
    int proposed = 0;
    // The hook runs in place of the dialog's exec and returns the hook it replaced, which is put
    // back right after the call.
    auto prev = presetdlg::setExecHook([&](QDialog &d) {
        auto &save = dynamic_cast<tcPresetSaveDlg &>(d);
        proposed = save.number;
        save.nameEdit()->setText("Mine");
        QTest::mouseClick(save.okButton(), Qt::LeftButton);
        return save.result();
    });
    // A user change before saving makes the stored CRC a check of the live settings.
    window->paramMap().setFloat(PID_PEQ_1_LIFT, 0, 5.0f, ORIGIN_USER);
    window->slot_preset_save();
    presetdlg::setExecHook(prev);
    EXPECT_EQ(proposed, free + 1);
    ASSERT_TRUE(waitFor([&] { return window->presetTable().row(free).nameString() == "Mine"; }));
    // After the save, the active preset is the zero-based row that was written.
    EXPECT_EQ(window->globalMap().getInt(GID_ACT_PRST), free);
    uint32_t crc = 0;
    uint16_t count = 0;
    // computeSettingsCrc fills crc and count from the live map, and the saved row must come to
    // carry the same settingsCrc.
    computeSettingsCrc(window->paramMap(), crc, count);
    ASSERT_TRUE(waitFor([&] { return window->presetTable().row(free).settingsCrc == crc; }));

    // Saving into the slot just filled asks first, naming it; the default answer keeps it.
    prev = presetdlg::setExecHook([&](QDialog &d) {
        auto &save = dynamic_cast<tcPresetSaveDlg &>(d);
        // The spin box is one-based, so free + 1 points at the slot just filled.
        save.spinBox()->setValue(free + 1);
        save.nameEdit()->setText("Other");
        QTest::mouseClick(save.okButton(), Qt::LeftButton);
        return save.result();
    });
    // The active preset is set to 0 first, so a save that went through would show up as
    // GID_ACT_PRST going back to free.
    window->globalMap().setInt(GID_ACT_PRST, 0, ORIGIN_PROCESSOR);
    boxes.shown.clear();
    window->slot_preset_save();
    presetdlg::setExecHook(prev);
    // The question names the slot by its one-based number and its current name; the answer that
    // boxes gives leaves the slot as it was.
    EXPECT_EQ(boxes.shown, QStringList{QStringLiteral("Save preset/Preset %1 \"Mine\" is in use.\n"
                                                      "Do you want to overwrite it?")
                                           .arg(free + 1)});
    // Gives a store that had gone out time to arrive before the checks.
    QTest::qWait(200);
    EXPECT_EQ(window->presetTable().row(free).nameString(), "Mine");
    EXPECT_EQ(window->globalMap().getInt(GID_ACT_PRST), 0) << "nothing saved, nothing made active";
}

TEST_F(Window, DifferenceWithCurrentSettingsMatchesOrMarksTheChangedRow)
{
    prepare(true);
    start();
    ASSERT_TRUE(online());
    tcPresetTable &table = window->presetTable();
    const int active = 0;
    // Row 50 is empty, so an active preset that points at it is reported as not valid.
    window->globalMap().setInt(GID_ACT_PRST, 50, ORIGIN_PROCESSOR);
    ASSERT_FALSE(table.row(50).isOccupied());
    window->slot_diff_current();
    EXPECT_EQ(boxes.shown.last(), "Difference with current settings/The active RN38 preset is not valid.");

    // After the take of row 0, the wait lasts until preset 0 is active and the live CRC equals
    // that row's stored CRC.
    sendPresetTake(window->sender(), active);
    ASSERT_TRUE(waitFor([&] {
        uint32_t crc = 0;
        uint16_t count = 0;
        computeSettingsCrc(window->paramMap(), crc, count);
        return window->globalMap().getInt(GID_ACT_PRST) == active && crc == table.row(active).settingsCrc;
    }));
    window->slot_diff_current();
    EXPECT_EQ(boxes.shown.last(),
              "Difference with current settings/The current settings match the active RN38 preset.");

    // Only an input value differs: with INFOLLOW off the settings still match.
    window->globalMap().setBool(GID_INFOLLOW, false, ORIGIN_PROCESSOR);
    tcParamMap &in = window->paramMap();
    const int32_t gain = in.getRaw(2002, 0);
    // Stepping up unless at the maximum, and down otherwise, makes the value differ from gain.
    in.setRaw(2002, 0, gain < in.getRawMax(2002, 0) ? gain + 1 : gain - 1, ORIGIN_USER);
    boxes.shown.clear();
    window->slot_diff_current();
    EXPECT_EQ(boxes.shown,
              QStringList{"Difference with current settings/The current settings match the active RN38 preset."});

    // Restored so that the change below is the only difference.
    in.setRaw(2002, 0, gain, ORIGIN_USER);

    // One channel-independent value changed: exactly one marked parameter row, "-".
    uint16_t single = 0;
    // Picks the first channel-independent id that is neither PID_STEREO nor an input setting; if
    // there is none, single stays 0.
    for (uint16_t id = tcParamMap::firstId(); id != PID_END && !single; id = tcParamMap::nextId(id))
        if (tcParamMap::isChannelIndependent(id) && id != PID_STEREO && !tcParamMap::isInputSetting(id))
            single = id;
    tcParamMap &live = window->paramMap();
    const int32_t raw = live.getRaw(single, 0);
    live.setRaw(single, 0, raw < live.getRawMax(single, 0) ? raw + 1 : raw - 1, ORIGIN_USER);
    QStringList marked;
    QString header;
    // Reads the difference dialog instead of showing it: the header of columns 2 and 3, and every
    // top-level row from index 3 on whose background has the kMarked colour.
    auto prev = presetdlg::setExecHook([&](QDialog &d) {
        auto &diff = dynamic_cast<tcPresetsDiffDlg &>(d);
        header = diff.tree()->headerItem()->text(2) + "|" + diff.tree()->headerItem()->text(3);
        for (int i = 3; i < diff.tree()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = diff.tree()->topLevelItem(i);
            if (it->background(0).color() == QColor::fromRgba(tcPresetsDiffDlg::kMarked))
                marked << it->text(0) + "|" + it->text(1);
        }
        return int(QDialog::Accepted);
    });
    window->slot_diff_current();
    presetdlg::setExecHook(prev);
    EXPECT_EQ(header, "Current|Active Preset");
    // For this channel-independent value, the second column of the marked row shows "-".
    EXPECT_EQ(marked, QStringList{QString::fromStdString(live.getName(single, 0)) + "|-"});
}

// The window is closed while a preset fetch or store waits for a processor that has
// hung (by its close button, by close() as --quit-after does, or by "Exit"):
// the wait ends at once, the command that waited returns to a window that is still whole
// and shows nothing, and the window then closes as it would have.
TEST_F(Window, ClosingWhileAPresetTransferWaitsEndsItAndThenCloses)
{
    using Step = std::function<void(Window &)>;
    // The three ways of closing are tried only against the difference fetch; copy and paste use
    // close() alone.
    const Step closeWindow = [](Window &t) { t.window->close(); };
    const Step exitMenu = [](Window &t) { t.window->action(tcApWidget::ActExit)->trigger(); };
    // As the window manager's close button: the close event reaches the window's handle.
    const Step closeButton = [](Window &t) {
        QCloseEvent e;
        QCoreApplication::sendEvent(t.window->windowHandle(), &e);
    };
    int copied = -1;
    // The presets window's command `run`, answered in place of the user.
    const auto inPresetsWindow = [](const std::function<void(CPresetsDlg &)> &run) {
        return [run](Window &t) {
            auto prev = presetdlg::setExecHook([&](QDialog &d) {
                run(dynamic_cast<CPresetsDlg &>(d));
                return int(QDialog::Rejected);
            });
            t.window->slot_preset_dlg();
            presetdlg::setExecHook(prev);
        };
    };
    // The difference fetch needs a valid active preset, so row 0 must be occupied and is made
    // active.
    const Step diff = [](Window &t) {
        ASSERT_TRUE(t.window->presetTable().row(0).isOccupied());
        t.window->globalMap().setInt(GID_ACT_PRST, 0, ORIGIN_PROCESSOR);
        t.window->slot_diff_current();
    };
    // Copies rows 0 and 1, then records how many entries the clip holds once slot_copy returns.
    const Step copy = inPresetsWindow([&](CPresetsDlg &dlg) {
        dlg.arcList()->selectPresets({0, 1});
        dlg.arcList()->slot_copy(dlg.copyClip());
        copied = dlg.copyClip().count();
    });
    // The clip is filled directly from rows 0 and 1 of the table and pasted into the first
    // unlocked row, so the store is what has to wait.
    const Step paste = inPresetsWindow([](CPresetsDlg &dlg) {
        const tcPresetTable &table = *dlg.context().table;
        const int to = table.firstUnlockedRow().value_or(-1);
        ASSERT_GE(to, 0);
        dlg.copyClip().add(table.row(0), *dlg.context().live);
        dlg.copyClip().add(table.row(1), *dlg.context().live);
        dlg.arcList()->selectPresets({to});
        dlg.arcList()->slot_paste(dlg.copyClip());
    });
    const struct
    {
        const char *name;
        Step transfer;
        Step close;
    } cases[] = {
        {"difference with current settings, close", diff, closeWindow},
        {"difference with current settings, Exit", diff, exitMenu},
        {"difference with current settings, close button", diff, closeButton},
        {"presets window copy, close", copy, closeWindow},
        {"presets window paste, close", paste, closeWindow},
    };
    // Each case gets a fresh simulator and window; SIGSTOP then freezes the simulator, so any
    // fetch or store waits without an answer.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prepare(true);
        start();
        ASSERT_TRUE(online());
        boxes.shown.clear();
        copied = -1;
        ASSERT_EQ(::kill(sim->pid(), SIGSTOP), 0);
        // The busy cursor shows while a transfer waits: the close comes then.
        bool closed = false;
        // Every 5 ms the timer looks for the override cursor, set while a transfer waits, and
        // closes once; it can fire only while the wait runs the event loop.
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QApplication::overrideCursor() && !closed) {
                closed = true;
                c.close(*this);
            }
        });
        closer.start();
        QElapsedTimer clock;
        clock.start();
        c.transfer(*this);
        closer.stop();
        ::kill(sim->pid(), SIGCONT);
        EXPECT_TRUE(closed);
        // Ended by the close, not by the time-out of an unanswered wait.
        EXPECT_LT(clock.elapsed(), tcPresetGrabber::kDefaultTimeoutMs);
        // When the command returns, the shutdown has not yet run; it completes afterwards in the
        // event loop.
        EXPECT_FALSE(window->isShutDown()) << "the close waits until the command has returned";
        EXPECT_TRUE(waitFor([&] { return window->isShutDown(); }));
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join("|").toStdString();
        EXPECT_LE(copied, 0) << "a copy keeps nothing from a fetch cut short";
        // Both are released here, so the next case's prepare() and start() build new ones.
        window.reset();
        EXPECT_TRUE(sim->stop());
        sim.reset();
    }
}
