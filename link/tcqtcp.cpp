/*
 * Keeps one TCP link alive on a dedicated thread that connects, polls for input and hands received
 * bytes to a callback, while other threads may send or close. The thread loop calls the derived
 * open() while not connected and a poll-then-recv step while connected; only that loop sets
 * m_connected, and close() clears it. m_mutex serialises open, close and shutdown, m_ioLock is
 * shared by every call on the handle and exclusive only to close it, and m_sendMutex keeps sends
 * from interleaving. Once shutdown writes the eventfd, waitFor returns false at once from then on,
 * which is how the thread leaves long waits. Derived constructors call start() last and derived
 * destructors call shutdown() first.
 */
#include "tcqtcp.h"

#include "tclinklog.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// EINTR counts as "nothing yet", so an interrupted recv makes receive return 0 and an interrupted
// send waits and retries instead of closing the link.
bool wouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

using Clock = std::chrono::steady_clock;

// Whole milliseconds on the monotonic clock, truncated: a 5000 ms budget after 1234.9 ms leaves
// 5000 - 1234 = 3766.
int msSince(Clock::time_point t0)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

} // namespace

// ---- Thread ----------------------------------------------------------------------

void tcQTcpThrd::run()
{
    m_tcp->threadBody();
    // The release store pairs with the acquire load in join(), so the joining thread sees every
    // write threadBody made.
    m_done.store(true, std::memory_order_release);
}

void tcQTcpThrd::join()
{
    wait();
    // If the thread never ran, isRunning() is false and the loop ends at once; otherwise it yields
    // until m_done is seen.
    while (!m_done.load(std::memory_order_acquire) && isRunning())
        QThread::yieldCurrentThread();
}

void tcQTcp::threadBody()
{
    QThread *self = QThread::currentThread();
    // Remembers the level last applied so setPriority is called only on a change; it starts at
    // Highest because start() launches the thread at that level.
    QThread::Priority priority = QThread::HighestPriority;
    auto setPriority = [&](QThread::Priority p) {
        if (p != priority) {
            priority = p;
            self->setPriority(p);
        }
    };

    while (!m_closing.load(std::memory_order_acquire)) {
        if (isConnected()) {
            setPriority(QThread::HighestPriority);
            bool readable = false;
            {
                // The shared lock keeps the handle open while poll uses it; close() shuts the
                // socket down first, which ends this poll, so its exclusive lock is not delayed by
                // the 5 s wait.
                std::shared_lock io(m_ioLock);
                const int fd = m_socket.load(std::memory_order_acquire);
                if (fd >= 0)
                    readable = waitFor(fd, POLLIN, kReadWaitMs);
            }
            // The lock is released before receive(), which takes it again and rechecks the handle,
            // because receive() may call close(), and that needs the lock exclusively.
            if (readable && !m_closing.load(std::memory_order_acquire)) {
                const int n = receive(m_buffer, kBufferSize);
                if (n > 0 && m_callbacks.onData)
                    m_callbacks.onData(m_callbacks.context, m_buffer, n);
            }
        } else {
            setPriority(QThread::LowPriority);
            QThread::msleep(1);
            if (m_closing.load(std::memory_order_acquire)) {
                setPriority(QThread::HighestPriority);
                break;
            }
            // A null retryDelayMs or a result of 0 or less means no wait; fd -1 is ignored by
            // poll, so only the eventfd can end the delay early.
            if (m_callbacks.retryDelayMs) {
                const int delay = m_callbacks.retryDelayMs(m_callbacks.context);
                if (delay > 0)
                    waitFor(-1, 0, delay); // only the wake-up ends it early
                if (m_closing.load(std::memory_order_acquire)) {
                    setPriority(QThread::HighestPriority);
                    break;
                }
            }
            // The next pass, not this one, starts reading, so data never reaches onData before the
            // UP status callback has returned.
            if (open()) {
                m_connected.store(1, std::memory_order_release);
                status(TCP_STATUS_UP);
            }
        }
    }
}

// ---- Base ------------------------------------------------------------------------

