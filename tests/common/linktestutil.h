// Helpers of the link tests: a loopback TCP peer, a status recorder with bounded waits.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace linktest {

inline constexpr auto kWait = std::chrono::seconds(5);

// Collects what a transport reports, from any thread; waits have deadlines.
struct Recorder
{
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> statuses;
    std::vector<uint8_t> data;

    static void onStatus(void *ctx, int code)
    {
        auto *r = static_cast<Recorder *>(ctx);
        std::lock_guard l(r->m);
        r->statuses.push_back(code);
        r->cv.notify_all();
    }
    static void onData(void *ctx, const uint8_t *b, int n)
    {
        auto *r = static_cast<Recorder *>(ctx);
        std::lock_guard l(r->m);
        r->data.insert(r->data.end(), b, b + n);
        r->cv.notify_all();
    }
    bool waitUntil(const std::function<bool()> &pred, std::chrono::milliseconds limit = kWait)
    {
        std::unique_lock l(m);
        return cv.wait_for(l, limit, pred);
    }
    std::vector<int> statusCopy()
    {
        std::lock_guard l(m);
        return statuses;
    }
    // Count of `code` in the statuses (call with the lock held, e.g. inside waitUntil).
    int countLocked(int code) const
    {
        int n = 0;
        for (int s : statuses)
            n += s == code;
        return n;
    }
};

inline sockaddr_in loopback(uint16_t port, uint32_t host = INADDR_LOOPBACK)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(host);
    return sa;
}

// A port on 127.0.0.1 that nobody listens on (bound, read back and released).
inline uint16_t unusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa = loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

// A TCP listener on 127.0.0.1 with an ephemeral port, accepting one connection at a time.
class Peer
{
public:
    Peer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in sa = loopback(0);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        ::listen(m_listen, 4);
        socklen_t len = sizeof sa;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&sa), &len);
        m_port = ntohs(sa.sin_port);
    }
    ~Peer()
    {
        closeConn();
        ::close(m_listen);
    }
    uint16_t port() const { return m_port; }
    // Waits up to 5 s for a connection.
    bool accept()
    {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1)
            return false;
        closeConn();
        m_conn = ::accept(m_listen, nullptr, nullptr);
        return m_conn >= 0;
    }
    void setReceiveBuffer(int bytes) { ::setsockopt(m_listen, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }
    int write(const std::vector<uint8_t> &b) { return int(::send(m_conn, b.data(), b.size(), MSG_NOSIGNAL)); }
    // Reads exactly n bytes within 5 s.
    std::vector<uint8_t> read(std::size_t n)
    {
        std::vector<uint8_t> out;
        while (out.size() < n) {
            pollfd p{m_conn, POLLIN, 0};
            if (::poll(&p, 1, 5000) != 1)
                break;
            uint8_t buf[4096];
            const ssize_t k = ::recv(m_conn, buf, std::min(sizeof buf, n - out.size()), 0);
            if (k <= 0)
                break;
            out.insert(out.end(), buf, buf + k);
        }
        return out;
    }
    void closeConn()
    {
        if (m_conn >= 0)
            ::close(m_conn);
        m_conn = -1;
    }

private:
    int m_listen = -1;
    int m_conn = -1;
    uint16_t m_port = 0;
};

} // namespace linktest
