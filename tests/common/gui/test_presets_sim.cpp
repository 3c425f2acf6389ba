// Preset transfers and the presets dialog against rn38-sim on loopback: copy from the
// processor into a folder, a favourite dropped onto the processor list, pastes at the
// end of the table and onto locked slots, delete, rename and the lock rules, and a
// link that drops while a fetch waits.

#include "tests/common/simprocess.h"
#include "presettest.h"

#include "common/tcinifile.h"
#include "common/gui/cpresetsdlg.h"
#include "common/gui/msgbox.h"
#include "common/gui/tcfavtree.h"
#include "common/gui/tcpresetdialogs.h"
#include <QSpinBox>
#include "link/msgcodec.h"
#include "link/linksession.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "store/presetfile.h"
#include "store/presetorder.h"
#include "store/tcfavorites.h"
#include "link/tcpresetgrabber.h"
#include "store/tcpresettable.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using linktest::SimProcess;

namespace {

std::pair<uint32_t, uint32_t> crcs(const tcParamMap &m)
{
    // The count argument is overwritten by the second call and then dropped; only the settings and
    // input checksums are returned, so two maps compare equal when both pairs match.
    uint32_t s = 0, i = 0, n = 0;
    m.settingsCrc(s, n);
    m.inputCrc(i, n);
    return {s, i};
}

// What the main window would be, without its skin: the models, the grabber and pusher
// fed by the receive thread, and the presets dialog's context.
struct Rig : tcLinkEvents
{
    // Holds the favourites tree and the ini file for one test, so each test starts with no saved
    // favourites or settings.
    QTemporaryDir tmp;
    tcParamMap live;
    tcGlobalMap globals;
    tcPresetTable table;
    std::unique_ptr<tcIniFile> ini;
    // The session built in open() reports into these models, and through this rig into the
    // overrides at the end of the struct.
    tcLinkModels models{&live, &globals, &table, this};
    std::unique_ptr<rn38::LinkSession> link;
    std::unique_ptr<tcPresetGrabber> grabber, pusher;
    // Both counters are atomics because the link's callbacks increment them while the test thread
    // polls them in qWaitFor.
    std::atomic<int> summaries{0};
    std::atomic<int> logins{0};
    tcPresetContext ctx;
    QString root;

    Rig()
    {
        tcPresetLinkAccess access;
        // Both lambdas look up `link` when they are called, so a grabber built before open() gets
        // null or false until the session exists, and again after it is reset.
        access.sender = [this] { return link ? link->sender() : nullptr; };
        access.isUp = [this] { return link && link->isConnected(); };
        // Grabber and pusher share the same access and differ only in the flag; grab completion is
        // routed to the grabber and preset-entry arrivals to the pusher.
        grabber = std::make_unique<tcPresetGrabber>(access, true);
        pusher = std::make_unique<tcPresetGrabber>(access, false);
        // A five-second limit keeps a lost answer from hanging a test; one test raises it on
        // purpose.
        grabber->setTimeoutMs(5000);
        pusher->setTimeoutMs(5000);
        root = tmp.filePath("favorites");
        // mkpath creates both the favourites root and its Live folder, the paste and drag target
        // used below.
        QDir().mkpath(root + "/Live");
        ini = std::make_unique<tcIniFile>(tmp.filePath("PX7QT.ini"));
        ctx.table = &table;
        ctx.grabber = grabber.get();
        ctx.pusher = pusher.get();
        ctx.live = &live;
        ctx.globals = &globals;
        ctx.settings = ini.get();
        ctx.favoritesRoot = root;
        ctx.workDir = tmp.path();
        // Looked up at call time, like access.sender, so the dialogs built in a test see whatever
        // session is current.
        ctx.sender = [this] { return link ? link->sender() : nullptr; };
    }
    // Members are destroyed in reverse order, which would free grabber and pusher before `link`;
    // resetting it first ends the session while its callbacks' targets still exist.
    ~Rig() override { link.reset(); }

