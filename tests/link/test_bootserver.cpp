// Boot request parsing, the reply layout and the boot server on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTest>

#include "link/tcbootserver.h"

namespace {

// The MAC every request carries by default, and the one isRequestFor is asked to match in the
// table test.
const tcBoot::Mac kMac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

// Builds a datagram as 16 magic bytes followed by the given items in order; exactly 16 bytes are
// copied from magic, so any replacement must be at least that long.
std::vector<uint8_t> packet(std::initializer_list<std::vector<uint8_t>> items, const char *magic = "GRANBELLBOOTSRVR")
{
    std::vector<uint8_t> p(magic, magic + 16);
    for (const auto &i : items)
        p.insert(p.end(), i.begin(), i.end());
    return p;
}
// Encodes one item as a type byte, a two-byte big-endian length and the value, e.g. item(1, {8})
// gives {1, 0, 1, 8}.
std::vector<uint8_t> item(uint8_t type, std::vector<uint8_t> value)
{
    std::vector<uint8_t> i = {type, uint8_t(value.size() >> 8), uint8_t(value.size())};
    i.insert(i.end(), value.begin(), value.end());
    return i;
}
std::vector<uint8_t> macItem(const tcBoot::Mac &m = kMac) { return item(3, {m.begin(), m.end()}); }
// A request as the table expects it: kind item 0 with value 0 (value 1 is rejected as a reply),
// item 1 with value 8 (7 is rejected) and the MAC as item 3.
std::vector<uint8_t> request(const tcBoot::Mac &m = kMac) { return packet({item(0, {0}), item(1, {8}), macItem(m)}); }

TEST(BootPacket, RequestTable)
{
    // Flipping the lowest bit of the last byte gives a MAC that differs from kMac in one bit only.
    tcBoot::Mac other = kMac;
    other[5] ^= 1;
    // Dropping the last byte leaves the MAC item declaring 6 value bytes with only 5 present.
    auto cut = request();
    cut.pop_back();
    auto dangling = request();
    dangling.push_back(9); // an item header cut short
    auto shortOne = request();
    // 15 bytes cannot even hold the 16-byte magic.
    shortOne.resize(15);
    struct Case
    {
        const char *name;
        std::vector<uint8_t> bytes;
        bool accepted;
    } cases[] = {
        {"request", request(), true},
        {"any order, unknown items skipped",
         packet({item(9, {1, 2, 3}), macItem(), item(1, {8}), item(0, {}), item(0, {0})}), true},
        {"other MAC", request(other), false},
        {"reply, not request", packet({item(0, {1}), item(1, {8}), macItem()}), false},
        {"other address format", packet({item(0, {0}), item(1, {7}), macItem()}), false},
        {"no MAC", packet({item(0, {0}), item(1, {8})}), false},
        {"MAC of wrong length", packet({item(0, {0}), item(1, {8}), item(3, {0, 0x1A, 0x2B, 0x3C, 0x4D})}), false},
        {"no kind", packet({item(1, {8}), macItem()}), false},
        {"value runs past the end", cut, false},
        {"item header runs past the end", dangling, false},
        {"wrong magic", packet({item(0, {0}), item(1, {8}), macItem()}, "GRANBELLBOOTSRVX"), false},
        {"magic only", packet({}), false},
        {"short", shortOne, false},
        {"huge length", packet({item(0, {0}), item(1, {8}), macItem(), {7, 0xFF, 0xFF, 1}}), false},
    };
    // The case name is printed on a failure, so one mismatch points at its row.
    for (const Case &c : cases)
        EXPECT_EQ(tcBoot::isRequestFor(c.bytes, kMac), c.accepted) << c.name;
}

// The expected bytes read after the magic as items: kind 1 (reply), item 1 value 8, the MAC as
// item 3, the address as item 4, the subnet as item 5, the gateway as item 0x18, item 6 with two
// zero bytes, and the name as item 2 with 8 bytes, here "Studio" and two zeros.
TEST(BootPacket, ReplyLayout)
{
    tcBoot::Settings s;
    s.mac = kMac;
    s.ipAddress = {192, 168, 1, 38};
    s.subnet = {255, 255, 255, 0};
    s.gateway = {192, 168, 1, 1};
    std::memcpy(s.name.data(), "Studio", 6);
    const auto r = tcBoot::buildReply(s);
    const uint8_t expected[70] = {
        'G',  'R',  'A',  'N',  'B',  'E',  'L',  'L',  'B',  'O',  'O',  'T',  'S',  'R',  'V',  'R',  0x00, 0x00,
        0x01, 0x01, 0x01, 0x00, 0x01, 0x08, 0x03, 0x00, 0x06, 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x04, 0x00, 0x04,
        192,  168,  1,    38,   0x05, 0x00, 0x04, 255,  255,  255,  0,    0x18, 0x00, 0x04, 192,  168,  1,    1,
        0x06, 0x00, 0x02, 0x00, 0x00, 0x02, 0x00, 0x08, 'S',  't',  'u',  'd',  'i',  'o',  0,    0,
    };
    // Checked first so the memcmp below never reads past the end of the reply.
    ASSERT_EQ(r.size(), 70u);
    EXPECT_EQ(std::memcmp(r.data(), expected, 70), 0);
}

// A loopback UDP socket of the test's own (plain sockets: no Qt network threads).
struct LoopbackUdp
{
    // Created before the constructor body runs; SOCK_CLOEXEC keeps the descriptor out of child
    // processes such as the simulator.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    uint16_t port = 0;
    LoopbackUdp()
    {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        // Binding port 0 lets the kernel choose a free port, which getsockname then reads back
        // into port.
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
        EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len), 0);
        port = ntohs(sa.sin_port);
    }
    ~LoopbackUdp() { ::close(fd); }
    void sendTo(uint16_t to, const std::vector<uint8_t> &p) const
    {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(to);
        ::sendto(fd, p.data(), p.size(), 0, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    }
    // A datagram waiting now (no wait), or an empty vector.
    std::vector<uint8_t> take() const
    {
        // A datagram longer than 2048 bytes is cut to fit; a failed recv (nothing waiting) gives
        // -1 and so an empty vector.
        std::vector<uint8_t> buf(2048);
        const ssize_t n = ::recv(fd, buf.data(), buf.size(), MSG_DONTWAIT);
        buf.resize(n > 0 ? size_t(n) : 0);
        return buf;
    }
    bool pending() const
    {
        // A zero timeout makes this a check of the moment: true only when a datagram is already
        // queued.
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }
};

