// The link end to end against rn38-sim on loopback: log-in, the full state, both
// directions of a parameter change, preset fetch and take, meters, firmware replies,
// and the simulator's fault options.

#include "link/meteriface.h"
#include "link/msgcodec.h"
#include "link/linksession.h"
#include "link/tcqtcp.h"
#include "tests/common/linktestutil.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "tests/common/simprocess.h"
#include "store/tcpresettable.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

using namespace linktest;

namespace {

// What the main window would be: the live models, a grabber, the events.
struct Link final : tcLinkEvents
{
    // Reports from the processor are written into this map. Its change callback, set in the
    // constructor, marks only the user's edits in sendFlags.
    tcParamMap live;
    tcGlobalMap globals;
    tcPresetTable table;
    // Fetched presets are decoded into this map, which grabberMap() hands to the transport, so a
    // fetch never overwrites the live settings.
    tcParamMap grab;
    // Holds the (id, channel) pairs with user edits still to send. sendDirtyParams empties it, and
    // several tests check that changes from the processor never mark it.
    tcParamFlags sendFlags;
    // Declared after the three models and points at them, with this object as the event sink that
    // the session calls back.
    tcLinkModels models{&live, &globals, &table, this};

    // Guards every field below. The transport thread writes them through note(), and the test
    // thread reads them in waitUntil predicates; cv wakes those waits.
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> statuses;
    std::vector<uint16_t> logins;
    int summaries = 0;
    bool grabDoneFlag = false;
    std::vector<tcFlashReply> flash;
    std::vector<std::string> flashTexts;
    tcVersionInfo version;
    int versions = 0;
    int processorChanges = 0;
    std::unique_ptr<rn38::LinkSession> client;

    Link()
    {
        // Routing depends on the origin: ORIGIN_USER edits are queued for sending, and
        // ORIGIN_PROCESSOR changes are only counted, so nothing from the processor is echoed back.
        live.setChangeCallback([this](uint16_t id, uint16_t ch, int origin) {
            if (origin == ORIGIN_USER)
                sendFlags.mark(id, ch);
            if (origin == ORIGIN_PROCESSOR)
                note([&] { ++processorChanges; });
        });
    }
    // The session goes before any other member, so no callback from its thread can reach a
    // destroyed mutex, vector or model.
    ~Link() override { client.reset(); }

    void open(quint16 port)
    {
        // No login word is given, so the session leaves the log-in to login() below, or to a unit
        // that needs none.
        client = std::make_unique<rn38::LinkSession>(
            rn38::LinkSessionOptions{.address = "127.0.0.1", .port = port, .models = models, .pingMs = 0});
    }
    tcMsgSender *tx() { return client->sender(); }

    // Runs the update under the lock and then wakes every waiter, so a predicate never sees half
    // an update.
    template <class F>
    void note(F &&f)
    {
        std::lock_guard l(m);
        f();
        cv.notify_all();
    }
    // The predicate is re-checked under the lock on each wake. After kWait its last value is
    // returned, so false means the time ran out.
    bool waitUntil(const std::function<bool()> &pred)
    {
        std::unique_lock l(m);
        return cv.wait_for(l, kWait, pred);
    }
    // Reads statuses without locking. Callers use it only inside waitUntil predicates, where m is
    // already held.
    int count(int status) const { return int(std::count(statuses.begin(), statuses.end(), status)); }

    // Connects, logs in with `word` and waits for the answer; true when accepted.
    bool login(uint32_t word)
    {
        // After a reconnection an earlier UP already counts, so this passes at once.
        // DroppedLinkIsReopened relies on that for its second log-in.
        if (!waitUntil([&] { return count(TCP_STATUS_UP) > 0; }))
            return false;
        // Taking the size before sending means an earlier answer can't satisfy this wait. For
        // example, the third call in LoginWordIsTheCrcOfThePassword waits for the size to go from
        // 2 to 3 and then looks only at the newest answer.
        const std::size_t before = logins.size();
        sendLogin(tx(), word);
        if (!waitUntil([&] { return logins.size() > before; }))
            return false;
        return logins.back() == kLoginAccepted;
    }
    // The whole preset table has arrived (7 PRESET_ENTRIES messages after log-in).
    bool waitForState(int summariesWanted = 7)
    {
        // Each PRESET_ENTRIES message raises summaries by one through summaryChanged().
        return waitUntil([&] { return summaries >= summariesWanted; });
    }
    bool fetch(uint8_t index)
    {
        // The flag is cleared under the lock before the request goes out, so a completion left
        // over from an earlier fetch can't end this wait.
        note([&] { grabDoneFlag = false; });
        sendPresetFetch(tx(), index);
        return waitUntil([&] { return grabDoneFlag; });
    }

