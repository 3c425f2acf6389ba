// The program end to end: the main window against rn38-sim on loopback,
// driven with real mouse events on the default skin.
#include "app/px7widget.h"
#include "common/tcinifile.h"
#include "app/tcsplash.h"
#include "common/gui/cpresetsdlg.h"
#include "common/gui/msgbox.h"
#include "common/gui/tcpswdentrydlg.h"
#include "gui/gui_apgraph.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_knob.h"
#include "gui/tcskindlg.h"
#include "gui/gui_meter.h"
#include "link/tcdeviceentry.h"
#include "link/tcdevicelist.h"
#include "link/tcqtcp.h"
#include "link/gui/tcversiondlg.h"
#include "model/tcglobalmap.h"
#include "model/gui/tcgroups.h"
#include "model/tcparammap.h"
#include "store/tcfavorites.h"
#include "store/tcpresettable.h"
#include "store/tcquicksave.h"

#include "../common/testfiles.h"
#include "tests/app/paneltest.h"
#include "tests/common/simprocess.h"
#include "tests/common/smalldisk.h"

#include <QDir>
#include <QAction>
#include <QCheckBox>
#include <QListWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QLineEdit>
#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QPaintEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <QMessageBox>

#include <functional>
#include <memory>
#include <optional>

class METERIFACE;
uint16_t meterPortOf(const METERIFACE *m);
uint8_t meterStreamOf(const METERIFACE *m);

namespace {

using paneltest::centreOf;
using paneltest::kWaitMs;
using paneltest::waitFor;

// One datagram to 127.0.0.1:port.
void sendLoopback(uint16_t port, const uint8_t *bytes, std::size_t size)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, bytes, size, 0, reinterpret_cast<const sockaddr *>(&sa), sizeof sa);
    ::close(fd);
}

// A working folder with the default skin (as a folder), a device "DEMO" at
// 127.0.0.1 and the given settings.
struct WorkDir
{
    QTemporaryDir dir;

