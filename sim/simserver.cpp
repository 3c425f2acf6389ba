/*
 * Simulates a processor's control link over TCP and its meter stream over UDP. Each accepted
 * socket gets a Session whose assembler turns incoming bytes into frames. Those frames reach
 * dispatchThunk and then handle, which updates the shared tcSimState and answers through the
 * session's SessionSender or broadcasts to other logged-in sessions. Two timers drive unprompted
 * output: meterTick sends meter packets to sessions that asked for them, and wiggleTick nudges
 * live parameters. The options inject faults in the sender (junk, small writes), in dispatchThunk
 * (drop, freeze) and in handleFlash (stalls), and m_frozen silences every path at once.
 */
#include "simserver.h"

#include "store/tcpresettable.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <cstdarg>
#include <cstdio>

// ---- Sessions ---------------------------------------------------------------------

// Sends a session's messages, with the injected faults (junk between frames, small writes).
class tcSimServer::SessionSender final : public tcMsgSender
{
public:
    // Neither pointer is owned: the server owns the Session holding this sender, and the socket's
    // lifetime is managed by the server.
    SessionSender(tcSimServer *owner, QTcpSocket *sock) : m_owner(owner), m_sock(sock) {}

    // Returns -1 only when the socket is not connected; otherwise it reports the whole count,
    // because Qt queues the bytes rather than writing them at once.
    int send(const uint8_t *bytes, int count) override
    {
        if (m_sock->state() != QAbstractSocket::ConnectedState)
            return -1;
        if (m_owner->m_opt.garbage) {
            // Junk without the magic byte, so it can never look like a frame start.
            char junk[16];
            // Takes 1 to 16 junk bytes from the server-wide m_rng, so the junk depends on the seed
            // and on the order of sends across all sessions.
            const int n = 1 + int(m_owner->m_rng() % sizeof junk);
            for (int i = 0; i < n; ++i) {
                char c = char(m_owner->m_rng() & 0xFF);
                junk[i] = (uint8_t(c) == kMsgMagicByte) ? 0x5A : c;
            }
            m_sock->write(junk, n);
        }
        // For a 30-byte frame and chunk 8, this sends writes of 8, 8, 8 and 6 bytes.
        const int chunk = m_owner->m_opt.chunk;
        if (chunk <= 0) {
            m_sock->write(reinterpret_cast<const char *>(bytes), count);
            return count;
        }
        for (int off = 0; off < count; off += chunk) {
            m_sock->write(reinterpret_cast<const char *>(bytes) + off, std::min(chunk, count - off));
            // Flushing after each piece pushes it to the OS right away, instead of letting Qt's
            // write buffer merge the pieces into one write.
            m_sock->flush();
        }
        return count;
    }

private:
    tcSimServer *m_owner;
    QTcpSocket *m_sock;
};

// Holds per-connection state; it lives on the heap behind a unique_ptr, so raw pointers to it stay
// valid until onDisconnected erases it.
struct tcSimServer::Session
{
    tcSimServer *owner = nullptr;
    QTcpSocket *sock = nullptr;
    std::unique_ptr<SessionSender> sender;
    tcMsgAssembler assembler;
    QString peerText;
    // Gates handle (see its code check) and broadcast; set by an accepted LOGIN, or at connect
    // when noLogin is on.
    bool loggedIn = false;
    // Set by dispatchThunk once dropAfter is reached; from then on, no more bytes are read or
    // frames handled before the socket is aborted.
    bool dropping = false;
    // Counts frames passed to handle, including those ignored before login; frames arriving while
    // frozen are not counted.
    int received = 0;
    // Set by METER_START and never cleared; meterTick and onDisconnected use it to decide whether
    // the meter timer runs.
    bool meters = false;
    quint16 meterPort = 0;
    uint8_t stream = 0;
    std::unique_ptr<tcParamMap> pending; // preset values arriving in parts
    // -1 means no preset upload is in progress.
    int pendingSlot = -1;
    // The next FLASH_BLOCK number expected; blocks count from 1.
    uint16_t flashNext = 1;
    uint32_t flashBytes = 0;
};

// ---- Server -------------------------------------------------------------------------