    void storeVersion(const tcVersionInfo &v) override
    {
        note([&] {
            version = v;
            ++versions;
        });
    }
    void linkStatus(int code) override
    {
        note([&] { statuses.push_back(code); });
    }
    void loginResult(uint16_t r) override
    {
        note([&] { logins.push_back(r); });
    }
    void summaryChanged() override
    {
        note([&] { ++summaries; });
    }
    void flashReply(const tcFlashReply &r) override
    {
        note([&] {
            flash.push_back(r);
            flashTexts.emplace_back(r.text);
        });
    }
    // Fetched values decode into grab, which is why the fetch checks read crcs(link.grab) and not
    // crcs(link.live).
    tcParamMap *grabberMap() override { return &grab; }
    void grabDone() override
    {
        note([&] { grabDoneFlag = true; });
    }
};

// Both calls write their item count into n, which is then discarded. Only the settings CRC and the
// input CRC are returned, in that order.
std::pair<uint32_t, uint32_t> crcs(const tcParamMap &map)
{
    uint32_t s = 0, i = 0, n = 0;
    map.settingsCrc(s, n);
    map.inputCrc(i, n);
    return {s, i};
}

uint32_t word(const char *password)
{
    // zlib CRC-32 of the password bytes, without the terminator, starting from 0.
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef *>(password), uInt(std::strlen(password))));
}

} // namespace

TEST(LinkSim, LogInReceivesTheWholeStateAndFetchedPresetsMatchTheirRows)
{
    SimProcess sim({"--quiet"});
    ASSERT_NE(sim.port(), 0);
    Link link;
    // Scribble on the local models: the processor's report must replace it.
    link.live.setInt(PID_INPUT_SOURCE, 0, 2, ORIGIN_BOTH);
    link.globals.setInt(GID_DELAY, 777, ORIGIN_PROCESSOR);
    link.sendFlags.clearAll();
    link.open(sim.port());
    ASSERT_TRUE(link.login(0)) << "the empty password's word is 0";
    ASSERT_TRUE(link.waitForState());

    // The live settings are the active preset's (slot 1), as on a processor.
    EXPECT_EQ(link.globals.getInt(GID_ACT_PRST), 0);
    // The active preset is index 0, so the live CRCs must equal row 0's.
    EXPECT_EQ(crcs(link.live).first, link.table.row(0).settingsCrc);
    EXPECT_EQ(crcs(link.live).second, link.table.row(0).inputCrc);
    EXPECT_EQ(link.globals.getInt(GID_DELAY), 0);
    EXPECT_EQ(link.table.row(0).nameString(), "Rock");
    EXPECT_EQ(link.table.row(3).lock, 1);
    EXPECT_EQ(link.table.row(20).lock, 2);
    EXPECT_EQ(link.table.row(20).nameString(), "Factory");
    EXPECT_EQ(link.table.row(131).nameString(), "LastSlot");
    EXPECT_EQ(link.table.row(50).used, 0);

    // Every fetch comes in two numbered parts; the values match the row's CRCs.
    for (uint8_t index : {0, 5, 20, 131}) {
        SCOPED_TRACE(int(index));
        // Every listed index is a used row, so each fetch must complete and fill grab.
        ASSERT_TRUE(link.fetch(index));
        const tcPresetEntry row = link.table.row(index);
        ASSERT_NE(row.used, 0);
        const auto [settings, input] = crcs(link.grab);
        EXPECT_EQ(settings, row.settingsCrc);
        EXPECT_EQ(input, row.inputCrc);
        EXPECT_EQ(row.settingsCount, 206);
        EXPECT_EQ(row.inputCount, 9);
        EXPECT_EQ(link.grab.getBool(PID_STEREO, 0), index != 5) << "slot 6 has its channels apart";
    }
    EXPECT_TRUE(sim.stop()) << "SIGTERM ends the simulator cleanly";
}

