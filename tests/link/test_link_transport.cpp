// Socket transport on loopback: connect, refuse, peer close and reconnect, destroy,
// the send time limit, concurrent send and close; and the socket-library layer.

#include "link/tcqtcp.h"
#include "link/tcsocketlib.h"
#include "tests/common/linktestutil.h"

#include <gtest/gtest.h>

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

} // namespace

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
    c.reset();  // returns only once the thread has ended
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
    EXPECT_FALSE(c->isConnected());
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
        peer.closeConn();  // the receive thread closes while the sender sends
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
    tcSocketLibRelease();  // unbalanced release does not go negative
    EXPECT_GE(tcSocketLibUsers(), 0);
}