tcSimServer::tcSimServer(const tcSimOptions &options, QObject *parent)
    : QObject(parent), m_opt(options), m_state(options.password.toStdString(), options.fullTable, options.seed),
      m_meters(options.seed), m_rng(options.seed), m_frozen(options.freezeAfter == 0)
{
    // Programme faults are timed from construction, not from the first connection; the freeze
    // state was already set in the initializer when freezeAfter is 0.
    m_started.start();
    // 100 ms matches the fixed 0.1 s step that tcSimMeters::makePacket advances per packet.
    m_meterTimer.setInterval(100);
    connect(&m_meterTimer, &QTimer::timeout, this, &tcSimServer::meterTick);
    // The wiggle timer starts at once, so the live values drift even before any client connects.
    if (m_opt.wiggleMs > 0) {
        m_wiggleTimer.setInterval(m_opt.wiggleMs);
        connect(&m_wiggleTimer, &QTimer::timeout, this, &tcSimServer::wiggleTick);
        m_wiggleTimer.start();
    }
}

// Disconnecting first keeps the socket signals, including the queued disconnected, from reaching
// this object while its children are torn down.
tcSimServer::~tcSimServer()
{
    for (auto &s : m_sessions)
        s->sock->disconnect(this);
    m_sessions.clear(); // the sockets are children of the server
}

bool tcSimServer::listen()
{
    // Until this runs, serverPort returns 0 and no UDP socket exists for meterTick.
    m_server = new QTcpServer(this);
    if (!m_server->listen(m_opt.address, m_opt.port)) {
        std::fprintf(stderr, "rn38-sim: cannot listen on %s:%u: %s\n", qPrintable(m_opt.address.toString()),
                     unsigned(m_opt.port), qPrintable(m_server->errorString()));
        return false;
    }
    connect(m_server, &QTcpServer::newConnection, this, &tcSimServer::onNewConnection);
    m_udp = new QUdpSocket(this);
    // Meter packets leave from the processor's own address.
    m_udp->bind(m_opt.address, 0);
    std::printf("rn38-sim listening on %s:%u\n", qPrintable(m_opt.address.toString()), unsigned(serverPort()));
    std::fflush(stdout);
    return true;
}

quint16 tcSimServer::serverPort() const { return m_server ? m_server->serverPort() : 0; }

// Adds the newline and flushes, so a reader on a pipe sees each line as it happens.
void tcSimServer::log(const char *fmt, ...) const
{
    if (m_opt.quiet)
        return;
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void tcSimServer::onNewConnection()
{
    // Drains every pending connection, because one newConnection signal may cover several.
    while (QTcpSocket *sock = m_server->nextPendingConnection()) {
        // Turns off Nagle's algorithm, so small frames leave without delay.
        sock->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto s = std::make_unique<Session>();
        s->owner = this;
        s->sock = sock;
        s->sender = std::make_unique<SessionSender>(this, sock);
        // The assembler calls back through a plain function pointer; the context is the Session it
        // belongs to.
        s->assembler.dispatch = &tcSimServer::dispatchThunk;
        s->assembler.context = s.get();
        s->peerText = QStringLiteral("%1:%2").arg(sock->peerAddress().toString()).arg(sock->peerPort());
        Session *raw = s.get();
        m_sessions.push_back(std::move(s));
        // `raw` is captured bare; it stays valid because onDisconnected disconnects the socket
        // from this object before erasing the Session.
        connect(sock, &QTcpSocket::readyRead, this, [this, raw] { onReadyRead(raw); });
        // Queued with the socket as context: dropped if the session is already gone.
        connect(
            sock, &QTcpSocket::disconnected, this, [this, sock] { onDisconnected(sock); }, Qt::QueuedConnection);
        log("connection from %s", qPrintable(raw->peerText));
        // With noLogin the full state is pushed at connect, unless the processor is frozen.
        if (m_opt.noLogin && !m_frozen) {
            raw->loggedIn = true;
            sendState(*raw);
        }
    }
}

// May run twice for one socket (the queued call after abort and the disconnected signal); the
// second call finds no session and only rechecks the meter timer.
void tcSimServer::onDisconnected(QTcpSocket *sock)
{
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        if ((*it)->sock == sock) {
            log("connection from %s closed", qPrintable((*it)->peerText));
            sock->disconnect(this);
            sock->deleteLater(); // its pending timers die with it
            m_sessions.erase(it);
            break;
        }
    }
    // The meter timer stops once no remaining session has asked for meters.
    if (std::none_of(m_sessions.begin(), m_sessions.end(), [](const auto &x) { return x->meters; }))
        m_meterTimer.stop();
}