    bool open(quint16 port)
    {
        link = std::make_unique<rn38::LinkSession>(
            rn38::LinkSessionOptions{.address = "127.0.0.1", .port = port, .models = models, .pingMs = 0});
        // Fails after five seconds if the simulator never accepts the connection.
        if (!QTest::qWaitFor([&] { return link->isConnected(); }, 5000))
            return false;
        // Tests read the preset table right after open(), so it returns true only once the login
        // has answered and at least seven summary updates have been counted.
        sendLogin(link->sender(), 0);
        return QTest::qWaitFor([&] { return logins > 0 && summaries >= 7; }, 5000);
    }
    // One round trip to the processor: everything sent before it has been handled and
    // echoed when this returns true.
    bool sync()
    {
        const int before = summaries;
        // Sending row 131's own lock value back changes nothing on the processor but still
        // produces a summary update; counting one past `before` marks the round trip.
        const tcPresetEntry last = table.row(131);
        sendPresetLock(link->sender(), 131, last.lock);
        return until([&] { return summaries > before; });
    }
    // Waits until `pred` holds (the processor's echo arrived).
    static bool until(const std::function<bool()> &pred) { return QTest::qWaitFor(pred, 5000); }

    void loginResult(uint16_t) override { ++logins; }
    void summaryChanged() override { ++summaries; }
    // Preset values that arrive while a fetch waits land in the grabber's scratch map.
    tcParamMap *grabberMap() override { return grabber->scratchMap(); }
    void grabDone() override { grabber->markGrabDone(); }
    // Only the pusher is told of arriving preset entries.
    void presetEntryArrived(int index) override { pusher->entryArrived(index); }
};

using presettest::Boxes;

struct Sim : ::testing::Test
{
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<Rig> rig;
    void SetUp() override
    {
        // A fresh simulator per test, so lock changes, deletes and renames never leak between
        // tests; port 0 means it did not start.
        sim = std::make_unique<SimProcess>(QStringList{"--quiet"});
        ASSERT_NE(sim->port(), 0);
        rig = std::make_unique<Rig>();
        ASSERT_TRUE(rig->open(sim->port()));
    }
    void TearDown() override
    {
        // The rig goes first, so the session closes before the simulator process is stopped.
        rig.reset();
        sim.reset();
    }
    // The values stored in processor slot `index`, fetched afresh.
    std::pair<uint32_t, uint32_t> slotCrcs(int index)
    {
        tcParamMap m;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function; on
        // failure the checksums of whatever arrived are still returned.
        EXPECT_EQ(rig->grabber->grab_preset(uint8_t(index), &m), 0);
        EXPECT_TRUE(rig->grabber->lastWaitAnswered());
        return crcs(m);
    }
};

using presettest::enabled;

} // namespace

TEST_F(Sim, ProcessorCommandsFollowSelectionAndFactoryLockNeedsTech)
{
    // True builds the connected dialog; the test further down builds the off-line one with false.
    CPresetsDlg dlg(true, rig->ctx);
    tcPDlgArcBox *arc = dlg.arcList();
    // One row per processor slot, 0 to 131, labelled one-based, so row 0 shows "001".
    ASSERT_EQ(arc->topLevelItemCount(), 132);
    EXPECT_EQ(arc->topLevelItem(0)->text(0), "001");
    EXPECT_EQ(arc->topLevelItem(0)->text(1), "Rock");
    EXPECT_EQ(arc->command("Factory Lock Preset"), nullptr) << "TECH 0: absent";
    const QStringList all{"Save",        "Take",           "Copy",        "Paste",   "Delete",  "Rename...",
                          "Lock Preset", "Un-Lock Preset", "Settings...", "Diff...", "Print..."};
    // With one occupied row selected, every listed command except Paste is on.
    arc->selectPresets({0});
    EXPECT_EQ(enabled(arc, all), (QStringList{"Save", "Take", "Copy", "Delete", "Rename...", "Lock Preset",
                                              "Un-Lock Preset", "Settings...", "Diff...", "Print..."}));
    ASSERT_FALSE(rig->table.row(50).isOccupied());
    // Adding the empty slot 50 leaves only the four commands that can act on a mixed selection.
    arc->selectPresets({0, 50});
    EXPECT_EQ(enabled(arc, all), (QStringList{"Delete", "Rename...", "Lock Preset", "Un-Lock Preset"}));

    rig->ini->setInt("FACTORY", "TECH", 1);
    // A second dialog is built after TECH is set, and it offers Factory Lock both as a command and
    // in the context menu.
    CPresetsDlg tech(true, rig->ctx);
    ASSERT_NE(tech.arcList()->command("Factory Lock Preset"), nullptr);
    EXPECT_TRUE(tech.arcList()->contextMenu()->actions().contains(tech.arcList()->command("Factory Lock Preset")));
}

