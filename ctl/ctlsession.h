#pragma once
// tcCtlSession: one command-line session with one processor, on an rn38::LinkSession:
// connects once, logs in, mirrors the live settings, system values and preset table,
// and offers blocking operations that each end by the session's deadline. Owner: the
// command being run. Threads: the link's receive thread decodes into the models and
// raises sig_changed(); everything else (waits, sends) runs on the main thread.

#include "link/linksession.h"
#include "link/msgcodec.h"
#include "link/tcfiledownloader.h"
#include "link/tcqtcp.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "store/tcpresettable.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// How a session step ended. The command turns it into an exit code and a message.
enum class tcCtlResult {
    Ok,
    Unreachable, // the connection attempt failed
    Refused,     // the processor refused the log-in word
    LinkLost,    // the link dropped after it was up
    Timeout,     // the deadline passed before the answer came
    Interrupted, // SIGINT or SIGTERM arrived (see interruptAll)
};

class tcCtlSession final : public QObject, private tcLinkEvents
{
    Q_OBJECT
public:
    // Every wait of the session ends by `deadline` at the latest.
    explicit tcCtlSession(QDeadlineTimer deadline, QObject *parent = nullptr);
    // Ends the transport's thread before the models go.
    ~tcCtlSession() override;

    // One connection attempt to `address` (dotted IPv4) : `port`; Ok once the link is up.
    tcCtlResult open(const std::string &address, uint16_t port);

    // Asks for a password word after a refusal; nullopt gives up.
    using AskWordFn = std::function<std::optional<uint32_t>()>;
    // Sends LOGIN with `word` and waits for the answer; on a refusal asks `ask` (if any)
    // for another word, at most three tries in all. The accepted word is acceptedWord().
    tcCtlResult logIn(uint32_t word, const AskWordFn &ask);
    uint32_t acceptedWord() const { return m_acceptedWord; }

    // Waits until the live settings, the system values and all 132 preset rows have
    // arrived (the processor sends them after the log-in).
    tcCtlResult syncState();
    // A VERSION_QUERY round trip: everything the processor sent before its answer has
    // been applied when it returns Ok.
    tcCtlResult barrier();

    // PRESET_FETCH of slot `index` (0..131); the values land in `dest`.
    tcCtlResult fetchPreset(int index, tcParamMap &dest);
    // Stores `map` into slot `index` with the row `entry`, and waits for the processor's
    // PRESET_ENTRIES for that slot.
    tcCtlResult storePreset(int index, const tcParamMap &map, const tcPresetEntry &entry);

    // Ends every wait of every session at once (a signal arrived); the steps then return
    // Interrupted and the command unwinds, removing what it left half-done. Main thread.
    static void interruptAll();
    static bool interrupted();

    // Waits until `done` holds, the link drops or the deadline passes; the predicate is
    // checked after every message from the processor. Ok, LinkLost, Timeout or Interrupted.
    tcCtlResult waitUntil(const std::function<bool()> &done);
    // Runs the event loop until the deadline or quitWait(); for commands driven by timers.
    tcCtlResult runUntilQuit();
    void quitWait();

    // Sends a finished frame; false when the link could not take it.
    bool send(tcMsgFrame &frame);
    tcMsgSender *sender() { return m_link ? m_link->sender() : nullptr; }
    uint32_t processorAddress() const { return m_link ? m_link->address() : 0; }
    bool linkLost() const { return m_lost.load(); }

    tcParamMap &live() { return m_live; }
    tcGlobalMap &globals() { return m_globals; }
    tcPresetTable &table() { return m_table; }
    tcVersionInfo version() const;
    tcFlashReplyRoute &flashRoute() { return m_flashRoute; }
    QDeadlineTimer deadline() const { return m_deadline; }

signals:
    // Raised on the receive thread after each message and link change (queued to waiters).
    void sig_changed();
    void sig_quit();

private:
    // The link's frame tap (receive thread): which answers have come.
    void frameSeen(std::span<const uint8_t> frame);

    // tcLinkEvents, receive thread.
    void storeVersion(const tcVersionInfo &v) override;
    void loginResult(uint16_t result) override;
    void flashReply(const tcFlashReply &r) override;
    tcParamMap *grabberMap() override { return &m_grabMap; }
    void grabDone() override { m_grabDone.fetch_add(1); }
    void presetEntryArrived(int index) override;
    void linkStatus(int code) override;

    QDeadlineTimer m_deadline;
    tcParamMap m_live;
    tcGlobalMap m_globals;
    tcPresetTable m_table;
    tcParamMap m_grabMap;
    tcLinkModels m_models;
    tcFlashReplyRoute m_flashRoute;

    std::atomic<bool> m_up{false};
    std::atomic<bool> m_lost{false};
    std::atomic<int> m_failedAttempts{0};
    std::atomic<int> m_login{0};
    std::atomic<uint32_t> m_versions{0};
    std::atomic<uint32_t> m_liveComplete{0};
    std::atomic<uint32_t> m_globalMessages{0};
    std::atomic<uint32_t> m_grabDone{0};
    std::atomic<int> m_grabIndex{-1};
    std::array<std::atomic<uint32_t>, kPresetSlots> m_entrySeen{};
    uint32_t m_acceptedWord = 0;

    mutable std::mutex m_versionMutex;
    tcVersionInfo m_version;

    // Last member: its thread is ended first, while everything it touches still exists.
    std::unique_ptr<rn38::LinkSession> m_link;
};
