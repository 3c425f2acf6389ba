// The program end to end: the main window against rn38-sim on loopback,
// driven with real mouse events on the default skin.
#include "app/px7widget.h"
#include "app/tcinifile.h"
#include "app/tcsplash.h"
#include "common/gui/tcpswdentrydlg.h"
#include "gui/gui_knob.h"
#include "gui/gui_meter.h"
#include "link/tcdeviceentry.h"
#include "link/tcdevicelist.h"
#include "link/tcqtcp.h"
#include "model/tcglobalmap.h"
#include "model/tcgroups.h"
#include "model/tcparammap.h"
#include "store/tcpresettable.h"

#include "../link/simprocess.h"

#include <QDir>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int kWaitMs = 8000;

// Pumps events until `done` holds or the time is up.
bool waitFor(const std::function<bool()> &done, int ms = kWaitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

// A working folder with the default skin (as a folder), a device "DEMO" at
// 127.0.0.1 and the given settings.
struct WorkDir {
    QTemporaryDir dir;

    WorkDir(quint16 port, bool online, bool forceconnect = false)
    {
        QDir d(dir.path());
        d.mkpath(QStringLiteral("maps"));
        d.mkpath(QStringLiteral("skins"));
        copyTree(QStringLiteral(RN38_SOURCE_DIR "/skins/default"), d.filePath(QStringLiteral("skins/default")));
        {
            tcIniFile dev(d.filePath(QStringLiteral("maps/DEMO.cfg")));
            dev.setText(QStringLiteral("Device"), QStringLiteral("IPAddr"), QStringLiteral("127.0.0.1"));
        }
        tcIniFile ini(d.filePath(QStringLiteral("PX7QT.ini")));
        ini.setText(QStringLiteral("DEVICE"), QStringLiteral("name"), QStringLiteral("DEMO"));
        ini.setInt(QStringLiteral("DEVICE"), QStringLiteral("port"), port);
        ini.setInt(QStringLiteral("DEVICE"), QStringLiteral("forceconnect"), forceconnect ? 1 : 0);
        ini.setInt(QStringLiteral("OPTIONS"), QStringLiteral("ONLINE"), online ? 1 : 0);
        ini.setText(QStringLiteral("SKIN"), QStringLiteral("name"), QStringLiteral("default"));
        ini.setInt(QStringLiteral("SKIN"), QStringLiteral("file"), 0);
    }

    static void copyTree(const QString &from, const QString &to)
    {
        QDir().mkpath(to);
        const QDir src(from);
        for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (fi.isDir())
                copyTree(fi.filePath(), QDir(to).filePath(fi.fileName()));
            else
                QFile::copy(fi.filePath(), QDir(to).filePath(fi.fileName()));
        }
    }

    int savedOnline() const
    {
        tcIniFile ini(QDir(dir.path()).filePath(QStringLiteral("PX7QT.ini")));
        return ini.getInt(QStringLiteral("OPTIONS"), QStringLiteral("ONLINE"), -1);
    }
};

QPoint centreOf(tcGuiObject *o)
{
    return o->update_rect().center();
}

// Answers the next modal dialog of type T with `answer`.
template <typename T> void answerNextDialog(std::function<void(T *)> answer)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (auto *dlg = qobject_cast<T *>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            answer(dlg);
        }
    });
    poll->start();
}

class App : public ::testing::Test {
protected:
    void start(QStringList simArgs, bool online, bool forceconnect = false)
    {
        sim = std::make_unique<linktest::SimProcess>(simArgs);
        ASSERT_NE(sim->port(), 0);
        work = std::make_unique<WorkDir>(sim->port(), online, forceconnect);
        window = std::make_unique<PX7Widget>(work->dir.path());
        window->show();
        ASSERT_NE(window->bench(), nullptr);
        ASSERT_TRUE(window->skinReports().isEmpty()) << window->skinReports().join('\n').toStdString();
    }

    void TearDown() override
    {
        if (window)
            window->close();
        window.reset();
        if (sim)
            EXPECT_TRUE(sim->stop());
    }

    // Records every status text shown from now on.
    void recordStatus()
    {
        QObject::connect(window.get(), &tcApWidget::sig_status_text, window.get(),
                         [this](const QString &text, int) { seen << text; });
    }
    // True once `texts` appeared in this order among the recorded ones.
    bool waitSequence(const QStringList &texts, int ms = kWaitMs)
    {
        return waitFor([&] {
            qsizetype from = 0;
            for (const QString &t : texts) {
                from = seen.indexOf(t, from);
                if (from < 0)
                    return false;
                ++from;
            }
            return true;
        }, ms);
    }

