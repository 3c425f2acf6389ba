// tcFileDownloader: sends a firmware image to the processor in numbered FLASH_BLOCKs, one
// outstanding at a time, and follows the processor's FLASH_REPLYs to the end of the flash
// write. Created and driven on the GUI thread by the download dialog; onFlashReply() is the
// one entry for the link's receive thread. Time comes only from slot_timer() calls (the
// dialog's one-second timer), so the state machine never reads a clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

#include <QObject>
#include <QString>

class tcFileDownloader final : public QObject
{
    Q_OBJECT
public:
    struct Settings
    {
        QString deviceWord = QStringLiteral("RN38");
        int blockSize = 1024;
        int replyTimeout = 10; // ticks
        int flashTimeout = 30; // ticks
        // Each %s takes the device word.
        QString msgNoReply = QStringLiteral("No response from the %s.");
        QString msgFlashNoReply = QStringLiteral(
            "No response from the %s after Flash re-progam began.\n\nThis could be a serious problem.\n");
        QString msgSuccess = QStringLiteral("Reboot the %s for the changes to take effect.");
        QString msgFlashing = QStringLiteral("Writing %s Image To Flash ROM...\nThis may take several seconds.");
    };

    enum Status { StatusAck = 0, StatusDone = 1, StatusText = 2, StatusFailed = 3, StatusTextProgress = 4 };

    // Sends one FLASH_BLOCK (block from 1, block count, data of at most blockSize bytes).
    // Returns false when nothing could be handed on.
    using SendFn = std::function<bool(uint16_t block, uint16_t count, std::span<const uint8_t> data)>;

    tcFileDownloader(const QString &path, Settings settings, SendFn send, QObject *parent = nullptr);
    ~tcFileDownloader() override;

    // Measures the file and sends the first block. A file that is empty, too large for a
    // 16-bit block count or unreadable fails at once (sig_finished(false, ...)).
    void start();

    // Ends the download quietly (the user cancelled): nothing more is sent or reported.
    void cancel() { m_finished = true; }

    // Thread safe, non-blocking: the FLASH_REPLY handler's call. Only raises signals.
    void onFlashReply(int block, int count, int status, const QString &text);

    // Formats one of the messages with the device word.
    QString message(const QString &format) const;

    qint64 offset() const { return m_offset; }
    qint64 size() const { return m_size; }
    uint16_t blockCount() const { return m_blockCount; }
    uint16_t block() const { return m_block.load(); }
    bool flashing() const { return m_flashing; }
    bool finished() const { return m_finished; }
    int replyTicks() const { return m_replyTicks; }
    int flashTicks() const { return m_flashTicks; }
    QString statusText() const;

signals:
    // Raised by onFlashReply on the receive thread; connected queued to the slots below.
    void sig_downloader_status(int code);
    void sig_downloader_progress(int block, int count);
    void sig_downloader_ack(int block, int count);

    // For the dialog (GUI thread).
    void sig_percent(int percent);
    void sig_label(const QString &text);
    void sig_flashing();                                // the Cancel button goes off
    void sig_finished(bool ok, const QString &message); // once; success or "Error: ..."

public slots:
    void slot_downloader_status(int code);
    void slot_downloader_progress(int block, int count);
    void slot_downloader_ack(int block, int count);
    // One tick of the reply and flash time-outs.
    void slot_timer();

private:
    void sendBlock();
    void fail(const QString &text);
    void setStatusText(const QString &text);

    QString m_path;
    // The whole image as it was when the download started: every block comes from this
    // one reading, so a file rewritten or replaced meanwhile cannot mix two images.
    QByteArray m_image;
    Settings m_settings;
    SendFn m_send;

    qint64 m_offset = 0;
    qint64 m_size = 0;
    uint16_t m_blockCount = 0;
    std::atomic<uint16_t> m_block{0};
    std::atomic<uint16_t> m_blockCountShared{0}; // m_blockCount for the receive thread
    bool m_flashing = false;
    bool m_finished = false;
    int m_replyTicks = 0;
    int m_flashTicks = 0;

    mutable std::mutex m_textMutex;
    QString m_statusText;
};

// Where the link's FLASH_REPLY handler finds the open download, if any. The main window
// publishes the dialog's engine while the dialog runs; unpublish() waits for a delivery in
// progress, so the engine may be deleted right after it. Thread safe.
class tcFlashReplyRoute final
{
public:
    void publish(tcFileDownloader *downloader);
    void unpublish() { publish(nullptr); }
    // The receive thread's call; false when no download is open (the reply is ignored).
    bool deliver(int block, int count, int status, const QString &text);

private:
    std::mutex m_mutex;
    tcFileDownloader *m_downloader = nullptr;
};
