#pragma once
// Meter readings of the fleet: decoding one meter packet into levels, gain reduction and
// the digital input's state; a window that keeps the peaks of about the last second; and
// the one UDP socket on which every processor of the fleet streams its packets.
// Owner: Monitor. Thread: the monitor's (main) thread.

#include "link/meteriface.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QUdpSocket;

namespace rn38 {

// Gain-reduction meters of the packet: stage name, channel ("A", "B", or "AB" for the
// one shared by both) and byte offset.
struct GainStage
{
    const char *stage;
    const char *channel;
    uint8_t offset;
};
inline constexpr std::array<GainStage, 17> kGainStages{{{"expander", "A", 26},
                                                        {"expander", "B", 27},
                                                        {"deesser", "A", 28},
                                                        {"deesser", "B", 29},
                                                        {"limiter", "AB", 30},
                                                        {"compressor_1", "A", 32},
                                                        {"compressor_2", "A", 33},
                                                        {"compressor_3", "A", 34},
                                                        {"compressor_1", "B", 35},
                                                        {"compressor_2", "B", 36},
                                                        {"compressor_3", "B", 37},
                                                        {"agc_1", "A", 38},
                                                        {"agc_2", "A", 39},
                                                        {"agc_3", "A", 40},
                                                        {"agc_1", "B", 41},
                                                        {"agc_2", "B", 42},
                                                        {"agc_3", "B", 43}}};

struct MeterReading
{
    std::array<double, 2> inputDbfs{}; // channels A, B
    std::array<double, 2> outputDbfs{};
    std::array<double, kGainStages.size()> gainReductionDb{}; // positive dB
    bool inputLocked = false;                                 // digital input valid
    int sampleRateHz = 0;                                     // of the digital input
};

// A level byte in dBFS: 255 is 0 dB, 0.25 dB a step below it.
constexpr double levelDbfs(uint8_t b) { return (double(b) - 255.0) * 0.25; }
// A gain-reduction byte in dB of reduction: 255 is none, 0.25 dB a step.
constexpr double gainReductionDb(uint8_t b) { return (255.0 - double(b)) * 0.25; }

// Decodes a whole valid packet (550 bytes; see METERIFACE::isValidPacket).
MeterReading decodeMeterPacket(std::span<const uint8_t> packet);

// Peaks of the readings of the last `windowMs`: the highest levels, the deepest gain
// reduction. The lock and rate are the newest packet's.
class PeakWindow
{
public:
    static constexpr int64_t kWindowMs = 1000;

    void add(int64_t nowMs, const MeterReading &r);
    // False when no reading is younger than the window.
    bool peak(int64_t nowMs, MeterReading &out) const;
    // The newest reading, and when it came (-1: never).
    const MeterReading &latest() const { return m_ring[std::size_t((m_next + kSize - 1) % kSize)]; }
    int64_t latestAt() const { return m_at[std::size_t((m_next + kSize - 1) % kSize)]; }

private:
    static constexpr int kSize = 16; // a second of packets at 100 ms, with room
    std::array<MeterReading, kSize> m_ring{};
    std::array<int64_t, kSize> m_at = [] {
        std::array<int64_t, kSize> a{};
        a.fill(-1);
        return a;
    }();
    int m_next = 0;
};

// The fleet's meter socket. Each processor is told this port in METER_START; packets are
// told apart by their sender's address and the stream number, which the route checks.
// A fleet sends thousands of packets a second: the first packet after a quiet spell is
// read at once, and while packets keep coming the socket is drained every kBatchMs
// instead of waking the event loop for each one.
class MeterHub final : public QObject
{
    Q_OBJECT
public:
    // Hands a packet (exactly 550 bytes) from `senderIPv4` (host order) to its device;
    // the route checks the stream number itself.
    using Route = std::function<void(uint32_t senderIPv4, std::span<const uint8_t> packet)>;
    static constexpr int kBatchMs = 20;

    explicit MeterHub(Route route, QObject *parent = nullptr);
    ~MeterHub() override;
    MeterHub(const MeterHub &) = delete;
    MeterHub &operator=(const MeterHub &) = delete;

    // Binds `port` on every local IPv4 address; port -1 takes the first free of
    // 60001..60010, 0 any free port. False when nothing could be bound.
    bool bind(int port);
    uint16_t port() const { return m_port; }
    // Datagrams read and dropped for their size (for the logs and tests).
    uint64_t dropped() const { return m_dropped; }

private:
    void close();
    void readable(); // the notifier: read now, then drain on the batch timer
    void batchDue();
    // Reads what is waiting (a bounded number); returns the count of datagrams read.
    int drain();

    Route m_route;
    int m_fd = -1;
    // Room for one batch; a byte more than a packet, so a longer datagram shows its size.
    std::vector<std::array<uint8_t, kMeterPacketSize + 1>> m_buffers;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_batch;
    uint16_t m_port = 0;
    uint64_t m_dropped = 0;
};

} // namespace rn38
