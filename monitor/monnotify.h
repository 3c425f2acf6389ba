#pragma once
// rn38::Notifier: tells the outside world of every raise and clear: runs the configured
// command directly (no shell; the details in RN38_* environment variables) and POSTs a
// JSON body to the webhook, retrying a failed POST with a doubling backoff. Never blocks:
// processes and requests run in the event loop, with bounded queues and time limits.
// Owner: main(). Thread: the monitor's.

#include "monconfig.h"
#include "monitor.h"

#include <QObject>

#include <deque>

class QNetworkAccessManager;
class QProcess;

namespace rn38 {

class Notifier final : public QObject, public MonitorObserver
{
    Q_OBJECT
public:
    static constexpr int kMaxProcesses = 8;       // commands running at once
    static constexpr int kMaxQueued = 256;        // waiting commands or POSTs; more are dropped
    static constexpr int kCommandLimitMs = 30000; // a command still running then is killed
    static constexpr int kFirstRetryMs = 1000;

    explicit Notifier(const NotifyConfig &config, QObject *parent = nullptr);
    ~Notifier() override;

    void alarmChanged(const AlarmEvent &e) override;

    // The webhook's body for `e`.
    static QByteArray webhookBody(const AlarmEvent &e);

    // For tests: POSTs delivered (2xx answer) and given up.
    int delivered() const { return m_delivered; }
    int abandoned() const { return m_abandoned; }
    // Shortens the first retry delay (tests).
    void setFirstRetryMs(int ms) { m_firstRetryMs = ms; }

signals:
    void sig_delivered();
    void sig_abandoned();
    void sig_command_finished(int exitCode);

private:
    struct Command
    {
        QStringList environment;
    };
    void startCommands();
    void post(const QByteArray &body, int attempt);

    NotifyConfig m_config;
    QNetworkAccessManager *m_net = nullptr;
    std::deque<Command> m_commands;
    int m_running = 0;
    int m_inFlight = 0;
    int m_delivered = 0;
    int m_abandoned = 0;
    int m_firstRetryMs = kFirstRetryMs;
};

} // namespace rn38
