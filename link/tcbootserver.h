// tcBootServer: the UDP boot server behind the IP assignment dialog. It binds the boot
// port, and its thread (tcNetServerDlgThrd) answers the boot requests of one MAC address
// with a broadcast reply while running is on. Owned by tcNetServerDlg (GUI thread); the
// thread only reads the settings, under a mutex, and reports through queued signals.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include <QObject>
#include <QString>

#include "tcbootpacket.h"

class tcBootServer;

// The receive thread: runs tcBootServer::serve() until the server stops it; joined on
// stop() and on destruction.
class tcNetServerDlgThrd final
{
public:
    explicit tcNetServerDlgThrd(tcBootServer &server) : m_server(server) {}
    ~tcNetServerDlgThrd() { wait(); }
    void start();
    void wait();
    bool isRunning() const { return m_thread.joinable(); }

private:
    tcBootServer &m_server;
    std::thread m_thread;
};

class tcBootServer final : public QObject
{
    Q_OBJECT
public:
    explicit tcBootServer(QObject *parent = nullptr);
    // Stops the thread and closes the socket.
    ~tcBootServer() override;

    // Creates the UDP socket (broadcast allowed) and binds it to `port` on `bindAddress`
    // (all local addresses when empty). False, with nothing open, on failure.
    bool open(uint16_t port = tcBoot::kPort, const QString &bindAddress = QString());
    bool isOpen() const { return m_fd >= 0; }
    uint16_t localPort() const;

    // Where replies go; 255.255.255.255 on the boot port unless set. Call before start().
    bool setReplyTarget(const QString &address, uint16_t port);

    // Starts the receive thread. Needs an open socket.
    bool start();
    // Ends the thread (at once, it is woken) and closes the socket. Idempotent.
    void stop();

    // Thread safe: the thread answers requests only between setRunning and setIdle.
    void setRunning(const tcBoot::Settings &settings);
    void setIdle();
    bool running() const { return m_running.load(); }

    // Datagrams taken from the socket and replies sent so far. Thread safe.
    int datagramsSeen() const { return m_seen.load(); }
    int repliesSent() const { return m_replies.load(); }

signals:
    // Emitted from the receive thread after each reply; connect queued.
    void sig_up_count();
    // Emitted from the receive thread when it has no socket to serve.
    void sig_shut_me_down();

private:
    friend class tcNetServerDlgThrd;
    void serve();
    void handle(const uint8_t *data, std::size_t len);
    void closeAll();

    int m_fd = -1;
    int m_wake[2] = {-1, -1}; // pipe that wakes the thread for stop()
    uint32_t m_targetAddr;    // network order
    uint16_t m_targetPort;
    tcNetServerDlgThrd m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_seen{0};
    std::atomic<int> m_replies{0};
    mutable std::mutex m_settingsMutex;
    tcBoot::Settings m_settings;
};
