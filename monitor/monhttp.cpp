/*
 * Serves the fleet over HTTP: an HTML page, Prometheus metrics and JSON device data, each built
 * from the Monitor's snapshot when the request arrives. Every route first checks the token, which
 * a client sends either as a Bearer Authorization header or as a "token" query item; with an empty
 * token every request is accepted. Each response carries no-store caching and nosniff headers, and
 * a refused request gets 401 with a Bearer challenge. readTokenFile supplies the token from the
 * first line of a file.
 */
#include "monhttp.h"

#include "monexport.h"
#include "monitor.h"
#include "monpage.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QUrlQuery>

namespace rn38 {

namespace {

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // Length first (it is no secret), then every byte without an early exit.
    if (a.size() != b.size())
        return false;
    // ORs every byte difference, so the time taken does not depend on where the first mismatch is.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= uchar(a[i]) ^ uchar(b[i]);
    return diff == 0;
}

QHttpServerResponse withHeaders(QHttpServerResponse &&r)
{
    r.addHeader("Cache-Control", "no-store");
    r.addHeader("X-Content-Type-Options", "nosniff");
    return std::move(r);
}

QHttpServerResponse jsonResponse(const QJsonObject &o, QHttpServerResponse::StatusCode code)
{
    return withHeaders(QHttpServerResponse("application/json", QJsonDocument(o).toJson(QJsonDocument::Compact), code));
}

} // namespace

QByteArray readTokenFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read the token file %1: %2").arg(path, f.errorString());
        return {};
    }
    // Only the first line, at most 4096 bytes, trimmed of surrounding whitespace; an empty token
    // is still returned, with the error set.
    const QByteArray token = f.readLine(4096).trimmed();
    if (token.isEmpty() && error)
        *error = QStringLiteral("the token file %1 is empty").arg(path);
    return token;
}

MonitorHttp::MonitorHttp(const Monitor &monitor, QByteArray token, QObject *parent)
    : QObject(parent), m_monitor(monitor), m_token(std::move(token)), m_server(std::make_unique<QHttpServer>())
{
    using Status = QHttpServerResponse::StatusCode;
    auto denied = [] {
        QHttpServerResponse r("text/plain", QByteArray("token required\n"), Status::Unauthorized);
        r.addHeader("WWW-Authenticate", "Bearer");
        return withHeaders(std::move(r));
    };
    m_server->route("/", [this, denied](const QHttpServerRequest &req) {
        if (!authorised(req))
            return denied();
        return withHeaders(QHttpServerResponse("text/html; charset=utf-8", fleetPageHtml()));
    });
    m_server->route("/metrics", [this, denied](const QHttpServerRequest &req) {
        if (!authorised(req))
            return denied();
        return withHeaders(QHttpServerResponse(kMetricsContentType, metricsText(m_monitor.snapshot())));
    });
    m_server->route("/api/v1/devices", [this, denied](const QHttpServerRequest &req) {
        if (!authorised(req))
            return denied();
        return jsonResponse(devicesJson(m_monitor.snapshot()), Status::Ok);
    });
    m_server->route("/api/v1/devices/<arg>", [this, denied](const QString &name, const QHttpServerRequest &req) {
        if (!authorised(req))
            return denied();
        // An unknown name gets a 404 with a JSON error body.
        if (const auto d = m_monitor.snapshot(name))
            return jsonResponse(deviceJson(*d), Status::Ok);
        return jsonResponse(QJsonObject{{"error", "no such device"}}, Status::NotFound);
    });
}

MonitorHttp::~MonitorHttp() = default;

// Returns the bound port, or 0 when listening fails.
quint16 MonitorHttp::listen(const QHostAddress &address, quint16 port) { return m_server->listen(address, port); }

bool MonitorHttp::authorised(const QHttpServerRequest &request) const
{
    if (m_token.isEmpty())
        return true;
    const QByteArray auth = request.value("Authorization");
    // 7 is the length of "Bearer "; the rest is trimmed before it is compared.
    if (auth.startsWith("Bearer ") && sameBytes(auth.mid(7).trimmed(), m_token))
        return true;
    const QUrlQuery q = request.query();
    return q.hasQueryItem("token") && sameBytes(q.queryItemValue("token", QUrl::FullyDecoded).toUtf8(), m_token);
}

} // namespace rn38
