// The device, version, download and IP assignment dialogs driven with QTest events.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include "common/tcinifile.h"
#include "link/gui/tcdeviceeditdlg.h"
#include "link/tcdevicelist.h"
#include "link/gui/tcdevicelistdlg.h"
#include "link/gui/tcfiledownloaderdlg.h"
#include "link/gui/tcnetserverdlg.h"
#include "link/gui/tcversiondlg.h"

namespace {

// Runs `fn` on the next modal window other than `except` (within 3 s), from the event loop
// of whatever modal exec() is running by then.
void onNextModal(std::function<void(QWidget *)> fn, QWidget *except = nullptr)
{
    // The timer has no parent, so it outlives this call and keeps polling every 10 ms from
    // whatever event loop is running. Callers must arm it before the click or call that opens the
    // modal window, because that call blocks in exec() until the window closes. If the deadline
    // passes with no match, `fn` never runs, and the test sees only its defaults, such as
    // BoxSeen::seen staying false.
    auto *timer = new QTimer;
    const QDeadlineTimer deadline(3000);
    // Captures by value: `fn`, `except` and the deadline must stay valid after onNextModal has
    // returned.
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget *w = QApplication::activeModalWidget();
        // `except` skips the window that is already modal: the parent dialog, or an editor whose
        // message box is awaited. Without it, the handler would fire at once on the wrong window.
        const bool found = w && w != except && w->isVisible();
        if (!found && !deadline.hasExpired())
            return;
        // Stops before calling `fn`, because `fn` may open further modal windows whose nested
        // loops would otherwise run this handler again.
        timer->stop();
        timer->deleteLater();
        if (found)
            fn(w);
    });
    timer->start(10);
}

