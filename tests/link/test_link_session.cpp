// rn38::LinkSession against rn38-sim on loopback: the states it reports, its log-in
// and meter start, a refused word answered with another, the reconnection after a
// drop, several sessions in one process, and the link rules (backoff, log-in time-out,
// silence watchdog) with short injected times.

#include "link/linksession.h"
#include "link/tcqtcp.h"
#include "tests/common/simprocess.h"

#include <QTest>

#include <gtest/gtest.h>
#include <zlib.h>

#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using State = rn38::LinkSession::State;

uint32_t word(const char *password)
{
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef *>(password), uInt(std::strlen(password))));
}

using Clock = std::chrono::steady_clock;

// The transport's raw reports with their times, taken on the thread that makes them
// (so the gaps between attempts are not blurred by the event queue).
struct StatusLog : tcLinkEvents
{
    std::mutex mutex;
    std::vector<std::pair<int, Clock::time_point>> reports;
    void linkStatus(int code) override
    {
        std::lock_guard lock(mutex);
        reports.emplace_back(code, Clock::now());
    }
    // Milliseconds between the starts of consecutive connection attempts.
    std::vector<long> attemptGaps()
    {
        std::lock_guard lock(mutex);
        std::vector<Clock::time_point> starts;
        for (const auto &[code, t] : reports)
            if (code == TCP_STATUS_CONNECTING)
                starts.push_back(t);
        std::vector<long> gaps;
        for (std::size_t i = 1; i < starts.size(); ++i)
            gaps.push_back(
                long(std::chrono::duration_cast<std::chrono::milliseconds>(starts[i] - starts[i - 1]).count()));
        return gaps;
    }
};

// Short times for the link rules, so that tests wait milliseconds, not seconds.
rn38::LinkPolicy shortPolicy()
{
    rn38::LinkPolicy p;
    p.firstRetryMs = 40;
    p.maxRetryMs = 160;
    p.silenceMs = 300;
    p.loginTimeoutMs = 200;
    p.meterGapMs = 100;
    return p;
}

// One session and what it reported, as an owner on the main thread sees it.
struct Rig
{
    rn38::LinkPolicy policy;
    bool startMeters = true;
    StatusLog log;
    std::vector<State> states;
    std::vector<int> answers;
    int meterStarts = 0;
    std::unique_ptr<rn38::LinkSession> session;
    QObject receiver;

    void open(quint16 port, std::optional<uint32_t> loginWord, bool skipLogin = false)
    {
        rn38::LinkSessionOptions o;
        o.address = "127.0.0.1";
        o.port = port;
        if (loginWord)
            o.loginWord = [w = *loginWord]() -> std::optional<uint32_t> { return w; };
        o.skipLogin = skipLogin;
        o.policy = policy;
        o.models.events = &log;
        if (startMeters)
            o.meterTarget = [this]() -> std::optional<rn38::MeterTarget> {
                ++meterStarts;
                return rn38::MeterTarget{60001, uint8_t(meterStarts)};
            };
        session = std::make_unique<rn38::LinkSession>(std::move(o));
        QObject::connect(
            session.get(), &rn38::LinkSession::sig_state, &receiver, [this](State s) { states.push_back(s); },
            Qt::QueuedConnection);
        QObject::connect(session.get(), &rn38::LinkSession::sig_login_result, &receiver,
                         [this](int r) { answers.push_back(r); });
    }
    bool waitState(State s, int count = 1, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return std::count(states.begin(), states.end(), s) >= count; }, ms);
    }
};

} // namespace