TEST(LinkSim, ParameterChangesTravelBothWays)
{
    SimProcess sim({"--quiet"});
    ASSERT_NE(sim.port(), 0);
    Link a;
    a.open(sim.port());
    ASSERT_TRUE(a.login(0));
    ASSERT_TRUE(a.waitForState());

    // Program to processor: a knob turn on A; a second program logging in sees it.
    a.live.setBool(PID_STEREO, 0, false, ORIGIN_USER);
    // The value is read back and not taken as 6.0f, because the map may store it in another form;
    // b must then match it exactly.
    a.live.setFloat(PID_PEQ_1_LIFT, 1, 6.0f, ORIGIN_USER);
    const float sent = a.live.getFloat(PID_PEQ_1_LIFT, 1);
    // Sends every marked pair and clears the marks, which the next line checks.
    sendDirtyParams(a.tx(), a.live, a.sendFlags);
    EXPECT_FALSE(a.sendFlags.anyMarked());
    // b logs in only after a's change was sent, so b's values come from the processor's copy.
    Link b;
    b.open(sim.port());
    ASSERT_TRUE(b.login(0));
    ASSERT_TRUE(b.waitForState());
    EXPECT_FALSE(b.live.getBool(PID_STEREO, 0));
    EXPECT_EQ(b.live.getFloat(PID_PEQ_1_LIFT, 1), sent);

    // Processor to program: taking preset 3 reports its values and the active preset.
    sendPresetTake(a.tx(), 2);
    const tcPresetEntry row = a.table.row(2);
    for (Link *l : {&a, &b}) {
        ASSERT_TRUE(l->waitUntil([&] { return l->globals.getInt(GID_ACT_PRST) == 2; }));
        EXPECT_EQ(crcs(l->live).first, row.settingsCrc);
    }
    // The take changed live only through ORIGIN_PROCESSOR, so no pair was marked.
    EXPECT_FALSE(a.sendFlags.anyMarked()) << "values from the processor are not sent back";
}

TEST(LinkSim, PresetTableOperationsAreEchoed)
{
    SimProcess sim({"--quiet"});
    ASSERT_NE(sim.port(), 0);
    Link l;
    l.open(sim.port());
    ASSERT_TRUE(l.login(0));
    ASSERT_TRUE(l.waitForState());

    // Reads the row again on every wake until the predicate holds or kWait runs out.
    auto waitRow = [&](int i, const std::function<bool(const tcPresetEntry &)> &ok) {
        return l.waitUntil([&] { return ok(l.table.row(i)); });
    };
    sendPresetName(l.tx(), 0, "Blues");
    EXPECT_TRUE(waitRow(0, [](const auto &e) { return e.nameString() == "Blues"; }));
    sendPresetLock(l.tx(), 1, 1);
    EXPECT_TRUE(waitRow(1, [](const auto &e) { return e.lock == 1; }));
    // Clearing a range keeps its locked rows (slot 4 is locked).
    sendPresetClear(l.tx(), 2, 3);
    EXPECT_TRUE(waitRow(2, [](const auto &e) { return e.used == 0; }));
    EXPECT_TRUE(waitRow(3, [](const auto &e) { return e.used == 1 && e.lock == 1; }));

    // Store: the map into an empty slot, then its record; the processor reports the row.
    tcParamMap values;
    values.setFloat(PID_DE_ESSER_FREQ, 0, 6000.0f, ORIGIN_USER);
    // The values go out before the entry that describes them. The entry's CRCs and counts are
    // computed locally with the same methods crcs() uses, so the fetch at the end can be compared
    // with the row.
    sendParamsAsPreset(l.tx(), 60, values);
    tcPresetEntry e;
    e.setName("Stored");
    // c and n are reused: the input CRC call overwrites both after the settings values have been
    // copied.
    uint32_t c = 0, n = 0;
    values.settingsCrc(c, n);
    e.settingsCrc = c;
    e.settingsCount = uint16_t(n);
    values.inputCrc(c, n);
    e.inputCrc = c;
    e.inputCount = uint16_t(n);
    sendPresetEntry(l.tx(), 60, e);
    EXPECT_TRUE(waitRow(60, [](const auto &r) { return r.nameString() == "Stored"; }));
    ASSERT_TRUE(l.fetch(60));
    EXPECT_EQ(crcs(l.grab).first, l.table.row(60).settingsCrc);
}

