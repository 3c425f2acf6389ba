/*
 * Checks an update image before anything is sent, then shows the progress of one download. The
 * static confirmImage() parses only the file's header and asks the user to confirm; the dialog
 * itself owns a tcFileDownloader engine, which a one-second timer drives. The engine's signals
 * feed the progress bar and the status label, disable Cancel once flashing begins, and end in
 * finish(), which shows the result and closes the dialog. showEvent() starts the engine once.
 * Every way out ends in done(), which stops the timer and cancels the engine.
 */
#include "tcfiledownloaderdlg.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "link/tctbnheader.h"

// Starts from the default Settings and only extends the flash no-reply message; the %s placeholder
// in the added text is not filled in here.
tcFileDownloader::Settings tcFileDownloaderDlg::updateSettings()
{
    tcFileDownloader::Settings s;
    s.msgFlashNoReply += QStringLiteral("Do not switch the %s off; contact Tavrel technical support.\n");
    return s;
}

// The file is opened only to read its header and is closed before any box appears. Each failure
// shows its own box and returns false, so the caller needs no message of its own.
bool tcFileDownloaderDlg::confirmImage(QWidget *parent, const QString &path)
{
    const QString error = QStringLiteral("Error");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        QMessageBox::critical(parent, error, QStringLiteral("File open failed"));
        return false;
    }
    const tcTbnHeader h = parseTbnHeader(f);
    f.close();
    if (!h.complete) {
        QMessageBox::critical(parent, error, QStringLiteral("This does not appear to be an RN38 file."));
        return false;
    }
    // Both the wanted and the found signature are shown, so the user can see the mismatch.
    if (!h.signatureOk()) {
        QMessageBox::critical(parent, error,
                              QStringLiteral("This does not appear to be an RN38 file!\n")
                                  + QStringLiteral("\nSignature wanted: ")
                                  + QLatin1String(tcTbnHeader::kWantedSignature.data())
                                  + QStringLiteral("\nSignature found: ") + h.signature);
        return false;
    }
    const QString text = h.signature + QStringLiteral("\nAP Version: ") + h.apVersion
                         + QStringLiteral("\nDSP Version: ") + h.dspVersion + QStringLiteral("\nBuild Date: ")
                         + h.buildDate;
    // Yes rewrites the processor's firmware: Enter alone answers No.
    return QMessageBox::question(parent, QStringLiteral("Verify Download"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
           == QMessageBox::Yes;
}

// These flags give a title bar without the system close button, so Cancel is the visible way to
// stop.
tcFileDownloaderDlg::tcFileDownloaderDlg(const QString &path, tcFileDownloader::SendFn send, QWidget *parent,
                                         tcFileDownloader::Settings settings)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Download Progress"));
    setModal(true);

    // The engine and the timer are children of the dialog and are deleted with it.
    m_engine = new tcFileDownloader(path, std::move(settings), std::move(send), this);
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    // The tick reaches the engine only between the first show and finish() or done(), which both
    // stop the timer.
    connect(m_timer, &QTimer::timeout, m_engine, &tcFileDownloader::slot_timer);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_label = new QLabel(QStringLiteral("Down Loading..."), this);
    m_label->setObjectName(QStringLiteral("label_STATUS"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setMinimumWidth(320);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("pushBtn_CANCEL"));
    connect(m_cancel, &QPushButton::clicked, this, &tcFileDownloaderDlg::reject);

    connect(m_engine, &tcFileDownloader::sig_percent, m_progress, &QProgressBar::setValue);
    connect(m_engine, &tcFileDownloader::sig_label, m_label, &QLabel::setText);
    // Once the engine reports flashing, Cancel stays disabled; nothing here enables it again.
    connect(m_engine, &tcFileDownloader::sig_flashing, m_cancel, [this] { m_cancel->setEnabled(false); });
    connect(m_engine, &tcFileDownloader::sig_finished, this, &tcFileDownloaderDlg::finish);

    auto *top = new QVBoxLayout(this);
    top->addWidget(m_progress);
    top->addWidget(m_label);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_cancel);
    top->addLayout(row);
}

tcFileDownloaderDlg::~tcFileDownloaderDlg() = default;

void tcFileDownloaderDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // This guard keeps a dialog that is shown again from starting the engine a second time.
    if (m_started)
        return;
    m_started = true;
    m_timer->start();
    // After the dialog is up, so that an image that fails at once still shows its box here.
    QTimer::singleShot(0, m_engine, &tcFileDownloader::start);
}

// Cancel is disabled and the timer stopped before the modal box, so no tick reaches the engine
// while the box waits. accept() and reject() then pass through done().
void tcFileDownloaderDlg::finish(bool ok, const QString &message)
{
    m_cancel->setEnabled(false);
    m_timer->stop();
    if (ok) {
        QMessageBox::information(this, QStringLiteral("Download Success"), message);
        accept();
    } else {
        QMessageBox::critical(this, QStringLiteral("Download Error"), message);
        reject();
    }
}

// Cancel, Escape and finish() all arrive here, so cancel() is called on every close, even after
// the engine has finished.
void tcFileDownloaderDlg::done(int result)
{
    m_timer->stop();
    m_engine->cancel();
    QDialog::done(result);
}
