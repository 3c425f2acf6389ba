// Socket transport on loopback: connect, refuse, peer close and reconnect, destroy,
// the send time limit, concurrent send and close; and the socket-library layer.

#include "link/tcqtcp.h"
#include "link/tcsocketlib.h"
#include "tests/common/linktestutil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace linktest;

namespace {

std::unique_ptr<tcQTcpClient> makeClient(Recorder &r, uint16_t port, const char *address = "127.0.0.1")
{
    tcQTcpCallbacks cb;
    cb.context = &r;
    cb.onData = &Recorder::onData;
    cb.onStatus = &Recorder::onStatus;
    return std::make_unique<tcQTcpClient>(address, port, cb);
}

std::unique_ptr<tcQTcpServer> makeServer(Recorder &r, int acceptWaitMs = tcQTcpServer::kAcceptWaitMs, uint16_t port = 0)
{
    tcQTcpCallbacks cb;
    cb.context = &r;
    cb.onData = &Recorder::onData;
    cb.onStatus = &Recorder::onStatus;
    return std::make_unique<tcQTcpServer>(port, cb, acceptWaitMs);
}

// The port a server listens on, once it listens (0 after 5 s). The port is set without a
// callback, so this polls, briefly and bounded.
uint16_t listeningPortOf(const tcQTcpServer &server)
{
    for (int i = 0; i < 5000 && server.listeningPort() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server.listeningPort();
}

// True when a plain connection to 127.0.0.1:port is refused (nothing listens).
bool refused(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa);
    const int err = errno;
    ::close(fd);
    return rc != 0 && err == ECONNREFUSED;
}

} // namespace

// The server side: listens, takes one connection, and its listening socket is gone once a
// connection is taken or the server is destroyed while waiting.
TEST(LinkTransport, ServerTakesOneConnectionAndClosesItsListeningSocket)
{
    Recorder rs, rc;
    auto server = makeServer(rs);
    const uint16_t port = listeningPortOf(*server);
    ASSERT_NE(port, 0);
    EXPECT_EQ(rs.statusCopy(), (std::vector<int>{TCP_STATUS_CONNECTING}));

    auto client = makeClient(rc, port);
    ASSERT_TRUE(rs.waitUntil([&] { return rs.countLocked(TCP_STATUS_UP) == 1; }));
    ASSERT_TRUE(rc.waitUntil([&] { return rc.countLocked(TCP_STATUS_UP) == 1; }));
    EXPECT_FALSE(server->isListening());
    EXPECT_TRUE(refused(port)) << "one connection: nothing listens any more";

    auto ping = buildPing();
    EXPECT_EQ(sendMessage(server.get(), ping), 6);
    ASSERT_TRUE(rc.waitUntil([&] { return rc.data.size() >= 6; }));
    EXPECT_EQ(rc.data, std::vector<uint8_t>(ping.bytes.begin(), ping.bytes.begin() + 6));
    EXPECT_EQ(sendMessage(client.get(), ping), 6);
    ASSERT_TRUE(rs.waitUntil([&] { return rs.data.size() >= 6; }));

    client.reset();
    server.reset();
    EXPECT_EQ(rs.statusCopy().back(), TCP_STATUS_DESTROYED);

    // Destroyed while it waits for a peer: the listening socket goes with it.
    Recorder rw;
    auto waiting = makeServer(rw);
    const uint16_t waitingPort = listeningPortOf(*waiting);
    ASSERT_NE(waitingPort, 0);
    waiting.reset();
    EXPECT_TRUE(refused(waitingPort));
    EXPECT_EQ(rw.statusCopy(), (std::vector<int>{TCP_STATUS_CONNECTING, TCP_STATUS_DESTROYED}));
}

// No peer within the wait: the attempt ends, its listening socket closed, and the next
// attempt listens again.
TEST(LinkTransport, ServerWaitEndsAndListensAgain)
{
    Recorder r;
    const uint16_t fixed = unusedPort();
    auto server = makeServer(r, 100, fixed);
    ASSERT_TRUE(r.waitUntil([&] { return r.countLocked(TCP_STATUS_CONNECTING) >= 3; }));
    const auto s = r.statusCopy();
    EXPECT_EQ(std::count(s.begin(), s.end(), TCP_STATUS_UP), 0);
    Recorder rc;
    auto client = makeClient(rc, fixed);
    ASSERT_TRUE(r.waitUntil([&] { return r.countLocked(TCP_STATUS_UP) == 1; }));
}

TEST(LinkTransport, RefusedConnectionReportsConnectingThenClosedEveryAttempt)
{
    for (const char *address : {"127.0.0.1", "not an address"}) {
        SCOPED_TRACE(address);
        Recorder r;
        auto c = makeClient(r, unusedPort(), address);
        ASSERT_TRUE(r.waitUntil([&] { return r.countLocked(TCP_STATUS_CLOSED) >= 3; }));
        EXPECT_EQ(c->send(reinterpret_cast<const uint8_t *>("x"), 1), -1) << "not connected";
        c.reset();
        const auto s = r.statusCopy();
        ASSERT_GE(s.size(), 7u);
        EXPECT_EQ(s.back(), TCP_STATUS_DESTROYED);
        // Attempts alternate 2, 0; destroy may cut the last attempt short after its 2.
        for (std::size_t i = 0; i + 1 < s.size(); ++i)
            EXPECT_EQ(s[i], i % 2 == 0 ? TCP_STATUS_CONNECTING : TCP_STATUS_CLOSED) << "status " << i;
        EXPECT_EQ(std::count(s.begin(), s.end(), TCP_STATUS_UP), 0);
    }
}