    QStringList seen;

    bool waitStatus(const char *text, int ms = kWaitMs)
    {
        return waitFor([&] { return window->statusText() == QLatin1String(text); }, ms);
    }

    std::unique_ptr<linktest::SimProcess> sim;
    std::unique_ptr<WorkDir> work;
    std::unique_ptr<PX7Widget> window;
};

} // namespace

TEST_F(App, StartsOfflineWithOnlineModeOff)
{
    start({QStringLiteral("--quiet")}, false);
    // Let the queued start-up signals run.
    QTest::qWait(50);
    EXPECT_EQ(window->statusText(), QStringLiteral("OffLine "));
    EXPECT_EQ(window->deviceText(), QStringLiteral("DEMO"));
    EXPECT_EQ(window->transport(), nullptr);
    EXPECT_FALSE(window->action(tcApWidget::ActOnline)->isChecked());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("RN38"));
}

TEST_F(App, GoesOnlineLogsInAndStartsTheMeters)
{
    start({}, true);
    ASSERT_TRUE(waitStatus("Online"));
    EXPECT_TRUE(window->isOnline());
    EXPECT_NE(window->meterPort(), 0);
    EXPECT_EQ(window->meterStream(), 1);
    // The full state arrived: the preset table holds the simulator's presets.
    EXPECT_TRUE(waitFor([&] { return window->presetTable().row(0).used != 0; }));

    // Off and on again: a new log-in with the next stream number.
    window->setOnlineMode(false);
    window->setOnlineMode(true);
    EXPECT_TRUE(waitFor([&] { return window->meterStream() == 2 && window->isOnline(); }));
}

TEST_F(App, ForceconnectSkipsTheLogin)
{
    // A simulator that refuses every log-in: only skipping it gets online.
    start({QStringLiteral("--no-login"), QStringLiteral("--refuse-login")}, true, true);
    ASSERT_TRUE(waitStatus("Online"));
    EXPECT_TRUE(window->isOnline());
}

TEST_F(App, RefusedLoginCancelledEndsRejectedAndOffline)
{
    start({QStringLiteral("--password"), QStringLiteral("studio")}, true);
    answerNextDialog<tcPswdEntryDlg>([](tcPswdEntryDlg *dlg) {
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
    });
    ASSERT_TRUE(waitStatus("Rejected"));
    EXPECT_EQ(window->statusColour(), 1);
    EXPECT_FALSE(window->onlineMode());
    EXPECT_EQ(window->transport(), nullptr);
    EXPECT_EQ(work->savedOnline(), 0);
}

TEST_F(App, RefusedLoginAnsweredWithThePasswordGoesOnlineAndRemembers)
{
    start({QStringLiteral("--password"), QStringLiteral("studio")}, true);
    answerNextDialog<tcPswdEntryDlg>([](tcPswdEntryDlg *dlg) {
        QTest::keyClicks(dlg->findChild<QLineEdit *>(QStringLiteral("password")), QStringLiteral("studio"));
        QTest::mouseClick(dlg->findChild<QCheckBox *>(QStringLiteral("remember")), Qt::LeftButton, {},
                          QPoint(5, 5));
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
    });
    ASSERT_TRUE(waitStatus("Online"));
    ASSERT_NE(window->deviceList().currentEntry(), nullptr);
    EXPECT_NE(window->deviceList().currentEntry()->rcrc(), 0u);
}

TEST_F(App, LostLinkClearsThePresetTableAndReconnects)
{
    start({QStringLiteral("--drop-after"), QStringLiteral("4")}, true);
    ASSERT_TRUE(waitStatus("Online"));
    ASSERT_TRUE(waitFor([&] { return window->presetTable().row(0).used != 0; }));
    // Looked at when the next attempt starts, after the lost link's slot ran.
    int usedWhenLost = -1;
    int colourWhenLost = -1;
    QObject::connect(window.get(), &tcApWidget::sig_status_text, window.get(), [&](const QString &t, int c) {
        if (t == QLatin1String("Offline") && colourWhenLost < 0)
            colourWhenLost = c;
        if (t == QLatin1String("Trying..") && colourWhenLost >= 0 && usedWhenLost < 0)
            usedWhenLost = window->presetTable().row(0).used;
    });
    recordStatus();
    // Pings count as messages: the simulator drops the link soon, and the
    // transport reconnects at once.
    ASSERT_TRUE(waitSequence({"Offline", "Online"}, 15000)) << seen.join(',').toStdString();
    EXPECT_EQ(usedWhenLost, 0);
    EXPECT_EQ(colourWhenLost, 1);
}