// Members are destroyed in reverse order, so context goes first and disconnects the queued lambda
// that captures this before the server or sockets are gone.
struct ServerRig
{
    tcBootServer server;
    LoopbackUdp sink;   // where replies are "broadcast"
    LoopbackUdp sender; // the processor
    QObject context;
    // Incremented through a queued connection, so it changes only when this thread runs events, as
    // inside QTest::qWaitFor.
    int upCount = 0;

    ServerRig()
    {
        // Port 0 lets the server pick a free loopback port; send() reads it back through
        // localPort().
        EXPECT_TRUE(server.open(0, "127.0.0.1"));
        // Replies go to sink instead of a broadcast address, so the test can read them.
        EXPECT_TRUE(server.setReplyTarget("127.0.0.1", sink.port));
        QObject::connect(
            &server, &tcBootServer::sig_up_count, &context, [this] { ++upCount; }, Qt::QueuedConnection);
        EXPECT_TRUE(server.start());
    }
    void send(const std::vector<uint8_t> &p) { sender.sendTo(server.localPort(), p); }
    // Built the same way for setRunning and for the expected reply, so the comparison uses
    // identical settings.
    static tcBoot::Settings settings()
    {
        tcBoot::Settings s;
        s.mac = kMac;
        s.ipAddress = {10, 0, 0, 38};
        s.subnet = {255, 0, 0, 0};
        s.gateway = {255, 255, 255, 255};
        std::memcpy(s.name.data(), "NoName", 6);
        return s;
    }
};

TEST(BootServerThread, AnswersOnlyTheChosenMacWhileRunning)
{
    ServerRig r;
    r.send(request()); // before START: ignored
    // Waiting until the first datagram has been seen makes sure it was handled while idle, before
    // setRunning can race with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.server.datagramsSeen() == 1; }, 3000));
    tcBoot::Mac other = kMac;
    other[0] = 0x02;
    r.server.setRunning(ServerRig::settings());
    r.send(request(other)); // another processor: ignored
    r.send(request());      // answered
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.upCount == 1 && r.sink.pending(); }, 3000));
    // Waits for all three datagrams, so the other-MAC request has also been handled before the
    // sink is checked for a single reply.
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.server.datagramsSeen() == 3; }, 3000));

    const auto expected = tcBoot::buildReply(ServerRig::settings());
    EXPECT_EQ(r.sink.take(), std::vector<uint8_t>(expected.begin(), expected.end()));
    EXPECT_FALSE(r.sink.pending()); // one reply: the other MAC got none

    // Each further request is answered and counted; after STOP none is.
    r.send(request());
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.upCount == 2; }, 3000));
    r.server.setIdle();
    r.send(request());
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.server.datagramsSeen() == 5; }, 3000));
    // Runs any queued sig_up_count still waiting, so the count below cannot look low only because
    // events were not yet delivered.
    QCoreApplication::processEvents();
    EXPECT_EQ(r.upCount, 2);
    EXPECT_EQ(r.server.repliesSent(), 2);
    r.server.stop();
    EXPECT_FALSE(r.server.isOpen());
}

// The second server cannot bind the port the first one holds, and a server that never opened
// refuses to start.
TEST(BootServerThread, PortInUseFailsToOpenAndStopIsPrompt)
{
    tcBootServer first;
    ASSERT_TRUE(first.open(0, "127.0.0.1"));
    tcBootServer second;
    EXPECT_FALSE(second.open(first.localPort(), "127.0.0.1"));
    EXPECT_FALSE(second.isOpen());
    EXPECT_FALSE(second.start());
    // An address that does not parse is rejected even on an unopened server.
    EXPECT_FALSE(second.setReplyTarget("not an address", 1));

    ASSERT_TRUE(first.start());
    first.stop(); // woken at once, not at the next one-second poll
    // A second stop on a stopped server must return without blocking or crashing.
    first.stop();
    EXPECT_FALSE(first.isOpen());
}

} // namespace
