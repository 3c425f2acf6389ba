/*
 * Builds each configured schedule into a ScheduleRunner with its own journal and drives them from
 * the monitor's links. After start, tick runs once a second: it asks each runner for a step, sends
 * any take over the link, journals and logs it, and keeps a reason string per processor.
 * expectedPreset and mismatchReason hand the runner's preset and that reason to the monitor.
 */
#include "monitor/monschedule.h"

#include "journal/journal.h"
#include "monitor/monlink.h"
#include "monitor/monlog.h"
#include "store/tcpresettable.h"

#include <QJsonObject>

namespace rn38 {

std::optional<DeviceSchedule> scheduleFor(const MonitorConfig &config, const QString &device)
{
    const auto it = config.devices.find(device);
    if (it == config.devices.end() || it->second.schedule.empty())
        return std::nullopt;
    const DeviceConfig &d = it->second;
    // An empty timezone means the host's zone, and the rules' times are placed in whichever zone
    // is chosen here.
    const QTimeZone zone = d.timezone.isEmpty() ? QTimeZone::systemTimeZone() : QTimeZone(d.timezone.toUtf8());
    DeviceSchedule s;
    s.schedule = Schedule(d.schedule, zone);
    s.mode = d.enforce ? ScheduleRunner::Mode::Enforce : ScheduleRunner::Mode::Follow;
    return s;
}

MonScheduler::MonScheduler(Monitor &monitor, const MonitorConfig &config, const QString &workdir, Clock clock)
    : m_monitor(monitor), m_workdir(workdir), m_clock(std::move(clock))
{
    // Without an injected clock, real UTC time is used.
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    for (const auto &[name, d] : config.devices) {
        std::optional<DeviceSchedule> s = scheduleFor(config, name);
        // Processors without rules get no entry, so every lookup below treats them as unscheduled.
        if (!s)
            continue;
        Device dev;
        dev.runner = std::make_unique<ScheduleRunner>(std::move(s->schedule), s->mode);
        dev.journal = std::make_unique<Journal>(workdir, name, JournalOrigin::Schedule);
        m_devices.emplace(name, std::move(dev));
    }
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &MonScheduler::tick);
}

MonScheduler::~MonScheduler() = default;

void MonScheduler::start()
{
    // The first look runs at once instead of a second after start.
    tick();
    m_timer.start();
}

void MonScheduler::tick()
{
    const QDateTime now = m_clock();
    for (auto &[name, d] : m_devices) {
        MonitorLink *link = m_monitor.link(name);
        const bool online = link && link->online();
        // The active preset counts once the processor has sent its system values.
        const int active = online && link->globalsKnown() ? activePresetOf(*link).number : -1;
        const ScheduleStep step = d.runner->tick(now, online, active);
        // A refused log-in is reported ahead of any reason from the runner.
        if (link && link->refused())
            d.reason = QStringLiteral("locked out: the processor refused the log-in");
        else if (step.mismatch)
            d.reason = step.reason;
        else
            d.reason.clear();
        if (!step.take)
            continue;

        const ScheduleRule &rule = d.runner->schedule().rules()[d.runner->current().rule];
        QJsonObject fields{{QStringLiteral("preset"), step.take}, {QStringLiteral("rule"), rule.text}};
        if (step.enforced)
            fields.insert(QStringLiteral("enforced"), true);
        QString failure;
        // step.take is 1-based and table rows are 0-based, so take 3 reads row 2. The runner asks
        // for a take only when online, so link is set here.
        if (!link->table().row(step.take - 1).used)
            failure = QStringLiteral("preset %1 is an empty slot").arg(step.take);
        else if (!link->takePreset(step.take - 1))
            failure = QStringLiteral("the take could not be sent");
        if (!failure.isEmpty()) {
            // Once told of the failure, the runner reports it as the mismatch on later ticks
            // instead of sending the take again.
            d.runner->takeFailed(failure);
            d.reason = failure;
            fields.insert(QStringLiteral("failed"), failure);
        }
        d.journal->append(QStringLiteral("take"), fields);
        monLog(failure.isEmpty() ? MonitorLogLevel::Notice : MonitorLogLevel::Warning,
               QStringLiteral("schedule of %1: %2preset %3 (%4)%5")
                   .arg(name, step.enforced ? QStringLiteral("put back ") : QStringLiteral("take "))
                   .arg(step.take)
                   .arg(rule.text, failure.isEmpty() ? QString() : QStringLiteral(": ") + failure));
    }
}

// The time argument is not used; the runner's firing in force, set by the last tick, decides, and
// the result is nullopt when there is none.
std::optional<int> MonScheduler::expectedPreset(const QString &device, const QDateTime &)
{
    const auto it = m_devices.find(device);
    if (it == m_devices.end() || !it->second.runner->current().valid())
        return std::nullopt;
    return it->second.runner->scheduledPreset();
}

QString MonScheduler::mismatchReason(const QString &device)
{
    const auto it = m_devices.find(device);
    return it == m_devices.end() ? QString() : it->second.reason;
}

} // namespace rn38
