#pragma once
// What the monitor knows of one processor: its link, its meter window, counters and
// alarms (MonitorDevice, owned by Monitor, monitor thread), and a plain copy of it for
// the exports (DeviceSnapshot, any thread). Holds no password and no log-in word.

#include "monalarms.h"
#include "monlink.h"
#include "monmeters.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <memory>

namespace rn38 {

struct DeviceSnapshot
{
    QString name;
    QString address;
    QString state;        // the link state's text: "Online", "Trying..", "Rejected", ...
    bool up = false;      // logged in
    QString version;      // "major.minor.build", empty until known
    int activePreset = 0; // 1..132, 0 none or unknown
    QString presetName;
    int presetModified = -1;  // 1 the live settings differ from it, 0 not, -1 unknown
    bool levelsKnown = false; // the fields below the line hold a recent peak
    MeterReading levels;      // peak of about the last second
    uint64_t meterPackets = 0;
    uint64_t reconnects = 0;
    double pingRttSeconds = -1.0; // -1 unknown
    bool digitalInput = false;
    std::array<bool, kAlarmKinds> alarms{};
    std::array<QDateTime, kAlarmKinds> alarmChanged{}; // last raise or clear (UTC), null if none
};

struct MonitorDevice
{
    QString name;
    QString address;
    AlarmLimits limits;
    std::unique_ptr<MonitorLink> link;
    PeakWindow meters;
    uint64_t meterPackets = 0;
    DeviceAlarms alarms;
    std::array<QDateTime, kAlarmKinds> alarmChanged{};
    int presetModified = -1;
    tcLinkState reportedState = tcLinkState::None; // the last state written to the log
    bool reportedRefused = false;
};

} // namespace rn38