TEST_F(App, QuickToggleShowsOfflineBeforeTrying)
{
    start({QStringLiteral("--quiet")}, true);
    ASSERT_TRUE(waitStatus("Online"));
    recordStatus();
    window->slot_menu_on_line();
    window->slot_menu_on_line();
    ASSERT_TRUE(waitSequence({"Offline", "Trying..", "Online"})) << seen.join(',').toStdString();
    // Never the old link's report after the new one's.
    EXPECT_LT(seen.indexOf(QStringLiteral("Offline")), seen.indexOf(QStringLiteral("Trying..")));
    EXPECT_EQ(seen.count(QStringLiteral("Offline")), 1);
    EXPECT_EQ(work->savedOnline(), 1);
}

TEST_F(App, KnobDragReachesTheProcessorOnBothChannelsUnderStereo)
{
    start({}, true);
    ASSERT_TRUE(waitStatus("Online"));
    tcPX7Bench *bench = window->bench();
    bench->selectBlock(6); // filters
    auto *knob = dynamic_cast<tcGuiKnob *>(bench->find_object("FILT_HPF_KNOB"));
    ASSERT_NE(knob, nullptr);
    ASSERT_TRUE(knob->is_visible());
    tcParamMap &map = window->paramMap();
    map.setBool(1000, 0, true, 1); // Stereo, as if the processor said so
    const int before = map.getRaw(3003, 0);

    const QPoint c = centreOf(knob);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, c);
    for (int i = 1; i <= 3; ++i) {
        QTRY_VERIFY(!window->move_throttle().isActive());
        QMouseEvent move(QEvent::MouseMove, QPointF(c.x(), c.y() - 6 * i), window->mapToGlobal(QPointF(c.x(), c.y() - 6 * i)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &move);
    }
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(c.x(), c.y() - 18));

    const int after = map.getRaw(3003, 0);
    EXPECT_GT(after, before);
    EXPECT_EQ(map.getRaw(3003, 1), after);
    // The processor has it: after a new log-in it sends the dragged value back.
    ASSERT_TRUE(waitFor([&] { return !window->sendFlags().anyMarked(); }));
    window->setOnlineMode(false);
    map.setRaw(3003, 0, before, 1);
    window->setOnlineMode(true);
    ASSERT_TRUE(waitStatus("Online"));
    EXPECT_TRUE(waitFor([&] { return map.getRaw(3003, 0) == after && map.getRaw(3003, 1) == after; }));
}

TEST_F(App, ChangeFromTheProcessorMovesTheBoundKnob)
{
    start({}, true);
    ASSERT_TRUE(waitStatus("Online"));
    tcPX7Bench *bench = window->bench();
    bench->selectBlock(6);
    auto *knob = dynamic_cast<tcGuiKnob *>(bench->find_object("FILT_HPF_KNOB"));
    ASSERT_NE(knob, nullptr);
    // A value written as the processor's lands in the map and, queued, on screen.
    const int target = window->paramMap().getRawMin(3003, 0) + 7;
    window->paramMap().setRaw(3003, 0, target, 1);
    window->paramMap().setRaw(3003, 1, target, 1);
    EXPECT_TRUE(waitFor([&] { return knob->value() == target; }));
    // Nothing was sent back.
    EXPECT_FALSE(window->sendFlags().isMarked(3003, 0));
}

TEST_F(App, MeterPacketsDriveTheMeters)
{
    start({QStringLiteral("--quiet")}, true);
    ASSERT_TRUE(waitStatus("Online"));
    auto *meter = dynamic_cast<tcGuiMeter *>(window->bench()->find_object("METER_IN"));
    ASSERT_NE(meter, nullptr);
    // The simulator's levels move: the meter leaves its rest position.
    EXPECT_TRUE(waitFor([&] { return meter->m_level[0] > 0 || meter->m_level[1] > 0; }));
}