TEST(LinkSession, OpensLogsInAndStartsTheMetersAsAsked)
{
    struct Case
    {
        const char *name;
        QStringList simArgs;
        std::optional<uint32_t> loginWord;
        bool skipLogin;
        std::vector<State> expected;
        std::vector<int> answers;
    };
    const Case cases[] = {
        {"log-in accepted", {"--quiet"}, 0u, false, {State::Trying, State::Pending, State::Online}, {2}},
        {"log-in skipped", {"--quiet", "--no-login", "--refuse-login"}, 0u, true, {State::Trying, State::Online}, {}},
        {"owner logs in", {"--quiet"}, std::nullopt, false, {State::Trying, State::Pending}, {}},
        {"word refused",
         {"--quiet", "--password", "studio"},
         word("radio"),
         false,
         {State::Trying, State::Pending, State::Rejected},
         {3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        linktest::SimProcess sim(c.simArgs);
        ASSERT_NE(sim.port(), 0);
        Rig rig;
        rig.open(sim.port(), c.loginWord, c.skipLogin);
        ASSERT_TRUE(rig.waitState(c.expected.back()));
        QTest::qWait(100); // nothing further comes
        EXPECT_EQ(rig.states, c.expected);
        EXPECT_EQ(rig.answers, c.answers);
        EXPECT_EQ(rig.meterStarts, c.expected.back() == State::Online ? 1 : 0);
        EXPECT_EQ(rig.session->state(), c.expected.back());
        EXPECT_TRUE(sim.stop());
    }
}

TEST(LinkSession, ARefusedWordAnsweredWithTheRightOneGetsOnline)
{
    linktest::SimProcess sim({"--quiet", "--password", "studio"});
    ASSERT_NE(sim.port(), 0);
    Rig rig;
    rig.open(sim.port(), word("radio"));
    ASSERT_TRUE(rig.waitState(State::Rejected));
    EXPECT_TRUE(rig.session->logIn(word("studio")));
    ASSERT_TRUE(rig.waitState(State::Online));
    EXPECT_EQ(rig.answers, (std::vector<int>{3, 2}));
    EXPECT_EQ(rig.meterStarts, 1);
}

TEST(LinkSession, ADroppedLinkIsOpenedAgainWithANewLogInAndStream)
{
    // The simulator closes the connection after its third message from us.
    linktest::SimProcess sim({"--quiet", "--drop-after", "3"});
    ASSERT_NE(sim.port(), 0);
    Rig rig;
    rig.open(sim.port(), 0u);
    ASSERT_TRUE(rig.waitState(State::Online));
    // LOGIN and METER_START went out; one more message makes the simulator drop the link.
    sendPing(rig.session->sender());
    ASSERT_TRUE(rig.waitState(State::Offline));
    ASSERT_TRUE(rig.waitState(State::Online, 2));
    EXPECT_EQ(rig.meterStarts, 2);
}

TEST(LinkSession, SessionsInOneProcessKeepApartAndEndOffline)
{
    linktest::SimProcess open({"--quiet"});
    linktest::SimProcess locked({"--quiet", "--password", "studio"});
    ASSERT_NE(open.port(), 0);
    ASSERT_NE(locked.port(), 0);
    Rig a, b;
    a.open(open.port(), 0u);
    b.open(locked.port(), word("radio"));
    ASSERT_TRUE(a.waitState(State::Online));
    ASSERT_TRUE(b.waitState(State::Rejected));
    EXPECT_EQ(a.session->state(), State::Online);
    EXPECT_EQ(b.session->state(), State::Rejected);
    EXPECT_TRUE(a.session->isConnected());

    // Ending a session reports Offline from its destructor; the other one goes on.
    a.session.reset();
    ASSERT_TRUE(a.waitState(State::Offline));
    EXPECT_EQ(a.states.back(), State::Offline);
    EXPECT_EQ(b.session->state(), State::Rejected);
    EXPECT_TRUE(b.session->isConnected());
}

TEST(LinkPolicy, RetryWaitsDoubleUpToTheCap)
{
    struct Case
    {
        const char *name;
        int first, cap;
        std::vector<int> expected; // failures 0, 1, 2, ...
    };
    const Case cases[] = {
        {"program", 1000, 10000, {0, 1000, 2000, 4000, 8000, 10000, 10000}},
        {"fleet", 1000, 30000, {0, 1000, 2000, 4000, 8000, 16000, 30000, 30000}},
        {"cap below the first wait", 500, 100, {0, 500, 500}},
        {"no backoff", 0, 0, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rn38::LinkPolicy p;
        p.firstRetryMs = c.first;
        p.maxRetryMs = c.cap;
        for (std::size_t n = 0; n < c.expected.size(); ++n)
            EXPECT_EQ(p.retryDelayMs(int(n)), c.expected[n]) << "failures " << n;
    }
    // The default is the program's, and a long run of failures stays at the cap.
    EXPECT_EQ(rn38::LinkPolicy().retryDelayMs(1), 1000);
    EXPECT_EQ(rn38::LinkPolicy().retryDelayMs(1000000), 10000);
}

TEST(LinkPolicy, JitterOnlyShortensTheWait)
{
    rn38::LinkPolicy p;
    p.maxRetryMs = 30000;
    p.retryJitter = 0.25;
    bool varied = false;
    for (int i = 0; i < 200; ++i) {
        const int d = p.retryDelayMs(9);
        EXPECT_GE(d, 22500);
        EXPECT_LE(d, 30000);
        varied = varied || d != 30000;
    }
    EXPECT_TRUE(varied);
}

TEST(LinkSessionRules, ARefusedConnectionIsRetriedWithGrowingWaits)
{
    // A loopback port that refuses: bound once, then closed.
    quint16 port = 0;
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
        ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len), 0);
        port = ntohs(sa.sin_port);
        ::close(fd);
    }
    Rig rig;
    rig.policy = shortPolicy(); // 40, 80, 160, 160 ... ms
    rig.open(port, 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.log.attemptGaps().size() >= 5; }, 5000));
    rig.session.reset();
    const std::vector<long> gaps = rig.log.attemptGaps();
    const long expected[] = {40, 80, 160, 160, 160};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_GE(gaps[i], expected[i] - 2) << "gap " << i; // the wait is never cut short
    // Between attempts the state rests at Offline instead of flickering.
    EXPECT_LE(gaps.size(), 12u);
}