// Lets delayed callbacks that hold only the socket find out whether the session still exists;
// returns null once it has been erased.
tcSimServer::Session *tcSimServer::find(QTcpSocket *sock)
{
    for (auto &s : m_sessions)
        if (s->sock == sock)
            return s.get();
    return nullptr;
}

// Reads in 4 KiB pieces until the socket is empty; if a frame sets dropping, the rest of the input
// stays unread.
void tcSimServer::onReadyRead(Session *s)
{
    uint8_t buf[4096];
    while (!s->dropping) {
        const qint64 n = s->sock->read(reinterpret_cast<char *>(buf), sizeof buf);
        if (n <= 0)
            break;
        assembleBytes(s->assembler, std::span<const uint8_t>(buf, std::size_t(n)));
    }
    // Erasing the Session is queued, so it happens after this handler has returned.
    if (s->dropping && s->sock->state() != QAbstractSocket::UnconnectedState) {
        log("dropping the link after %d messages", s->received);
        s->sock->abort();
        QMetaObject::invokeMethod(
            this, [this, sock = s->sock] { onDisconnected(sock); }, Qt::QueuedConnection);
    }
}

// Does nothing while frozen, so frames received during a freeze get no answer and do not count.
void tcSimServer::dispatchThunk(void *context, std::span<const uint8_t> frame)
{
    auto *s = static_cast<Session *>(context);
    if (s->dropping)
        return;
    tcSimServer *self = s->owner;
    if (self->m_frozen)
        return;
    self->handle(*s, frame);
    // The limit is checked after handling: with dropAfter 3, the third frame is still answered,
    // and only then is the link dropped.
    if (self->m_opt.dropAfter > 0 && s->received >= self->m_opt.dropAfter)
        s->dropping = true;
    // The freeze is global: one session reaching the count silences every session, the meters and
    // the wiggle.
    if (self->m_opt.freezeAfter > 0 && s->received >= self->m_opt.freezeAfter) {
        self->log("freezing after %d messages: no answers, no meters", s->received);
        self->m_frozen = true;
        self->m_meterTimer.stop();
        self->m_wiggleTimer.stop();
    }
}

// With a null `except`, the sender also gets the echo; sessions not logged in or being dropped are
// skipped.
void tcSimServer::broadcast(const Session *except, std::span<const uint8_t> frame)
{
    for (auto &o : m_sessions) {
        if (o.get() != except && o->loggedIn && !o->dropping)
            o->sender->send(frame.data(), int(frame.size()));
    }
}

// Sends the live values as a preset, then the globals, then the preset table, starting a new
// entries frame whenever the builder is full and sending the last, partly filled one.
void tcSimServer::sendState(Session &s)
{
    sendParamsAsPreset(s.sender.get(), kLivePresetIndex, m_state.live());
    sendGlobals(s.sender.get(), m_state.globals(), nullptr, false);
    std::optional<tcPresetEntriesBuilder> b;
    for (int i = 0; i < tcSimState::kSlots; ++i) {
        if (!b)
            b.emplace();
        b->add(i, m_state.slot(i).entry);
        if (b->full()) {
            sendMessage(s.sender.get(), b->frame());
            b.reset();
        }
    }
    if (b)
        sendMessage(s.sender.get(), b->frame());
}

