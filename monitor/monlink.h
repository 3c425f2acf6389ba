#pragma once
// rn38::MonitorLink: the monitor's control link to one processor, headless, on a link session:
// connect, log in with the remembered word, start the meter stream to the fleet's port,
// ask the version every 2 s as a ping (its answer gives the round-trip time and keeps the
// silence watchdog fed), and reconnect after any loss, a refused log-in included, with a
// backoff of 1 s doubling to 30 s, with jitter. A silent, refusing or garbling processor
// affects only its own link.
// Owner: the monitor's device record. Threads: the session's receive thread decodes into
// the models (atomic per value); everything else runs on the owner's thread, and no send
// there waits longer than kSendLimitMs for a processor that stopped reading.

#include "link/msgcodec.h"
#include "link/tclinkstate.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "store/tcpresettable.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace rn38 {

class LinkSession;

class MonitorLink final : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString address; // dotted IPv4
        uint16_t port = kControlPort;
        uint32_t loginWord = 0;         // the device's remembered word; never logged
        uint16_t meterPort = 0;         // the fleet's meter socket
        std::function<int64_t()> clock; // monotonic milliseconds
    };
    static constexpr int kFirstBackoffMs = 1000;
    static constexpr int kMaxBackoffMs = 30000;
    static constexpr int kPingMs = 2000;
    static constexpr int kSilentMs = 6500;       // no answer for this long: the link is dropped
    static constexpr int kMeterRestartMs = 5000; // no meter packet for this long: METER_START again
    static constexpr double kRetryJitter = 0.4;  // each retry wait is 60..100 % of the backoff
    static constexpr int kSendLimitMs = 100;     // a send the processor does not take drops the link

    MonitorLink(const Options &options, QObject *parent = nullptr);
    ~MonitorLink() override;

    // Starts connecting; stop() ends the link and its retries.
    void start();
    void stop();

    tcLinkState state() const { return m_state; }
    bool online() const { return m_state == tcLinkState::Online; }
    bool refused() const { return m_refused; }
    // The stream number of the last METER_START (packets of other streams are stale).
    uint8_t streamNumber() const { return m_stream; }
    uint32_t address() const { return m_address; } // host byte order
    uint64_t reconnects() const { return m_reconnects; }
    double pingRttSeconds() const { return m_rttMs < 0 ? -1.0 : double(m_rttMs) / 1000.0; }
    tcVersionInfo version() const;
    bool versionKnown() const { return m_versionKnown; }
    // True once the processor sent its system values on this link.
    bool globalsKnown() const { return m_globalsSeen.load(); }

    // The processor's state as mirrored on this link (thread safe per value).
    const tcParamMap &live() const { return m_live; }
    const tcGlobalMap &globals() const { return m_globals; }
    const tcPresetTable &table() const { return m_table; }

    // A meter packet of this link's stream arrived (owner's thread).
    void meterArrived();
    // Every 2 s from the owner: ping, and restart a meter stream that stopped.
    void tick();
    // Takes preset slot `index` (0..131); false when not online.
    bool takePreset(int index);

signals:
    // State, refusal or version changed (owner's thread).
    void sig_changed();

private:
    void stateChanged(int state); // LinkSession::State, owner's thread
    // Receive thread: every frame, after the session applied it to the models.
    void frameArrived(std::span<const uint8_t> frame);
    void setState(tcLinkState s);
    int64_t now() const { return m_opt.clock(); }
    bool send(tcMsgFrame f);

    Options m_opt;
    uint32_t m_address = 0;
    tcParamMap m_live;
    tcGlobalMap m_globals;
    tcPresetTable m_table;

    tcLinkState m_state = tcLinkState::None;
    bool m_refused = false;
    bool m_wasOnline = false; // the link was up since the last attempt began
    uint8_t m_stream = 0;
    uint64_t m_reconnects = 0;
    int64_t m_rttMs = -1;
    int64_t m_lastMeterMs = -1;
    int64_t m_pingSentMs = -1; // the version query in flight, -1 none
    bool m_versionKnown = false;

    // Written on the receive thread.
    std::atomic<bool> m_globalsSeen{false};
    mutable std::mutex m_versionMutex;
    tcVersionInfo m_version;

    // Last member: its thread ends first, while everything it touches still exists.
    std::unique_ptr<LinkSession> m_session;
};

} // namespace rn38