TEST_F(Sim, PaneSaveStoresTheLiveSettingsOrRefusesALockedSlot)
{
    Boxes boxes;
    CPresetsDlg dlg(true, rig->ctx);
    // Changing a live value makes the saved slot's checksums differ from what it held before, so
    // the comparison below proves the store.
    rig->live.setFloat(PID_PEQ_2_LIFT, 1, 2.5f, ORIGIN_PROCESSOR);
    int target = 9;
    // The hook replaces the modal exec; the spin box is one-based, so target 9 is entered as 10,
    // which is why the confirmation names "Preset 10".
    auto prev = presetdlg::setExecHook([&](QDialog &d) {
        auto &save = dynamic_cast<tcPresetSaveDlg &>(d);
        save.spinBox()->setValue(target + 1);
        save.nameEdit()->setText("Pane");
        QTest::mouseClick(save.okButton(), Qt::LeftButton);
        return save.result();
    });
    dlg.arcList()->selectPresets({0});
    dlg.arcList()->slot_save();
    // The table only changes when the processor echoes the store, hence the wait.
    ASSERT_TRUE(Rig::until([&] { return rig->table.row(9).nameString() == "Pane"; }));
    EXPECT_EQ(slotCrcs(9), crcs(rig->live));
    EXPECT_EQ(rig->globals.getInt(GID_ACT_PRST), 9);

    target = 3; // locked in the simulator's table
    dlg.arcList()->slot_save();
    presetdlg::setExecHook(prev);
    // Slot 10 held a preset: the first save asked before replacing it.
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_TRUE(boxes.shown[0].startsWith("Save preset/Preset 10 \"")) << boxes.shown[0].toStdString();
    EXPECT_EQ(boxes.shown[1], "Save preset/The destination preset is locked.");
    // Even though the locked slot refuses the save, the active preset number has followed the
    // chosen slot to 3.
    EXPECT_EQ(rig->globals.getInt(GID_ACT_PRST), 3);
    // The round trip ensures that any store sent by mistake would have been echoed before the name
    // is checked.
    ASSERT_TRUE(rig->sync());
    EXPECT_NE(rig->table.row(3).nameString(), "Pane");
}

TEST_F(Sim, CopyFromTheProcessorAndPasteIntoAFolder)
{
    CPresetsDlg dlg(true, rig->ctx);
    dlg.arcList()->selectPresets({0, 5, 50});
    // Three rows are selected but slot 50 is empty, so two presets are copied.
    dlg.arcList()->slot_copy(dlg.copyClip());
    ASSERT_EQ(dlg.copyClip().count(), 2) << "the empty slot is skipped";
    dlg.folderList()->selectPath(rig->root + "/Live");
    // Each pasted preset becomes one .rn38 file named after its display name, and the folder's
    // order file lists them in copy order.
    dlg.folderList()->slot_paste(dlg.copyClip());

    const QString n0 = rig->table.row(0).displayName(), n5 = rig->table.row(5).displayName();
    EXPECT_EQ(readOrder(rig->root + "/Live"), (QStringList{n0 + ".rn38", n5 + ".rn38"}));
    for (int i : {0, 5}) {
        tcPresetEntry e;
        tcParamMap m;
        ASSERT_EQ(readPresetFile(e, m, rig->root + "/Live/" + rig->table.row(i).displayName() + ".rn38"), PRESET_OK);
        // The file's settings checksum must match the checksum the processor reported for that
        // slot in its table.
        EXPECT_EQ(crcs(m).first, rig->table.row(i).settingsCrc) << i;
    }
    // The file list refreshes to show the pasted files without their extension, in the pasted
    // order.
    ASSERT_EQ(dlg.fileList()->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.fileList()->topLevelItem(1)->text(0), n5);
}

