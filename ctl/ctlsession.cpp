/*
 * Implements the session in two halves: receive-thread callbacks only bump atomic counters or
 * flags (the version is stored under a mutex) and raise sig_changed, while main-thread steps note
 * a counter, send a request and block in waitUntil until that counter moves, the link drops, the
 * deadline passes or interruptAll is called. logIn and every send need the link that open creates,
 * and syncState waits for what the processor sends after the log-in. Each step turns the wait's
 * outcome into a tcCtlResult.
 */
#include "ctlsession.h"

#include <QEventLoop>

#include <QCoreApplication>

namespace {
// Total LOGIN messages one logIn call may send, the first word included.
constexpr int kLoginTries = 3;
// Process-wide and shared by every session; interruptAll sets it and nothing here clears it.
std::atomic<bool> g_interrupted{false};
} // namespace

void tcCtlSession::interruptAll()
{
    // Set before the loops are left, so each waitUntil or runUntilQuit sees interrupted() after
    // its loop returns and reports Interrupted rather than Timeout.
    g_interrupted.store(true);
    // Leaves every running event loop; later ones return at once.
    QCoreApplication::exit(1);
}

bool tcCtlSession::interrupted() { return g_interrupted.load(); }

tcCtlSession::tcCtlSession(QDeadlineTimer deadline, QObject *parent) : QObject(parent), m_deadline(deadline)
{
    // The link decodes straight into these members, so live(), globals() and table() hand out the
    // very objects the receive thread writes; link events come to this object's tcLinkEvents
    // overrides.
    m_models.params = &m_live;
    m_models.globals = &m_globals;
    m_models.presets = &m_table;
    m_models.events = this;
    // Each slot's arrival counter starts at zero; syncState waits for all of them to move and
    // storePreset compares against a snapshot of one.
    for (auto &n : m_entrySeen)
        n.store(0);
}

tcCtlSession::~tcCtlSession() { m_link.reset(); }

// ---- Receive side (receive thread) ------------------------------------------------

void tcCtlSession::linkStatus(int code)
{
    // A CLOSED after UP marks the link lost (exchange lets only the first such close do it); a
    // CLOSED with no UP and no earlier loss counts as a failed connection attempt, which open
    // waits for.
    if (code == TCP_STATUS_UP) {
        m_up.store(true);
    } else if (code == TCP_STATUS_CLOSED) {
        if (m_up.exchange(false))
            m_lost.store(true);
        else if (!m_lost.load())
            m_failedAttempts.fetch_add(1);
    }
    emit sig_changed();
}

void tcCtlSession::frameSeen(std::span<const uint8_t> frame)
{
    // What the waits need to know beyond the models (already written): which answers
    // have come.
    switch (tcMsgCode(frameCode(frame))) {
    // Live settings come in parts and count as complete only when the last part (part ==
    // partCount) arrives; a message for any other preset index records that index so fetchPreset
    // can check the grab was for its slot.
    case tcMsgCode::PARAM_VALUES:
        if (const auto v = decodeParamValues(frame)) {
            if (v->presetIndex == kLivePresetIndex) {
                if (v->part == v->partCount)
                    m_liveComplete.fetch_add(1);
            } else {
                m_grabIndex.store(v->presetIndex);
            }
        }
        break;
    // syncState only needs this to be nonzero.
    case tcMsgCode::GLOBAL_VALUES: m_globalMessages.fetch_add(1); break;
    default: break;
    }
    emit sig_changed();
}

void tcCtlSession::storeVersion(const tcVersionInfo &v)
{
    {
        // version() reads from the main thread; the counter is bumped only after the store, so a
        // barrier that sees it move also sees the new version.
        std::lock_guard lock(m_versionMutex);
        m_version = v;
    }
    m_versions.fetch_add(1);
}

void tcCtlSession::loginResult(uint16_t result) { m_login.store(result); }

void tcCtlSession::flashReply(const tcFlashReply &r)
{
    // Built from the text's size, so no terminating zero is needed.
    m_flashRoute.deliver(r.number, r.count, r.status, QString::fromLatin1(r.text.data(), qsizetype(r.text.size())));
}

void tcCtlSession::presetEntryArrived(int index)
{
    // Indexes outside the slot range are dropped rather than indexing past the array.
    if (index >= 0 && index < int(kPresetSlots))
        m_entrySeen[std::size_t(index)].fetch_add(1);
}

tcVersionInfo tcCtlSession::version() const
{
    std::lock_guard lock(m_versionMutex);
    return m_version;
}

// ---- Waiting (main thread) ------------------------------------------------------------

tcCtlResult tcCtlSession::waitUntil(const std::function<bool()> &done)
{
    // A nested event loop ends on the single-shot timer at the deadline, or when a sig_changed
    // finds done() true or the link lost.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &tcCtlSession::sig_changed, &loop, [&] {
        if (done() || m_lost.load())
            loop.quit();
    });
    // Checked after connecting, so a change in between is not missed.
    if (!done() && !m_lost.load() && !m_deadline.hasExpired() && !interrupted()) {
        timer.start(std::max<qint64>(1, m_deadline.remainingTime()));
        loop.exec();
    }
    // Interrupted takes precedence, then a predicate that holds even if the link dropped, then
    // LinkLost over Timeout.
    if (interrupted())
        return tcCtlResult::Interrupted;
    if (done())
        return tcCtlResult::Ok;
    return m_lost.load() ? tcCtlResult::LinkLost : tcCtlResult::Timeout;
}

