/*
 * Keeps one processor's control link on a LinkSession: start() hands the session the mirrored
 * models, the log-in word, a fresh meter stream number per connection and the retry policy, and
 * listens for its state reports. stateChanged() maps those reports to tcLinkState and keeps the
 * reconnect, ping and meter bookkeeping. frameArrived() runs on the receive thread, touching only
 * the atomic flag and the mutex-guarded version and posting the rest to the owner's thread.
 * tick(), every kPingMs, sends the version query as a ping and restarts a meter stream that fell
 * silent.
 */
#include "monlink.h"

#include "monlog.h"

#include "link/linksession.h"
#include "link/tcqtcp.h"

#include <QHostAddress>

namespace rn38 {

MonitorLink::MonitorLink(const Options &options, QObject *parent) : QObject(parent), m_opt(options)
{
    // Host byte order, matching the sender addresses routed by the meter hub; an unparsable
    // address gives 0.
    m_address = QHostAddress(m_opt.address).toIPv4Address();
}

MonitorLink::~MonitorLink() { stop(); }

void MonitorLink::start()
{
    // A running session makes this a no-op; after stop() a new session can be built.
    if (m_session)
        return;
    LinkSessionOptions so;
    so.address = m_opt.address.toStdString();
    so.port = m_opt.port;
    so.models = {&m_live, &m_globals, &m_table, nullptr};
    // The word is copied into the callback, which returns it on every log-in attempt.
    so.loginWord = [word = m_opt.loginWord]() -> std::optional<uint32_t> { return word; };
    // A new stream number each time, so packets still on their way from an earlier
    // stream are told apart.
    so.meterTarget = [this]() -> std::optional<MeterTarget> {
        // The uint8_t counter wraps from 255 to 0.
        m_stream = uint8_t(m_stream + 1);
        return MeterTarget{m_opt.meterPort, m_stream};
    };
    so.pingMs = 0; // tick() asks the version instead: PING gets no answer to time
    so.frameTap = [this](std::span<const uint8_t> frame) { frameArrived(frame); };
    so.policy.firstRetryMs = kFirstBackoffMs;
    so.policy.maxRetryMs = kMaxBackoffMs;
    so.policy.retryJitter = kRetryJitter;
    so.policy.silenceMs = kSilentMs;
    so.policy.loginTimeoutMs = kSilentMs;
    // Set before the session exists so the owner sees Trying before any state the session reports.
    setState(tcLinkState::Trying);
    m_session = std::make_unique<LinkSession>(std::move(so));
    m_session->transport().setSendLimitMs(kSendLimitMs);
    connect(m_session.get(), &LinkSession::sig_state, this, [this](LinkSession::State s) { stateChanged(int(s)); });
}

void MonitorLink::stop()
{
    if (!m_session)
        return;
    // The session's last report comes from its destructor; the monitor is stopping and
    // does not hear it.
    m_session->disconnect(this);
    m_session.reset(); // joins the receive thread
}

tcVersionInfo MonitorLink::version() const
{
    std::lock_guard lock(m_versionMutex);
    return m_version;
}

// Receive thread. The time of the answer is taken here, so the round trip excludes the wait in the
// owner's event queue: a query sent at 1000 ms and answered at 1040 ms gives 40 ms.
void MonitorLink::frameArrived(std::span<const uint8_t> frame)
{
    switch (tcMsgCode(frameCode(frame))) {
    case tcMsgCode::GLOBAL_VALUES: m_globalsSeen.store(true); break;
    case tcMsgCode::VERSION_INFO: {
        {
            std::lock_guard lock(m_versionMutex);
            m_version = decodeVersionInfo(frame);
        }
        const int64_t at = now();
        QMetaObject::invokeMethod(
            this,
            [this, at] {
                if (m_pingSentMs >= 0) {
                    m_rttMs = at - m_pingSentMs;
                    m_pingSentMs = -1;
                }
                // sig_changed is emitted only for the first version on this object, not for each
                // ping answer.
                if (!m_versionKnown) {
                    m_versionKnown = true;
                    emit sig_changed();
                }
            },
            Qt::QueuedConnection);
        break;
    }
    default: break;
    }
}

void MonitorLink::stateChanged(int state)
{
    switch (LinkSession::State(state)) {
    case LinkSession::State::Trying:
        // A reconnect is counted only when a new attempt follows a period online; the first
        // connection and failed retries do not count.
        if (m_wasOnline)
            ++m_reconnects;
        m_wasOnline = false;
        m_pingSentMs = -1;
        m_lastMeterMs = -1;
        m_globalsSeen.store(false);
        setState(tcLinkState::Trying);
        break;
    case LinkSession::State::Pending: setState(tcLinkState::Pending); break;
    case LinkSession::State::Online:
        // The session has sent METER_START; the version query is the first ping.
        m_refused = false;
        m_wasOnline = true;
        setState(tcLinkState::Online);
        // The meter restart clock starts from going online, so METER_START is repeated only after
        // kMeterRestartMs without a packet.
        m_lastMeterMs = now();
        m_pingSentMs = now();
        send(buildVersionQuery());
        break;
    case LinkSession::State::Offline:
        if (m_state == tcLinkState::Online)
            monInfo(QStringLiteral("%1: link lost").arg(m_opt.address));
        setState(tcLinkState::Offline);
        break;
    case LinkSession::State::Rejected:
        // Only the first refusal of a run is logged; m_refused is cleared once a log-in succeeds.
        if (!m_refused)
            monWarning(QStringLiteral("%1: log-in refused").arg(m_opt.address));
        m_refused = true;
        setState(tcLinkState::Offline);
        // Tried again with the backoff: the word may be set right on the processor.
        m_session->transport().close();
        break;
    }
}

void MonitorLink::setState(tcLinkState s)
{
    m_state = s;
    emit sig_changed();
}

void MonitorLink::meterArrived()
{
    m_lastMeterMs = now();
    if (m_session)
        m_session->noteMeterPacket();
}

// False with no session or no connection; true only when the whole frame length was written.
bool MonitorLink::send(tcMsgFrame f)
{
    if (!m_session || !m_session->isConnected())
        return false;
    return sendMessage(m_session->sender(), f) == int(f.length);
}

void MonitorLink::tick()
{
    if (m_state != tcLinkState::Online)
        return;
    const int64_t t = now();
    // With the last packet at 10000 ms, t = 15001 is over 5000, so METER_START is sent again with
    // the same stream number and the clock reset, which spaces further restarts 5 s apart.
    if (m_lastMeterMs >= 0 && t - m_lastMeterMs > kMeterRestartMs) {
        send(buildMeterStart(m_opt.meterPort, m_stream));
        m_lastMeterMs = t;
    }
    // An unanswered query younger than kSilentMs keeps its send time, so the next answer is timed
    // from it; an older one is replaced by this query's time.
    if (m_pingSentMs < 0 || t - m_pingSentMs > kSilentMs)
        m_pingSentMs = t;
    send(buildVersionQuery());
}

bool MonitorLink::takePreset(int index)
{
    // Slots are 0..131; out-of-range indexes and a link that is not online return false without
    // sending.
    if (!online() || index < 0 || index >= int(kPresetSlots))
        return false;
    return send(buildPresetTake(uint8_t(index)));
}

} // namespace rn38