TEST(LinkSessionRules, AnUnansweredLogInIsGivenUpAndRetriedWithTheBackoff)
{
    // A hung simulator: it accepts the connection but never answers the LOGIN.
    linktest::SimProcess sim({"--quiet", "--freeze-after", "0"});
    ASSERT_NE(sim.port(), 0);
    Rig rig;
    rig.policy = shortPolicy();
    rig.open(sim.port(), 0u);
    ASSERT_TRUE(rig.waitState(State::Pending, 3));
    ASSERT_TRUE(rig.waitState(State::Offline, 2));
    EXPECT_EQ(std::count(rig.states.begin(), rig.states.end(), State::Online), 0);
    // Each unanswered log-in counts as a failure: the waits grow.
    EXPECT_GE(rig.session->failures(), 2);
    const std::vector<State> start(rig.states.begin(), rig.states.begin() + 4);
    EXPECT_EQ(start, (std::vector<State>{State::Trying, State::Pending, State::Offline, State::Trying}));
}

TEST(LinkSessionRules, ASilentProcessorIsDroppedAndReconnected)
{
    struct Case
    {
        const char *name;
        bool meters;     // METER_START sent: a heartbeat to watch
        bool feedMeters; // the owner reports meter packets
        bool expectDrop;
    };
    const Case cases[] = {
        {"silent with meters", true, false, true},
        {"meter packets keep it", true, true, false},
        {"no meter stream, nothing to watch", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // LOGIN and METER_START (or a PING) are answered; then the processor hangs.
        linktest::SimProcess sim({"--quiet", "--freeze-after", "2"});
        ASSERT_NE(sim.port(), 0);
        Rig rig;
        rig.policy = shortPolicy();
        rig.startMeters = c.meters;
        rig.open(sim.port(), 0u);
        ASSERT_TRUE(rig.waitState(State::Online));
        if (!c.meters)
            sendPing(rig.session->sender());
        QTimer feed;
        QObject::connect(&feed, &QTimer::timeout, [&] { rig.session->noteMeterPacket(); });
        if (c.feedMeters)
            feed.start(50);
        // Five times the allowed silence.
        const bool dropped = rig.waitState(State::Offline, 1, 1500);
        EXPECT_EQ(dropped, c.expectDrop);
        if (c.expectDrop) {
            // Reconnected like after any drop; the hung processor leaves it Pending,
            // and then the log-in time-out takes over.
            ASSERT_TRUE(rig.waitState(State::Pending, 2));
            EXPECT_EQ(rig.states[3], State::Offline);
            EXPECT_EQ(rig.states[4], State::Trying);
        } else {
            EXPECT_EQ(rig.session->state(), State::Online);
            EXPECT_TRUE(rig.session->isConnected());
        }
        feed.stop();
        rig.session.reset();
        EXPECT_TRUE(sim.stop());
    }
}

TEST(LinkSessionRules, BeingOnlineStartsTheBackoffOver)
{
    // Every connection is dropped after LOGIN, METER_START and one PING.
    linktest::SimProcess sim({"--quiet", "--drop-after", "3"});
    ASSERT_NE(sim.port(), 0);
    Rig rig;
    rig.policy = shortPolicy();
    rig.open(sim.port(), 0u);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(rig.waitState(State::Online, round));
        EXPECT_EQ(rig.session->failures(), 0);
        sendPing(rig.session->sender());
        ASSERT_TRUE(rig.waitState(State::Offline, round));
        EXPECT_EQ(rig.session->failures(), 1);
    }
}
