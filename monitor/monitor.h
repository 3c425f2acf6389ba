#pragma once
// rn38::Monitor: watches every processor of the working folder's device list: one link and
// one meter window each, one shared meter socket, the alarms, and the events observers
// hear of (notifications now; the change journal and the schedules plug in the same way).
// Owner: main() or a test. Thread: the thread it lives on (the main thread); the links'
// receive threads only post to it.

#include "monconfig.h"
#include "mondevice.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace rn38 {

// One raise or clear.
struct AlarmEvent
{
    QString device;
    QString address;
    AlarmKind kind = AlarmKind::Silence;
    bool raised = false;
    QDateTime at;   // UTC
    QString detail; // a short human text ("outputs below -50 dBFS for 10 s")
};

// Hears what happens in the fleet, on the monitor's thread. Must not block.
class MonitorObserver
{
public:
    virtual ~MonitorObserver() = default;
    virtual void alarmChanged(const AlarmEvent &) {}
    // The link of `device` changed state (refused: the last log-in was refused).
    virtual void linkChanged(const QString & /*device*/, tcLinkState, bool /*refused*/) {}
};

// Says which preset (1..132) a processor should run now, or none. The schedules
// implement it; without one, preset_mismatch never raises.
class PresetExpectation
{
public:
    virtual ~PresetExpectation() = default;
    virtual std::optional<int> expectedPreset(const QString &device, const QDateTime &nowUtc) = 0;
    // Why the processor does not run it (an empty slot, a refused take), or empty.
    virtual QString mismatchReason(const QString & /*device*/) { return {}; }
};

class Monitor final : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString workdir; // holds maps/ (and presets/archive/)
        MonitorConfig config;
        uint16_t controlPort = kControlPort; // the processors' control port
        int meterPort = -1;                  // see MeterHub::bind
        std::function<int64_t()> clock;      // monotonic ms; default: a steady clock
    };

    explicit Monitor(Options options, QObject *parent = nullptr);
    ~Monitor() override;

    // Reads the device list, binds the meter socket and starts every link. False (with
    // `error`) when the meter socket cannot be bound.
    bool start(QString *error);
    // Ends every link (their threads are joined).
    void stop();

    void addObserver(MonitorObserver *o) { m_observers.push_back(o); }
    void setPresetExpectation(PresetExpectation *e) { m_expectation = e; }

    int deviceCount() const { return int(m_devices.size()); }
    std::vector<DeviceSnapshot> snapshot() const;
    std::optional<DeviceSnapshot> snapshot(const QString &name) const;
    // The link of a device, for operations such as a preset take; null if unknown.
    MonitorLink *link(const QString &name) const;
    uint16_t meterPort() const;
    // Devices skipped at start (invalid address, address used twice), with the reason.
    const QStringList &skipped() const { return m_skipped; }

    // Evaluates every alarm now (the timer does it every 250 ms).
    void evaluate();

private:
    void routeMeter(uint32_t sender, std::span<const uint8_t> packet);
    void evaluate(MonitorDevice &d, int64_t now);
    void linkChanged(MonitorDevice &d);
    DeviceSnapshot snapshotOf(const MonitorDevice &d, int64_t now) const;
    QString detailOf(const MonitorDevice &d, AlarmKind kind, bool raised) const;
    int64_t now() const { return m_opt.clock(); }

    Options m_opt;
    std::vector<std::unique_ptr<MonitorDevice>> m_devices;
    std::unordered_map<uint32_t, MonitorDevice *> m_byAddress;
    std::unique_ptr<MeterHub> m_hub;
    std::vector<MonitorObserver *> m_observers;
    PresetExpectation *m_expectation = nullptr;
    QStringList m_skipped;
    QTimer m_alarmTimer;
    QTimer m_pingTimer;
    QTimer m_presetTimer;
    std::vector<AlarmChange> m_changes; // scratch
};

// Active preset (1..132, 0 none) and whether the live settings differ from it
// (1, 0, -1 unknown), as the link mirrors them.
struct ActivePreset
{
    int number = 0;
    QString name;
    int modified = -1;
};
ActivePreset activePresetOf(const MonitorLink &link);

} // namespace rn38