    WorkDir(quint16 port, bool online, bool forceconnect = false)
    {
        QDir d(dir.path());
        d.mkpath(QStringLiteral("maps"));
        d.mkpath(QStringLiteral("skins"));
        testfiles::copyTree(QStringLiteral(RN38_SOURCE_DIR "/skins/default"),
                            d.filePath(QStringLiteral("skins/default")));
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

    int savedOnline() const
    {
        tcIniFile ini(QDir(dir.path()).filePath(QStringLiteral("PX7QT.ini")));
        return ini.getInt(QStringLiteral("OPTIONS"), QStringLiteral("ONLINE"), -1);
    }
};

// Answers the next modal dialog of type T with `answer`.
template <typename T>
void answerNextDialog(std::function<void(T *)> answer)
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

// Answers every message box with OK and keeps "title|text" of each.
struct MessageLog
{
    QStringList seen;
    rn38::MessageHook previous;
    MessageLog()
    {
        previous = rn38::setMessageHook([this](const rn38::MessageRequest &r) {
            seen << r.title + QLatin1Char('|') + r.text;
            return QMessageBox::Ok;
        });
    }
    ~MessageLog() { rn38::setMessageHook(previous); }
};

class App : public ::testing::Test
{
protected:
    void start(QStringList simArgs, bool online, bool forceconnect = false,
               std::optional<rn38::LinkPolicy> policy = std::nullopt)
    {
        sim = std::make_unique<linktest::SimProcess>(simArgs);
        ASSERT_NE(sim->port(), 0);
        work = std::make_unique<WorkDir>(sim->port(), online, forceconnect);
        window = std::make_unique<PX7Widget>(work->dir.path());
        // The link opens from the queue: the policy is in place before it.
        if (policy)
            window->setLinkPolicy(*policy);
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
        return waitFor(
            [&] {
                qsizetype from = 0;
                for (const QString &t : texts) {
                    from = seen.indexOf(t, from);
                    if (from < 0)
                        return false;
                    ++from;
                }
                return true;
            },
            ms);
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

TEST(AppSplash, ShowsTheProjectVersion)
{
    // The same number as every executable's --version.
    EXPECT_TRUE(tcSplash::versionText().startsWith(QStringLiteral("Version: " RN38_VERSION "\t")))
        << tcSplash::versionText().toStdString();
}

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
    // The link is opened from the queue, not by the constructor.
    EXPECT_EQ(window->transport(), nullptr);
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
    QString reason;
    answerNextDialog<tcPswdEntryDlg>([&reason](tcPswdEntryDlg *dlg) {
        reason = dlg->reason();
        QTest::keyClicks(dlg->findChild<QLineEdit *>(QStringLiteral("password")), QStringLiteral("studio"));
        QTest::mouseClick(dlg->findChild<QCheckBox *>(QStringLiteral("remember")), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
    });
    ASSERT_TRUE(waitStatus("Online"));
    // The prompt said why it came back, and for which processor.
    EXPECT_EQ(reason, QStringLiteral("The processor \"DEMO\" (127.0.0.1) refused the log-in password."));
    ASSERT_NE(window->deviceList().currentEntry(), nullptr);
    EXPECT_NE(window->deviceList().currentEntry()->rcrc(), 0u);
}

TEST_F(App, VersionDialogQueriesUntilTheProcessorAnswers)
{
    start({QStringLiteral("--quiet")}, true);
    ASSERT_TRUE(waitStatus("Online"));
    // A version from an earlier answer is no answer to this query.
    sendVersionQuery(window->sender());
    ASSERT_TRUE(waitFor([&] { return window->version().major != 0 || window->version().minor != 0; }));
    // The processor hangs: no reply comes while the dialog is open.
    ASSERT_EQ(::kill(sim->pid(), SIGSTOP), 0);
    QString whileHung, afterReply;
    answerNextDialog<tcVersionDlg>([&](tcVersionDlg *dlg) {
        waitFor([] { return false; }, 400);
        whileHung = dlg->lineText(0);
        ::kill(sim->pid(), SIGCONT);
        waitFor([&] { return dlg->lineText(0).startsWith(QLatin1String("Version: ")); });
        afterReply = dlg->lineText(0);
        dlg->accept();
    });
    window->action(tcApWidget::ActVersion)->trigger();
    ::kill(sim->pid(), SIGCONT);
    EXPECT_EQ(whileHung, QStringLiteral("Querying version info..."));
    const tcVersionInfo v = window->version();
    EXPECT_EQ(afterReply, QStringLiteral("Version: %1.%2.%3").arg(v.major).arg(v.minor).arg(v.build));
}

TEST_F(App, ClosingTheWindowEndsAnOpenDialog)
{
    start({QStringLiteral("--quiet")}, true);
    ASSERT_TRUE(waitStatus("Online"));
    bool stillOpen = true;
    answerNextDialog<CPresetsDlg>([&](CPresetsDlg *dlg) {
        window->close();
        stillOpen = dlg->isVisible();
        if (stillOpen) {
            // What the user could still do there works on the window's models.
            dlg->slot_populate_arc_list();
            dlg->reject();
        }
    });
    window->action(tcApWidget::ActPresets)->trigger();
    EXPECT_FALSE(stillOpen);
    EXPECT_TRUE(window->isShutDown());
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
    ASSERT_TRUE(waitFor([&] { return window->presetTable().row(0).used != 0; }));
    // The old link was online: its preset table is gone by the time its
    // "Offline" shows, although the new attempt has begun.
    int usedAtOffline = -1;
    QObject::connect(window.get(), &tcApWidget::sig_status_text, window.get(), [&](const QString &t, int) {
        if (t == QLatin1String("Offline") && usedAtOffline < 0)
            usedAtOffline = window->presetTable().row(0).used;
    });
    recordStatus();
    window->slot_menu_on_line();
    window->slot_menu_on_line();
    ASSERT_TRUE(waitSequence({"Offline", "Trying..", "Online"})) << seen.join(',').toStdString();
    EXPECT_EQ(usedAtOffline, 0);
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

    ASSERT_TRUE(paneltest::dragUp(*window, knob));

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

    struct PaintSpy : QObject
    {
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
        const QStringList expected = present ? QStringList{"Devices...",
                                                           "-",
                                                           "On-Line Mode...",
                                                           "Login Password...",
                                                           "Front Panel Password...",
                                                           "-",
                                                           "Version...",
                                                           "-",
                                                           "Update...",
                                                           "Update Front Panel GUI...",
                                                           "-",
                                                           "Assign IP Address..."}
                                             : QStringList{"Devices...",
                                                           "-",
                                                           "On-Line Mode...",
                                                           "Login Password...",
                                                           "Front Panel Password...",
                                                           "-",
                                                           "Version...",
                                                           "-",
                                                           "Update...",
                                                           "-",
                                                           "Assign IP Address..."};
        EXPECT_EQ(hardware, expected);
        window.close();
    }
}

TEST(AppMenu, FrontPanelPasswordFromTheMenuAndTheSystemPage)
{
    QTemporaryDir dir;
    PX7Widget window(dir.path());
    window.show();
    MessageLog log;
    // Both ways reach the front-panel password command, which asks for the link.
    window.action(tcApWidget::ActFrontPanelPassword)->trigger();
    tcPX7Bench *bench = window.bench();
    ASSERT_NE(bench, nullptr);
    bench->selectBlock(0);
    tcGuiObject *button = bench->find_object("FP_PASSWORD");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->is_visible());
    tcGuiObject *login = bench->find_object("PASSWORDS");
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(button->update_rect().intersects(login->update_rect()));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(window, button));
    waitFor([&] { return log.seen.size() >= 2; }, 2000);
    EXPECT_EQ(log.seen,
              (QStringList{"Front Panel Password|You must be online.", "Front Panel Password|You must be online."}));
    window.close();
}

// STORE onto a full disk: a warning naming the file, the earlier copy on disk as it
// was, and COMPARE still flips to the values stored in memory.
TEST(AppQuickSave, AFullDiskIsReportedAndTheSlotWorksOnInMemory)
{
    QTemporaryDir dir;
    const QString presets = dir.filePath(QStringLiteral("presets"));
    ASSERT_TRUE(QDir().mkpath(presets));
    testfiles::SmallDisk small(presets, 1024);
    if (!small.mounted())
        GTEST_SKIP() << small.why();
    const QString file = QDir(presets).filePath(QLatin1String(tcQuickSave::kFileName));
    ASSERT_TRUE(tcQuickSave(presets).save(tcParamMap()));
    auto bytes = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();

    PX7Widget window(dir.path());
    window.show();
    ASSERT_TRUE(small.fill());
    tcGuiObject *store = window.bench()->find_object("QSAVE");
    tcGuiObject *compare = window.bench()->find_object("COMPARE");
    ASSERT_TRUE(store && compare);
    tcParamMap &map = window.paramMap();
    // A value other than the one in the earlier copy on disk.
    const int32_t other = map.getRaw(3003, 0);
    const int32_t stored = other < map.getRawMax(3003, 0) ? other + 1 : other - 1;
    map.setRaw(3003, 0, stored, ORIGIN_USER);

    QString shown;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    answerNextDialog<QMessageBox>([&](QMessageBox *box) {
        shown = box->windowTitle() + QLatin1Char('|') + box->text();
        icon = box->icon();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(window, store));
    ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, QStringLiteral("Quick Save|The quick-save copy could not be written to %1.\n"
                                    "It is kept in memory until the program ends.")
                         .arg(file));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(bytes(), before);

    map.setRaw(3003, 0, other, ORIGIN_USER);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(window, compare));
    EXPECT_EQ(map.getRaw(3003, 0), stored);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(window, compare));
    EXPECT_EQ(map.getRaw(3003, 0), other);
    window.close();
}

