#include "monlink.h"

#include "monlog.h"

#include "link/tcqtcp.h"

#include <QHostAddress>

// One transport's callbacks: the generation tells a live transport's reports from those
// of one already replaced, whose queued calls may still be on their way.
struct tcMonLinkChannel
{
    tcMonLink *link = nullptr;
    uint32_t generation = 0;
    tcMsgAssembler assembler;
};

tcMonLink::tcMonLink(const Options &options, QObject *parent)
    : QObject(parent), m_opt(options), m_rng(std::random_device{}())
{
    m_address = QHostAddress(m_opt.address).toIPv4Address();
    m_models = {&m_live, &m_globals, &m_table, nullptr};
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &tcMonLink::connectNow);
}

tcMonLink::~tcMonLink() { stop(); }

void tcMonLink::start()
{
    m_wanted = true;
    m_backoffMs = kFirstBackoffMs;
    connectNow();
}

void tcMonLink::stop()
{
    m_wanted = false;
    m_retryTimer.stop();
    ++m_generation;
    m_tcp.reset(); // joins the receive thread
    m_channel.reset();
}

tcVersionInfo tcMonLink::version() const
{
    std::lock_guard lock(m_versionMutex);
    return m_version;
}

void tcMonLink::connectNow()
{
    if (!m_wanted)
        return;
    m_tcp.reset();
    if (m_wasOnline)
        ++m_reconnects;
    m_wasOnline = false;
    m_pingSentMs = -1;
    m_lastMeterMs = -1;
    m_lastHeardMs.store(-1);
    m_globalsSeen.store(false);
    m_channel = std::make_unique<tcMonLinkChannel>();
    m_channel->link = this;
    m_channel->generation = ++m_generation;
    m_channel->assembler.dispatch = &tcMonLink::onFrame;
    m_channel->assembler.context = m_channel.get();
    setState(tcLinkState::Trying);
    tcQTcpCallbacks cb;
    cb.context = m_channel.get();
    cb.onData = &tcMonLink::onData;
    cb.onStatus = &tcMonLink::onStatus;
    m_tcp = std::make_unique<tcQTcpClient>(m_opt.address.toStdString(), m_opt.port, cb);
}

void tcMonLink::onData(void *context, const uint8_t *bytes, int count)
{
    auto *ch = static_cast<tcMonLinkChannel *>(context);
    assembleBytes(ch->assembler, bytes, count);
}

void tcMonLink::onStatus(void *context, int code)
{
    auto *ch = static_cast<tcMonLinkChannel *>(context);
    ch->assembler.requestReset();
    tcMonLink *self = ch->link;
    const uint32_t gen = ch->generation;
    QMetaObject::invokeMethod(
        self, [self, code, gen] { self->handleStatus(code, gen); }, Qt::QueuedConnection);
}

void tcMonLink::onFrame(void *context, std::span<const uint8_t> frame)
{
    auto *ch = static_cast<tcMonLinkChannel *>(context);
    tcMonLink *self = ch->link;
    self->m_lastHeardMs.store(self->now());
    const auto code = tcMsgCode(frameCode(frame));
    if (code == tcMsgCode::LOGIN) {
        if (frame.size() < 8)
            return;
        const uint16_t result = getU16(frame.data() + 6);
        if (result != kLoginAccepted && result != kLoginRejected)
            return;
        const uint32_t gen = ch->generation;
        QMetaObject::invokeMethod(
            self, [self, result, gen] { self->handleLogin(result, gen); }, Qt::QueuedConnection);
        return;
    }
    if (code == tcMsgCode::VERSION_INFO) {
        self->storeVersion(decodeVersionInfo(frame));
        return;
    }
    if (code == tcMsgCode::GLOBAL_VALUES)
        self->m_globalsSeen.store(true);
    dispatchMessage(self->m_models, frame);
}