void tcSimServer::handle(Session &s, std::span<const uint8_t> f)
{
    // Counting happens before the login check, so ignored messages also count toward dropAfter and
    // freezeAfter.
    ++s.received;
    describe(s, f);
    const auto code = tcMsgCode(frameCode(f));
    if (!s.loggedIn && code != tcMsgCode::LOGIN && code != tcMsgCode::PING && code != tcMsgCode::VERSION_QUERY) {
        log("  ignored: not logged in");
        return;
    }
    tcMsgSender *out = s.sender.get();
    switch (code) {
    case tcMsgCode::LOGIN: {
        // A LOGIN shorter than 12 bytes gets no reply at all; the login word is read from bytes
        // 8..11.
        if (f.size() < 12)
            return;
        const uint32_t word = getU32(f.data() + 8);
        // refuseLogin rejects even the correct word.
        const bool ok = !m_opt.refuseLogin && word == m_state.loginWord();
        auto reply = buildLoginResult(ok ? kLoginAccepted : kLoginRejected);
        sendMessage(out, reply);
        log("  login %s", ok ? "accepted" : "rejected");
        if (ok) {
            s.loggedIn = true;
            sendState(s);
        }
        break;
    }
    // PING gets no reply, but it is still counted and allowed before login.
    case tcMsgCode::PING: break;
    case tcMsgCode::VERSION_QUERY: {
        auto reply =
            buildVersionInfo(2, 7, 1234, "RN38 SIM AP 2.7", "RN38 SIM DSP 1.4", "rn38-sim", m_opt.shortVersion);
        sendMessage(out, reply);
        break;
    }
    case tcMsgCode::PRESET_FETCH:
        // Byte 6 is a zero-based slot index; an index out of range gets no reply.
        if (f.size() >= 7 && f[6] < tcSimState::kSlots)
            sendParamsAsPreset(out, f[6], *m_state.slot(f[6]).map);
        break;
    case tcMsgCode::PARAM_VALUES: {
        const auto v = decodeParamValues(f);
        if (!v)
            break;
        // Live changes are applied and forwarded unchanged to the other sessions, not echoed to
        // the sender.
        if (v->presetIndex == kLivePresetIndex) {
            applyParamRecords(m_state.live(), *v);
            broadcast(&s, f);
            break;
        }
        if (v->presetIndex >= tcSimState::kSlots)
            break;
        // Parts gather into one map only while they target the same slot and are past part 1; a
        // new part 1, or a part for another slot, discards what was gathered.
        if (!s.pending || s.pendingSlot != v->presetIndex || v->part <= 1) {
            s.pending = std::make_unique<tcParamMap>();
            s.pendingSlot = v->presetIndex;
        }
        applyParamRecords(*s.pending, *v);
        // The preset is complete on the last part: with partCount 3, parts 1 and 2 only gather and
        // part 3 stores.
        if (v->part == v->partCount) {
            const int idx = v->presetIndex;
            // alterStore acts only when its id has a known kind.
            if (m_opt.alterStore > 0 && tcParamMap::kindOf(uint16_t(m_opt.alterStore)) > 0) {
                // A value changed on its way into the slot; the row still echoes the client's CRCs.
                const auto id = uint16_t(m_opt.alterStore);
                const int32_t raw = s.pending->getRaw(id, 0);
                // Moves the channel-0 value up one step, or down one when it is already at its
                // maximum: a raw value of 10 with maximum 10 becomes 9.
                s.pending->setRaw(id, 0, raw < s.pending->getRawMax(id, 0) ? raw + 1 : raw - 1, ORIGIN_PROCESSOR);
                log("  preset %d: parameter %u altered", idx + 1, unsigned(id));
            }
            // storePreset returns false for a locked slot; the row is broadcast either way, so
            // clients see what the slot really holds.
            const bool stored = m_state.storePreset(idx, *s.pending);
            log("  preset %d %s", idx + 1, stored ? "stored" : "locked: not stored");
            s.pending.reset();
            s.pendingSlot = -1;
            tcPresetEntriesBuilder b;
            b.add(idx, m_state.slot(idx).entry);
            finishFrame(b.frame());
            broadcast(nullptr, b.frame().span());
        }
        break;
    }
    case tcMsgCode::PRESET_ENTRIES: {
        const auto v = decodePresetEntries(f);
        if (!v)
            break;
        tcPresetEntriesBuilder echo;
        for (uint16_t i = 0; i < v->records; ++i) {
            const uint8_t *r = v->first + std::size_t(i) * kPresetRecordSize;
            tcPresetEntry e;
            const int idx = tcPresetTable::fromRecord(tcPresetTable::Record(r, kPresetRecordSize), e);
            if (idx >= tcSimState::kSlots)
                continue;
            tcPresetEntry &row = m_state.slot(idx).entry;
            // The slot word comes from the processor's own row, and everything else in the entry
            // comes from the client's record.
            const uint16_t keep = row.slotWord;
            row = e;
            row.slotWord = keep;
            echo.add(idx, row);
        }
        finishFrame(echo.frame());
        broadcast(nullptr, echo.frame().span());
        break;
    }
    case tcMsgCode::PRESET_NAME:
        // The name field is the 8 bytes at offset 7; the echo carries the name as stored after
        // setName.
        if (f.size() >= 15 && f[6] < tcSimState::kSlots) {
            m_state.slot(f[6]).entry.setName(nameField(f.data() + 7));
            auto echo = buildPresetName(f[6], m_state.slot(f[6]).entry.nameString());
            broadcast(nullptr, echo.span());
        }
        break;
    case tcMsgCode::PRESET_CLEAR: {
        if (f.size() < 10)
            break;
        const int first = getU16(f.data() + 6);
        const int count = getU16(f.data() + 8);
        if (first >= tcSimState::kSlots || count <= 0)
            break;
        // The range is clamped to the table: first = kSlots - 2 with count 5 clears two slots, and
        // the echo reports count 2.
        const int last = std::min(tcSimState::kSlots, first + count);
        std::vector<int> kept;
        for (int i = first; i < last; ++i)
            if (!m_state.clearSlot(i))
                kept.push_back(i);
        auto echo = buildPresetClear(uint16_t(first), uint16_t(last - first));
        broadcast(nullptr, echo.span());
        if (!kept.empty()) {
            log("  locked presets kept: %zu", kept.size());
            tcPresetEntriesBuilder b;
            // Only as many kept rows as one entries frame holds are added.
            for (int i : kept)
                if (!b.full())
                    b.add(i, m_state.slot(i).entry);
            finishFrame(b.frame());
            broadcast(nullptr, b.frame().span());
        }
        break;
    }
    case tcMsgCode::PRESET_TAKE:
        // Only an occupied slot can be taken.
        if (f.size() >= 7 && f[6] < tcSimState::kSlots && m_state.slot(f[6]).entry.isOccupied()) {
            m_state.live().copyFrom(*m_state.slot(f[6]).map);
            m_state.globals().setInt(GID_ACT_PRST, f[6], ORIGIN_PROCESSOR);
            // The new live values and active preset go to every logged-in session, the requester
            // included.
            for (auto &o : m_sessions) {
                if (!o->loggedIn)
                    continue;
                sendParamsAsPreset(o->sender.get(), kLivePresetIndex, m_state.live());
                tcGlobalValuesBuilder g;
                g.addFromMap(GID_ACT_PRST, m_state.globals());
                sendMessage(o->sender.get(), g.frame());
            }
        }
        break;
    case tcMsgCode::PRESET_LOCK:
        if (f.size() >= 8 && f[6] < tcSimState::kSlots) {
            // The lock byte is stored exactly as it arrived.
            m_state.slot(f[6]).entry.lock = f[7];
            auto echo = buildPresetLock(f[6], f[7]);
            broadcast(nullptr, echo.span());
        }
        break;
    case tcMsgCode::GLOBAL_VALUES:
        if (const auto v = decodeGlobalValues(f)) {
            applyGlobalRecords(m_state.globals(), *v);
            broadcast(&s, f);
        }
        break;
    case tcMsgCode::METER_START:
        if (f.size() >= 9) {
            // The UDP port is at bytes 6..7 and the stream number at byte 8; packets go to the
            // control connection's peer address.
            s.meterPort = getU16(f.data() + 6);
            s.stream = f[8];
            s.meters = true;
            // The timer does not start while frozen, and it is never restarted after a freeze.
            if (!m_meterTimer.isActive() && !m_frozen)
                m_meterTimer.start();
            log("  meters to %s:%u stream %u", qPrintable(s.sock->peerAddress().toString()), unsigned(s.meterPort),
                unsigned(s.stream));
        }
        break;
    case tcMsgCode::FLASH_BLOCK: handleFlash(s, f); break;
    default: break;
    }
}