TEST(AppMenu, AboutSplashLinesStandApartWithoutBoxes)
{
    QPixmap picture(400, 160);
    picture.fill(QColor(90, 90, 90));
    tcSplash splash(picture);
    splash.show();
    const QImage shot = splash.grab().toImage();
    // Rows that hold text, grouped into runs: three lines, none drawn into another,
    // and no black box behind them.
    int runs = 0, blacks = 0;
    bool inRun = false;
    for (int y = 0; y < shot.height(); ++y) {
        bool text = false;
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            text = text || (c.blue() > 140 && c.red() < 60);
            blacks += c.red() < 20 && c.green() < 20 && c.blue() < 20;
        }
        runs += text && !inRun;
        inRun = text;
    }
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(blacks, 0);
    const auto bands = tcSplash::lineBands(400);
    EXPECT_EQ(bands[0].top(), 60);
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(bands[size_t(i)].intersects(bands[size_t(i + 1)]));
}

TEST(AppScale, PanelFitsASmallScreenAndTheScaleChoiceIsSaved)
{
    QTemporaryDir dir;
    {
        PX7Widget window(dir.path());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_NE(window.screen(), nullptr);
        const QRect avail = window.screen()->availableGeometry();
        ASSERT_LT(avail.width(), 1280) << "the test wants a screen smaller than the default skin";
        EXPECT_EQ(window.skin_size(), QSize(1280, 800));
        EXPECT_EQ(window.userScale(), 100);
        EXPECT_LT(window.skin_scale(), 1.0);
        EXPECT_TRUE(avail.contains(window.geometry())) << window.geometry().x() << "," << window.geometry().y();

        // The menu's entries, one checked; a choice is saved at once and the
        // panel still fits.
        ASSERT_NE(window.scaleMenu(), nullptr);
        QStringList entries;
        for (QAction *a : window.scaleMenu()->actions())
            entries << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
        EXPECT_EQ(entries.join(','), QStringLiteral("100 %*,125 %,150 %,200 %"));
        window.scaleMenu()->actions().last()->trigger();
        EXPECT_EQ(window.userScale(), 200);
        EXPECT_TRUE(window.scaleMenu()->actions().last()->isChecked());
        EXPECT_TRUE(avail.contains(window.geometry()));
        tcIniFile saved(QDir(dir.path()).filePath(QStringLiteral("PX7QT.ini")));
        EXPECT_EQ(saved.getInt(QStringLiteral("OPTIONS"), QStringLiteral("SCALE"), 0), 200);

        // Moved off the top edge, "Center Window" brings it back.
        window.move(avail.left(), avail.top() - 300);
        window.slot_centerMenu();
        EXPECT_TRUE(avail.contains(window.geometry()));
        window.close();
    }
    PX7Widget again(dir.path());
    EXPECT_EQ(again.userScale(), 200);
    again.close();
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
    ASSERT_TRUE(waitFor([&] { return window->presetTable().row(1).used != 0; }));
    // Take preset 2 (preset 1 is active at start): the processor sends its values and
    // the active index.
    sendPresetTake(window->sender(), 1);
    const tcPresetEntry entry = window->presetTable().row(1);
    const QString name = QString::fromLatin1(entry.name, int(strnlen(entry.name, 8)));
    EXPECT_TRUE(waitFor([&] { return window->presetText() == name && window->presetColour() == 0; }))
        << window->presetText().toStdString() << " " << window->presetColour();
    // A change on screen makes the settings differ from the preset.
    window->paramMap().setRaw(3003, 0, window->paramMap().getRaw(3003, 0) + 1, 0);
    EXPECT_TRUE(waitFor([&] { return window->presetColour() == 1; }));
}

