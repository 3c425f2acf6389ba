#pragma once
// tcMonitor: watches every processor of the working folder's device list: one link and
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

// One raise or clear.
struct tcAlarmEvent
{
    QString device;
    QString address;
    tcAlarmKind kind = tcAlarmKind::Silence;
    bool raised = false;
    QDateTime at;   // UTC
    QString detail; // a short human text ("outputs below -50 dBFS for 10 s")
};

// Hears what happens in the fleet, on the monitor's thread. Must not block.
class tcMonObserver
{
public:
    virtual ~tcMonObserver() = default;
    virtual void alarmChanged(const tcAlarmEvent &) {}
    // The link of `device` changed state (refused: the last log-in was refused).
    virtual void linkChanged(const QString & /*device*/, tcLinkState, bool /*refused*/) {}
};

// Says which preset (1..132) a processor should run now, or none. The schedules
// implement it; without one, preset_mismatch never raises.
class tcPresetExpectation
{
public:
    virtual ~tcPresetExpectation() = default;
    virtual std::optional<int> expectedPreset(const QString &device, const QDateTime &nowUtc) = 0;
    // Why the processor does not run it (an empty slot, a refused take), or empty.
    virtual QString mismatchReason(const QString & /*device*/) { return {}; }
};

class tcMonitor final : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString workdir; // holds maps/ (and presets/archive/)
        tcMonitorConfig config;
        uint16_t controlPort = kControlPort; // the processors' control port
        int meterPort = -1;                  // see tcMeterHub::bind
        std::function<int64_t()> clock;      // monotonic ms; default: a steady clock
    };

    explicit tcMonitor(Options options, QObject *parent = nullptr);
    ~tcMonitor() override;

    // Reads the device list, binds the meter socket and starts every link. False (with
    // `error`) when the meter socket cannot be bound.
    bool start(QString *error);
    // Ends every link (their threads are joined).
    void stop();

    void addObserver(tcMonObserver *o) { m_observers.push_back(o); }
    void setPresetExpectation(tcPresetExpectation *e) { m_expectation = e; }

    int deviceCount() const { return int(m_devices.size()); }
    std::vector<tcDeviceSnapshot> snapshot() const;
    std::optional<tcDeviceSnapshot> snapshot(const QString &name) const;
    // The link of a device, for operations such as a preset take; null if unknown.
    tcMonLink *link(const QString &name) const;
    uint16_t meterPort() const;
    // Devices skipped at start (invalid address, address used twice), with the reason.
    const QStringList &skipped() const { return m_skipped; }

    // Evaluates every alarm now (the timer does it every 250 ms).
    void evaluate();

private:
    void routeMeter(uint32_t sender, std::span<const uint8_t> packet);
    void evaluate(tcMonDevice &d, int64_t now);
    void linkChanged(tcMonDevice &d);
    tcDeviceSnapshot snapshotOf(const tcMonDevice &d, int64_t now) const;
    QString detailOf(const tcMonDevice &d, tcAlarmKind kind, bool raised) const;
    int64_t now() const { return m_opt.clock(); }

    Options m_opt;
    std::vector<std::unique_ptr<tcMonDevice>> m_devices;
    std::unordered_map<uint32_t, tcMonDevice *> m_byAddress;
    std::unique_ptr<tcMeterHub> m_hub;
    std::vector<tcMonObserver *> m_observers;
    tcPresetExpectation *m_expectation = nullptr;
    QStringList m_skipped;
    QTimer m_alarmTimer;
    QTimer m_pingTimer;
    QTimer m_presetTimer;
    std::vector<tcAlarmChange> m_changes; // scratch
};

// Active preset (1..132, 0 none) and whether the live settings differ from it
// (1, 0, -1 unknown), as the link mirrors them.
struct tcActivePreset
{
    int number = 0;
    QString name;
    int modified = -1;
};
tcActivePreset activePresetOf(const tcMonLink &link);