// Like waitUntil without a predicate: only sig_quit (from quitWait) gives Ok, and the local flag
// tells that apart from the timer ending the loop.
tcCtlResult tcCtlSession::runUntilQuit()
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool quit = false;
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &tcCtlSession::sig_quit, &loop, [&] {
        quit = true;
        loop.quit();
    });
    connect(this, &tcCtlSession::sig_changed, &loop, [&] {
        if (m_lost.load())
            loop.quit();
    });
    if (!m_lost.load() && !m_deadline.hasExpired() && !interrupted()) {
        timer.start(std::max<qint64>(1, m_deadline.remainingTime()));
        loop.exec();
    }
    if (interrupted())
        return tcCtlResult::Interrupted;
    if (quit)
        return tcCtlResult::Ok;
    return m_lost.load() ? tcCtlResult::LinkLost : tcCtlResult::Timeout;
}

void tcCtlSession::quitWait() { emit sig_quit(); }

bool tcCtlSession::send(tcMsgFrame &frame)
{
    // True only when the sender reports the whole frame length written; false when no link exists.
    return m_link && sendMessage(m_link->sender(), frame) == int(frame.length);
}

// ---- Steps ------------------------------------------------------------------------------

tcCtlResult tcCtlSession::open(const std::string &address, uint16_t port)
{
    // Time already spent (reading files) is not the processor's silence.
    if (m_deadline.hasExpired())
        return tcCtlResult::Timeout;
    rn38::LinkSessionOptions link;
    link.address = address;
    link.port = port;
    link.models = m_models;
    // Runs on the receive thread for every frame, after the models have been written.
    link.frameTap = [this](std::span<const uint8_t> frame) { frameSeen(frame); };
    m_link = std::make_unique<rn38::LinkSession>(std::move(link));
    // One attempt: a failure is reported at once instead of retrying until the deadline.
    const tcCtlResult r = waitUntil([this] { return m_up.load() || m_failedAttempts.load() > 0; });
    // Here a timeout means the connection attempt never finished, so it is reported as
    // Unreachable; Interrupted and LinkLost pass through.
    if (r != tcCtlResult::Ok)
        return r == tcCtlResult::Timeout ? tcCtlResult::Unreachable : r;
    // The wait ended because a failed attempt was counted.
    if (!m_up.load())
        return tcCtlResult::Unreachable;
    return tcCtlResult::Ok;
}

tcCtlResult tcCtlSession::logIn(uint32_t word, const AskWordFn &ask)
{
    for (int attempt = 0; attempt < kLoginTries; ++attempt) {
        // Cleared before sending so a previous answer cannot be taken for this one; any nonzero
        // value means the processor answered.
        m_login.store(0);
        if (!m_link || !m_link->logIn(word))
            return tcCtlResult::LinkLost;
        const tcCtlResult r = waitUntil([this] { return m_login.load() != 0; });
        if (r != tcCtlResult::Ok)
            return r;
        // Any other nonzero result is treated as a refusal.
        if (m_login.load() == kLoginAccepted) {
            m_acceptedWord = word;
            return tcCtlResult::Ok;
        }
        // Without an ask callback, one refusal ends the call with Refused.
        const std::optional<uint32_t> next = ask ? ask() : std::nullopt;
        if (!next)
            return tcCtlResult::Refused;
        word = *next;
    }
    return tcCtlResult::Refused;
}

tcCtlResult tcCtlSession::syncState()
{
    return waitUntil([this] {
        // Needs one complete live set, at least one GLOBAL_VALUES message and at least one entry
        // for every slot.
        if (m_liveComplete.load() == 0 || m_globalMessages.load() == 0)
            return false;
        for (const auto &n : m_entrySeen)
            if (n.load() == 0)
                return false;
        return true;
    });
}

tcCtlResult tcCtlSession::barrier()
{
    // Noted before sending, so even an answer that arrives at once still changes the count.
    const uint32_t before = m_versions.load();
    auto f = buildVersionQuery();
    if (!send(f))
        return tcCtlResult::LinkLost;
    return waitUntil([this, before] { return m_versions.load() != before; });
}

tcCtlResult tcCtlSession::fetchPreset(int index, tcParamMap &dest)
{
    // An out-of-range slot sends nothing and reports Timeout.
    if (index < 0 || index >= int(kPresetSlots))
        return tcCtlResult::Timeout;
    // Start from defaults, so nothing of an earlier fetch can slip into this one.
    {
        const tcParamMap defaults;
        m_grabMap.copyFrom(defaults);
    }
    const uint32_t before = m_grabDone.load();
    auto f = buildPresetFetch(uint8_t(index));
    if (!send(f))
        return tcCtlResult::LinkLost;
    // Both conditions are needed: the grab-done counter must move and the last preset message must
    // name this slot.
    const tcCtlResult r =
        waitUntil([this, before, index] { return m_grabDone.load() != before && m_grabIndex.load() == index; });
    // dest is left untouched unless the fetch succeeded.
    if (r == tcCtlResult::Ok)
        dest.copyFrom(m_grabMap);
    return r;
}

tcCtlResult tcCtlSession::storePreset(int index, const tcParamMap &map, const tcPresetEntry &entry)
{
    if (index < 0 || index >= int(kPresetSlots))
        return tcCtlResult::Timeout;
    // Noted before sending so the processor's reply for this slot is not missed.
    const uint32_t before = m_entrySeen[std::size_t(index)].load();
    sendParamsAsPreset(sender(), uint8_t(index), map);
    sendPresetEntry(sender(), uint8_t(index), entry);
    // The send results are not checked here; a link dropped during them shows up as m_lost.
    if (m_lost.load())
        return tcCtlResult::LinkLost;
    return waitUntil([this, before, index] { return m_entrySeen[std::size_t(index)].load() != before; });
}
