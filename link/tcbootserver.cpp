/*
 * Runs a UDP responder on its own thread. open binds a broadcast-capable socket and makes a wake
 * pipe; start launches serve; stop sets the stop flag, writes to the pipe so poll returns at once,
 * joins, then closes every descriptor. serve counts each datagram and, while setRunning is in
 * force, passes it to handle, which answers a matching request with a reply to the configured
 * target.
 */
#include "tcbootserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "devlog.h"

void tcNetServerDlgThrd::start()
{
    // A thread that has ended but not been joined still counts as running until wait() joins it.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { m_server.serve(); });
}

void tcNetServerDlgThrd::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

tcBootServer::tcBootServer(QObject *parent)
    : QObject(parent), m_targetAddr(htonl(INADDR_BROADCAST)), m_targetPort(tcBoot::kPort), m_thread(*this)
{}

tcBootServer::~tcBootServer() { stop(); }

bool tcBootServer::open(uint16_t port, const QString &bindAddress)
{
    // Already open: true with nothing changed; a bind address that does not parse fails before any
    // socket exists.
    if (m_fd >= 0)
        return true;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!bindAddress.isEmpty() && inet_pton(AF_INET, bindAddress.toLatin1().constData(), &sa.sin_addr) != 1)
        return false;

    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0
        || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcLinkDev) << "boot server: cannot bind UDP port" << port;
        ::close(fd);
        // Whichever of the three calls failed, the socket is closed and the pipe fields put back
        // to -1.
        m_wake[0] = m_wake[1] = -1;
        return false;
    }
    m_fd = fd;
    return true;
}

uint16_t tcBootServer::localPort() const
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // Reports the port actually bound, the one the system chose when open was given 0; 0 when
    // closed or on error.
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0)
        return 0;
    return ntohs(sa.sin_port);
}

bool tcBootServer::setReplyTarget(const QString &address, uint16_t port)
{
    in_addr a{};
    // On text that is not dotted IPv4 the previous target stays in force.
    if (inet_pton(AF_INET, address.toLatin1().constData(), &a) != 1)
        return false;
    m_targetAddr = a.s_addr;
    m_targetPort = port;
    return true;
}

bool tcBootServer::start()
{
    if (m_fd < 0 || m_thread.isRunning())
        return m_thread.isRunning();
    // Cleared so that after stop() and a new open() the loop runs again.
    m_stopping = false;
    // A plain thread: the requests come seconds apart, so no raised priority is needed,
    // and the host's default scheduler would ignore one anyway.
    m_thread.start();
    return true;
}

void tcBootServer::stop()
{
    // The flag is set before the wake byte, so the woken thread leaves its loop; joining before
    // closeAll keeps it from polling closed descriptors.
    m_stopping = true;
    if (m_wake[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] ssize_t n = ::write(m_wake[1], &c, 1);
    }
    m_thread.wait();
    closeAll();
}

void tcBootServer::closeAll()
{
    // Each descriptor ends at -1, so a second stop(), as from the destructor, closes nothing
    // twice.
    for (int *fd : {&m_fd, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void tcBootServer::setRunning(const tcBoot::Settings &settings)
{
    {
        std::lock_guard lock(m_settingsMutex);
        // Settings are stored before running turns on, so the first answered request already uses
        // them.
        m_settings = settings;
    }
    m_running = true;
}

void tcBootServer::setIdle() { m_running = false; }

void tcBootServer::serve()
{
    if (m_fd < 0) {
        emit sig_shut_me_down();
        return;
    }
    std::array<uint8_t, tcBoot::kMaxPacket> buf;
    while (!m_stopping) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int r = ::poll(fds, 2, 1000);
        // EINTR retries; any other poll error ends the thread.
        if (r < 0 && errno != EINTR)
            break;
        // Timeouts and the wake byte just loop back to the stop check; the byte is never read,
        // since the loop ends once it arrives.
        if (r <= 0 || m_stopping || !(fds[0].revents & POLLIN))
            continue;
        const ssize_t n = ::recv(m_fd, buf.data(), buf.size(), MSG_DONTWAIT);
        if (n < 0)
            continue;
        if (!m_stopping && m_running)
            handle(buf.data(), std::size_t(n));
        // Counts every datagram, including those taken while idle or that do not match.
        ++m_seen;
    }
}

void tcBootServer::handle(const uint8_t *data, std::size_t len)
{
    tcBoot::Settings s;
    {
        std::lock_guard lock(m_settingsMutex);
        // Copied under the lock so one reply uses one consistent set while setRunning may run on
        // the GUI thread.
        s = m_settings;
    }
    if (!tcBoot::isRequestFor({data, len}, s.mac))
        return;
    const auto reply = tcBoot::buildReply(s);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = m_targetAddr;
    to.sin_port = htons(m_targetPort);
    if (::sendto(m_fd, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to)
        != ssize_t(reply.size()))
        qCWarning(lcLinkDev) << "boot server: reply not sent";
    // Counted even when sendto failed or sent short.
    ++m_replies;
    emit sig_up_count();
}