// The simulated processor starts with its active preset's values, as a processor does:
// the panel opens with the preset check matching, not in the alert colour.
TEST_F(App, OpensWithTheActivePresetMatching)
{
    start({QStringLiteral("--quiet")}, true);
    ASSERT_TRUE(waitStatus("Online"));
    EXPECT_TRUE(waitFor([&] { return window->presetTable().row(0).used != 0 && window->presetColour() == 0; }))
        << window->presetText().toStdString() << " " << window->presetColour();
}

// A processor may send an odd first graph byte with a spectrum: bit 0 is cleared before
// the packet is handed on, so the trace stays a spectrum; the oscilloscope is drawn when
// its option is ticked.
TEST_F(App, OddFirstGraphByteStaysASpectrumAndTheScopeFollowsItsOption)
{
    start({QStringLiteral("--quiet")}, true);
    ASSERT_TRUE(waitStatus("Online"));
    tcGuiApGraph *graph = window->bench()->graph();
    ASSERT_NE(graph, nullptr);
    std::array<uint8_t, 550> packet{};
    std::memcpy(packet.data(), "GBMAP_METERMSG__", 16);
    packet[16] = 1;
    packet[17] = meterStreamOf(window->meters());
    std::fill(packet.begin() + 48, packet.begin() + 548, uint8_t(0xC1));
    const uint16_t port = meterPortOf(window->meters());
    ASSERT_NE(port, 0);
    // The simulator streams too: send until one of ours is the one shown.
    ASSERT_TRUE(waitFor([&] {
        sendLoopback(port, packet.data(), packet.size());
        return graph->data()[1] == 0xC1;
    }));
    EXPECT_EQ(graph->data()[0], 0xC0);
    EXPECT_FALSE(graph->scope());
    std::array<QPoint, tcGuiApGraph::DATA_BYTES> pts;
    graph->trace(pts);
    EXPECT_EQ(pts[1].y(), graph->level_y(0, 0xC1)) << "a spectrum level";

    auto *option = dynamic_cast<tcGuiCheckBox *>(window->bench()->find_object("GRAPH_VIEW_OSCOPE"));
    ASSERT_NE(option, nullptr);
    ASSERT_TRUE(option->is_visible());
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreOf(*window, option));
    EXPECT_TRUE(window->globalMap().getBool(GID_OSCOPE));
    EXPECT_TRUE(graph->scope());
    ASSERT_TRUE(waitFor([&] {
        sendLoopback(port, packet.data(), packet.size());
        return graph->data()[1] == 0xC1;
    }));
    graph->trace(pts);
    const QRect plot = graph->plot_rect();
    const int sample = int(int8_t(0xC1));
    EXPECT_EQ(pts[1].y(), int((1.0 - sample / 128.0) * (plot.height() * 0.5) + 0.5) + plot.y()) << "a scope sample";
}