// Records a message box and presses one of its buttons.
struct BoxSeen
{
    QString title, text;
    bool seen = false;
};
// `seen` is captured by reference, so the BoxSeen must outlive the box's appearance. The tests
// keep it on the stack of the test body.
void answerNextBox(BoxSeen &seen, QMessageBox::StandardButton press, QWidget *except = nullptr)
{
    onNextModal(
        [&seen, press](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            // A failed ASSERT here returns only from the lambda, not from the test, so the later
            // expectations on `seen` still report.
            ASSERT_NE(box, nullptr) << w->metaObject()->className();
            // Recorded before pressing, because pressing closes the box and ends its exec().
            seen = {box->windowTitle(), box->text(), true};
            // Escape goes through the key path so the box's own escape mapping decides the answer.
            // Any other named button is clicked directly.
            if (press == QMessageBox::Escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else if (press == QMessageBox::NoButton) // Enter: the box's default button
                QTest::keyClick(box, Qt::Key_Return);
            else
                box->button(press)->click();
        },
        except);
}

template <typename T>
T *child(QWidget *w, const char *name)
{
    // EXPECT rather than ASSERT, so a missing child is reported and the null is returned to the
    // caller.
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void click(QWidget *w, const char *button) { QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton); }

void retype(QLineEdit *e, const QString &text)
{
    // Clears by selecting all and pressing Backspace, then types key by key. Validators and input
    // masks therefore filter each character as a user's typing would.
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    // Puts the cursor at the start, so typed characters fill the field from its first position
    // even when a mask leaves placeholders after clearing.
    e->home(false);
    QTest::keyClicks(e, text);
}

// ---- device list and edit dialogs ---------------------------------------------------

struct DevicesRig
{
    // Declared first so it exists before `maps` and `archive` are initialised from its path. Its
    // directory is removed when the rig is destroyed.
    QTemporaryDir tmp;
    QString maps = tmp.filePath("maps");
    QString archive = tmp.filePath("presets/archive");
    std::unique_ptr<tcDeviceList> list;
    DevicesRig()
    {
        // Only the maps folder is made here. The archive folder is left for the list to create.
        QDir().mkpath(maps);
        list = std::make_unique<tcDeviceList>(maps, archive);
        list->add("alpha", "10.0.0.1");
        list->add("beta", "10.0.0.2");
        // Makes row 0 the current device, which the SELECT checks below rely on.
        list->selectByName("alpha");
    }
};

void doubleClickRow(QListWidget *view, int row)
{
    // Clicks go to the viewport at the row's centre, since the list view takes its mouse events
    // there.
    const QRect r = view->visualItemRect(view->item(row));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

TEST(DevicesDlg, SelectAcceptsOnlyAnotherValidRow)
{
    DevicesRig d;
    tcDeviceListDlg dlg(*d.list);
    dlg.show();
    auto *view = child<QListWidget>(&dlg, "listWidget");
    EXPECT_EQ(dlg.windowTitle(), "Devices");
    ASSERT_EQ(view->count(), 2);
    EXPECT_EQ(view->currentRow(), 0);

    // Row 0 is alpha, already current from the rig.
    click(&dlg, "pushBtn_SELECT"); // the current device: nothing happens
    EXPECT_TRUE(dlg.isVisible());
    view->setCurrentRow(-1);
    click(&dlg, "pushBtn_SELECT"); // no row
    EXPECT_TRUE(dlg.isVisible());

    // Double-clicking another valid row accepts the dialog.
    doubleClickRow(view, 1);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.selectedRow(), 1);

    tcDeviceListDlg again(*d.list);
    again.show();
    click(&again, "pushBtn_CLOSE");
    EXPECT_EQ(again.result(), QDialog::Rejected);
    EXPECT_EQ(again.selectedRow(), -1);
}

TEST(DevicesDlg, AddTypesNameAndAddress)
{
    DevicesRig d;
    tcDeviceListDlg dlg(*d.list);
    dlg.show();
    QString shownName, shownAddress, title;
    bool stayedOpenOnEmptyName = false;
    // Armed before the ADD click, because the editor's exec() blocks that click until the editor
    // closes.
    onNextModal(
        [&](QWidget *w) {
            title = w->windowTitle();
            auto *name = child<QLineEdit>(w, "lineEdit_NAME");
            auto *addr = child<QLineEdit>(w, "lineEdit_ADDRESS");
            shownName = name->text();
            shownAddress = addr->text();
            click(w, "pushBtn_OK"); // empty name: refused
            stayedOpenOnEmptyName = w->isVisible();
            // Once '.', '/' and '\' are dropped, "Studio 12345" remains. The stored name "Studio
            // 1" expected below is its first 8 characters.
            retype(name, "../Stu\\dio 12345"); // '.', '/' and '\' cannot be typed
            // Twelve digits fill four groups of three: 010 002 003 004 is expected to be stored as
            // 10.2.3.4.
            retype(addr, "010002003004");
            click(w, "pushBtn_OK");
        },
        &dlg);
    click(&dlg, "pushBtn_ADD");

    EXPECT_EQ(title, "Edit Device");
    EXPECT_EQ(shownName, "");
    EXPECT_EQ(shownAddress, "192.168.1.");
    EXPECT_TRUE(stayedOpenOnEmptyName);
    ASSERT_EQ(d.list->count(), 3);
    EXPECT_EQ(d.list->nameAt(2), "Studio 1");
    EXPECT_EQ(child<QListWidget>(&dlg, "listWidget")->item(2)->text(), "Studio 1");
    EXPECT_EQ(tcIniFile(d.maps + "/Studio 1.cfg").getString("Device", "IPAddr"), "10.2.3.4");
    // Three .cfg files: alpha, beta and the new Studio 1.
    EXPECT_EQ(QDir(d.maps).entryList(QDir::Files).size(), 3);
}

TEST(DevicesDlg, AddingATakenNameWarnsAndReturnsToTheEditor)
{
    DevicesRig d;
    tcDeviceListDlg dlg(*d.list);
    dlg.show();
    BoxSeen warning;
    bool editorAgain = false;
    onNextModal(
        [&](QWidget *w) {
            // "ALPHA" is expected to clash with "alpha", so the taken-name check ignores case.
            retype(child<QLineEdit>(w, "lineEdit_NAME"), "ALPHA");
            retype(child<QLineEdit>(w, "lineEdit_ADDRESS"), "010000000009");
            // Waits for the warning over the editor `w`, not over the list dialog.
            answerNextBox(warning, QMessageBox::Ok, w);
            // After the warning, the editor is expected to open again for correction. Cancelling
            // it leaves the list at two devices.
            onNextModal(
                [&](QWidget *again) {
                    editorAgain = again->windowTitle() == "Edit Device";
                    click(again, "pushBtn_CANCEL");
                },
                &dlg);
            click(w, "pushBtn_OK");
        },
        &dlg);
    click(&dlg, "pushBtn_ADD");
    EXPECT_TRUE(warning.seen);
    EXPECT_EQ(warning.title, "Add Device");
    EXPECT_TRUE(editorAgain);
    EXPECT_EQ(d.list->count(), 2);
}

TEST(DevicesDlg, EditStoresTheAddressOnly)
{
    DevicesRig d;
    tcDeviceListDlg dlg(*d.list);
    dlg.show();
    child<QListWidget>(&dlg, "listWidget")->setCurrentRow(1);
    bool nameLocked = false;
    QString shownName;
    onNextModal(
        [&](QWidget *w) {
            auto *name = child<QLineEdit>(w, "lineEdit_NAME");
            shownName = name->text();
            // The name must be both disabled and read-only, so editing changes only the address.
            nameLocked = !name->isEnabled() && name->isReadOnly();
            retype(child<QLineEdit>(w, "lineEdit_ADDRESS"), "172016000009");
            click(w, "pushBtn_OK");
        },
        &dlg);
    click(&dlg, "pushBtn_EDIT");
    EXPECT_EQ(shownName, "beta");
    EXPECT_TRUE(nameLocked);
    EXPECT_STREQ(d.list->entryAt(1)->ipAddress(), "172.16.0.9");
    EXPECT_EQ(tcIniFile(d.maps + "/beta.cfg").getString("Device", "IPAddr"), "172.16.0.9");
    EXPECT_EQ(d.list->current(), 0); // editing does not switch devices
}

TEST(DevicesDlg, EditRefusesAnAddressThatIsNotFourNumbers)
{
    DevicesRig d;
    tcDeviceListDlg dlg(*d.list);
    dlg.show();
    child<QListWidget>(&dlg, "listWidget")->setCurrentRow(1);
    struct Case
    {
        const char *typed;
        bool refused;
    };
    const Case cases[] = {{"10", true}, {"010002003", true}, {"300001001001", true}, {"010000000002", false}};
    for (const Case &c : cases) {
        BoxSeen warning;
        bool openAfterOk = false;
        onNextModal(
            [&](QWidget *w) {
                retype(child<QLineEdit>(w, "lineEdit_ADDRESS"), c.typed);
                if (c.refused)
                    answerNextBox(warning, QMessageBox::Ok, w);
                click(w, "pushBtn_OK");
                // A refused address leaves the editor open; it is cancelled so the next case
                // starts from the list.
                openAfterOk = w->isVisible();
                if (openAfterOk)
                    click(w, "pushBtn_CANCEL");
            },
            &dlg);
        click(&dlg, "pushBtn_EDIT");
        EXPECT_EQ(openAfterOk, c.refused) << c.typed;
        EXPECT_EQ(warning.seen, c.refused) << c.typed;
        if (c.refused) {
            EXPECT_EQ(warning.title, "Edit Device");
            EXPECT_EQ(warning.text, "The IP address must be four numbers from 0 to 255.");
        }
        EXPECT_STREQ(d.list->entryAt(1)->ipAddress(), "10.0.0.2") << c.typed; // a refused one is not stored
    }
}

TEST(DevicesDlg, DeleteAsksFirst)
{
    DevicesRig d;
    tcDeviceListDlg dlg(*d.list);
    dlg.show();
    child<QListWidget>(&dlg, "listWidget")->setCurrentRow(1);

    BoxSeen box;
    answerNextBox(box, QMessageBox::Escape, &dlg);
    click(&dlg, "pushBtn_DELETE");
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.title, "Delete Device");
    EXPECT_EQ(box.text, "Are you sure you want to delete the \"beta\" ?");
    EXPECT_EQ(d.list->count(), 2); // Escape is No
    EXPECT_TRUE(QFile::exists(d.maps + "/beta.cfg"));

    // Reuses the same BoxSeen; it is overwritten when the next box appears.
    answerNextBox(box, QMessageBox::Yes, &dlg);
    click(&dlg, "pushBtn_DELETE");
    EXPECT_EQ(d.list->count(), 1);
    EXPECT_EQ(child<QListWidget>(&dlg, "listWidget")->count(), 1);
    EXPECT_FALSE(QFile::exists(d.maps + "/beta.cfg"));
    // Deleting moves beta's files under the archive folder rather than only removing them.
    EXPECT_TRUE(QDir(d.archive + "/beta").exists());
}

