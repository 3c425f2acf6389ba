#pragma once
// tcSimServer: the simulated RN38's control link and meter stream. Accepts program
// connections on the control port, answers every control message as the processor does,
// streams meter packets after METER_START, and injects faults on request.
// Owner: main(). Thread: the main thread's event loop only.

#include "link/msgcodec.h"
#include "simmeters.h"
#include "simstate.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <memory>
#include <random>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

struct tcSimOptions
{
    QHostAddress address{QHostAddress::LocalHost};
    quint16 port = 55889;
    QString password; // login word = CRC-32 of this text
    bool quiet = false;
    bool fullTable = false;    // every preset slot occupied
    bool noLogin = false;      // state sent at connect, no LOGIN needed
    bool shortVersion = false; // VERSION_INFO of 44 bytes
    int wiggleMs = 0;          // send a parameter change this often (0: never)
    uint32_t seed = 0x5EED1234u;
    // Faults.
    bool refuseLogin = false;
    int dropAfter = 0;    // close a connection after this many received messages
    int stallFlash = -1;  // no reply to this block number; 0: no final "done"
    bool garbage = false; // junk bytes between frames
    int chunk = 0;        // split what is sent into writes of this many bytes
    // After this many messages received on one connection the whole processor hangs:
    // it answers nothing and streams no meters, on every connection, old or new, but
    // keeps the sockets open and still accepts connections. 0: hung from the start;
    // negative: never.
    int freezeAfter = -1;
    int alterStore = 0; // parameter id moved one step (channel A) in every stored preset
    // Programme faults, in seconds from the start (negative: never).
    double silenceAfter = -1;  // every level falls to the bottom of the meter scale
    double overloadAfter = -1; // the outputs stand at full scale
};

class tcSimServer final : public QObject
{
    Q_OBJECT
public:
    explicit tcSimServer(const tcSimOptions &options, QObject *parent = nullptr);
    ~tcSimServer() override;

    // Starts listening; false (with a message on stderr) when the port cannot be bound.
    bool listen();
    quint16 serverPort() const;

private:
    struct Session;
    class SessionSender;

    void onNewConnection();
    void onReadyRead(Session *s);
    void onDisconnected(QTcpSocket *sock);
    Session *find(QTcpSocket *sock);
    static void dispatchThunk(void *context, std::span<const uint8_t> frame);
    void handle(Session &s, std::span<const uint8_t> frame);
    void sendState(Session &s);
    void handleFlash(Session &s, std::span<const uint8_t> frame);
    void broadcast(const Session *except, std::span<const uint8_t> frame);
    void meterTick();
    void wiggleTick();
    void log(const char *fmt, ...) const;
    void describe(const Session &s, std::span<const uint8_t> frame) const;

    tcSimOptions m_opt;
    tcSimState m_state;
    tcSimMeters m_meters;
    QTcpServer *m_server = nullptr;
    QUdpSocket *m_udp = nullptr;
    QTimer m_meterTimer;
    QTimer m_wiggleTimer;
    QElapsedTimer m_started; // the programme faults count from here
    std::vector<std::unique_ptr<Session>> m_sessions;
    std::mt19937 m_rng;
    bool m_frozen = false;
};