TEST_F(App, MeterTicksNeverRepaintTheWholeWindow)
{
    start({QStringLiteral("--quiet")}, true);
    ASSERT_TRUE(waitStatus("Online"));
    // Let the first full paint and the status changes settle.
    QTest::qWait(300);

    struct PaintSpy : QObject {
        QRect window;
        int paints = 0;
        int whole = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint) {
                ++paints;
                if (static_cast<QPaintEvent *>(e)->rect().contains(window))
                    ++whole;
            }
            return false;
        }
    } spy;
    spy.window = window->rect();
    window->installEventFilter(&spy);
    // About ten meter ticks.
    QTest::qWait(1100);
    window->removeEventFilter(&spy);
    EXPECT_GT(spy.paints, 3);
    EXPECT_EQ(spy.whole, 0);
}

TEST(AppFirstStart, EmptyFolderShowsTheShippedDefaultSkin)
{
    QTemporaryDir dir;
    PX7Widget window(dir.path());
    EXPECT_EQ(window.skinName(), QStringLiteral("default"));
    EXPECT_TRUE(window.skinIsFile());
    EXPECT_TRUE(window.skinReports().isEmpty()) << window.skinReports().join('\n').toStdString();
    ASSERT_NE(window.bench(), nullptr);
    EXPECT_NE(window.bench()->find_object("BKGRND"), nullptr);
    // The working folders exist, the temporary unpack folder is gone.
    for (const char *sub : {"maps", "presets/archive", "presets/favorites", "skins"})
        EXPECT_TRUE(QDir(dir.filePath(QLatin1String(sub))).exists()) << sub;
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("skins/temp_skin_dir"))).exists());
    EXPECT_EQ(window.statusText(), QStringLiteral("OffLine "));
    window.close();
}

TEST(AppMenu, PanelLoaderEntryOnlyWhenTheToolIsThere)
{
    for (bool present : {false, true}) {
        QTemporaryDir dir;
        if (present) {
            QFile tool(dir.filePath(QStringLiteral("panel_loader")));
            ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
            tool.write("#!/bin/sh\n");
            tool.close();
            tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
        }
        PX7Widget window(dir.path());
        EXPECT_EQ(window.action(tcApWidget::ActUpdatePanel) != nullptr, present);
        QStringList hardware;
        for (QAction *a : window.popupMenu()->actions())
            if (a->text() == QLatin1String("Hardware"))
                for (QAction *e : a->menu()->actions())
                    hardware << (e->isSeparator() ? QStringLiteral("-") : e->text());
        const QStringList expected = present
            ? QStringList{"Devices...", "-", "On-Line Mode...", "Login Password...", "-", "Version...", "-",
                          "Update...", "Update Front Panel GUI...", "-", "Assign IP Address..."}
            : QStringList{"Devices...", "-", "On-Line Mode...", "Login Password...", "-", "Version...", "-",
                          "Update...", "-", "Assign IP Address..."};
        EXPECT_EQ(hardware, expected);
        window.close();
    }
}

TEST(AppMenu, AboutTwiceLeavesOneSplash)
{
    QTemporaryDir dir;
    PX7Widget window(dir.path());
    window.slot_about();
    QPointer<QWidget> first = window.aboutSplash();
    window.slot_about();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(window.aboutSplash(), nullptr);
    EXPECT_TRUE(window.aboutSplash()->isVisible());
    window.close();
}

TEST_F(App, ActivePresetCheckFollowsTheProcessor)
{
    start({QStringLiteral("--quiet")}, true);
    ASSERT_TRUE(waitStatus("Online"));
    ASSERT_TRUE(waitFor([&] { return window->presetTable().row(0).used != 0; }));
    // Take preset 1: the processor sends its values and the active index.
    sendPresetTake(window->sender(), 0);
    const tcPresetEntry entry = window->presetTable().row(0);
    const QString name = QString::fromLatin1(entry.name, int(strnlen(entry.name, 8)));
    EXPECT_TRUE(waitFor([&] { return window->presetText() == name && window->presetColour() == 0; }))
        << window->presetText().toStdString() << " " << window->presetColour();
    // A change on screen makes the settings differ from the preset.
    window->paramMap().setRaw(3003, 0, window->paramMap().getRaw(3003, 0) + 1, 0);
    EXPECT_TRUE(waitFor([&] { return window->presetColour() == 1; }));
}
