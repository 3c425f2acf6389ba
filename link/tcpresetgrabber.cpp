/*
 * Implements the waiting preset exchange and the one-shot preset commands. grab_preset and
 * push_preset go through sendAndWait, which arms the awaited index, sends through the
 * owner-supplied sender and runs a nested event loop. That loop ends when the receive side marks
 * the answer, the link drops, abort is called or the time-out passes. The free functions check
 * their slot ranges and send a single command without waiting.
 */
#include "tcpresetgrabber.h"

#include "link/msgcodec.h"
#include "model/tcparammap.h"
#include "store/storelog.h"
#include "store/tcpresetentry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

tcPresetGrabber::tcPresetGrabber(tcPresetLinkAccess link, bool withMap)
    : m_link(std::move(link)), m_map(withMap ? std::make_unique<tcParamMap>() : nullptr)
{}

tcPresetGrabber::~tcPresetGrabber() = default;

void tcPresetGrabber::entryArrived(int index)
{
    // Records for any other slot are ignored, so a stale answer cannot end the current wait.
    if (index >= 0 && index == int(m_index.load(std::memory_order_acquire)))
        m_done.store(1, std::memory_order_release);
}

void tcPresetGrabber::waitForDone()
{
    // A nested event loop: queued signals (the link going down among them) keep being
    // served while the answer is awaited.
    m_answered = false;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    // Checked once before the loop starts and then every 2 ms; done() is tested first, so an
    // answer that arrives together with a drop still counts as answered.
    auto finished = [&] {
        if (done()) {
            m_answered = true;
            return true;
        }
        return m_abort.load(std::memory_order_acquire) || !(m_link.isUp && m_link.isUp())
               || clock.elapsed() >= m_timeoutMs;
    };
    if (finished())
        return;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (finished())
            loop.quit();
    });
    tick.start();
    loop.exec();
}

void tcPresetGrabber::sendAndWait(uint8_t index, bool keepIndex, const std::function<void(tcMsgSender *)> &send)
{
    // The counter keeps waiting() true for the whole call, so a grab started from an event served
    // by the nested loop is refused.
    ++m_running;
    m_index.store(index, std::memory_order_release);
    // The flags are reset before sending, because an answer may arrive as soon as the command
    // leaves.
    m_done.store(0, std::memory_order_release);
    m_abort.store(false, std::memory_order_release);
    m_answered = false;
    if (m_link.busy)
        m_link.busy(true);
    tcMsgSender *s = m_link.sender ? m_link.sender() : nullptr;
    // With no sender or the link down, nothing is sent and no wait happens, yet the public callers
    // still return 0.
    if (s && m_link.isUp && m_link.isUp()) {
        send(s);
        waitForDone();
    }
    if (!keepIndex)
        m_index.store(kIdle, std::memory_order_release);
    if (m_link.busy)
        m_link.busy(false);
    --m_running;
}

int tcPresetGrabber::grab_preset(uint8_t index, tcParamMap *dest)
{
    if (index == kIdle || waiting())
        return -1;
    qCDebug(lcStore, "tcPresetGrabber::grab_preset %d", int(index));
    sendAndWait(index, false, [index](tcMsgSender *s) { sendPresetFetch(s, index); });
    // Copied only by an engine built with a scratch map; the pusher has none.
    if (dest && m_map)
        dest->copyFrom(*m_map);
    return 0;
}

int tcPresetGrabber::push_preset(uint8_t index, const tcParamMap &map, const tcPresetEntry &entry)
{
    if (index == kIdle || waiting())
        return -1;
    qCDebug(lcStore, "tcPresetGrabber::push_preset %d", int(index));
    sendAndWait(index, true, [&](tcMsgSender *s) {
        sendParamsAsPreset(s, index, map);
        sendPresetEntry(s, index, entry);
    });
    return 0;
}

void savePresetToProcessor(tcMsgSender *s, const tcParamMap &map, int index, const QString &name)
{
    if (!s || index < 0 || index >= int(kPresetSlots))
        return;
    sendParamsAsPreset(s, uint8_t(index), map);
    sendPresetName(s, uint8_t(index), name.left(8).toLatin1().toStdString());
}

void takePreset(tcMsgSender *s, int index)
{
    if (s && index >= 0 && index < 256)
        sendPresetTake(s, uint8_t(index));
}

void clearPresets(tcMsgSender *s, int first, int count)
{
    // first + count may reach kPresetSlots but not pass it, so a range running past the last slot
    // sends nothing.
    if (s && count >= 1 && count <= int(kPresetSlots) && first >= 0 && first < int(kPresetSlots)
        && first + count <= int(kPresetSlots))
        sendPresetClear(s, uint16_t(first), uint16_t(count));
}

void renamePreset(tcMsgSender *s, int index, const QString &name)
{
    if (s && index >= 0 && index < int(kPresetSlots))
        sendPresetName(s, uint8_t(index), name.left(8).toLatin1().toStdString());
}

void lockPreset(tcMsgSender *s, int index, int value)
{
    if (s && index >= 0 && index < int(kPresetSlots) && value >= 0 && value <= 2)
        sendPresetLock(s, uint8_t(index), uint8_t(value));
}
