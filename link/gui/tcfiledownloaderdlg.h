// tcFileDownloaderDlg ("Download Progress"): the modal progress dialog around one
// tcFileDownloader. Created by the main window's update slot, which publishes engine() as
// the receiver of FLASH_REPLY while the dialog runs. GUI thread; the engine's
// onFlashReply() is the only call another thread may make.
#pragma once

#include <QDialog>

#include "link/tcfiledownloader.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class tcFileDownloaderDlg final : public QDialog
{
    Q_OBJECT
public:
    // The settings of a processor update: the flash no-reply message ends with whom to call.
    static tcFileDownloader::Settings updateSettings();

    // Checks the header of `path` and asks the user to confirm it, with the "Error" and
    // "Verify Download" boxes. True when the user said Yes to a valid image.
    static bool confirmImage(QWidget *parent, const QString &path);

    tcFileDownloaderDlg(const QString &path, tcFileDownloader::SendFn send, QWidget *parent = nullptr,
                        tcFileDownloader::Settings settings = updateSettings());
    ~tcFileDownloaderDlg() override;

    tcFileDownloader *engine() const { return m_engine; }
    // The one-second tick; tests stop it and call engine()->slot_timer() themselves.
    QTimer *timer() const { return m_timer; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void finish(bool ok, const QString &message);

    tcFileDownloader *m_engine = nullptr;
    QTimer *m_timer = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_label = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_started = false;
};