// ---- version dialog -----------------------------------------------------------------

TEST(VersionDlg, QueryingUntilTheReplyArrives)
{
    tcVersionDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Processor Version");
    EXPECT_EQ(child<QLabel>(&dlg, "label_1")->text(), "Querying version info...");
    // Queued, so the slot runs only from the event loop that QTRY_COMPARE_WITH_TIMEOUT spins, as a
    // reply from another thread would.
    QMetaObject::invokeMethod(&dlg, "slot_recv_version", Qt::QueuedConnection, Q_ARG(int, 2), Q_ARG(int, 10),
                              Q_ARG(int, 417), Q_ARG(QString, "RN38 AP"), Q_ARG(QString, "<b>DSP</b>"),
                              Q_ARG(QString, "FPGA 3"));
    QTRY_COMPARE_WITH_TIMEOUT(dlg.lineText(0), QString("Version: 2.10.417"), 2000);
    EXPECT_EQ(dlg.lineText(1), "RN38 AP");
    EXPECT_EQ(dlg.lineText(2), "<b>DSP</b>");
    // The markup in the reply is expected back unchanged. label_3 is checked for plain text so
    // that reply strings are not rendered as rich text.
    EXPECT_EQ(child<QLabel>(&dlg, "label_3")->textFormat(), Qt::PlainText);
    EXPECT_EQ(dlg.lineText(3), "FPGA 3");
    click(&dlg, "pushBtn_CLOSE");
    EXPECT_FALSE(dlg.isVisible());
}