// A skin that does not load leaves no black window: the shipped default is shown and
// the reason (file and line) is kept, and said when the skin was chosen in the chooser,
// which also offers the shipped skins on a fresh working folder.
TEST(AppSkin, BrokenSkinFallsBackToTheShippedDefaultAndSaysWhy)
{
    QTemporaryDir dir;
    QDir d(dir.path());
    ASSERT_TRUE(d.mkpath(QStringLiteral("skins/broken")));
    QFile xml(d.filePath(QStringLiteral("skins/broken/skin.xml")));
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write("<skin>\n  <knob id=\"K\">\n</skin>\n");
    xml.close();
    {
        tcIniFile ini(d.filePath(QStringLiteral("PX7QT.ini")));
        ini.setText(QStringLiteral("SKIN"), QStringLiteral("name"), QStringLiteral("broken"));
        ini.setInt(QStringLiteral("SKIN"), QStringLiteral("file"), 0);
    }
    PX7Widget window(dir.path());
    EXPECT_EQ(window.skinName(), QStringLiteral("broken"));
    EXPECT_TRUE(window.skinFellBack());
    ASSERT_NE(window.bench(), nullptr);
    EXPECT_NE(window.bench()->find_object("BKGRND"), nullptr) << "the shipped default is shown";
    EXPECT_TRUE(window.skinReports().join('\n').contains(QLatin1String("skin.xml:3: Parse error at line 3")))
        << window.skinReports().join('\n').toStdString();

    // Choosing it again in the chooser: the shipped skins are listed beside the
    // working folder's, and the failure is said in a message.
    MessageLog log;
    QStringList listed;
    answerNextDialog<tcSkinDlg>([&](tcSkinDlg *dlg) {
        for (int i = 0; i < dlg->list()->count(); ++i)
            listed << dlg->list()->item(i)->text();
        const auto found = dlg->list()->findItems(QStringLiteral("broken"), Qt::MatchExactly);
        if (found.size() == 1)
            dlg->list()->setCurrentItem(found[0]);
        QTest::mouseClick(dlg->button_ok(), Qt::LeftButton);
    });
    window.slot_choose_skin();
    EXPECT_TRUE(listed.contains(QStringLiteral("default.skin"))) << listed.join(',').toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("broken")));
    ASSERT_EQ(log.seen.size(), 1) << log.seen.join('\n').toStdString();
    EXPECT_TRUE(log.seen[0].startsWith(QStringLiteral("Choose Skin|The skin \"broken\" could not be loaded")))
        << log.seen[0].toStdString();
    EXPECT_TRUE(log.seen[0].contains(QLatin1String("skin.xml:3:"))) << log.seen[0].toStdString();
    EXPECT_NE(window.bench()->find_object("BKGRND"), nullptr);

    // The shipped default chosen from the list loads as it is.
    answerNextDialog<tcSkinDlg>([&](tcSkinDlg *dlg) {
        const auto found = dlg->list()->findItems(QStringLiteral("default.skin"), Qt::MatchExactly);
        if (found.size() == 1)
            dlg->list()->setCurrentItem(found[0]);
        QTest::mouseClick(dlg->button_ok(), Qt::LeftButton);
    });
    log.seen.clear();
    window.slot_choose_skin();
    EXPECT_TRUE(log.seen.isEmpty()) << log.seen.join('\n').toStdString();
    EXPECT_EQ(window.skinName(), QStringLiteral("default.skin"));
    EXPECT_FALSE(window.skinFellBack());
    EXPECT_TRUE(window.skinReports().isEmpty()) << window.skinReports().join('\n').toStdString();
    window.close();
}