tcQTcp::tcQTcp(uint16_t port, const tcQTcpCallbacks &callbacks) : m_port(port), m_callbacks(callbacks)
{
    // If eventfd fails, m_wakeFd stays -1 and waitFor polls only the socket, so waits then end
    // only by event or time-out.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

tcQTcp::~tcQTcp() { shutdown(); }

void tcQTcp::start()
{
    m_thread = std::make_unique<tcQTcpThrd>(this);
    m_thread->start(QThread::HighestPriority);
}

void tcQTcp::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_closing.store(1, std::memory_order_release);
    // m_closing is set before the wake-up is written, so a wait ended by the eventfd finds it set
    // and the thread leaves its loop instead of retrying.
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(m_wakeFd, &one, sizeof one);
    }
    // Joined before the socket is closed, so the thread is no longer inside receive() or open()
    // when the handle goes away.
    if (m_thread)
        m_thread->join();
    {
        // Same steps as close() without the status 0 report; connected is cleared first so a
        // concurrent send() stops at its check.
        std::lock_guard lock(m_mutex);
        m_connected.store(0, std::memory_order_release);
        const int fd = m_socket.load(std::memory_order_acquire);
        if (fd >= 0) {
            ::shutdown(fd, SHUT_RDWR);
            std::unique_lock io(m_ioLock);
            ::close(fd);
            m_socket.store(-1, std::memory_order_release);
        }
    }
    status(TCP_STATUS_DESTROYED);
    m_thread.reset();
    // Closed only after the join, because the thread's waitFor polls it until the very end.
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
}

void tcQTcp::status(int code)
{
    if (m_callbacks.onStatus)
        m_callbacks.onStatus(m_callbacks.context, code);
}

// Recomputes the time left on each pass, so an EINTR retry keeps the original budget: with 5000 ms
// and a signal at 1200 ms, the retry polls for about 3800 ms.
bool tcQTcp::waitFor(int fd, short events, int timeoutMs)
{
    const auto t0 = Clock::now();
    for (;;) {
        pollfd p[2] = {{fd, events, 0}, {m_wakeFd, POLLIN, 0}};
        const int left = timeoutMs - msSince(t0);
        if (left < 0)
            return false;
        const int rc = ::poll(p, m_wakeFd >= 0 ? 2 : 1, left);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (rc == 0)
            return false;
        // Checked before the socket's result: once shutdown has written the eventfd, which is
        // never read, this returns false even for a ready socket.
        if (m_wakeFd >= 0 && (p[1].revents & POLLIN))
            return false;
        // Any event counts, POLLERR and POLLHUP included, so a failed socket looks ready and the
        // following recv, send or SO_ERROR check finds the error.
        return p[0].revents != 0;
    }
}

void tcQTcp::close()
{
    std::lock_guard lock(m_mutex);
    // m_mutex is recursive, so open() can call close() while holding it; connected is cleared
    // first so receive() and send() elsewhere stop at their checks.
    m_connected.store(0, std::memory_order_release);
    const int fd = m_socket.load(std::memory_order_acquire);
    if (fd < 0)
        return;
    // Shutting down first wakes any thread waiting on the handle, so the exclusive lock
    // below is granted at once.
    ::shutdown(fd, SHUT_RDWR);
    {
        std::unique_lock io(m_ioLock);
        ::close(fd);
        m_socket.store(-1, std::memory_order_release);
    }
    // Suppressed during shutdown, so destruction reports only status 3.
    if (!m_closing.load(std::memory_order_acquire))
        status(TCP_STATUS_CLOSED);
}

int tcQTcp::receive(uint8_t *buffer, int size)
{
    if (!isConnected())
        return -1;
    ssize_t n = -1;
    int err = 0;
    {
        std::shared_lock io(m_ioLock);
        const int fd = m_socket.load(std::memory_order_acquire);
        if (fd < 0)
            return -1;
        n = ::recv(fd, buffer, std::size_t(size), 0);
        err = errno;
    }
    if (n > 0)
        return int(n);
    // n == 0 is the peer's orderly close and, like any real error, falls through to close(); only
    // a would-block result returns 0.
    if (n < 0 && wouldBlock(err))
        return 0;
    close();
    return -1;
}

int tcQTcp::send(const uint8_t *bytes, int count)
{
    if (!isConnected() || !bytes || count < 0)
        return -1;
    std::lock_guard sendLock(m_sendMutex);
    const auto t0 = Clock::now();
    const int limit = m_sendLimitMs.load(std::memory_order_relaxed);
    int sent = 0;
    bool failed = false;
    while (sent < count) {
        {
            std::shared_lock io(m_ioLock);
            const int fd = m_socket.load(std::memory_order_acquire);
            if (fd < 0 || !isConnected())
                return -1; // closed meanwhile by the other thread
            // MSG_NOSIGNAL makes a write to a reset connection fail with an error instead of
            // raising SIGPIPE.
            const ssize_t n = ::send(fd, bytes + sent, std::size_t(count - sent), MSG_NOSIGNAL);
            const int err = errno;
            if (n > 0) {
                sent += int(n);
            } else if (n < 0 && wouldBlock(err)) {
                const int left = limit - msSince(t0);
                if (left > 0)
                    waitFor(fd, POLLOUT, left);
            } else {
                failed = true;
            }
        }
        // close() runs only after the shared lock is released, since it takes m_ioLock exclusively
        // and this thread would otherwise wait on itself.
        if (failed) {
            close();
            return -1;
        }
        if (msSince(t0) >= limit)
            break;
    }
    // Example: 100 bytes with 40 sent when the limit runs out returns 40 and keeps the link; with
    // 0 sent the link is closed and 0 is returned.
    if (sent != count && sent <= 0)
        close();
    return sent;
}

