/*
 * Handles the fleet's meter stream: MeterHub owns one non-blocking UDP socket, waits for it with a
 * QSocketNotifier and then drains it in batches with recvmmsg on a short timer, passing each
 * well-formed packet and its sender to the route callback. decodeMeterPacket() turns a packet into
 * a MeterReading, and PeakWindow keeps a ring of recent readings with their times and reports the
 * maximum levels over its window.
 */
#include "monmeters.h"

#include "link/meteriface.h"

#include <algorithm>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rn38 {

MeterReading decodeMeterPacket(std::span<const uint8_t> p)
{
    MeterReading r;
    // A packet shorter than kMeterPacketSize yields a default reading instead of reading past its
    // end.
    if (p.size() < kMeterPacketSize)
        return r;
    r.inputDbfs = {levelDbfs(p[20]), levelDbfs(p[22])};
    r.outputDbfs = {levelDbfs(p[44]), levelDbfs(p[46])};
    for (std::size_t i = 0; i < kGainStages.size(); ++i)
        r.gainReductionDb[i] = gainReductionDb(p[kGainStages[i].offset]);
    r.inputLocked = p[548] != 0;
    // 0 gives 44100 Hz, 1 gives 48000 Hz, any other value 0.
    r.sampleRateHz = p[549] == 0 ? 44100 : p[549] == 1 ? 48000 : 0;
    return r;
}

void PeakWindow::add(int64_t nowMs, const MeterReading &r)
{
    // Overwrites the oldest slot; m_next wraps modulo kSize, so only the last kSize readings are
    // kept.
    m_ring[std::size_t(m_next)] = r;
    m_at[std::size_t(m_next)] = nowMs;
    m_next = (m_next + 1) % kSize;
}

// Entries with a negative time or at least kWindowMs old are skipped. The first entry in the
// window is copied whole, and later ones raise each level and gain reduction to their maximum.
// Lock and sample rate come from the newest reading. With nothing in the window, `out` is left
// untouched and false is returned.
bool PeakWindow::peak(int64_t nowMs, MeterReading &out) const
{
    bool any = false;
    for (int i = 0; i < kSize; ++i) {
        const int64_t at = m_at[std::size_t(i)];
        if (at < 0 || nowMs - at >= kWindowMs)
            continue;
        const MeterReading &r = m_ring[std::size_t(i)];
        if (!any) {
            out = r;
            any = true;
            continue;
        }
        for (std::size_t c = 0; c < 2; ++c) {
            out.inputDbfs[c] = std::max(out.inputDbfs[c], r.inputDbfs[c]);
            out.outputDbfs[c] = std::max(out.outputDbfs[c], r.outputDbfs[c]);
        }
        for (std::size_t g = 0; g < r.gainReductionDb.size(); ++g)
            out.gainReductionDb[g] = std::max(out.gainReductionDb[g], r.gainReductionDb[g]);
    }
    if (any) {
        out.inputLocked = latest().inputLocked;
        out.sampleRateHz = latest().sampleRateHz;
    }
    return any;
}

MeterHub::MeterHub(Route route, QObject *parent) : QObject(parent), m_route(std::move(route))
{
    m_batch.setSingleShot(true);
    m_batch.setTimerType(Qt::PreciseTimer);
    connect(&m_batch, &QTimer::timeout, this, &MeterHub::batchDue);
}

MeterHub::~MeterHub() { close(); }

// Safe to repeat: the fd is closed only when open, and the port reads 0 afterwards.
void MeterHub::close()
{
    m_batch.stop();
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_port = 0;
}

// A negative port tries 60001 up to 60010 in turn, so with 60001 taken it binds 60002; any other
// value is tried alone, 0 letting the system pick, which getsockname then reads back. A failing
// socket() ends the attempt.
bool MeterHub::bind(int port)
{
    close();
    const int first = port < 0 ? 60001 : port;
    const int tries = port < 0 ? 10 : 1;
    for (int i = 0; i < tries; ++i) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(uint16_t(first + i));
        sa.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0) {
            ::close(fd);
            continue;
        }
        socklen_t len = sizeof sa;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
        // Room for the whole fleet's packets between two drains, and more.
        const int size = 4 * 1024 * 1024;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        m_fd = fd;
        m_port = ntohs(sa.sin_port);
        m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &MeterHub::readable);
        return true;
    }
    return false;
}

// The notifier stays off while the batch timer runs, so a busy socket is drained every kBatchMs
// rather than on every packet.
void MeterHub::readable()
{
    m_notifier->setEnabled(false);
    drain();
    m_batch.start(kBatchMs);
}

// Something arrived since the last drain, so another round follows; only a drain that finds
// nothing hands waiting back to the notifier.
void MeterHub::batchDue()
{
    if (drain() > 0)
        m_batch.start(kBatchMs);
    else if (m_notifier)
        m_notifier->setEnabled(true); // quiet: the next packet wakes us
}

// Reads at most kMaxPerDrain (4096) datagrams per call, 64 per recvmmsg, into buffers kept across
// calls. Datagrams of the wrong size, truncated ones and non-IPv4 senders are counted in
// m_dropped; the rest are routed with the sender in host byte order. Returns the number received,
// dropped ones included.
int MeterHub::drain()
{
    if (m_fd < 0)
        return 0;
    constexpr int kBatch = 64;
    constexpr int kMaxPerDrain = 64 * kBatch; // the rest waits for the next turn
    if (m_buffers.size() < std::size_t(kBatch))
        m_buffers.resize(kBatch);
    auto &buffers = m_buffers;
    std::array<sockaddr_in, kBatch> from{};
    std::array<iovec, kBatch> iov{};
    std::array<mmsghdr, kBatch> msgs{};
    int total = 0;
    while (total < kMaxPerDrain) {
        for (int i = 0; i < kBatch; ++i) {
            iov[i] = {buffers[i].data(), buffers[i].size()};
            msgs[i] = {};
            msgs[i].msg_hdr.msg_name = &from[i];
            msgs[i].msg_hdr.msg_namelen = sizeof from[i];
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
        }
        const int n = ::recvmmsg(m_fd, msgs.data(), kBatch, MSG_DONTWAIT, nullptr);
        if (n <= 0)
            break; // EAGAIN: nothing more waits (other errors of a UDP socket are per packet)
        total += n;
        for (int i = 0; i < n; ++i) {
            if (msgs[i].msg_len != kMeterPacketSize || (msgs[i].msg_hdr.msg_flags & MSG_TRUNC)
                || from[i].sin_family != AF_INET) {
                ++m_dropped;
                continue;
            }
            m_route(ntohl(from[i].sin_addr.s_addr), std::span<const uint8_t>(buffers[i].data(), kMeterPacketSize));
        }
        // A short batch means the queue was empty, so no further recvmmsg is needed.
        if (n < kBatch)
            break;
    }
    return total;
}

} // namespace rn38