void tcMonLink::storeVersion(const tcVersionInfo &v)
{
    {
        std::lock_guard lock(m_versionMutex);
        m_version = v;
    }
    const int64_t at = now();
    QMetaObject::invokeMethod(
        this,
        [this, at] {
            if (m_pingSentMs >= 0) {
                m_rttMs = at - m_pingSentMs;
                m_pingSentMs = -1;
            }
            if (!m_versionKnown) {
                m_versionKnown = true;
                emit sig_changed();
            }
        },
        Qt::QueuedConnection);
}

void tcMonLink::handleStatus(int code, uint32_t generation)
{
    if (generation != m_generation || !m_wanted)
        return;
    switch (code) {
    case TCP_STATUS_UP:
        // Connected: log in. A processor that never answers is dropped by tick().
        setState(tcLinkState::Pending);
        send(buildLogin(m_opt.loginWord));
        break;
    case TCP_STATUS_CONNECTING:
        if (m_state != tcLinkState::Trying)
            setState(tcLinkState::Trying);
        break;
    case TCP_STATUS_CLOSED: drop(m_state == tcLinkState::Online ? QStringLiteral("link lost") : QString()); break;
    default: break;
    }
}

void tcMonLink::handleLogin(uint16_t result, uint32_t generation)
{
    if (generation != m_generation || !m_wanted)
        return;
    if (result == kLoginRejected) {
        const bool first = !m_refused;
        m_refused = true;
        if (first)
            monWarning(QStringLiteral("%1: log-in refused").arg(m_opt.address));
        drop(QString());
        return;
    }
    m_refused = false;
    m_wasOnline = true;
    m_backoffMs = kFirstBackoffMs;
    m_stream = uint8_t(m_stream + 1);
    setState(tcLinkState::Online);
    send(buildMeterStart(m_opt.meterPort, m_stream));
    m_lastMeterMs = now();
    m_pingSentMs = now();
    send(buildVersionQuery());
}

void tcMonLink::drop(const QString &why)
{
    if (!why.isEmpty())
        monInfo(QStringLiteral("%1: %2").arg(m_opt.address, why));
    ++m_generation;
    m_tcp.reset();
    m_channel.reset();
    if (m_state != tcLinkState::Offline || m_refused)
        setState(tcLinkState::Offline);
    scheduleRetry();
}

void tcMonLink::scheduleRetry()
{
    if (!m_wanted)
        return;
    // 0.8 to 1.2 times the backoff, so that a fleet that went down together does not
    // come back in one burst.
    std::uniform_real_distribution<double> jitter(0.8, 1.2);
    const int wait = int(double(m_backoffMs) * jitter(m_rng));
    m_backoffMs = std::min(m_backoffMs * 2, kMaxBackoffMs);
    m_retryTimer.start(wait);
}

void tcMonLink::setState(tcLinkState s)
{
    m_state = s;
    m_stateSince = now();
    emit sig_changed();
}

bool tcMonLink::send(tcMsgFrame f)
{
    if (!m_tcp || !m_tcp->isConnected())
        return false;
    return sendMessage(m_tcp.get(), f) == int(f.length);
}

void tcMonLink::tick()
{
    if (!m_tcp)
        return;
    const int64_t t = now();
    const int64_t heard = m_lastHeardMs.load();
    if (m_state == tcLinkState::Pending && t - m_stateSince > kSilentMs) {
        drop(QStringLiteral("no answer to the log-in"));
        return;
    }
    if (m_state != tcLinkState::Online)
        return;
    if (t - std::max(heard, m_stateSince) > kSilentMs) {
        drop(QStringLiteral("the processor stopped answering"));
        return;
    }
    if (m_lastMeterMs >= 0 && t - m_lastMeterMs > kMeterRestartMs) {
        send(buildMeterStart(m_opt.meterPort, m_stream));
        m_lastMeterMs = t;
    }
    if (m_pingSentMs < 0 || t - m_pingSentMs > kSilentMs)
        m_pingSentMs = t;
    send(buildVersionQuery());
}

bool tcMonLink::takePreset(int index)
{
    if (!online() || index < 0 || index >= int(kPresetSlots))
        return false;
    return send(buildPresetTake(uint8_t(index)));
}
