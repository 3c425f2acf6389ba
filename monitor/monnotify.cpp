/*
 * Carries each alarm change to a command and a webhook, either of them optional. alarmChanged
 * queues the event as RN38_* variables for startCommands, which runs at most kMaxProcesses
 * commands and refills from the queue as each one ends. It also hands the compact JSON from
 * webhookBody to post, which retries on a timer until webhookRetries is spent. m_running and
 * m_inFlight bound both paths, and results go out through the signals.
 */
#include "monnotify.h"

#include "monlog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

namespace rn38 {

Notifier::Notifier(const NotifyConfig &config, QObject *parent) : QObject(parent), m_config(config)
{
    if (!m_config.webhook.isEmpty()) {
        m_net = new QNetworkAccessManager(this);
        // The webhook goes where the configuration says, never through a guessed proxy.
        m_net->setProxy(QNetworkProxy::NoProxy);
    }
}

Notifier::~Notifier()
{
    // Commands still running are killed with their QProcess (children of this object).
}

QByteArray Notifier::webhookBody(const AlarmEvent &e)
{
    const QJsonObject o{{"device", e.device},
                        {"address", e.address},
                        {"alarm", QString::fromLatin1(alarmName(e.kind))},
                        {"state", e.raised ? "raised" : "cleared"},
                        {"time", e.at.toString(Qt::ISODateWithMs)},
                        {"detail", e.detail}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void Notifier::alarmChanged(const AlarmEvent &e)
{
    if (!m_config.command.isEmpty()) {
        // The bound counts waiting commands, not running ones, so up to kMaxProcesses run while
        // 256 more wait. Past that, the event is logged and skipped for the command, but the
        // webhook still gets it.
        if (int(m_commands.size()) >= kMaxQueued) {
            monWarning(QStringLiteral("notify: too many commands waiting; %1 %2 on %3 not passed on")
                           .arg(alarmName(e.kind), e.raised ? "raised" : "cleared", e.device));
        } else {
            Command c;
            c.environment = {QStringLiteral("RN38_DEVICE=%1").arg(e.device),
                             QStringLiteral("RN38_ADDRESS=%1").arg(e.address),
                             QStringLiteral("RN38_ALARM=%1").arg(alarmName(e.kind)),
                             QStringLiteral("RN38_STATE=%1").arg(e.raised ? "raised" : "cleared"),
                             QStringLiteral("RN38_TIME=%1").arg(e.at.toString(Qt::ISODateWithMs)),
                             QStringLiteral("RN38_DETAIL=%1").arg(e.detail)};
            m_commands.push_back(std::move(c));
            startCommands();
        }
    }
    if (m_net) {
        // m_inFlight counts POSTs under way and those waiting for a retry. A failing webhook
        // therefore fills it, and later events are dropped rather than queued without end.
        if (m_inFlight >= kMaxQueued)
            monWarning(QStringLiteral("notify: too many webhook calls waiting; one dropped"));
        else
            post(webhookBody(e), 0);
    }
}

void Notifier::startCommands()
{
    while (m_running < kMaxProcesses && !m_commands.empty()) {
        Command c = std::move(m_commands.front());
        m_commands.pop_front();
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &kv : c.environment) {
            const int eq = kv.indexOf('=');
            // Splitting at the first '=' keeps any later '=' in the value: RN38_DETAIL=a=b sets
            // RN38_DETAIL to a=b.
            env.insert(kv.left(eq), kv.mid(eq + 1));
        }
        p->setProcessEnvironment(env);
        // The child's stderr reaches the monitor's own, its stdout is thrown away and its stdin
        // reads nothing, so a command never waits on input.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardInputFile(QProcess::nullDevice());
        ++m_running;
        auto *limit = new QTimer(p);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, p, [p] {
            monWarning(QStringLiteral("notify: command still running after %1 s; killed").arg(kCommandLimitMs / 1000));
            p->kill();
        });
        // This is the one place a command's end is counted: it frees a slot and starts the next
        // waiting command.
        auto done = [this, p](int code) {
            --m_running;
            p->deleteLater();
            emit sig_command_finished(code);
            startCommands();
        };
        connect(p, &QProcess::finished, this, [done](int code, QProcess::ExitStatus st) {
            if (st != QProcess::NormalExit || code != 0)
                monWarning(QStringLiteral("notify: command ended with %1").arg(st == QProcess::NormalExit ? code : -1));
            done(st == QProcess::NormalExit ? code : -1);
        });
        // A process that fails to start emits no finished signal, so this path alone releases its
        // slot. Later errors, such as a crash or the time-limit kill, are followed by finished
        // with CrashExit, which reports -1.
        connect(p, &QProcess::errorOccurred, this, [p, done](QProcess::ProcessError err) {
            if (err == QProcess::FailedToStart) {
                monWarning(QStringLiteral("notify: command %1 could not start").arg(p->program()));
                done(-1);
            }
        });
        // The program and its arguments exactly as configured: no shell sees them.
        p->start(m_config.command.first(), m_config.command.mid(1));
        limit->start(kCommandLimitMs);
    }
}

void Notifier::post(const QByteArray &body, int attempt)
{
    QNetworkRequest req{QUrl(m_config.webhook)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    req.setTransferTimeout(int(m_config.webhookTimeoutSeconds * 1000));
    ++m_inFlight;
    QNetworkReply *reply = m_net->post(req, body);
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, attempt] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Success needs both no network error and a 2xx status; an answer of 404 still counts as a
        // failure.
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
            --m_inFlight;
            ++m_delivered;
            emit sig_delivered();
            return;
        }
        // attempt counts from 0, so webhookRetries 3 allows four tries in all, and the message
        // reports attempt + 1.
        if (attempt >= m_config.webhookRetries) {
            --m_inFlight;
            ++m_abandoned;
            monWarning(QStringLiteral("notify: webhook failed %1 times (last: %2); given up")
                           .arg(attempt + 1)
                           .arg(status ? QStringLiteral("HTTP %1").arg(status)
                                       : QStringLiteral("network error %1").arg(int(reply->error()))));
            emit sig_abandoned();
            return;
        }
        // The wait doubles from m_firstRetryMs: with 1000 it is 1 s, 2 s, 4 s and so on, and
        // attempt 6 gives 64 s, held at 60 s. m_inFlight stays raised during the wait and is
        // handed on to the next post.
        const int wait = std::min(m_firstRetryMs << std::min(attempt, 10), 60000);
        QTimer::singleShot(wait, this, [this, body, attempt] {
            --m_inFlight;
            post(body, attempt + 1);
        });
    });
}

} // namespace rn38