TEST(LinkSim, LoginWordIsTheCrcOfThePassword)
{
    SimProcess sim({"--quiet", "--password", "secret"});
    ASSERT_NE(sim.port(), 0);
    Link l;
    l.open(sim.port());
    // Each wrong word gets its own rejected answer, and login() waits for it, so the next call
    // counts from the new size.
    EXPECT_FALSE(l.login(0));
    EXPECT_FALSE(l.login(0xFFFFFFFF));
    EXPECT_TRUE(l.login(word("secret")));
    EXPECT_TRUE(l.waitForState());

    SimProcess refusing({"--quiet", "--refuse-login"});
    ASSERT_NE(refusing.port(), 0);
    Link r;
    r.open(refusing.port());
    EXPECT_FALSE(r.login(0));
    // Exactly one answer: the refusing simulator rejects even a log-in it would otherwise accept.
    EXPECT_EQ(r.logins, std::vector<uint16_t>{kLoginRejected});
}

TEST(LinkSim, StateSurvivesGarbageAndSmallChunks)
{
    SimProcess clean({"--quiet"});
    // Runs clean and faulty simulators side by side. Equal table snapshots show that stray bytes
    // and 7-byte reads leave the parsed state unchanged.
    SimProcess faulty({"--quiet", "--garbage", "--chunk", "7"});
    ASSERT_NE(clean.port(), 0);
    ASSERT_NE(faulty.port(), 0);
    Link a, b;
    a.open(clean.port());
    b.open(faulty.port());
    ASSERT_TRUE(a.login(0));
    ASSERT_TRUE(b.login(0));
    ASSERT_TRUE(a.waitForState());
    ASSERT_TRUE(b.waitForState());
    EXPECT_EQ(a.table.snapshot(), b.table.snapshot());
    ASSERT_TRUE(b.fetch(5));
    EXPECT_EQ(crcs(b.grab).first, b.table.row(5).settingsCrc);
}

TEST(LinkSim, DroppedLinkIsReopened)
{
    SimProcess sim({"--quiet", "--drop-after", "3"});
    ASSERT_NE(sim.port(), 0);
    Link l;
    l.open(sim.port());
    ASSERT_TRUE(l.login(0));
    // LOGIN plus these two pings make the third message, after which the simulator drops the link
    // and the transport connects again.
    sendPing(l.tx());
    sendPing(l.tx());
    ASSERT_TRUE(l.waitUntil([&] { return l.count(TCP_STATUS_UP) >= 2; }));
    std::vector<int> s;
    {
        // Copied under the lock because the transport thread may still be appending statuses.
        std::lock_guard g(l.m);
        s = l.statuses;
    }
    ASSERT_GE(s.size(), 5u);
    EXPECT_EQ(std::vector<int>(s.begin(), s.begin() + 5),
              (std::vector<int>{TCP_STATUS_CONNECTING, TCP_STATUS_UP, TCP_STATUS_CLOSED, TCP_STATUS_CONNECTING,
                                TCP_STATUS_UP}));
    EXPECT_TRUE(l.login(0)) << "a new log-in follows the reconnection";
}

TEST(LinkSim, VersionAndProcessorSideChanges)
{
    SimProcess sim({"--quiet", "--wiggle", "20"});
    ASSERT_NE(sim.port(), 0);
    Link l;
    l.open(sim.port());
    ASSERT_TRUE(l.login(0));
    ASSERT_TRUE(l.waitForState());
    sendVersionQuery(l.tx());
    ASSERT_TRUE(l.waitUntil([&] { return l.versions > 0; }));
    EXPECT_EQ(l.version.major, 2u);
    EXPECT_STREQ(l.version.text1, "RN38 SIM AP 2.7");
    EXPECT_STREQ(l.version.text3, "rn38-sim");
    // Changes the processor makes on its own arrive as ORIGIN_PROCESSOR. Counting them and finding
    // no marks shows they are taken in without being sent back.
    const int before = l.processorChanges;
    EXPECT_TRUE(l.waitUntil([&] { return l.processorChanges > before; }));
    EXPECT_FALSE(l.sendFlags.anyMarked());
}

