/*
 * Runs a firmware transfer one block at a time. start reads the whole file into memory, checks its
 * size and sends block 1; each acknowledged block triggers the next until the last, after which
 * the engine waits for the processor to finish writing flash. Replies enter on the receive thread
 * through onFlashReply, which checks them only against atomic copies of the block number and count
 * and emits signals queued back to the GUI-thread slots. Those slots and slot_timer's countdowns
 * own all other state, and m_finished makes the first success or failure final.
 */
#include "tcfiledownloader.h"

#include <algorithm>

#include <QFile>

#include "devlog.h"

tcFileDownloader::tcFileDownloader(const QString &path, Settings settings, SendFn send, QObject *parent)
    : QObject(parent), m_path(path), m_settings(std::move(settings)), m_send(std::move(send))
{
    // Queued connections move each reply's handling onto this object's thread, so the slots never
    // run on the receive thread.
    connect(this, &tcFileDownloader::sig_downloader_status, this, &tcFileDownloader::slot_downloader_status,
            Qt::QueuedConnection);
    connect(this, &tcFileDownloader::sig_downloader_progress, this, &tcFileDownloader::slot_downloader_progress,
            Qt::QueuedConnection);
    connect(this, &tcFileDownloader::sig_downloader_ack, this, &tcFileDownloader::slot_downloader_ack,
            Qt::QueuedConnection);
}

tcFileDownloader::~tcFileDownloader() = default;

QString tcFileDownloader::message(const QString &format) const
{
    QString s = format;
    return s.replace(QLatin1String("%s"), m_settings.deviceWord);
}

QString tcFileDownloader::statusText() const
{
    std::lock_guard lock(m_textMutex);
    return m_statusText;
}

void tcFileDownloader::setStatusText(const QString &text)
{
    std::lock_guard lock(m_textMutex);
    m_statusText = text;
}

void tcFileDownloader::start()
{
    m_offset = 0;
    m_block = 0;
    m_flashing = false;
    m_finished = false;
    m_replyTicks = m_settings.replyTimeout;
    m_flashTicks = m_settings.flashTimeout;

    m_image.clear();
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("File read failed"));
        return;
    }
    m_size = f.size();
    // Rounds up: 2500 bytes in 1024-byte blocks gives 3 blocks, and the last one carries 452
    // bytes.
    const qint64 blocks = (m_size + m_settings.blockSize - 1) / m_settings.blockSize;
    // An empty image would never reach its last block; more than 65535 blocks cannot be
    // numbered on the wire.
    if (m_size <= 0 || blocks > 0xFFFF) {
        fail(m_size <= 0 ? QStringLiteral("File read failed") : QStringLiteral("File too large"));
        return;
    }
    // One reading of exactly the measured size: a file that grows or shrinks while it is
    // read is not an image to flash.
    m_image = f.read(m_size + 1);
    if (m_image.size() != m_size) {
        m_image.clear();
        fail(QStringLiteral("File read failed"));
        return;
    }
    m_blockCount = uint16_t(blocks);
    m_blockCountShared = m_blockCount;
    sendBlock();
}

void tcFileDownloader::sendBlock()
{
    const qint64 want = std::min<qint64>(m_settings.blockSize, m_size - m_offset);
    if (want <= 0 || m_offset + want > m_image.size()) {
        fail(QStringLiteral("File read failed"));
        return;
    }
    const auto *data = reinterpret_cast<const uint8_t *>(m_image.constData()) + m_offset;
    m_offset += want;
    // Block numbers start at 1, and m_block is stored before sending so that a reply arriving at
    // once already matches it.
    const uint16_t number = uint16_t(m_block + 1);
    m_block = number;
    if (m_send && !m_send(number, m_blockCount, std::span<const uint8_t>(data, size_t(want))))
        qCWarning(lcLinkDev) << "flash block" << number << "not sent";
}

void tcFileDownloader::onFlashReply(int block, int count, int status, const QString &text)
{
    // Only acknowledgements and completion must match the outstanding block; text and failure
    // replies apply whatever their numbers are.
    const bool matches = block == m_block.load() && count == m_blockCountShared.load();
    switch (status) {
    case StatusAck:
        if (matches) {
            emit sig_downloader_progress(block, count);
            emit sig_downloader_ack(block, count);
        }
        break;
    case StatusDone:
        if (matches)
            emit sig_downloader_status(StatusDone);
        break;
    case StatusText:
        setStatusText(text);
        emit sig_downloader_status(StatusText);
        break;
    case StatusFailed:
        setStatusText(text);
        emit sig_downloader_status(StatusFailed);
        break;
    case StatusTextProgress:
        setStatusText(text);
        emit sig_downloader_progress(block, count);
        emit sig_downloader_status(StatusText);
        break;
    default: break;
    }
}

void tcFileDownloader::slot_downloader_ack(int number, int count)
{
    if (m_finished || number != m_block.load())
        return;
    // After the final block is acknowledged (m_block equals m_blockCount), no more data is sent
    // and the flash time-out replaces the reply time-out.
    if (m_block < m_blockCount) {
        m_replyTicks = m_settings.replyTimeout;
        sendBlock();
    } else {
        m_flashTicks = m_settings.flashTimeout;
        m_flashing = true;
        emit sig_label(message(m_settings.msgFlashing));
        emit sig_flashing();
    }
}

void tcFileDownloader::slot_downloader_progress(int number, int count)
{
    if (m_finished)
        return;
    // Example: block 2 of 3 gives 66 percent.
    const qint64 pct = count <= 0 ? 0 : qint64(number) * 100 / count;
    emit sig_percent(int(std::clamp<qint64>(pct, 0, 100)));
}

void tcFileDownloader::slot_timer()
{
    if (m_finished)
        return;
    if (m_flashing) {
        // Each tick is one slot_timer call; with the defaults the flash write may take 30 ticks
        // and each block reply 10.
        if (--m_flashTicks <= 0)
            fail(message(m_settings.msgFlashNoReply));
    } else if (--m_replyTicks <= 0) {
        fail(message(m_settings.msgNoReply));
    }
}

void tcFileDownloader::fail(const QString &text)
{
    setStatusText(text);
    // Called directly rather than through the signal, so a failure ends the engine at once on this
    // thread.
    slot_downloader_status(StatusFailed);
}

void tcFileDownloader::slot_downloader_status(int code)
{
    if (m_finished)
        return;
    switch (code) {
    case StatusDone:
        m_finished = true;
        emit sig_finished(true, message(m_settings.msgSuccess));
        break;
    case StatusText: emit sig_label(statusText()); break;
    case StatusFailed:
        m_finished = true;
        emit sig_finished(false, QStringLiteral("Error: ") + statusText());
        break;
    default: break;
    }
}

void tcFlashReplyRoute::publish(tcFileDownloader *downloader)
{
    std::lock_guard lock(m_mutex);
    m_downloader = downloader;
}

bool tcFlashReplyRoute::deliver(int block, int count, int status, const QString &text)
{
    std::lock_guard lock(m_mutex);
    if (!m_downloader)
        return false;
    m_downloader->onFlashReply(block, count, status, text);
    return true;
}
