// Meter receiver on loopback: port choice, packet filter, sender check, newest wins.

#include "link/meteriface.h"
#include "tests/common/linktestutil.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <random>

using namespace linktest;

namespace {

// Counts notifications from the meter receiver under a mutex, so a test can block until a given
// number of packets have been stored.
struct Notes
{
    std::mutex m;
    std::condition_variable cv;
    int count = 0;
    static void fn(void *ctx)
    {
        auto *n = static_cast<Notes *>(ctx);
        std::lock_guard l(n->m);
        ++n->count;
        n->cv.notify_all();
    }
    bool waitFor(int want)
    {
        std::unique_lock l(m);
        // Waits at most kWait and returns false on timeout, so a lost packet fails the test
        // instead of hanging it.
        return cv.wait_for(l, kWait, [&] { return count >= want; });
    }
    int get()
    {
        std::lock_guard l(m);
        return count;
    }
};

// Returns -1 if the port can't be bound. Port 0 lets the system choose, which sendFrom uses to
// pick a source host with any free port.
int bindUdp(uint16_t port, uint32_t host = INADDR_LOOPBACK)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa = loopback(port, host);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A base port whose first three ports this test could bind; the first two stay taken.
struct TakenPorts
{
    // Tries up to 50 random bases in 20000..49999. All three ports must bind; the first two stay
    // open so they are occupied, and the third is released for the receiver. base stays 0 if no
    // try succeeds.
    uint16_t base = 0;
    int fds[2] = {-1, -1};
    TakenPorts()
    {
        std::mt19937 rng(std::random_device{}());
        for (int attempt = 0; attempt < 50 && !base; ++attempt) {
            const uint16_t b = uint16_t(20000 + rng() % 30000);
            const int a = bindUdp(b), c = bindUdp(uint16_t(b + 1)), d = bindUdp(uint16_t(b + 2));
            if (a >= 0 && c >= 0 && d >= 0) {
                base = b;
                fds[0] = a;
                fds[1] = c;
                ::close(d);
                break;
            }
            for (int fd : {a, c, d})
                if (fd >= 0)
                    ::close(fd);
        }
    }
    ~TakenPorts()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
};

// Magic at the start, type at 16 and stream at 17 are what the filter checks. The marker at 100
// only tells packets apart after they are taken.
METERIFACE::Packet packet(uint8_t stream, uint8_t marker)
{
    METERIFACE::Packet p{};
    std::memcpy(p.data(), kMeterMagic, kMeterMagicSize);
    p[16] = kMeterPacketType;
    p[17] = stream;
    p[100] = marker;
    return p;
}

void sendFrom(uint32_t fromHost, uint16_t toPort, const uint8_t *data, std::size_t size)
{
    const int fd = bindUdp(0, fromHost);
    ASSERT_GE(fd, 0);
    sockaddr_in to = loopback(toPort);
    ::sendto(fd, data, size, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    ::close(fd);
}

constexpr uint32_t kProcessor = INADDR_LOOPBACK;    // 127.0.0.1
constexpr uint32_t kStranger = INADDR_LOOPBACK + 1; // 127.0.0.2

} // namespace

TEST(LinkMeter, BindsTheFirstFreePortOfItsRange)
{
    TakenPorts taken;
    ASSERT_NE(taken.base, 0);
    // The settings are the base port, how many ports to try and the host. Base and base+1 are
    // held, so the first free port is base+2.
    METERIFACE m(nullptr, nullptr, {taken.base, 10, INADDR_LOOPBACK});
    EXPECT_EQ(m.port(), taken.base + 2);

    METERIFACE none(nullptr, nullptr, {taken.base, 2, INADDR_LOOPBACK}); // both taken
    EXPECT_EQ(none.port(), 0);
    uint8_t dst[kMeterPacketSize];
    EXPECT_FALSE(none.takeLatest(dst));
}

TEST(LinkMeter, PacketFilter)
{
    const auto good = packet(5, 0);
    struct Case
    {
        const char *name;
        std::size_t size;
        std::function<void(METERIFACE::Packet &)> spoil;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"valid", 550, [](auto &) {}, true},
        {"549 bytes", 549, [](auto &) {}, false},
        {"551 bytes", 551, [](auto &) {}, false},
        {"wrong magic", 550, [](auto &p) { p[15] = 'x'; }, false},
        {"type 2", 550, [](auto &p) { p[16] = 2; }, false},
        {"stream 4 while 5", 550, [](auto &p) { p[17] = 4; }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is one byte longer than a packet, so the 551-byte case reads real memory.
        std::array<uint8_t, 551> buf{};
        METERIFACE::Packet p = good;
        c.spoil(p);
        std::memcpy(buf.data(), p.data(), p.size());
        EXPECT_EQ(METERIFACE::isValidPacket(buf.data(), c.size, 5), c.valid);
    }
}

TEST(LinkMeter, KeepsOnlyTheNewestValidPacketFromTheProcessor)
{
    Notes notes;
    METERIFACE m(&notes, &Notes::fn, {uint16_t(30000 + std::random_device{}() % 20000), 50, INADDR_LOOPBACK});
    ASSERT_NE(m.port(), 0);
    m.setStreamNumber(5);
    uint8_t dst[kMeterPacketSize];

    const auto early = packet(5, 1);
    m.setProcessorAddress(kProcessor);

    // Rejected packets from the processor, and a valid one from elsewhere, then a marker.
    const auto oldStream = packet(4, 2);
    sendFrom(kProcessor, m.port(), oldStream.data(), oldStream.size());
    sendFrom(kProcessor, m.port(), early.data(), 549);
    std::array<uint8_t, 551> longer{};
    std::memcpy(longer.data(), early.data(), early.size());
    sendFrom(kProcessor, m.port(), longer.data(), longer.size());
    const auto foreign = packet(5, 3);
    sendFrom(kStranger, m.port(), foreign.data(), foreign.size());
    const auto marker = packet(5, 4);
    sendFrom(kProcessor, m.port(), marker.data(), marker.size());
    ASSERT_TRUE(notes.waitFor(1));
    ASSERT_TRUE(m.takeLatest(dst));
    EXPECT_EQ(dst[100], 4);
    EXPECT_EQ(notes.get(), 1) << "only the marker was stored";
    EXPECT_FALSE(m.takeLatest(dst)) << "a packet is taken once";

    // Two packets between two takes: only the second is seen.
    const auto a = packet(5, 5), b = packet(5, 6);
    sendFrom(kProcessor, m.port(), a.data(), a.size());
    sendFrom(kProcessor, m.port(), b.data(), b.size());
    // Each stored packet notifies, giving counts 2 and 3, but a take returns only the newest.
    ASSERT_TRUE(notes.waitFor(3));
    ASSERT_TRUE(m.takeLatest(dst));
    EXPECT_EQ(dst[100], 6);
    EXPECT_FALSE(m.takeLatest(dst));

    // A new stream number drops packets of the old one.
    EXPECT_EQ(m.nextStreamNumber(), 6);
    sendFrom(kProcessor, m.port(), b.data(), b.size());
    const auto c = packet(6, 7);
    sendFrom(kProcessor, m.port(), c.data(), c.size());
    ASSERT_TRUE(notes.waitFor(4));
    ASSERT_TRUE(m.takeLatest(dst));
    EXPECT_EQ(dst[100], 7);
    EXPECT_EQ(notes.get(), 4);

    m.close();
    m.close(); // idempotent
}

TEST(LinkMeter, StreamNumberWrapsAt256)
{
    // A port count of 0 binds nothing; the stream number still works, and 255 + 1 wraps to 0.
    METERIFACE m(nullptr, nullptr, {1, 0, INADDR_LOOPBACK}); // binds nothing
    m.setStreamNumber(255);
    EXPECT_EQ(m.nextStreamNumber(), 0);
}
