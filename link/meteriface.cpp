/*
 * Receives the meter stream over UDP. The constructor binds the first free port of a range and
 * starts a high-priority thread. That thread polls the socket together with an eventfd used only
 * to wake it, filters datagrams by sender, size, magic, type and stream number, and stores the
 * newest one under a mutex. takeLatest() hands each stored packet out once. close() raises the
 * stop flag, signals the eventfd, waits for the thread and only then closes both descriptors.
 */
#include "meteriface.h"

#include "tclinklog.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

METERIFACE::METERIFACE(void *notifyContext, NotifyFn notify, const tcMeterPorts &ports)
    : m_notifyContext(notifyContext), m_notify(notify)
{
    // Ports first to first+count-1 are tried in order, stopping at the first bind that succeeds;
    // with the defaults that is 60001 through 60010.
    for (int i = 0; i < ports.count; ++i) {
        const int port = int(ports.first) + i;
        // A range that runs past 65535 stops there instead of wrapping the uint16_t cast into low
        // ports.
        if (port > 65535)
            break;
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(uint16_t(port));
        sa.sin_addr.s_addr = htonl(ports.bindAddress);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0) {
            m_socket = fd;
            m_port = uint16_t(port);
            break;
        }
        ::close(fd);
    }
    // With no port bound, neither the wake descriptor nor the thread is created, so port() stays 0
    // and takeLatest() keeps returning false.
    if (m_socket < 0) {
        qCDebug(lcLink) << "meter stream: no UDP port free in" << ports.first << "+" << ports.count;
        return;
    }
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::make_unique<tcMeterThrd>(this);
    m_thread->start(QThread::HighPriority);
}

void tcMeterThrd::run()
{
    m_meter->run();
    m_done.store(true, std::memory_order_release);
}

METERIFACE::~METERIFACE() { close(); }

void METERIFACE::close()
{
    // The flag is set before the wake write, so the thread sees it at the top of its loop once
    // poll returns.
    m_stopping.store(1, std::memory_order_release);
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(m_wakeFd, &one, sizeof one);
    }
    if (m_thread) {
        while (!m_thread->wait(1))
            qCDebug(lcLink, "Sleeping in METERIFACE::close()  %c", m_thread->isRunning() ? 'R' : 'X');
        while (!m_thread->done() && m_thread->isRunning())
            QThread::yieldCurrentThread();
        m_thread.reset();
    }
    // The descriptors are closed only after the thread has been waited for, so its poll and
    // recvfrom never use a closed descriptor.
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
}

bool METERIFACE::isValidPacket(const uint8_t *data, std::size_t size, uint8_t streamNumber)
{
    return size == kMeterPacketSize && std::memcmp(data, kMeterMagic, kMeterMagicSize) == 0
           && data[16] == kMeterPacketType && data[17] == streamNumber;
}

bool METERIFACE::takeLatest(uint8_t *destination)
{
    std::lock_guard lock(m_latestMutex);
    if (!m_hasNew)
        return false;
    std::memcpy(destination, m_latest.data(), kMeterPacketSize);
    m_hasNew = false;
    return true;
}

void METERIFACE::run()
{
    while (!m_stopping.load(std::memory_order_acquire)) {
        pollfd p[2] = {{m_socket, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        const int rc = ::poll(p, 2, 3000);
        // A timeout, an error or a wake all go back to the stop check; the 3 s timeout bounds how
        // long one pass can wait without either.
        if (rc <= 0 || (p[1].revents & POLLIN))
            continue;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        // One byte more than a packet, so an oversized datagram shows its size.
        uint8_t data[kMeterPacketSize + 1];
        const ssize_t n =
            ::recvfrom(m_socket, data, sizeof data, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &fromLen);
        // Checking the stop flag again after the receive drops a packet that arrived while close()
        // was running.
        if (n < 0 || m_stopping.load(std::memory_order_acquire))
            continue;
        const uint32_t sender = ntohl(from.sin_addr.s_addr);
        const uint32_t processor = m_processor.load(std::memory_order_relaxed);
        // Until setProcessorAddress gives a nonzero address, every datagram is dropped.
        if (processor == 0 || sender != processor)
            continue;
        if (!isValidPacket(data, std::size_t(n), streamNumber()))
            continue;
        std::memcpy(m_buffer.data(), data, kMeterPacketSize);
        {
            std::lock_guard lock(m_latestMutex);
            m_latest = m_buffer;
            m_hasNew = true;
        }
        // notify runs after the mutex is released, so the callback can call takeLatest() without
        // blocking on m_latestMutex.
        if (m_notify)
            m_notify(m_notifyContext);
    }
}
