#pragma once
// The monitor's configuration: fleet-wide alarm limits, per-processor overrides, the
// notification command and webhook, and the HTTP listener, read from a TOML file
// ("rn38-monitor.toml"). Every value has a working default; a bad file is refused as a
// whole with its file, line and what is wrong. Plain data; any thread once built.

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include "monitor/schedule.h"

#include <map>
#include <optional>
#include <vector>
#include <string_view>

namespace rn38 {

// Thresholds and hold times of the alarms (seconds, dBFS).
struct AlarmLimits
{
    double silenceDbfs = -50.0;
    double silenceSeconds = 10.0;
    double overloadDbfs = -0.5;
    double overloadSeconds = 3.0;
    double linkDownSeconds = 5.0;
    double inputUnlockedSeconds = 2.0;
    double presetMismatchSeconds = 5.0;
    // How long a clear condition must hold before a raised alarm clears.
    double clearSeconds = 2.0;
};

// Overrides for one processor, by its device name ([device.NAME]). The schedule keys
// join the same table.
struct DeviceConfig
{
    AlarmLimits limits;
    // Dayparting: the rules in the order written, the zone they are read in (an IANA
    // id; empty for the machine's zone), and whether a preset taken by hand is put
    // back at once ("enforce") or left until the next rule ("follow").
    std::vector<ScheduleRule> schedule;
    QString timezone;
    bool enforce = false;
};

struct NotifyConfig
{
    QStringList command;    // program and its arguments, run without a shell
    QString webhook;        // http:// or https:// URL, empty for none
    int webhookRetries = 5; // further tries after a failed POST
    double webhookTimeoutSeconds = 5.0;
};

struct HttpConfig
{
    QString listen = QStringLiteral("127.0.0.1:9538");
    QString tokenFile; // absolute, or relative to the configuration file
};

struct MonitorConfig
{
    QString file; // where it was read from; empty for the defaults
    AlarmLimits alarms;
    std::map<QString, DeviceConfig> devices;
    NotifyConfig notify;
    HttpConfig http;

    // The limits that apply to `device`: its override, else the fleet's.
    const AlarmLimits &limitsFor(const QString &device) const;
};

struct ConfigError
{
    QString file;
    int line = 0; // 0 when the error is not tied to a line
    QString what;
    QString text() const; // "file:line: what"
};

struct ConfigResult
{
    std::optional<MonitorConfig> config;
    ConfigError error; // meaningful when config is empty
};

// Parses TOML text. `fileName` is used in errors and to resolve relative paths.
ConfigResult parseMonitorConfig(std::string_view text, const QString &fileName);
// Reads and parses `path`; a missing or unreadable file is an error.
ConfigResult loadMonitorConfig(const QString &path);

// "ADDR:PORT" or "[v6]:PORT" as an address and a port (0..65535).
bool parseListenAddress(const QString &text, QHostAddress &address, quint16 &port);

} // namespace rn38
