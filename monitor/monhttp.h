#pragma once
// rn38::MonitorHttp: the monitor's HTTP side (Qt HTTP server): "/" the fleet page, "/metrics"
// for Prometheus, "/api/v1/devices" and "/api/v1/devices/NAME" as JSON. With a token
// every request must carry it ("Authorization: Bearer TOKEN" or "?token=TOKEN"); the
// token is never logged nor echoed. Owner: main(). Thread: the monitor's.

#include <QHostAddress>
#include <QObject>

#include <memory>

class QHttpServer;
class QHttpServerRequest;

namespace rn38 {

class Monitor;

class MonitorHttp final : public QObject
{
    Q_OBJECT
public:
    // `token` empty: no check (only allowed on loopback; main() enforces it).
    MonitorHttp(const Monitor &monitor, QByteArray token, QObject *parent = nullptr);
    ~MonitorHttp() override;

    // Listens on `address`:`port` (0 picks one); returns the port, 0 on failure.
    quint16 listen(const QHostAddress &address, quint16 port);

    // Whether `request` carries the token (always true without one). Constant time.
    bool authorised(const QHttpServerRequest &request) const;

private:
    const Monitor &m_monitor;
    QByteArray m_token;
    std::unique_ptr<QHttpServer> m_server;
};

// Reads the token: the file's first line, trimmed. Empty when missing or empty.
QByteArray readTokenFile(const QString &path, QString *error);

} // namespace rn38
