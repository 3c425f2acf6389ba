#pragma once
// rn38::MonScheduler: runs each processor's schedule in the monitor. Once a second it
// looks at every scheduled processor, takes the preset its ScheduleRunner asks for,
// writes the take to the change journal (origin "schedule") and tells the monitor which
// preset each processor should run, so that preset_mismatch raises with a reason.
// Owner: rn38-monitor's main() or a test, beside the Monitor it serves. Monitor thread.

#include "monitor/monitor.h"
#include "monitor/schedule.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

namespace rn38 {

class Journal;

// The schedule of one processor as configured, ready to run (or the reason it is not).
struct DeviceSchedule
{
    Schedule schedule;
    ScheduleRunner::Mode mode = ScheduleRunner::Mode::Follow;
};
// The schedule of `config` for `device`, in its time zone; empty when it has none.
std::optional<DeviceSchedule> scheduleFor(const MonitorConfig &config, const QString &device);

class MonScheduler final : public QObject, public PresetExpectation
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // Runs the schedules of `config` on the links of `monitor`; journals below `workdir`.
    MonScheduler(Monitor &monitor, const MonitorConfig &config, const QString &workdir, Clock clock = {});
    ~MonScheduler() override;

    // Starts the once-a-second look (tests call tick() themselves).
    void start();
    void tick();
    int scheduledDevices() const { return int(m_devices.size()); }

    // PresetExpectation
    std::optional<int> expectedPreset(const QString &device, const QDateTime &nowUtc) override;
    QString mismatchReason(const QString &device) override;

private:
    struct Device
    {
        std::unique_ptr<ScheduleRunner> runner;
        std::unique_ptr<Journal> journal;
        QString reason; // why the processor does not run the scheduled preset
    };

    Monitor &m_monitor;
    QString m_workdir;
    Clock m_clock;
    QTimer m_timer;
    std::map<QString, Device> m_devices;
};

} // namespace rn38
