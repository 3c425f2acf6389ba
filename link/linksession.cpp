#include "link/linksession.h"

#include "link/tcqtcp.h"

namespace rn38 {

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
    return sent;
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
    if (code == TCP_STATUS_UP)
        self->m_failures.store(0);
    else if (code == TCP_STATUS_CLOSED)
        self->m_failures.fetch_add(1);
    if (self->m_options.models.events)
        self->m_options.models.events->linkStatus(code);
    if (self->m_destroying.load()) {
        self->statusArrived(code);  // the destructor's thread: the home thread
        return;
    }
    QMetaObject::invokeMethod(self, [self, code] { self->statusArrived(code); }, Qt::QueuedConnection);
}

int LinkSession::onRetryDelay(void *context)
{
    auto *self = static_cast<LinkSession *>(context);
    return self->m_options.policy.retryDelayMs(self->m_failures.load());
}

void LinkSession::onFrame(void *context, std::span<const uint8_t> frame)
{
    auto *self = static_cast<LinkSession *>(context);
    if (const auto result = decodeLoginResult(frame))
        QMetaObject::invokeMethod(self, [self, r = *result] { self->loginAnswered(r); }, Qt::QueuedConnection);
    dispatchMessage(self->m_options.models, frame);
    if (self->m_options.frameTap)
        self->m_options.frameTap(frame);
}

// ---- State (home thread) ----------------------------------------------------------

void LinkSession::statusArrived(int code)
{
    switch (code) {
    case TCP_STATUS_CONNECTING:
        enter(State::Trying);
        break;
    case TCP_STATUS_UP:
        if (m_options.skipLogin) {
            accept();
            return;
        }
        if (m_options.loginWord) {
            if (const std::optional<uint32_t> word = m_options.loginWord())
                sendLogin(sender(), *word);
        }
        enter(State::Pending);
        break;
    case TCP_STATUS_CLOSED:
    case TCP_STATUS_DESTROYED:
        enter(State::Offline);
        break;
    default:
        break;
    }
}

void LinkSession::loginAnswered(uint16_t result)
{
    Q_EMIT sig_login_result(result);
    if (result == kLoginRejected)
        enter(State::Rejected);
    else
        accept();
}

void LinkSession::accept()
{
    if (m_options.meterTarget) {
        if (const std::optional<MeterTarget> t = m_options.meterTarget())
            sendMeterStart(sender(), t->udpPort, t->streamNumber);
    }
    enter(State::Online);
}

void LinkSession::enter(State s)
{
    m_state = s;
    Q_EMIT sig_state(s);
}

} // namespace rn38