namespace {

// The options every connected socket of the transport gets.
void setLinkOptions(int fd, int bufSize)
{
    // Option errors are ignored. O_NONBLOCK is what makes connect() return EINPROGRESS and
    // recv/send report would-block, which the transport expects.
    const int on = 1;
    const linger lg{1, 0}; // a close discards unsent data and resets the connection
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufSize, sizeof bufSize);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufSize, sizeof bufSize);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

} // namespace

// ---- Client ----------------------------------------------------------------------

tcQTcpClient::tcQTcpClient(const std::string &address, uint16_t port, const tcQTcpCallbacks &callbacks)
    : tcQTcp(port, callbacks)
{
    in_addr a{};
    if (::inet_pton(AF_INET, address.c_str(), &a) == 1)
        m_address = ntohl(a.s_addr);
    start();
}

tcQTcpClient::~tcQTcpClient() { shutdown(); }

bool tcQTcpClient::open()
{
    std::lock_guard lock(m_mutex);
    if (isConnected())
        close();
    status(TCP_STATUS_CONNECTING);

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::fputs("socket call failed\n", stderr);
        return false;
    }
    setLinkOptions(fd, kBufferSize);
    {
        std::unique_lock io(m_ioLock);
        // Published before connecting so that close(), from any failure path below or from another
        // thread, finds and closes the new handle.
        m_socket.store(fd, std::memory_order_release);
    }

    if (m_address == 0) { // not an address: every attempt fails
        close();
        return false;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(m_port);
    sa.sin_addr.s_addr = htonl(m_address);
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa);
    if (rc < 0 && errno != EINPROGRESS && errno != EWOULDBLOCK) {
        close();
        return false;
    }
    // Writability marks the end of the handshake either way; SO_ERROR then tells success from
    // failure, e.g. a refused connection leaves soErr non-zero.
    bool ok = waitFor(fd, POLLOUT, kConnectTimeoutMs);
    if (ok) {
        int soErr = 0;
        socklen_t len = sizeof soErr;
        ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len) == 0 && soErr == 0;
    }
    if (!ok || m_closing.load(std::memory_order_acquire)) {
        close();
        return false;
    }
    return true;
}

// ---- Server ----------------------------------------------------------------------

tcQTcpServer::tcQTcpServer(uint16_t port, const tcQTcpCallbacks &callbacks, int acceptWaitMs)
    : tcQTcp(port, callbacks), m_acceptWaitMs(acceptWaitMs)
{
    start();
}

tcQTcpServer::~tcQTcpServer() { shutdown(); }

bool tcQTcpServer::open()
{
    std::lock_guard lock(m_mutex);
    if (isConnected())
        close();
    status(TCP_STATUS_CONNECTING);

    const int lfd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (lfd < 0) {
        std::fputs("socket call failed\n", stderr);
        return false;
    }
    m_listenFd.store(lfd, std::memory_order_release);
    // The listening socket goes on every path out of here.
    struct ListenCloser
    {
        tcQTcpServer *self;
        ~ListenCloser()
        {
            // Runs on every return, success included, so each open() attempt uses a fresh
            // listening socket; exchange clears the field before the close, so isListening() turns
            // false first.
            const int fd = self->m_listenFd.exchange(-1, std::memory_order_acq_rel);
            self->m_listeningPort.store(0, std::memory_order_release);
            if (fd >= 0)
                ::close(fd);
        }
    } closer{this};

    const int on = 1;
    ::setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::fcntl(lfd, F_SETFL, ::fcntl(lfd, F_GETFL, 0) | O_NONBLOCK);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(m_port);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(lfd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0 || ::listen(lfd, kBacklog) != 0)
        return false;
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    // With port 0 the system picks the port; reading it back lets listeningPort() report the real
    // number.
    if (::getsockname(lfd, reinterpret_cast<sockaddr *>(&bound), &len) == 0)
        m_listeningPort.store(ntohs(bound.sin_port), std::memory_order_release);

    // A time-out returns false with no status 0, since no link socket exists yet; the thread loop
    // then retries with a new listening socket.
    if (!waitFor(lfd, POLLIN, m_acceptWaitMs) || m_closing.load(std::memory_order_acquire))
        return false;
    const int fd = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return false;
    setLinkOptions(fd, kBufferSize);
    // Locals unwind in reverse order: io releases the exclusive lock, then the closer closes the
    // listening socket, then m_mutex is released.
    std::unique_lock io(m_ioLock);
    m_socket.store(fd, std::memory_order_release);
    return true;
}
