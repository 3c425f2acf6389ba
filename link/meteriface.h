#pragma once
// METERIFACE: the receiver of the processor's meter stream. Binds the first free UDP port
// of its range and runs a thread that keeps only the newest valid packet. Owner: the
// main window (created once at start). Threads: its own receive thread writes `latest`;
// takeLatest() is called by the GUI thread's meter timer. Packets are accepted only from
// the processor the link is connected to (setProcessorAddress).

#include <QThread>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

inline constexpr std::size_t kMeterPacketSize = 550;
inline constexpr char kMeterMagic[] = "GBMAP_METERMSG__"; // first 16 bytes, no terminator
inline constexpr std::size_t kMeterMagicSize = 16;
inline constexpr uint8_t kMeterPacketType = 1;

class METERIFACE;

// The receive thread of a METERIFACE.
class tcMeterThrd final : public QThread
{
public:
    explicit tcMeterThrd(METERIFACE *meter) : m_meter(meter) {}
    // True once run() has returned; everything it did is then visible to the caller.
    bool done() const { return m_done.load(std::memory_order_acquire); }

protected:
    void run() override;

private:
    METERIFACE *m_meter;
    std::atomic<bool> m_done{false};
};

// Where the receiver may bind. The program uses the defaults; tests pass their own range.
struct tcMeterPorts
{
    uint16_t first = 60001;
    int count = 10;
    uint32_t bindAddress = 0; // host byte order; 0 = all local addresses
};

class METERIFACE final
{
public:
    using NotifyFn = void (*)(void *context);
    using Packet = std::array<uint8_t, kMeterPacketSize>;

    // Binds at once; with a port bound, starts the receive thread at high priority.
    // `notify` (may be null) is called on the receive thread for each stored packet.
    explicit METERIFACE(void *notifyContext = nullptr, NotifyFn notify = nullptr, const tcMeterPorts &ports = {});
    // close(): stops the thread and waits for it.
    ~METERIFACE();
    METERIFACE(const METERIFACE &) = delete;
    METERIFACE &operator=(const METERIFACE &) = delete;

    // Thread safe. Copies the newest packet not yet taken into `destination` and returns
    // true; false (destination untouched) when there is none.
    bool takeLatest(uint8_t *destination);
    // Ends the thread and closes the socket; idempotent.
    void close();

    // The bound UDP port, 0 when none of the range could be bound.
    uint16_t port() const { return m_port; }
    // Thread safe. The stream number announced by the last METER_START.
    uint8_t streamNumber() const { return m_streamNumber.load(std::memory_order_relaxed); }
    void setStreamNumber(uint8_t n) { m_streamNumber.store(n, std::memory_order_relaxed); }
    // Thread safe. Increments (wrapping at 256) and returns the new stream number.
    uint8_t nextStreamNumber() { return uint8_t(m_streamNumber.fetch_add(1, std::memory_order_relaxed) + 1); }
    // Thread safe. IPv4 address (host byte order) of the processor the link is connected
    // to; packets from any other sender are dropped. 0 (the start) drops every packet.
    void setProcessorAddress(uint32_t address) { m_processor.store(address, std::memory_order_relaxed); }
    uint32_t processorAddress() const { return m_processor.load(std::memory_order_relaxed); }

    // The packet filter: size, magic, type and stream number. Pure.
    static bool isValidPacket(const uint8_t *data, std::size_t size, uint8_t streamNumber);

private:
    friend class tcMeterThrd;
    void run();

    uint16_t m_port = 0;
    void *m_notifyContext;
    NotifyFn m_notify;
    std::atomic<uint8_t> m_streamNumber{0};
    std::atomic<uint32_t> m_processor{0};
    Packet m_buffer{};
    std::mutex m_latestMutex; // guards m_latest and m_hasNew as one step
    Packet m_latest{};
    bool m_hasNew = false;
    std::unique_ptr<tcMeterThrd> m_thread;
    int m_socket = -1;
    int m_wakeFd = -1;
    std::atomic<uint8_t> m_stopping{0};
};