TEST(LinkTransport, ConnectsSendsReceivesAndReconnectsAfterPeerClose)
{
    Peer peer;
    Recorder r;
    auto c = makeClient(r, peer.port());
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(r.waitUntil([&] { return r.countLocked(TCP_STATUS_UP) == 1; }));
    EXPECT_EQ(r.statusCopy(), (std::vector<int>{TCP_STATUS_CONNECTING, TCP_STATUS_UP}));
    EXPECT_TRUE(c->isConnected());

    auto ping = buildPing();
    EXPECT_EQ(sendMessage(c.get(), ping), 6);
    EXPECT_EQ(peer.read(6), std::vector<uint8_t>(ping.bytes.begin(), ping.bytes.begin() + 6));

    const std::vector<uint8_t> hello = {1, 2, 3, 4, 5};
    peer.write(hello);
    ASSERT_TRUE(r.waitUntil([&] { return r.data.size() >= hello.size(); }));
    EXPECT_EQ(r.data, hello);

    peer.closeConn();
    ASSERT_TRUE(peer.accept()) << "the transport tries again at once";
    ASSERT_TRUE(r.waitUntil([&] { return r.countLocked(TCP_STATUS_UP) == 2; }));
    EXPECT_EQ(r.statusCopy(), (std::vector<int>{TCP_STATUS_CONNECTING, TCP_STATUS_UP, TCP_STATUS_CLOSED,
                                                TCP_STATUS_CONNECTING, TCP_STATUS_UP}));
}

TEST(LinkTransport, DestroyWhileConnectedReportsOnlyDestroyed)
{
    Peer peer;
    Recorder r;
    auto c = makeClient(r, peer.port());
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(r.waitUntil([&] { return r.countLocked(TCP_STATUS_UP) == 1; }));
    c.reset(); // returns only once the thread has ended
    EXPECT_EQ(r.statusCopy(), (std::vector<int>{TCP_STATUS_CONNECTING, TCP_STATUS_UP, TCP_STATUS_DESTROYED}));
    // The peer sees the connection go.
    EXPECT_TRUE(peer.read(1).empty());
}

TEST(LinkTransport, SendThatCannotFinishReturnsPartOrClosesWhenNothingWent)
{
    Peer peer;
    peer.setReceiveBuffer(4096);
    Recorder r;
    auto c = makeClient(r, peer.port());
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(r.waitUntil([&] { return r.countLocked(TCP_STATUS_UP) == 1; }));
    c->setSendLimitMs(100);
    // The peer never reads: the first send fills the buffers and returns what went.
    const std::vector<uint8_t> big(8 << 20, 0x42);
    const int first = c->send(big.data(), int(big.size()));
    EXPECT_GT(first, 0);
    EXPECT_LT(first, int(big.size()));
    EXPECT_TRUE(c->isConnected()) << "a partial send keeps the link";
    // Once nothing more fits, a send delivers nothing and closes the link.
    int more = 1;
    for (int i = 0; i < 40 && more > 0; ++i)
        more = c->send(big.data(), int(big.size()));
    EXPECT_LE(more, 0);
    // The close is reported (the transport may already be trying again by the time
    // isConnected() is read, so the report is what is checked).
    ASSERT_TRUE(r.waitUntil([&] { return r.countLocked(TCP_STATUS_CLOSED) >= 1; }));
}

TEST(LinkThreads, SendRacingPeerResetsStaysSafe)
{
    Peer peer;
    Recorder r;
    auto c = makeClient(r, peer.port());
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(peer.accept());
        ASSERT_TRUE(r.waitUntil([&] { return r.countLocked(TCP_STATUS_UP) == round + 1; }));
        std::atomic<bool> stop{false};
        std::thread sender([&] {
            auto f = buildPing();
            for (int i = 0; i < 20000 && !stop.load(); ++i)
                sendMessage(c.get(), f);
        });
        peer.read(600);
        peer.closeConn(); // the receive thread closes while the sender sends
        ASSERT_TRUE(r.waitUntil([&] { return r.countLocked(TCP_STATUS_CLOSED) >= round + 1; }));
        stop = true;
        sender.join();
    }
}

TEST(LinkTransport, SocketLibraryLayerCountsItsUsers)
{
    const int before = tcSocketLibUsers();
    {
        tcSocketLib lib;
        EXPECT_TRUE(lib.ok());
        EXPECT_EQ(tcSocketLibUsers(), before + 1);
    }
    EXPECT_EQ(tcSocketLibUsers(), before);
    EXPECT_FALSE(tcSocketLibStartup(0, 0));
    tcSocketLibRelease(); // unbalanced release does not go negative
    EXPECT_GE(tcSocketLibUsers(), 0);
}