TEST(LinkSim, FirmwareBlocksAreAcknowledgedAndTheWriteEnds)
{
    SimProcess sim({"--quiet"});
    ASSERT_NE(sim.port(), 0);
    Link l;
    l.open(sim.port());
    ASSERT_TRUE(l.login(0));
    // 2049 bytes make three blocks of 1024, 1024 and 1 byte. For block 3, off = 2048 and len =
    // min(1024, 1) = 1.
    std::vector<uint8_t> image(2049, 0x5A);
    for (uint16_t block = 1; block <= 3; ++block) {
        const std::size_t off = std::size_t(block - 1) * 1024;
        const std::size_t len = std::min<std::size_t>(1024, image.size() - off);
        sendFlashBlock(l.tx(), block, 3, uint16_t(len), image.data() + off);
        // Each block gets one reply before the next is sent, echoing its number and the block
        // count.
        ASSERT_TRUE(l.waitUntil([&] { return l.flash.size() >= block; }));
        EXPECT_EQ(l.flash.back().status, 0);
        EXPECT_EQ(l.flash.back().number, block);
        EXPECT_EQ(l.flash.back().count, 3);
    }
    // After the three acknowledgements, a further reply with status 1 and the text "done" ends the
    // write.
    ASSERT_TRUE(l.waitUntil([&] { return !l.flash.empty() && l.flash.back().status == 1; }));
    EXPECT_EQ(l.flashTexts.back(), "done");
    EXPECT_EQ(l.flash.back().number, 3);
    EXPECT_EQ(l.flash.back().count, 3);

    SimProcess stalled({"--quiet", "--stall-flash", "2"});
    ASSERT_NE(stalled.port(), 0);
    Link s;
    s.open(stalled.port());
    ASSERT_TRUE(s.login(0));
    sendFlashBlock(s.tx(), 1, 3, 1024, image.data());
    ASSERT_TRUE(s.waitUntil([&] { return s.flash.size() == 1; }));
    sendFlashBlock(s.tx(), 2, 3, 1024, image.data());
    // Replies come in order, so the version reply acts as a barrier: once it arrives, any reply to
    // block 2 would already have come.
    sendVersionQuery(s.tx()); // answered in order: after any reply to block 2
    ASSERT_TRUE(s.waitUntil([&] { return s.versions > 0; }));
    EXPECT_EQ(s.flash.size(), 1u) << "block 2 stays unanswered";
}

TEST(LinkSim, MeterStreamReachesTheReceiverAfterMeterStart)
{
    SimProcess sim({"--quiet"});
    ASSERT_NE(sim.port(), 0);
    struct Arrivals
    {
        std::mutex m;
        std::condition_variable cv;
        int n = 0;
    } arrivals;
    auto notify = [](void *c) {
        auto *a = static_cast<Arrivals *>(c);
        std::lock_guard g(a->m);
        ++a->n;
        a->cv.notify_all();
    };
    // The port is picked at random between 30000 and 49999, so runs in parallel are unlikely to
    // clash. The test only requires that binding succeeded.
    METERIFACE meters(&arrivals, notify, {uint16_t(30000 + std::random_device{}() % 20000), 50, INADDR_LOOPBACK});
    ASSERT_NE(meters.port(), 0);
    meters.setProcessorAddress(INADDR_LOOPBACK);
    Link l;
    l.open(sim.port());
    ASSERT_TRUE(l.login(0));
    // The stream number is sent in METER_START and must come back at byte 17 of every packet.
    const uint8_t stream = meters.nextStreamNumber();
    sendMeterStart(l.tx(), meters.port(), stream);

    // Two packets, taken as the meter timer would take them.
    std::array<METERIFACE::Packet, 2> got{};
    for (int k = 0; k < 2; ++k) {
        std::unique_lock g(arrivals.m);
        // Waits until more than k packets have arrived, then takes the newest. With two packets
        // this makes sure a fresh one is taken each round.
        ASSERT_TRUE(arrivals.cv.wait_for(g, kWait, [&] { return arrivals.n > k; }));
        g.unlock();
        ASSERT_TRUE(meters.takeLatest(got[std::size_t(k)].data()));
    }
    for (const auto &p : got) {
        EXPECT_EQ(std::memcmp(p.data(), kMeterMagic, kMeterMagicSize), 0);
        EXPECT_EQ(p[17], stream);
        EXPECT_GT(p[20], 0) << "a level moves";
    }
    // The spectrum is smooth along the bands: neighbours differ little on average.
    int steps = 0;
    // Bytes 48 to 547 hold 499 neighbour pairs. The mean absolute step between neighbours must
    // stay under 6.
    for (std::size_t b = 49; b < 548; ++b)
        steps += std::abs(int(got[1][b]) - int(got[1][b - 1]));
    EXPECT_LT(steps / 499.0, 6.0);
    EXPECT_NE(got[0], got[1]) << "the readings move";

    // The first spectrum byte comes as the spectrum has it, odd ones included, as a
    // processor sends it.
    bool odd = false;
    // Takes up to 38 more packets until byte 48 is odd, which shows the first spectrum byte is
    // passed on as it is.
    for (int k = 2; k < 40 && !odd; ++k) {
        std::unique_lock g(arrivals.m);
        ASSERT_TRUE(arrivals.cv.wait_for(g, kWait, [&] { return arrivals.n > k; }));
        g.unlock();
        METERIFACE::Packet p{};
        ASSERT_TRUE(meters.takeLatest(p.data()));
        odd = (p[48] & 1) != 0;
    }
    EXPECT_TRUE(odd);
}

