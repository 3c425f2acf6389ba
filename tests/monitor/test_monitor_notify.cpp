// Notifications: the command runs without a shell and gets the details in its
// environment; the webhook is retried after a failure and given up in the end.
#include "monitor/monlog.h"
#include "monitor/monnotify.h"

#include "montestutil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using rn38::AlarmEvent;
using rn38::AlarmKind;
using rn38::monSetLogQuiet;
using rn38::Notifier;
using rn38::NotifyConfig;

namespace {

// Builds the same alarm for every test, with only `raised` varying. The timestamp carries
// milliseconds and a trailing Z, so the tests can check that `.250Z` survives unchanged into
// RN38_TIME and the webhook's "time" field.
AlarmEvent event(bool raised)
{
    AlarmEvent e;
    e.device = "Studio1";
    e.address = "127.0.0.9";
    e.kind = AlarmKind::Silence;
    e.raised = raised;
    e.at = QDateTime::fromString("2026-12-01T06:00:00.250Z", Qt::ISODateWithMs);
    e.detail = "both outputs below -50 dBFS for 10 s";
    return e;
}

// A loopback HTTP server that answers the n-th POST with statuses[n] (200 after the list).
class HookServer : public QObject
{
public:
    // Listening on port 0 lets the OS pick a free loopback port, which url() reads back
    // afterwards. Each accepted socket feeds onData on readyRead and deletes itself through
    // deleteLater once the client disconnects.
    explicit HookServer(std::vector<int> statuses) : m_statuses(std::move(statuses))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/hook").arg(m_server.serverPort()); }
    std::vector<QByteArray> bodies;

private:
    // Bytes are gathered per socket until the header block and the whole body have arrived.
    // Content-Length is matched case-insensitively, and mid(15) skips the 15 characters of
    // "content-length:", so "Content-Length: 42" yields 42. Without that header the length is 0
    // and the body is empty.
    void onData(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &h : buf.left(end).split('\n'))
            if (h.toLower().startsWith("content-length:"))
                length = h.mid(15).trimmed().toLongLong();
        if (buf.size() < end + 4 + length)
            return;
        bodies.push_back(buf.mid(end + 4, length));
        buf.clear();
        // n is the zero-based index of this POST. With {500, 503}, the first request gets 500, the
        // second 503, and every later one 200.
        const std::size_t n = bodies.size() - 1;
        const int status = n < m_statuses.size() ? m_statuses[n] : 200;
        // The reply closes the connection, so each retry has to open a new one, and each attempt
        // shows up as a separate request.
        s->write(
            QStringLiteral("HTTP/1.1 %1 X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n").arg(status).toLatin1());
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    std::vector<int> m_statuses;
    std::map<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace

TEST(MonitorNotify, CommandRunsWithoutShellWithDetailsInEnvironment)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("env.txt");
    NotifyConfig c;
    // "sh" becomes $0 and the output path becomes $1. The format string joins the five variables
    // with '|' and adds no newline, so the file can be compared byte for byte.
    c.command = {"/bin/sh", "-c",
                 "printf '%s|%s|%s|%s|%s' \"$RN38_DEVICE\" \"$RN38_ALARM\" \"$RN38_STATE\" "
                 "\"$RN38_TIME\" \"$RN38_ADDRESS\" > \"$1\"",
                 "sh", out};
    Notifier n(c);
    QSignalSpy done(&n, &Notifier::sig_command_finished);
    n.alarmChanged(event(true));
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(done.first().first().toInt(), 0);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "Studio1|silence|raised|2026-12-01T06:00:00.250Z|127.0.0.9");

    // An argument full of shell syntax reaches the program as one plain argument.
    const QString odd = dir.filePath("x;y $(id) `z` >w");
    // If a shell ever parsed this argument, ">w" would create a file named w in the directory,
    // which is why its absence is checked below.
    NotifyConfig t;
    t.command = {"/usr/bin/touch", odd};
    Notifier n2(t);
    QSignalSpy done2(&n2, &Notifier::sig_command_finished);
    n2.alarmChanged(event(false));
    ASSERT_TRUE(done2.wait(10000));
    EXPECT_TRUE(QFile::exists(odd));
    EXPECT_FALSE(QFile::exists(dir.filePath("w")));
}

TEST(MonitorNotify, WebhookRetriesAfterFailure)
{
    // Two failures followed by 200 mean three POSTs, which fits within webhookRetries = 3.
    HookServer hook({500, 503});
    NotifyConfig c;
    c.webhook = hook.url();
    c.webhookRetries = 3;
    Notifier n(c);
    // A 20 ms first delay keeps the retry sequence within the test's time limit.
    n.setFirstRetryMs(20);
    monSetLogQuiet(true);
    n.alarmChanged(event(true)); // returns at once; the POST runs in the event loop
    ASSERT_TRUE(montest::waitUntil([&] { return n.delivered() == 1; }, 15000));
    monSetLogQuiet(false);
    ASSERT_EQ(hook.bodies.size(), 3u);
    // The retry resends exactly the body of the first attempt.
    EXPECT_EQ(hook.bodies[0], hook.bodies[2]);
    const QJsonObject o = QJsonDocument::fromJson(hook.bodies[2]).object();
    EXPECT_EQ(o["device"].toString(), "Studio1");
    EXPECT_EQ(o["alarm"].toString(), "silence");
    EXPECT_EQ(o["state"].toString(), "raised");
    EXPECT_EQ(o["time"].toString(), "2026-12-01T06:00:00.250Z");
    EXPECT_EQ(n.abandoned(), 0);
}

TEST(MonitorNotify, WebhookGivesUpAfterItsRetries)
{
    NotifyConfig c;
    // The free port has no listener, so every attempt fails at connect time.
    c.webhook = QStringLiteral("http://127.0.0.1:%1/hook").arg(montest::freePort()); // nobody listens
    c.webhookRetries = 2;
    Notifier n(c);
    n.setFirstRetryMs(20);
    monSetLogQuiet(true);
    n.alarmChanged(event(true));
    // Each event is retried and given up on its own, so two events must end as two abandoned and
    // none delivered.
    n.alarmChanged(event(false));
    EXPECT_TRUE(montest::waitUntil([&] { return n.abandoned() == 2; }, 15000));
    monSetLogQuiet(false);
    EXPECT_EQ(n.delivered(), 0);
}