// ---- download dialog ----------------------------------------------------------------

struct ImageRig
{
    QTemporaryDir tmp;
    QString path = tmp.filePath("rn38.tbn");
    QByteArray bytes;
    explicit ImageRig(QByteArray header, int payload = 2100)
    {
        // The header followed by `payload` bytes of 0x5a. If the file cannot be opened, no image
        // is written.
        bytes = header + QByteArray(payload, '\x5a');
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
};

TEST(DownloaderDlg, ConfirmImageBoxes)
{
    struct Case
    {
        const char *header;
        QMessageBox::StandardButton press;
        bool confirmed;
        const char *title;
        const char *text;
    } cases[] = {
        {"TAVREL RN38 UPGRADE\nAPVER:1.4\nBUILD:Jan 2 2026\nENDHEADER\n", QMessageBox::Yes, true, "Verify Download",
         "TAVREL RN38 UPGRADE\nAP Version: 1.4\nDSP Version: ???\nBuild Date: Jan 2 2026"},
        {"TAVREL RN38 UPGRADE\nENDHEADER\n", QMessageBox::No, false, "Verify Download",
         "TAVREL RN38 UPGRADE\nAP Version: ???\nDSP Version: ???\nBuild Date: ???"},
        // Enter alone never starts rewriting the processor's firmware.
        {"TAVREL RN38 UPGRADE\nENDHEADER\n", QMessageBox::NoButton, false, "Verify Download",
         "TAVREL RN38 UPGRADE\nAP Version: ???\nDSP Version: ???\nBuild Date: ???"},
        {"TAVREL RN38 UPGRADE\nAPVER:1\n", QMessageBox::Ok, false, "Error", "This does not appear to be an RN38 file."},
        {"TAVREL RN20 UPGRADE\nENDHEADER\n", QMessageBox::Ok, false, "Error",
         "This does not appear to be an RN38 file!\n\nSignature wanted: TAVREL RN38 UPGRADE\nSignature found: "
         "TAVREL RN20 UPGRADE"},
    };
    // Each case arms its answer before calling confirmImage, which shows its box synchronously.
    // The parent is null, so no window is excluded.
    for (const Case &c : cases) {
        ImageRig img(c.header, 10);
        BoxSeen box;
        answerNextBox(box, c.press);
        EXPECT_EQ(tcFileDownloaderDlg::confirmImage(nullptr, img.path), c.confirmed) << c.header;
        EXPECT_EQ(box.title, c.title) << c.header;
        EXPECT_EQ(box.text, c.text) << c.header;
    }
    BoxSeen box;
    answerNextBox(box, QMessageBox::Ok);
    // A path that cannot be opened also ends with a box, answered with Ok, and the result is
    // false.
    EXPECT_FALSE(tcFileDownloaderDlg::confirmImage(nullptr, "/nonexistent/rn38.tbn"));
    EXPECT_EQ(box.text, "File open failed");
}

struct DownloadRig
{
    // The header is 30 bytes (19 + 1 + 9 + 1), so the file holds 2130 bytes.
    ImageRig img{"TAVREL RN38 UPGRADE\nENDHEADER\n", 2100}; // 2130 bytes: 3 blocks
    std::vector<std::pair<uint16_t, int>> sent;             // (block, length)
    // Members are built in order: the image exists before the dialog reads it, and `sent` exists
    // before the sender lambda first writes to it. The lambda records each block number and length
    // and reports success.
    tcFileDownloaderDlg dlg{img.path, [this](uint16_t b, uint16_t, std::span<const uint8_t> d) {
                                sent.emplace_back(b, int(d.size()));
                                return true;
                            }};
    DownloadRig()
    {
        dlg.show();
        dlg.timer()->stop(); // time comes from the test
        // Showing the dialog sends the first block; the rig waits for it so each test starts one
        // block in.
        QTRY_COMPARE_WITH_TIMEOUT(sent.size(), size_t(1), 2000);
    }
    void replyFromReceiveThread(int block, int count, int status, const QString &text = {})
    {
        // The reply arrives from a separate thread to exercise the hand-off to the GUI thread.
        // join() returns before the lambda's references to the rig could go stale, and the QTRY
        // macros then spin the events the hand-off queued.
        std::thread rx([&] { dlg.engine()->onFlashReply(block, count, status, text); });
        rx.join();
    }
};

TEST(DownloaderDlg, RunsToSuccess)
{
    DownloadRig r;
    EXPECT_EQ(r.dlg.windowTitle(), "Download Progress");
    EXPECT_FALSE(r.dlg.windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_EQ(child<QLabel>(&r.dlg, "label_STATUS")->text(), "Down Loading...");
    auto *bar = child<QProgressBar>(&r.dlg, "progressBar");
    auto *cancel = child<QPushButton>(&r.dlg, "pushBtn_CANCEL");

    r.replyFromReceiveThread(1, 3, 0);
    // With one of three blocks acknowledged, 100 × 1 / 3 is expected to show as 33.
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 33, 2000);
    r.replyFromReceiveThread(2, 3, 0);
    QTRY_COMPARE_WITH_TIMEOUT(r.sent.size(), size_t(3), 2000);
    // Cancel stays available while blocks are still being sent, and is disabled once flashing
    // starts.
    EXPECT_TRUE(cancel->isEnabled());
    r.replyFromReceiveThread(3, 3, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!cancel->isEnabled(), 2000);
    EXPECT_EQ(child<QLabel>(&r.dlg, "label_STATUS")->text(),
              "Writing RN38 Image To Flash ROM...\nThis may take several seconds.");
    EXPECT_EQ(bar->value(), 100);
    // The last block sent is block 3, with 2130 − 2048 = 82 bytes.
    EXPECT_EQ(r.sent.back(), std::make_pair(uint16_t(3), 2130 - 2048));

    BoxSeen box;
    answerNextBox(box, QMessageBox::Ok, &r.dlg);
    // A reply with status 1 for the last block is expected to bring the success box and accept the
    // dialog.
    r.replyFromReceiveThread(3, 3, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!r.dlg.isVisible(), 3000);
    EXPECT_EQ(r.dlg.result(), QDialog::Accepted);
    EXPECT_EQ(box.title, "Download Success");
    EXPECT_EQ(box.text, "Reboot the RN38 for the changes to take effect.");
}

TEST(DownloaderDlg, FlashTimeOutShowsTheError)
{
    DownloadRig r;
    for (int b = 1; b <= 3; ++b) {
        r.replyFromReceiveThread(b, 3, 0);
        // After block b is acknowledged, the engine moves to b + 1, but it stays at 3 after the
        // last block: min(4, 3) = 3.
        QTRY_COMPARE_WITH_TIMEOUT(r.dlg.engine()->block(), uint16_t(std::min(b + 1, 3)), 2000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(r.dlg.engine()->flashing(), 2000);
    BoxSeen box;
    answerNextBox(box, QMessageBox::Ok, &r.dlg);
    // The dialog's own timer was stopped in the rig, so 30 direct ticks stand in for the wait that
    // ends in the no-response error.
    for (int i = 0; i < 30; ++i)
        r.dlg.engine()->slot_timer();
    QTRY_VERIFY_WITH_TIMEOUT(!r.dlg.isVisible(), 3000);
    EXPECT_EQ(r.dlg.result(), QDialog::Rejected);
    EXPECT_EQ(box.title, "Download Error");
    EXPECT_TRUE(box.text.startsWith("Error: No response from the RN38 after Flash re-progam began.\n\nThis could be "
                                    "a serious problem.\n"));
    EXPECT_TRUE(box.text.endsWith("technical support.\n"));
}

TEST(DownloaderDlg, CancelEndsTheDownload)
{
    DownloadRig r;
    click(&r.dlg, "pushBtn_CANCEL");
    EXPECT_FALSE(r.dlg.isVisible());
    EXPECT_EQ(r.dlg.result(), QDialog::Rejected);
    // A late acknowledgement after Cancel must not send another block, so `sent` stays at the
    // first block only.
    r.replyFromReceiveThread(1, 3, 0); // a late acknowledgement sends nothing more
    QCoreApplication::processEvents();
    EXPECT_EQ(r.sent.size(), 1u);
}

// ---- IP assignment dialog -----------------------------------------------------------

std::vector<uint8_t> bootRequest(const tcBoot::Mac &mac)
{
    // A fixed 27-byte header (16 letters, then 11 numbers) followed by the six MAC bytes. The MAC
    // therefore sits at offset 27, where the reply below is also read.
    std::vector<uint8_t> p = {'G', 'R', 'A', 'N', 'B', 'E', 'L', 'L', 'B', 'O', 'O', 'T', 'S', 'R',
                              'V', 'R', 0,   0,   1,   0,   1,   0,   1,   8,   3,   0,   6};
    p.insert(p.end(), mac.begin(), mac.end());
    return p;
}

TEST(NetServerDlg, AssignsToTheChosenMac)
{
    QUdpSocket sink, processor;
    // Port 0 lets the system pick a free port; replies are pointed at this socket through
    // `replyPort`.
    ASSERT_TRUE(sink.bind(QHostAddress::LocalHost, 0));
    tcNetServerDlg::Endpoints ep;
    // The dialog also binds to a system-chosen port, and requests are sent to dlg.localPort().
    ep.port = 0;
    ep.bindAddress = "127.0.0.1";
    ep.replyAddress = "127.0.0.1";
    ep.replyPort = sink.localPort();
    tcNetServerDlg dlg(nullptr, ep);
    ASSERT_TRUE(dlg.isBound());
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "IP Assignment");
    auto *mac = child<QLineEdit>(&dlg, "lineEdit_MAC");
    auto *ip = child<QLineEdit>(&dlg, "lineEdit_IP");
    auto *name = child<QLineEdit>(&dlg, "lineEdit_NAME");
    auto *start = child<QPushButton>(&dlg, "pushBtn_START");
    EXPECT_EQ(mac->text(), "00:00:00:00:00:00");
    EXPECT_EQ(child<QLineEdit>(&dlg, "lineEdit_GATEWAY")->text(), "255.255.255.255");
    EXPECT_EQ(name->text(), "NoName");
    EXPECT_TRUE(start->toolTip().startsWith("Boot replies will only be sent while this button is pressed."));

    const tcBoot::Mac chosen = {0x00, 0x1A, 0x2B, 0xC3, 0x4D, 0x5E};
    auto send = [&](const tcBoot::Mac &m) {
        const auto p = bootRequest(m);
        processor.writeDatagram(reinterpret_cast<const char *>(p.data()), qint64(p.size()), QHostAddress::LocalHost,
                                dlg.localPort());
    };
    // Typed without colons; the MAC field is expected to take twelve hex digits.
    retype(mac, "001a2bc34d5e");

    // The default address "192.168.1." is not a whole address: START refuses it.
    BoxSeen box;
    answerNextBox(box, QMessageBox::Ok, &dlg);
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_TRUE(box.seen);
    // The refused START button is left unchecked and the server does not run.
    EXPECT_FALSE(start->isChecked());
    EXPECT_FALSE(dlg.running());

    send(chosen); // before START: ignored
    // Groups of three digits: 192 168 001 038.
    retype(ip, "192168001038");
    // An empty name is expected to be sent as "NoName", padded with zero bytes to 8 in the reply.
    retype(name, "");
    answerNextBox(box, QMessageBox::Ok, &dlg);
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(box.title, "Reboot");
    EXPECT_EQ(box.text, "Please reboot the RN38,\nand wait for \"requests\" to increment.");
    EXPECT_TRUE(dlg.running());
    EXPECT_EQ(start->text(), "STOP");
    EXPECT_FALSE(ip->isEnabled());
    EXPECT_FALSE(mac->isEnabled());

    tcBoot::Mac other = chosen;
    // Differs from the chosen MAC only in its fourth byte, so this checks that the whole MAC is
    // compared.
    other[3] = 0x00;
    send(other);
    send(chosen);
    // Only the chosen MAC's request counts.
    QTRY_COMPARE_WITH_TIMEOUT(dlg.requests(), 1, 3000);
    EXPECT_EQ(child<QLCDNumber>(&dlg, "lcd_REQUESTS")->intValue(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(sink.hasPendingDatagrams(), 3000);
    QByteArray reply(int(sink.pendingDatagramSize()), 0);
    sink.readDatagram(reply.data(), reply.size());
    // Reply layout as checked: MAC at bytes 27–32, address at 36–39, and an 8-byte name at 62–69,
    // ending the 70 bytes.
    ASSERT_EQ(reply.size(), 70);
    EXPECT_EQ(reply.mid(27, 6), QByteArray::fromHex("001a2bc34d5e"));
    EXPECT_EQ(reply.mid(36, 4), QByteArray::fromHex("c0a80126")); // 192.168.1.38, not octal
    EXPECT_EQ(reply.mid(62, 8), QByteArray("NoName\0\0", 8));
    // The other MAC got nothing. (The request sent before START may still be
    // answered if the server read it only after START: that reply is for the
    // chosen MAC too.)
    while (sink.hasPendingDatagrams()) {
        QByteArray more(int(sink.pendingDatagramSize()), 0);
        sink.readDatagram(more.data(), more.size());
        EXPECT_EQ(more.mid(27, 6), QByteArray::fromHex("001a2bc34d5e"));
    }

    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_FALSE(dlg.running());
    EXPECT_EQ(start->text(), "START");
    EXPECT_TRUE(ip->isEnabled());
    dlg.reject();
    // Rejecting the dialog closes its socket.
    EXPECT_FALSE(dlg.isBound());
}

TEST(NetServerDlg, PortInUseReportsAndCloses)
{
    QUdpSocket taken;
    ASSERT_TRUE(taken.bind(QHostAddress::LocalHost, 0));
    tcNetServerDlg::Endpoints ep;
    // Takes the port already bound by `taken`, so the dialog's own bind is expected to fail.
    ep.port = taken.localPort();
    ep.bindAddress = "127.0.0.1";
    tcNetServerDlg dlg(nullptr, ep);
    EXPECT_FALSE(dlg.isBound());
    BoxSeen box;
    // Armed before exec(), which shows the bind error and then rejects.
    answerNextBox(box, QMessageBox::Ok, &dlg);
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.text, QString("Socket bind to UDP port %1 failed.").arg(ep.port));
}

TEST(NetServerDlg, FieldParsing)
{
    // Missing groups become zero: four groups fill the first four bytes.
    EXPECT_EQ(tcNetServerDlg::parseMac("00:1A:2b:FF"), (tcBoot::Mac{0, 0x1A, 0x2B, 0xFF, 0, 0}));
    // A group that is not hex, like "zz", is expected to parse as 0.
    EXPECT_EQ(tcNetServerDlg::parseMac("zz:01"), (tcBoot::Mac{0, 1, 0, 0, 0, 0}));
    // Leading zeros are read as decimal: "010" is 10 and "009" is 9.
    EXPECT_EQ(tcNetServerDlg::parseAddress("010.000.255.009"), (tcBoot::Ipv4{10, 0, 255, 9}));
    // A trailing dot, a part above 255, three or five parts, letters, a sign and an empty string
    // are all refused.
    for (const char *bad : {"192.168.1.", "256.1.1.1", "1.2.3", "1.2.3.4.5", "a.b.c.d", "-1.2.3.4", ""})
        EXPECT_FALSE(tcNetServerDlg::parseAddress(bad).has_value()) << bad;
}

} // namespace