TEST_F(App, ClosingWhileTheLoginDialogIsOpenEndsCleanly)
{
    start({QStringLiteral("--password"), QStringLiteral("studio")}, true);
    bool answered = false;
    answerNextDialog<tcPswdEntryDlg>([&](tcPswdEntryDlg *dlg) {
        window->close();
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
        answered = true;
    });
    // True only once the refused log-in's slot has returned from the dialog.
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_TRUE(window->isShutDown());
    EXPECT_EQ(window->transport(), nullptr);
    EXPECT_NE(window->statusText(), QStringLiteral("Rejected"));
    // Nothing is stored once the window has closed.
    EXPECT_EQ(work->savedOnline(), 1);
}

TEST(AppOnlineTest, OnlineOnlyCommandsReportAndStopWhileOffline)
{
    QTemporaryDir dir;
    PX7Widget window(dir.path());
    MessageLog log;
    const std::pair<void (PX7Widget::*)(), const char *> cases[] = {
        {&PX7Widget::slot_password_dlg, "Password Update"},
        {&PX7Widget::slot_fppasswd_dlg, "Front Panel Password"},
        {&PX7Widget::slot_version_dlg, "RN38 Version"},
        {&PX7Widget::slot_swup_dlg, "Update"},
        {&PX7Widget::slot_preset_save, "Preset Save"},
        {&PX7Widget::slot_diff_current, "Difference with current settings"},
    };
    for (const auto &[slot, title] : cases) {
        log.seen.clear();
        (window.*slot)();
        EXPECT_EQ(log.seen, QStringList{QLatin1String(title) + QStringLiteral("|You must be online.")}) << title;
    }
    EXPECT_EQ(window.transport(), nullptr);
    window.close();
}

TEST(AppOnlineTest, SkinCommandsQueuedBeforeCloseDoNothing)
{
    QTemporaryDir dir;
    auto window = std::make_unique<PX7Widget>(dir.path());
    QCoreApplication::processEvents(); // the start-up signals
    MessageLog log;
    // As a click on the skin's buttons leaves them, just before the window closes.
    for (const char *slot : {"slot_menu_on_line", "slot_preset_save", "slot_password_dlg", "slot_about"})
        QMetaObject::invokeMethod(window.get(), slot, Qt::QueuedConnection);
    window->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.seen.isEmpty()) << log.seen.join(',').toStdString();
    EXPECT_EQ(window->aboutSplash(), nullptr);
    const tcIniFile ini(QDir(dir.path()).filePath(QStringLiteral("PX7QT.ini")));
    EXPECT_EQ(ini.getInt(QStringLiteral("OPTIONS"), QStringLiteral("ONLINE"), 0), 0);
}

