// tcPresetGrabber: fetches one processor preset into a scratch map ("grab") or stores a
// map and its record into a processor slot ("push"), waiting for the processor's answer.
// Owned by the main window (one grabber with a scratch map, one pusher without) or a test.
// Threads: grab_preset/push_preset on the GUI thread; the receive-side calls
// (scratchMap, markGrabDone, entryArrived) and abort() from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include <QString>

class tcParamMap;
class tcMsgSender;
struct tcPresetEntry;

// How an engine reaches the control link; the owner supplies it.
struct tcPresetLinkAccess
{
    // The transport as a sender, null while there is none.
    std::function<tcMsgSender *()> sender;
    // True while the control connection is up.
    std::function<bool()> isUp;
    // Called with true before a wait and false after (the busy cursor); may be empty.
    std::function<void(bool)> busy;
};

class tcPresetGrabber final
{
public:
    static constexpr uint8_t kIdle = 255;
    // Longest wait for one answer; a processor that stays silent ends the wait.
    static constexpr int kDefaultTimeoutMs = 10000;

    // `withMap`: the fetching instance, with its own scratch map.
    tcPresetGrabber(tcPresetLinkAccess link, bool withMap);
    ~tcPresetGrabber();
    tcPresetGrabber(const tcPresetGrabber &) = delete;
    tcPresetGrabber &operator=(const tcPresetGrabber &) = delete;

    // Sends PRESET_FETCH and processes events until the last part has arrived, the
    // connection drops, abort() is called or the time-out passes; then copies the whole
    // scratch map into `dest` when given. -1 for index 255, and while another grab or push
    // of this engine waits further down the stack (nothing is sent: its answer would end
    // that wait with this one's values); else 0 (also when cut short: the scratch map
    // then holds what arrived).
    int grab_preset(uint8_t index, tcParamMap *dest);
    // Sends `map` as PARAM_VALUES into slot `index`, then `entry` as one PRESET_ENTRIES
    // record, and waits as above for the processor's PRESET_ENTRIES for that index.
    // -1 for index 255 or while this engine waits already, else 0. The index stays set
    // afterwards.
    int push_preset(uint8_t index, const tcParamMap &map, const tcPresetEntry &entry);

    // True when the last wait ended by its answer (not by a drop, abort or time-out).
    bool lastWaitAnswered() const { return m_answered; }
    // True from the start of a grab or push until after its last busy call (GUI thread):
    // meanwhile this engine and its caller are on the stack under the wait's event loop.
    bool waiting() const { return m_running > 0; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    // Receive side. Thread safe.
    tcParamMap *scratchMap() { return m_map.get(); }
    const tcParamMap *scratchMap() const { return m_map.get(); }
    void markGrabDone() { m_done.store(1, std::memory_order_release); }
    // A PRESET_ENTRIES record for `index` arrived: done if this engine waits for it.
    void entryArrived(int index);
    // Ends a running wait (the link went down).
    void abort() { m_abort.store(true, std::memory_order_release); }

    uint8_t index() const { return m_index.load(std::memory_order_acquire); }
    bool done() const { return m_done.load(std::memory_order_acquire) != 0; }

private:
    void waitForDone();
    // Arms the wait for `index` (busy meanwhile), hands the sender to `send` while the link
    // is up and waits for the answer; the index goes back to idle unless `keepIndex`.
    void sendAndWait(uint8_t index, bool keepIndex, const std::function<void(tcMsgSender *)> &send);

    tcPresetLinkAccess m_link;
    std::unique_ptr<tcParamMap> m_map;
    std::atomic<uint8_t> m_done{0};
    std::atomic<uint8_t> m_index{kIdle};
    std::atomic<bool> m_abort{false};
    bool m_answered = false;
    int m_running = 0; // sendAndWait calls on the stack (GUI thread)
    int m_timeoutMs = kDefaultTimeoutMs;
};

// Preset commands to the processor. Nothing is sent without a sender (off-line).
// PARAM_VALUES of `map` into slot `index`, then PRESET_NAME; does not wait.
void savePresetToProcessor(tcMsgSender *s, const tcParamMap &map, int index, const QString &name);
// PRESET_TAKE.
void takePreset(tcMsgSender *s, int index);
// PRESET_CLEAR, only when 1 <= count <= 132, first < 132 and first + count <= 132.
void clearPresets(tcMsgSender *s, int first, int count);
// PRESET_NAME (8 characters at most).
void renamePreset(tcMsgSender *s, int index, const QString &name);
// PRESET_LOCK with 0 (unlock), 1 (lock) or 2 (factory lock).
void lockPreset(tcMsgSender *s, int index, int value);