TEST(LinkSim, PlaysAnUnconfiguredUnitAskingForItsAddress)
{
    // A minimal boot server: answers the first request with a fixed reply.
    const int server = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa = loopback(0);
    // Binding port 0 lets the system pick a free port, which getsockname then reads back and
    // passes to the unit as its boot port.
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    ::getsockname(server, reinterpret_cast<sockaddr *>(&sa), &len);
    const uint16_t serverPort = ntohs(sa.sin_port);

    SimProcess unit({"--boot-request", "127.0.0.1", "--boot-port", QString::number(serverPort), "--address",
                     "127.0.0.1", "--mac", "00:50:C2:38:00:07", "--boot-tries", "10"},
                    false);
    pollfd p{server, POLLIN, 0};
    // A 5 s bound on the unit's first request. The unit retries up to ten times, so a late start
    // is covered.
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    uint8_t req[1500];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n = ::recvfrom(server, req, sizeof req, 0, reinterpret_cast<sockaddr *>(&from), &fromLen);
    // The request is a 16-byte tag followed by 17 more bytes. Bytes 27 to 32 must carry the MAC
    // given on the unit's command line.
    ASSERT_EQ(n, 16 + 4 + 4 + 9);
    EXPECT_EQ(std::memcmp(req, "GRANBELLBOOTSRVR", 16), 0);
    const uint8_t mac[6] = {0x00, 0x50, 0xC2, 0x38, 0x00, 0x07};
    EXPECT_EQ(std::memcmp(req + 27, mac, 6), 0);

    uint8_t reply[70] = {'G', 'R', 'A', 'N', 'B', 'E', 'L', 'L', 'B', 'O',  'O',  'T',  'S',  'R',  'V',  'R', 0, 0,
                         1,   1,   1,   0,   1,   8,   3,   0,   6,   0x00, 0x50, 0xC2, 0x38, 0x00, 0x07, 4,   0, 4,
                         192, 168, 1,   50,  5,   0,   4,   255, 255, 255,  0,    0x18, 0,    4,    192,  168, 1, 1,
                         6,   0,   2,   0,   0,   2,   0,   8,   'S', 't',  'u',  'd',  'i',  'o',  0,    0};
    ::sendto(server, reply, sizeof reply, 0, reinterpret_cast<sockaddr *>(&from), fromLen);
    ::close(server);
    // The unit must exit with code 0 after handling the reply and print the fields it read from
    // it.
    ASSERT_TRUE(unit.waitFinished(10000));
    EXPECT_EQ(unit.exitCode(), 0);
    EXPECT_NE(unit.output().find("boot reply: ip=192.168.1.50 subnet=255.255.255.0 gateway=192.168.1.1 name=Studio"),
              std::string::npos)
        << unit.output();
}

TEST(LinkSim, OpenUnitSendsItsStateWithoutLogIn)
{
    // With --no-login the unit sends its state as soon as a program connects. --short-version
    // makes it answer with the 44-byte version form.
    SimProcess sim({"--quiet", "--no-login", "--short-version"});
    ASSERT_NE(sim.port(), 0);
    Link l;
    l.open(sim.port());
    ASSERT_TRUE(l.waitForState()) << "state arrives at connect";
    // No log-in was sent, so no answer may arrive.
    EXPECT_TRUE(l.logins.empty());
    EXPECT_EQ(l.table.row(0).nameString(), "Rock");
    sendVersionQuery(l.tx());
    ASSERT_TRUE(l.waitUntil([&] { return l.versions > 0; }));
    EXPECT_STREQ(l.version.text1, "RN38 SIM AP 2.7");
    EXPECT_STREQ(l.version.text2, "") << "the 44-byte form carries one text";
}