void tcSimServer::handleFlash(Session &s, std::span<const uint8_t> f)
{
    const auto b = decodeFlashBlock(f);
    if (!b)
        return;
    // Late replies look their session up again: it may have gone meanwhile.
    auto reply = [this, sock = s.sock](uint16_t n, uint16_t c, uint16_t status, const char *text) {
        if (m_frozen)
            return;
        if (Session *x = find(sock)) {
            auto r = buildFlashReply(n, c, status, text);
            sendMessage(x->sender.get(), r);
        }
    };
    // Every copy of that block number goes unanswered, retries included, and flashNext does not
    // advance; stallFlash 0 or -1 never matches here.
    if (m_opt.stallFlash > 0 && b->number == m_opt.stallFlash) {
        log("  stalling: no reply to block %u", unsigned(b->number));
        return;
    }
    // Block 1 always restarts the transfer, even in the middle of an earlier one.
    if (b->number == 1) {
        s.flashNext = 1;
        s.flashBytes = 0;
    }
    // After blocks 1 and 2, a block 4 gets status 3 and resets the expected block to 1, so the
    // client must start over.
    if (b->number != s.flashNext || b->count == 0 || b->number > b->count) {
        reply(b->number, b->count, 3, "Block out of sequence");
        s.flashNext = 1;
        return;
    }
    s.flashBytes += uint32_t(b->data.size());
    ++s.flashNext;
    reply(b->number, b->count, 0, "");
    if (b->number != b->count)
        return;
    // The whole image is in: erase, write, report done, as the real unit does.
    const uint16_t c = b->count;
    log("  flash image complete: %u bytes in %u blocks", unsigned(s.flashBytes), unsigned(c));
    // The socket is the timer context, so these replies are cancelled if the socket is deleted
    // first; statuses 2 and 4 follow the last block at 100 and 250 ms.
    QTimer::singleShot(100, s.sock, [reply, c] { reply(c, c, 2, "Erasing flash..."); });
    QTimer::singleShot(250, s.sock, [reply, c] { reply(c, c, 4, "Writing flash..."); });
    // With stallFlash 0, the final status-1 reply is never sent.
    if (m_opt.stallFlash == 0) {
        log("  stalling: the flash write never ends");
        return;
    }
    QTimer::singleShot(500, s.sock, [reply, c] { reply(c, c, 1, "done"); });
}

