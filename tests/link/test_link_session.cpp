// rn38::LinkSession against rn38-sim on loopback: the states it reports, its log-in
// and meter start, a refused word answered with another, the reconnection after a
// drop, and several sessions in one process.

#include "link/linksession.h"
#include "link/tcqtcp.h"
#include "tests/common/simprocess.h"

#include <QTest>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using State = rn38::LinkSession::State;

uint32_t word(const char *password)
{
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef *>(password), uInt(std::strlen(password))));
}

// One session and what it reported, as an owner on the main thread sees it.
struct Rig
{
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
        o.meterTarget = [this]() -> std::optional<rn38::MeterTarget> {
            ++meterStarts;
            return rn38::MeterTarget{60001, uint8_t(meterStarts)};
        };
        session = std::make_unique<rn38::LinkSession>(std::move(o));
        QObject::connect(session.get(), &rn38::LinkSession::sig_state, &receiver,
                         [this](State s) { states.push_back(s); }, Qt::QueuedConnection);
        QObject::connect(session.get(), &rn38::LinkSession::sig_login_result, &receiver,
                         [this](int r) { answers.push_back(r); });
    }
    bool waitState(State s, int count = 1)
    {
        return QTest::qWaitFor([&] { return std::count(states.begin(), states.end(), s) >= count; }, 5000);
    }
};

} // namespace

TEST(LinkSession, OpensLogsInAndStartsTheMetersAsAsked)
{
    struct Case {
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
        {"word refused", {"--quiet", "--password", "studio"}, word("radio"), false,
         {State::Trying, State::Pending, State::Rejected}, {3}},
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