TEST(AppStart, AutoloadPackagesAreInstalledOrReportedAndAlwaysRemoved)
{
    QTemporaryDir dir;
    QDir d(dir.path());
    ASSERT_TRUE(d.mkpath(QStringLiteral("presets/autoload")));
    ASSERT_TRUE(d.mkpath(QStringLiteral("src/rock")));
    {
        QFile f(d.filePath(QStringLiteral("src/rock/loud.rn38")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("preset bytes");
    }
    tcFavorites builder(d.filePath(QStringLiteral("presets/favorites")), nullptr);
    ASSERT_EQ(builder.buildPackage(d.filePath(QStringLiteral("presets/autoload/rock.pkg")),
                                   d.filePath(QStringLiteral("src/rock"))),
              0);
    {
        QFile f(d.filePath(QStringLiteral("presets/autoload/broken.pkg")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a package");
    }
    MessageLog log;
    PX7Widget window(dir.path());
    ASSERT_TRUE(
        waitFor([&] { return QDir(d.filePath(QStringLiteral("presets/autoload"))).entryList(QDir::Files).isEmpty(); }));
    EXPECT_TRUE(QFile::exists(d.filePath(QStringLiteral("presets/favorites/rock/loud.rn38"))));
    EXPECT_EQ(log.seen.count(QStringLiteral("Error|Unable to install preset package")), 1)
        << log.seen.join(',').toStdString();
    window.close();
}

// A settings file the user made read-only stays as it is; the program says once that the
// settings cannot be saved. Elements the file cannot hold are reported at start.
TEST(AppStart, ReadOnlySettingsAreLeftAloneAndReported)
{
    QTemporaryDir dir;
    const QString ini = QDir(dir.path()).filePath(QStringLiteral("PX7QT.ini"));
    const QByteArray original = "<?xml version=\"1.0\"?>\n<INI>\n<:bad a=\"1\"/>\n<OPTIONS ONLINE=\"0\"/>\n"
                                "<SKIN name=\"default\" file=\"1\"/>\n</INI>\n";
    testfiles::writeAll(ini, original);
    ASSERT_TRUE(QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    MessageLog log;
    PX7Widget window(dir.path());
    ASSERT_TRUE(waitFor([&] { return log.seen.size() >= 2; })) << log.seen.join(',').toStdString();
    EXPECT_TRUE(
        log.seen[0].startsWith(QStringLiteral("Settings|Some settings were left out:\nPX7QT.ini: element \":bad\"")))
        << log.seen[0].toStdString();
    EXPECT_TRUE(log.seen[1].startsWith(QStringLiteral("Settings|The settings cannot be saved:\n")))
        << log.seen[1].toStdString();
    EXPECT_TRUE(log.seen[1].contains(QStringLiteral("read-only")));
    // Later changes fail the same way without asking again.
    window.slot_menu_on_line();
    window.slot_menu_on_line();
    EXPECT_EQ(log.seen.size(), 2) << log.seen.join(',').toStdString();
    window.close();
    EXPECT_EQ(testfiles::readAll(ini), original);
}

namespace {

// The contrast in `r`: the brightest pixel's grey level less the darkest one's.
// A veil over a picture keeps its shapes but flattens this.
int contrast(const QImage &image, const QRect &r)
{
    int hi = 0, lo = 255;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const int g = qGray(image.pixel(x, y));
            hi = std::max(hi, g);
            lo = std::min(lo, g);
        }
    return hi - lo;
}

} // namespace

// A processor that hangs: the meters and the spectrum grey out (keeping their
// picture) once the stream stops, come back with the packets, and when nothing at
// all arrives the link is dropped, shown, and tried again; the hung processor then
// never answers the log-in, which is given up in turn.
TEST_F(App, ASilentProcessorGreysTheMetersThenIsDroppedAndRetried)
{
    rn38::LinkPolicy policy;
    policy.meterGapMs = 300;
    policy.silenceMs = 1500;
    policy.loginTimeoutMs = 500;
    policy.firstRetryMs = 50;
    policy.maxRetryMs = 200;
    // LOGIN and METER_START are answered; after the next message the simulator hangs.
    start({QStringLiteral("--quiet"), QStringLiteral("--freeze-after"), QStringLiteral("3")}, true, false, policy);
    ASSERT_TRUE(waitStatus("Online"));
    auto *meter = dynamic_cast<tcGuiMeter *>(window->bench()->find_object("METER_IN"));
    ASSERT_NE(meter, nullptr);
    tcGuiApGraph *graph = window->bench()->graph();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(waitFor([&] { return meter->m_level[0] > 0 || meter->m_level[1] > 0; }));
    // Skin rectangles as widget pixels (the panel is shrunk to the test screen).
    const qreal k = window->skin_scale();
    const auto onScreen = [&](const QRect &r) {
        // Inside the box only: a rounded-out edge would take in the frame around it.
        const QRectF f(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
        return QRectF(f.adjusted(1, 1, -1, -1)).toRect().intersected(window->rect());
    };
    const QRect meterBox = onScreen(meter->update_rect());
    const QRect plot = onScreen(graph->plot_rect());
    const QImage live = window->grab().toImage();
    const int liveMeter = contrast(live, meterBox);
    const int livePlot = contrast(live, plot);
    ASSERT_GT(liveMeter, 100);
    ASSERT_GT(livePlot, 100);
    EXPECT_FALSE(window->metersStale());

    recordStatus();
    window->slot_ping_timer(); // the third message: the simulator hangs
    ASSERT_TRUE(waitFor([&] { return window->metersStale(); }, 3000));
    EXPECT_EQ(window->statusText(), QStringLiteral("Online"));
    const QImage stale = window->grab().toImage();
    EXPECT_LT(contrast(stale, meterBox), liveMeter / 2) << "the meter is greyed";
    EXPECT_LT(contrast(stale, plot), livePlot / 2) << "the spectrum is greyed";
    EXPECT_GT(contrast(stale, plot), 0) << "its picture is still there";
    EXPECT_TRUE(meter->m_level[0] > 0 || meter->m_level[1] > 0) << "the last picture is kept";

    // Packets of the stream return: the meters are live again, and the link kept.
    std::array<uint8_t, 550> packet{};
    std::memcpy(packet.data(), "GBMAP_METERMSG__", 16);
    packet[16] = 1;
    packet[17] = meterStreamOf(window->meters());
    std::fill(packet.begin() + 18, packet.end(), uint8_t(0xE0));
    const uint16_t port = meterPortOf(window->meters());
    ASSERT_TRUE(waitFor(
        [&] {
            sendLoopback(port, packet.data(), packet.size());
            return !window->metersStale();
        },
        3000));
    EXPECT_EQ(window->statusText(), QStringLiteral("Online"));

    // Nothing more: the link is lost, shown, and opened again; the hung processor
    // leaves the log-in unanswered, so that attempt ends too and the next follows.
    ASSERT_TRUE(waitSequence({"Offline", "Trying..", "Pending", "Offline", "Trying.."}, 8000))
        << seen.join(',').toStdString();
    EXPECT_EQ(seen.first(), QStringLiteral("Offline")) << seen.join(',').toStdString();
    EXPECT_FALSE(window->metersStale());
}

// Changes made while off line are not silently lost when the link comes up: one
// question, whose default keeps the processor's values.
TEST_F(App, OfflineEditsAreAskedAboutOnceAndKeepTheProcessorValuesByDefault)
{
    struct Case
    {
        const char *name;
        bool send; // click "Send to Processor"; else press Return (the default)
    };
    for (const Case c : {Case{"default keeps the processor's", false}, Case{"send", true}}) {
        SCOPED_TRACE(c.name);
        start({QStringLiteral("--quiet")}, false);
        QTest::qWait(50);
        tcPX7Bench *bench = window->bench();
        bench->selectBlock(6); // filters
        auto *knob = dynamic_cast<tcGuiKnob *>(bench->find_object("FILT_HPF_KNOB"));
        ASSERT_NE(knob, nullptr);
        tcParamMap &map = window->paramMap();
        const int before = map.getRaw(3003, 0);
        ASSERT_TRUE(paneltest::dragUp(*window, knob));
        const int edited = map.getRaw(3003, 0);
        ASSERT_NE(edited, before);

        int asked = 0;
        QString defaultText;
        auto answer = [&](QMessageBox *box) {
            ++asked;
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            if (c.send) {
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == QLatin1String("Send to Processor"))
                        QTest::mouseClick(b, Qt::LeftButton);
            } else {
                QTest::keyClick(box, Qt::Key_Return);
            }
        };
        answerNextDialog<QMessageBox>(answer);
        window->setOnlineMode(true);
        ASSERT_TRUE(waitStatus("Online"));
        ASSERT_TRUE(waitFor([&] { return asked == 1; }));
        EXPECT_EQ(defaultText, QStringLiteral("Keep Processor Values"));
        EXPECT_FALSE(window->hasOfflineEdits());
        // The processor's state has arrived; the edit is on screen only when sent.
        ASSERT_TRUE(waitFor([&] { return window->presetTable().row(0).used != 0; }));
        if (c.send)
            EXPECT_TRUE(waitFor([&] { return map.getRaw(3003, 0) == edited; }));
        else
            EXPECT_TRUE(waitFor([&] { return map.getRaw(3003, 0) != edited; }));

        // A new log-in shows what the processor holds, and asks nothing.
        ASSERT_TRUE(waitFor([&] { return !window->sendFlags().anyMarked(); }));
        window->setOnlineMode(false);
        map.setRaw(3003, 0, before, 1);
        window->setOnlineMode(true);
        ASSERT_TRUE(waitStatus("Online"));
        ASSERT_TRUE(waitFor([&] { return window->presetTable().row(0).used != 0; }));
        QTest::qWait(200);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(map.getRaw(3003, 0) == edited, c.send);
        TearDown();
        window.reset();
        sim.reset();
        seen.clear();
    }
}