// At most one packet is made per tick and shared by all sessions, so the signal advances 100 ms
// per tick whatever the session count; only the stream byte differs per session.
void tcSimServer::meterTick()
{
    if (m_frozen)
        return;
    std::array<uint8_t, tcSimMeters::kPacketSize> packet;
    bool made = false;
    for (auto &s : m_sessions) {
        if (!s->meters || s->dropping)
            continue;
        if (!made) {
            const double t = double(m_started.elapsed()) / 1000.0;
            tcSimMeters::Programme p = tcSimMeters::Programme::Music;
            // Overload takes precedence: with silence at 10 s and overload at 20 s, the meters
            // show music until 10 s, silence from 10 to 20 s, and overload after that.
            if (m_opt.overloadAfter >= 0 && t >= m_opt.overloadAfter)
                p = tcSimMeters::Programme::Overload;
            else if (m_opt.silenceAfter >= 0 && t >= m_opt.silenceAfter)
                p = tcSimMeters::Programme::Silence;
            m_meters.setProgramme(p);
            m_meters.makePacket(0, packet);
            made = true;
        }
        packet[17] = s->stream;
        m_udp->writeDatagram(reinterpret_cast<const char *>(packet.data()), qint64(packet.size()),
                             s->sock->peerAddress(), s->meterPort);
    }
}

void tcSimServer::wiggleTick()
{
    if (m_frozen)
        return;
    // A small move of one float parameter, as a knob turned on the front panel.
    static std::vector<uint16_t> floats;
    // The list of float parameters is a function-level static, built on the first tick and kept
    // for the rest of the process.
    if (floats.empty())
        for (uint16_t id = tcParamMap::firstId(); id != PID_END; id = tcParamMap::nextId(id))
            if (tcParamMap::kindOf(id) == KIND_FLOAT && !tcParamMap::isInputSetting(id))
                floats.push_back(id);
    tcParamMap &live = m_state.live();
    const uint16_t id = floats[m_rng() % floats.size()];
    const uint16_t ch = uint16_t(m_rng() & 1);
    const int lo = live.getRawMin(id, ch), hi = live.getRawMax(id, ch);
    // Moves by 1 to 3 steps in a random direction; a step that leaves the range becomes one step
    // back inward instead: raw 99 with limits 0..100 and +3 gives 102, so 98 is set.
    int raw = live.getRaw(id, ch) + ((m_rng() & 1) ? 1 : -1) * int(1 + m_rng() % 3);
    if (raw < lo || raw > hi)
        raw = live.getRaw(id, ch) + (raw < lo ? 1 : -1);
    live.setRaw(id, ch, std::clamp(raw, lo, hi), ORIGIN_PROCESSOR);
    // Sent as part 1 of 1 of the live preset, to every logged-in session.
    tcParamValuesBuilder b(kLivePresetIndex, 1, 1);
    b.addFromMap(id, live);
    finishFrame(b.frame());
    log("tx PARAM_VALUES change of %u", unsigned(id));
    broadcast(nullptr, b.frame().span());
}

