#pragma once
// TCP transport of the control link: one connection kept open by its own receive thread,
// which connects, reconnects, reads and hands every chunk of bytes to the data callback.
// Owner: the main window, only while the link is wanted. Threads: the receive thread
// (open, receive, onData, status 1/2/most 0) and the caller's thread (send, destroy,
// status 0 after a send error, status 3). Knows nothing of messages.

#include "msgcodec.h"

#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

// Status codes passed to onStatus.
enum : int {
    TCP_STATUS_CLOSED = 0,     // the socket was closed
    TCP_STATUS_UP = 1,         // the link is up
    TCP_STATUS_CONNECTING = 2, // a connection attempt starts
    TCP_STATUS_DESTROYED = 3,  // the transport is being destroyed (its thread has ended)
};

// Copied in at creation; any function may be null.
struct tcQTcpCallbacks
{
    void *context = nullptr;
    void (*onData)(void *context, const uint8_t *bytes, int count) = nullptr;
    void (*onStatus)(void *context, int status) = nullptr;
    // Receive thread, before every connection attempt: milliseconds to wait first (the
    // wait ends early when the transport is destroyed). Null or 0: at once.
    int (*retryDelayMs)(void *context) = nullptr;
};

class tcQTcp;

// The thread that drives a transport.
class tcQTcpThrd final : public QThread
{
public:
    explicit tcQTcpThrd(tcQTcp *tcp) : m_tcp(tcp) {}
    // Waits until run() has returned; everything it did is then visible to the caller.
    void join();

protected:
    void run() override;

private:
    tcQTcp *m_tcp;
    std::atomic<bool> m_done{false}; // the hand-over the caller can see (not only Qt's)
};

class tcQTcp : public tcMsgSender
{
public:
    static constexpr int kBufferSize = 8192;
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kReadWaitMs = 5000;
    static constexpr int kSendLimitMs = 2000;

    // Destroy: ends the thread (waiting for it), closes the socket without a status 0,
    // then reports status 3. Never call it from inside a callback.
    ~tcQTcp() override;
    tcQTcp(const tcQTcp &) = delete;
    tcQTcp &operator=(const tcQTcp &) = delete;

    // Opens the connection; called by the receive thread. True when it is usable.
    virtual bool open() = 0;

    // Thread safe. Sends the whole block, waiting at most 2 s; returns the count sent, or
    // -1 (not connected, or an error, which closes the link). A send that delivered
    // nothing within the limit closes the link too; a partial send returns its count.
    int send(const uint8_t *bytes, int count) override;
    // Receive thread. Count read, 0 when nothing is waiting, -1 when the link is closed.
    int receive(uint8_t *buffer, int size);
    // Thread safe. Clears `connected`; closes the socket if any and reports status 0.
    void close();

    bool isConnected() const { return m_connected.load(std::memory_order_acquire) != 0; }
    uint16_t port() const { return m_port; }
    // Shortens the 2 s send limit (tests).
    void setSendLimitMs(int ms) { m_sendLimitMs.store(ms, std::memory_order_relaxed); }

protected:
    tcQTcp(uint16_t port, const tcQTcpCallbacks &callbacks);
    // Creates and starts the thread; the derived constructor calls it last, once the
    // object is complete.
    void start();
    // Ends the thread and closes the socket; the derived destructor calls it first, so
    // the thread never sees a half-destroyed object. Idempotent.
    void shutdown();

    void status(int code);
    // Waits until `fd` has `events` or the wake-up is signalled; true when the events
    // came, false on time-out, error or wake-up.
    bool waitFor(int fd, short events, int timeoutMs);

    std::atomic<uint8_t> m_closing{0};
    std::atomic<uint8_t> m_connected{0};
    const uint16_t m_port;
    std::atomic<int> m_socket{-1};
    std::recursive_mutex m_mutex; // serialises open, close and the shutdown
    std::shared_mutex m_ioLock;   // shared around every use of the handle, exclusive to close it
    std::mutex m_sendMutex;       // one send at a time, so blocks never interleave

private:
    friend class tcQTcpThrd;
    void threadBody();

    const tcQTcpCallbacks m_callbacks;
    uint8_t m_buffer[kBufferSize];
    std::unique_ptr<tcQTcpThrd> m_thread;
    int m_wakeFd = -1; // eventfd that ends any wait of the thread when closing
    std::atomic<int> m_sendLimitMs{kSendLimitMs};
    bool m_shutDown = false;
};

// The program's transport: a client of one processor.
class tcQTcpClient final : public tcQTcp
{
public:
    // Starts connecting to `address` (dotted IPv4 text) : `port` at once.
    tcQTcpClient(const std::string &address, uint16_t port, const tcQTcpCallbacks &callbacks);
    ~tcQTcpClient() override;

    bool open() override;
    // The remote IPv4 address in host byte order (0 for text that is not an address).
    uint32_t address() const { return m_address; }

private:
    uint32_t m_address = 0;
};

// A transport that waits for one processor-side peer to connect: `open` listens on
// `port` on all local addresses (backlog 2), takes the first connection within 60 s
// with the client's socket options, and closes the listening socket in every case.
// Not used by the program; tools and tests. Same threads as the base.
class tcQTcpServer final : public tcQTcp
{
public:
    static constexpr int kAcceptWaitMs = 60000;
    static constexpr int kBacklog = 2;

    // Port 0 listens on a port the system chooses (see listeningPort()). `acceptWaitMs`
    // shortens the 60 s wait (tests).
    tcQTcpServer(uint16_t port, const tcQTcpCallbacks &callbacks, int acceptWaitMs = kAcceptWaitMs);
    ~tcQTcpServer() override;

    bool open() override;
    // Thread safe. The port of the listening socket while one is open, else 0.
    uint16_t listeningPort() const { return m_listeningPort.load(std::memory_order_acquire); }
    // Thread safe. True while a listening socket is open.
    bool isListening() const { return m_listenFd.load(std::memory_order_acquire) >= 0; }

private:
    const int m_acceptWaitMs;
    std::atomic<int> m_listenFd{-1};
    std::atomic<uint16_t> m_listeningPort{0};
};
