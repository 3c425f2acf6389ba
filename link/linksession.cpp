#include "link/linksession.h"

#include "link/tclinklog.h"
#include "link/tcqtcp.h"

#include <QRandomGenerator>

#include <algorithm>
#include <chrono>

namespace rn38 {

int LinkPolicy::retryDelayMs(int failures) const
{
    if (failures <= 0 || firstRetryMs <= 0)
        return 0;
    const int cap = std::max(firstRetryMs, maxRetryMs);
    int delay = firstRetryMs;
    for (int i = 1; i < failures && delay < cap; ++i)
        delay = delay > cap / 2 ? cap : delay * 2;
    delay = std::min(delay, cap);
    const double jitter = std::clamp(retryJitter, 0.0, 1.0);
    if (jitter > 0.0) {
        const int spread = int(delay * jitter);
        if (spread > 0)
            delay -= int(QRandomGenerator::global()->bounded(spread + 1));
    }
    return delay;
}

int64_t LinkSession::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

LinkSession::LinkSession(LinkSessionOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_assembler(&LinkSession::onFrame, this)
{
    // Keeps the connection busy, so that a dead peer shows up as a send or receive error.
    if (m_options.pingMs > 0) {
        m_ping.setInterval(m_options.pingMs);
        connect(&m_ping, &QTimer::timeout, this, [this] {
            if (isConnected())
                sendPing(sender());
        });
        m_ping.start();
    }
    const LinkPolicy &policy = m_options.policy;
    m_loginTimer.setSingleShot(true);
    connect(&m_loginTimer, &QTimer::timeout, this, [this] {
        if (m_state == State::Pending)
            dropSilentLink("log-in not answered");
    });
    // Looked at a few times per allowed silence, so a dead link is found within
    // about a quarter of it beyond the limit.
    m_silenceTimer.setInterval(std::max(10, policy.silenceMs / 4));
    connect(&m_silenceTimer, &QTimer::timeout, this, [this] {
        if (m_state == State::Online && nowMs() - m_lastTrafficMs.load() > m_options.policy.silenceMs)
            dropSilentLink("processor silent");
    });
    tcQTcpCallbacks cb;
    cb.context = this;
    cb.onData = &LinkSession::onData;
    cb.onStatus = &LinkSession::onStatus;
    cb.retryDelayMs = &LinkSession::onRetryDelay;
    m_tcp = std::make_unique<tcQTcpClient>(m_options.address, m_options.port, cb);
}

LinkSession::~LinkSession()
{
    m_ping.stop();
    stopWatch();
    // Status 3 comes from inside this call, on this thread: it is handled at once,
    // while reports still queued from the receive thread are dropped with the object.
    m_destroying.store(true);
    m_tcp.reset();
}

tcMsgSender *LinkSession::sender() { return m_tcp.get(); }

bool LinkSession::isConnected() const { return m_tcp && m_tcp->isConnected(); }

uint32_t LinkSession::address() const { return m_tcp ? m_tcp->address() : 0; }

bool LinkSession::logIn(uint32_t word)
{
    tcMsgFrame f = buildLogin(word);
    const bool sent = sendMessage(sender(), f) == int(f.length);
    enter(State::Pending);
    if (sent && m_options.policy.loginTimeoutMs > 0)
        m_loginTimer.start(m_options.policy.loginTimeoutMs);
    return sent;
}

void LinkSession::noteMeterPacket() { m_lastTrafficMs.store(nowMs()); }

void LinkSession::stopWatch()
{
    m_loginTimer.stop();
    m_silenceTimer.stop();
}

void LinkSession::dropSilentLink(const char *why)
{
    qCWarning(lcLink, "%s: closing the link to %s", why, m_options.address.c_str());
    stopWatch();
    // Reports status 0 like any drop: Offline, then a new attempt after the backoff.
    if (m_tcp)
        m_tcp->close();
}

// ---- Transport side (receive thread, except where noted) ------------------------

void LinkSession::onData(void *context, const uint8_t *bytes, int count)
{
    assembleBytes(static_cast<LinkSession *>(context)->m_assembler, bytes, count);
}

void LinkSession::onStatus(void *context, int code)
{
    auto *self = static_cast<LinkSession *>(context);
    // A frame cut by a reconnection is dropped.
    self->m_assembler.requestReset();
    if (code == TCP_STATUS_CLOSED)
        self->m_failures.fetch_add(1);
    if (self->m_options.models.events)
        self->m_options.models.events->linkStatus(code);
    if (self->m_destroying.load()) {
        self->statusArrived(code); // the destructor's thread: the home thread
        return;
    }
    QMetaObject::invokeMethod(
        self, [self, code] { self->statusArrived(code); }, Qt::QueuedConnection);
}

int LinkSession::onRetryDelay(void *context)
{
    auto *self = static_cast<LinkSession *>(context);
    return self->m_options.policy.retryDelayMs(self->m_failures.load());
}

void LinkSession::onFrame(void *context, std::span<const uint8_t> frame)
{
    auto *self = static_cast<LinkSession *>(context);
    self->m_lastTrafficMs.store(nowMs());
    if (const auto result = decodeLoginResult(frame))
        QMetaObject::invokeMethod(
            self, [self, r = *result] { self->loginAnswered(r); }, Qt::QueuedConnection);
    dispatchMessage(self->m_options.models, frame);
    if (self->m_options.frameTap)
        self->m_options.frameTap(frame);
}

// ---- State (home thread) ----------------------------------------------------------

void LinkSession::statusArrived(int code)
{
    if (code != TCP_STATUS_UP)
        stopWatch();
    switch (code) {
    case TCP_STATUS_CONNECTING: enter(State::Trying); break;
    case TCP_STATUS_UP:
        if (m_options.skipLogin) {
            accept();
            return;
        }
        if (m_options.loginWord) {
            if (const std::optional<uint32_t> word = m_options.loginWord()) {
                logIn(*word);
                break;
            }
        }
        enter(State::Pending);
        break;
    case TCP_STATUS_CLOSED:
    case TCP_STATUS_DESTROYED: enter(State::Offline); break;
    default: break;
    }
}

void LinkSession::loginAnswered(uint16_t result)
{
    m_loginTimer.stop();
    Q_EMIT sig_login_result(result);
    if (result == kLoginRejected)
        enter(State::Rejected);
    else
        accept();
}

void LinkSession::accept()
{
    bool streaming = false;
    if (m_options.meterTarget) {
        if (const std::optional<MeterTarget> t = m_options.meterTarget()) {
            sendMeterStart(sender(), t->udpPort, t->streamNumber);
            streaming = true;
        }
    }
    // Success: the backoff starts over.
    m_failures.store(0);
    m_lastTrafficMs.store(nowMs());
    // A processor answers no PING: only a meter stream is a heartbeat to watch.
    if (streaming && m_options.policy.silenceMs > 0)
        m_silenceTimer.start();
    enter(State::Online);
}

void LinkSession::enter(State s)
{
    m_state = s;
    Q_EMIT sig_state(s);
}

} // namespace rn38