void tcSimServer::describe(const Session &s, std::span<const uint8_t> f) const
{
    if (m_opt.quiet)
        return;
    const uint16_t code = frameCode(f);
    // Each case below fills this buffer; unknown codes log with an empty detail.
    char detail[160] = "";
    switch (tcMsgCode(code)) {
    case tcMsgCode::LOGIN:
        // The password word is a credential: never logged.
        break;
    case tcMsgCode::PRESET_FETCH:
    case tcMsgCode::PRESET_TAKE:
        // Preset numbers in the log are 1-based (byte 6 plus 1); a frame too short shows 0.
        std::snprintf(detail, sizeof detail, "preset=%u", f.size() >= 7 ? unsigned(f[6]) + 1 : 0u);
        break;
    case tcMsgCode::PARAM_VALUES:
        if (const auto v = decodeParamValues(f)) {
            int n = std::snprintf(detail, sizeof detail, "index=%u part=%u/%u records=%u", unsigned(v->presetIndex),
                                  unsigned(v->part), unsigned(v->partCount), unsigned(v->records));
            // Shows at most three records, and stops while 40 bytes are still free, so the running
            // offset n stays inside the buffer.
            for (uint16_t i = 0; i < v->records && i < 3 && n < int(sizeof detail) - 40; ++i) {
                const uint8_t *r = v->first + std::size_t(i) * kParamRecordSize;
                const uint16_t id = getU16(r);
                if (tcParamMap::kindOf(id) == KIND_FLOAT)
                    n += std::snprintf(detail + n, sizeof detail - std::size_t(n), " %u=%g/%g", unsigned(id),
                                       double(getF32(r + 4)), double(getF32(r + 8)));
                else
                    n += std::snprintf(detail + n, sizeof detail - std::size_t(n), " %u=%d/%d", unsigned(id),
                                       int(getU32(r + 4)), int(getU32(r + 8)));
            }
        }
        break;
    case tcMsgCode::PRESET_ENTRIES:
        std::snprintf(detail, sizeof detail, "records=%u", f.size() >= 8 ? unsigned(getU16(f.data() + 6)) : 0u);
        break;
    case tcMsgCode::PRESET_NAME:
        if (f.size() >= 15)
            std::snprintf(detail, sizeof detail, "preset=%u name=\"%.*s\"", unsigned(f[6]) + 1,
                          int(nameField(f.data() + 7).size()), nameField(f.data() + 7).data());
        break;
    case tcMsgCode::PRESET_CLEAR:
        if (f.size() >= 10)
            std::snprintf(detail, sizeof detail, "first=%u count=%u", unsigned(getU16(f.data() + 6)) + 1,
                          unsigned(getU16(f.data() + 8)));
        break;
    case tcMsgCode::PRESET_LOCK:
        if (f.size() >= 8)
            std::snprintf(detail, sizeof detail, "preset=%u lock=%u", unsigned(f[6]) + 1, unsigned(f[7]));
        break;
    case tcMsgCode::METER_START:
        if (f.size() >= 9)
            std::snprintf(detail, sizeof detail, "port=%u stream=%u", unsigned(getU16(f.data() + 6)), unsigned(f[8]));
        break;
    case tcMsgCode::GLOBAL_VALUES:
        if (const auto v = decodeGlobalValues(f)) {
            int n = std::snprintf(detail, sizeof detail, "records=%u", unsigned(v->records));
            // Shows at most four records, with a 24-byte margin for the same reason.
            for (uint16_t i = 0; i < v->records && i < 4 && n < int(sizeof detail) - 24; ++i) {
                const uint8_t *r = v->first + std::size_t(i) * kGlobalRecordSize;
                n += std::snprintf(detail + n, sizeof detail - std::size_t(n), " %u=%d", unsigned(getU16(r)),
                                   int(getU32(r + 4)));
            }
        }
        break;
    case tcMsgCode::FLASH_BLOCK:
        if (const auto b = decodeFlashBlock(f))
            std::snprintf(detail, sizeof detail, "block=%u/%u length=%zu", unsigned(b->number), unsigned(b->count),
                          b->data.size());
        break;
    default: break;
    }
    log("rx %s %s (%zu bytes) from %s", msgCodeName(code), detail, f.size(), qPrintable(s.peerText));
}