TEST_F(Sim, DraggingFavouritesOntoRowFiveStoresThemFromPresetFiveOn)
{
    tcParamMap a, b;
    // The two maps differ in one value, so their checksums tell the two slots apart after the
    // drop.
    a.setFloat(PID_PEQ_1_LIFT, 0, 4.0f, ORIGIN_USER);
    b.setFloat(PID_PEQ_1_LIFT, 0, -3.0f, ORIGIN_USER);
    tcFavorites fav(rig->root, rig->ini.get());
    ASSERT_TRUE(fav.savePreset(rig->root + "/Live", "DragA", a));
    ASSERT_TRUE(fav.savePreset(rig->root + "/Live", "DragB", b));

    CPresetsDlg dlg(true, rig->ctx);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.folderList()->selectPath(rig->root + "/Live");
    ASSERT_EQ(dlg.fileList()->topLevelItemCount(), 2);
    dlg.fileList()->selectTexts({"DragA", "DragB"});
    // prepareDrag fills the drag clipboard, not the copy clipboard, so a drag and a pending copy
    // do not interfere.
    dlg.fileList()->prepareDrag();
    ASSERT_EQ(dlg.dragClip().count(), 2);
    EXPECT_EQ(dlg.copyClip().count(), 0) << "a drag leaves the copy clipboard alone";

    tcPDlgArcBox *arc = dlg.arcList();
    // Item 4 is the row labelled "005", slot index 4.
    QTreeWidgetItem *row5 = arc->topLevelItem(4);
    arc->scrollToItem(row5);
    const QPoint at = arc->visualItemRect(row5).center();
    QMimeData mime;
    // The mime data carries only the marker text; the presets themselves come from the drag
    // clipboard.
    mime.setText(kPresetDragText);
    // Enter, move and drop go to the viewport in the order a real drag delivers them.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(arc->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(arc->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(arc->viewport(), &drop);

    // The first file is stored at the dropped row and the second at the next slot.
    ASSERT_TRUE(Rig::until([&] { return rig->table.row(4).nameString() == "DragA"; }));
    ASSERT_TRUE(Rig::until([&] { return rig->table.row(5).nameString() == "DragB"; }));
    EXPECT_EQ(slotCrcs(4), crcs(a));
    EXPECT_EQ(slotCrcs(5), crcs(b));

    // Offline, the processor list refuses the drag.
    CPresetsDlg off(false, rig->ctx);
    // The off-line dialog rejects the enter event even with the same mime data.
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(off.arcList()->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(Sim, PasteAtTheEndDropsTheOverflowAndLockedDestinationsRefuseTheWhole)
{
    Boxes boxes;
    CPresetsDlg dlg(true, rig->ctx);
    tcPDlgArcBox *arc = dlg.arcList();
    arc->selectPresets({0, 1, 2});
    arc->slot_copy(dlg.copyClip());
    ASSERT_EQ(dlg.copyClip().count(), 3);

    // Slots 130 and 131 are free in the simulator's table except the last one.
    ASSERT_TRUE(rig->table.row(131).isOccupied());
    ASSERT_FALSE(rig->table.row(131).isLocked());
    arc->selectPresets({130});
    // Three presets pasted at 130 fill 130 and 131; the third has no slot and is dropped without a
    // message.
    arc->slot_paste(dlg.copyClip());
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join("|").toStdString();
    EXPECT_EQ(rig->table.row(130).nameString(), rig->table.row(0).nameString());
    EXPECT_EQ(rig->table.row(131).nameString(), rig->table.row(1).nameString());
    // Read back from the processor, not just from the table echo.
    EXPECT_EQ(slotCrcs(131).first, rig->table.row(1).settingsCrc);

    // Only the last destination locked: nothing is sent.
    int d = 5;
    // Finds d with d and d+1 occupied and unlocked and d+2 occupied; d+2 is then locked so that
    // only the last of the three destinations refuses.
    while (d < 120
           && !(rig->table.row(d).isOccupied() && !rig->table.row(d).isLocked() && rig->table.row(d + 1).isOccupied()
                && !rig->table.row(d + 1).isLocked() && rig->table.row(d + 2).isOccupied()))
        ++d;
    ASSERT_LT(d, 120);
    sendPresetLock(rig->link->sender(), uint8_t(d + 2), 1);
    // Waits for the echo, so the dialog sees the lock before pasting.
    ASSERT_TRUE(Rig::until([&] { return rig->table.row(d + 2).isLocked(); }));
    const tcPresetEntry before10 = rig->table.row(d), before11 = rig->table.row(d + 1);
    arc->selectPresets({d});
    arc->slot_paste(dlg.copyClip());
    EXPECT_EQ(boxes.shown, QStringList{"Preset Paste/One or more of the destination presets is locked."});
    // After a round trip, rows d and d+1 are unchanged: a single locked destination stops the
    // whole paste.
    ASSERT_TRUE(rig->sync());
    EXPECT_EQ(rig->table.row(d), before10);
    EXPECT_EQ(rig->table.row(d + 1), before11);
}

TEST_F(Sim, DeleteRenameAndLockRules)
{
    Boxes boxes;
    CPresetsDlg dlg(true, rig->ctx);
    tcPDlgArcBox *arc = dlg.arcList();
    // The simulator starts with slot 3 user-locked (lock 1) and slot 20 factory-locked (lock 2).
    ASSERT_EQ(rig->table.row(3).lock, 1);
    ASSERT_EQ(rig->table.row(20).lock, 2);

    // A mix of locked and unlocked: nothing deleted.
    arc->selectPresets({2, 3});
    arc->slot_delete();
    EXPECT_EQ(boxes.shown, QStringList{"Preset Delete/One or more of the selected presets is locked."});
    ASSERT_TRUE(rig->sync());
    EXPECT_TRUE(rig->table.row(2).isOccupied());

    // Unlocked only: asked, then cleared on the processor and in the table.
    boxes.shown.clear();
    arc->selectPresets({1, 2});
    arc->slot_delete();
    EXPECT_EQ(boxes.shown, QStringList{"Preset Delete/Are you sure you want to delete the selected presets?"});
    // After the question, both rows clear only once the processor echoes the deletes.
    ASSERT_TRUE(Rig::until([&] { return !rig->table.row(1).isOccupied() && !rig->table.row(2).isOccupied(); }));

    // Rename through the dialog.
    auto prev = presetdlg::setExecHook([](QDialog &d) {
        // Types into the dialog's first line edit and clicks its first push button, which these
        // tests take to be OK.
        d.findChild<QLineEdit *>()->setText("Renamed");
        QTest::mouseClick(d.findChildren<QPushButton *>().front(), Qt::LeftButton);
        return d.result();
    });
    arc->selectPresets({0});
    arc->slot_rename();
    presetdlg::setExecHook(prev);
    ASSERT_TRUE(Rig::until([&] { return rig->table.row(0).nameString() == "Renamed"; }));

    // Lock: a factory-locked preset refuses; unlock of it needs TECH.
    boxes.shown.clear();
    arc->selectPresets({20, 0});
    arc->slot_lock();
    // The factory-locked slot is reported with its one-based number, 21, while slot 0 in the same
    // selection is still locked.
    EXPECT_EQ(boxes.shown, QStringList{"Preset Lock Error/Presets 21 \"Factory\" is factory locked."});
    ASSERT_TRUE(Rig::until([&] { return rig->table.row(0).lock == 1; }));
    boxes.shown.clear();
    arc->selectPresets({20});
    arc->slot_unlock();
    // Without TECH, unlock and factory lock on slot 20 together raise a single message and leave
    // lock 2.
    arc->slot_factory_lock();
    EXPECT_EQ(boxes.shown.size(), 1);
    ASSERT_TRUE(rig->sync());
    EXPECT_EQ(rig->table.row(20).lock, 2);
    rig->ini->setInt("FACTORY", "TECH", 1);
    // TECH is looked up when the command runs, so the same dialog can now unlock slot 20.
    arc->slot_unlock();
    ASSERT_TRUE(Rig::until([&] { return rig->table.row(20).lock == 0; }));
    arc->selectPresets({0});
    arc->slot_factory_lock();
    // Factory lock sets lock to 2 even on a slot that is only user-locked.
    ASSERT_TRUE(Rig::until([&] { return rig->table.row(0).lock == 2; }));
}

// A second fetch or store asked while one waits (the window stays live meanwhile) sends
// nothing and fails at once: the waiting one ends with its own preset's values.
TEST_F(Sim, ASecondTransferWhileOneWaitsIsRefused)
{
    int nestedGrab = 0, nestedPush = 0;
    tcParamMap other;
    // singleShot(0) fires inside the outer grab's wait, because the wait keeps the event loop
    // running; both nested calls use the busy grabber.
    QTimer::singleShot(0, [&] {
        nestedGrab = rig->grabber->grab_preset(1, &other);
        nestedPush = rig->grabber->push_preset(1, other, rig->table.row(1));
    });
    tcParamMap got;
    EXPECT_EQ(rig->grabber->grab_preset(0, &got), 0);
    EXPECT_TRUE(rig->grabber->lastWaitAnswered());
    EXPECT_EQ(nestedGrab, -1);
    EXPECT_EQ(nestedPush, -1);
    // Once the outer fetch returns, the grabber is no longer waiting and can be used again.
    EXPECT_FALSE(rig->grabber->waiting());

    // Preset 1 differs from preset 0 on the processor: what arrived is slot 0's.
    tcParamMap second;
    ASSERT_EQ(rig->grabber->grab_preset(1, &second), 0);
    ASSERT_TRUE(rig->grabber->lastWaitAnswered());
    uint32_t crcGot = 0, crcSecond = 0;
    uint16_t count = 0;
    computeSettingsCrc(got, crcGot, count);
    computeSettingsCrc(second, crcSecond, count);
    // got still matches slot 0's table checksum, so the refused nested fetch of slot 1 did not
    // overwrite it; count is scratch and ignored.
    EXPECT_EQ(crcGot, rig->table.row(0).settingsCrc);
    EXPECT_NE(crcSecond, crcGot);
}

TEST_F(Sim, AnAbortOrADroppedLinkEndsAWaitingFetch)
{
    // The simulator never answers a fetch of slot 200: only the abort or the drop ends
    // the wait (the time-out is far away).
    rig->grabber->setTimeoutMs(600000);
    QTimer::singleShot(0, [&] { rig->grabber->abort(); });
    // grab_preset returns 0 even when it was aborted; only lastWaitAnswered tells that no answer
    // came.
    EXPECT_EQ(rig->grabber->grab_preset(200, nullptr), 0);
    EXPECT_FALSE(rig->grabber->lastWaitAnswered());

    // Stopping the simulator during the wait drops the link, which ends the fetch.
    QTimer::singleShot(0, [&] { sim->stop(); });
    EXPECT_EQ(rig->grabber->grab_preset(201, nullptr), 0);
    EXPECT_FALSE(rig->grabber->lastWaitAnswered());
    EXPECT_EQ(rig->grabber->index(), tcPresetGrabber::kIdle);
    // With the link down, a new fetch is refused at once with -1.
    EXPECT_EQ(rig->grabber->grab_preset(255, nullptr), -1);

    // Off-line, a copy puts nothing on the clipboard (no stale values).
    CPresetsDlg dlg(true, rig->ctx);
    dlg.arcList()->selectPresets({0});
    dlg.arcList()->slot_copy(dlg.copyClip());
    EXPECT_EQ(dlg.copyClip().count(), 0);
}
