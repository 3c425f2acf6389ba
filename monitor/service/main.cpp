// rn38-monitor: watches every processor of the working folder's device list, raises
// alarms, exports metrics and serves a status page. See --help and README.

#include "monitor/monconfig.h"
#include "monitor/monhttp.h"
#include "monitor/monitor.h"
#include "monitor/monlog.h"
#include "monitor/monnotify.h"
#include "monitor/monschedule.h"

#include "common/termsignals.h"
#include "link/tcdevicelist.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkProxyFactory>

#include <cstdio>

namespace {

// Exit code for a missing working folder, an unloadable configuration, a bad listen address or
// token file, a non-loopback address without a token, or ports out of range; it is kept apart from
// 1, which means the monitor or its HTTP server could not start.
constexpr int kExitUsage = 2;

// Prints the resolved setup for --check-config: the fleet alarm limits, each device in maps/ with
// its own or the fleet limits, warnings for device sections that match no device, each scheduled
// device's rule in force and next ten takes, and the notify and http settings.
void printCheck(const rn38::MonitorConfig &c, const QString &workdir)
{
    std::printf("configuration: %s\n", c.file.isEmpty() ? "(none; defaults)" : qPrintable(c.file));
    // Formats one set of alarm limits on one line, so the fleet limits and each device's limitsFor
    // result print the same way.
    const auto limits = [](const rn38::AlarmLimits &l) {
        return QStringLiteral("silence < %1 dBFS for %2 s, overload > %3 dBFS for %4 s, link down %5 s, "
                              "input unlocked %6 s, preset mismatch %7 s, clear after %8 s")
            .arg(l.silenceDbfs)
            .arg(l.silenceSeconds)
            .arg(l.overloadDbfs)
            .arg(l.overloadSeconds)
            .arg(l.linkDownSeconds)
            .arg(l.inputUnlockedSeconds)
            .arg(l.presetMismatchSeconds)
            .arg(l.clearSeconds);
    };
    std::printf("alarms: %s\n", qPrintable(limits(c.alarms)));
    const QDir dir(workdir);
    // Reads the same maps/ and presets/archive folders under the working folder that the monitor
    // is given, so the names listed here are the names a run would watch.
    const tcDeviceList list(dir.filePath("maps"), dir.filePath("presets/archive"));
    std::printf("devices in %s: %d\n", qPrintable(QDir(dir.filePath("maps")).absolutePath()), list.count());
    QStringList names;
    for (int i = 0; i < list.count(); ++i) {
        const QString name = list.entryAt(i)->nameText();
        names << name;
        // Only an exact key match in c.devices counts as own limits; every other device prints as
        // using the fleet limits.
        const bool own = c.devices.count(name) != 0;
        std::printf("  %-8s %-15s %s\n", qPrintable(name), list.entryAt(i)->ipAddress(),
                    own ? qPrintable("own limits: " + limits(c.limitsFor(name))) : "fleet limits");
    }
    // The reverse check: a [device.NAME] section naming no listed device is only warned about, and
    // the check still returns 0.
    for (const auto &[name, d] : c.devices)
        if (!names.contains(name))
            std::printf("warning: [device.%s] names no device in maps/\n", qPrintable(name));
    // Dayparting: the rule in force now and the next ten takes, in each device's zone.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Only devices with a config section can have a schedule; scheduleFor gives nullopt for a
    // device without one, and that device is skipped.
    for (const auto &[name, d] : c.devices) {
        const std::optional<rn38::DeviceSchedule> s = rn38::scheduleFor(c, name);
        if (!s)
            continue;
        const QTimeZone &zone = s->schedule.zone();
        std::printf("schedule of %s (%s, %s):\n", qPrintable(name), zone.id().constData(),
                    s->mode == rn38::ScheduleRunner::Mode::Enforce ? "enforce" : "follow");
        const auto line = [&](const rn38::ScheduleFiring &f) {
            // f.rule indexes this schedule's own rules(), so the lookup is in range for any valid
            // firing; the instant is shown in the device's zone, with the zone abbreviation from
            // the format letter t.
            const rn38::ScheduleRule &r = s->schedule.rules()[f.rule];
            return QStringLiteral("preset %1 at %2 (\"%3\")")
                .arg(r.preset)
                .arg(f.at.toTimeZone(zone).toString(QStringLiteral("ddd yyyy-MM-dd HH:mm:ss t")), r.text);
        };
        // inForce is invalid only when no rule fired in the last eight days, which the schedule
        // ties to an empty schedule; that prints as "nothing yet".
        const rn38::ScheduleFiring f = s->schedule.inForce(now);
        std::printf("  in force now: %s\n", f.valid() ? qPrintable(line(f)) : "nothing yet");
        for (const rn38::ScheduleFiring &n : s->schedule.next(now, 10))
            std::printf("  next: %s\n", qPrintable(line(n)));
    }
    // Only the first word of the notify command is printed, and the webhook only as "set", so its
    // value never reaches the output.
    std::printf("notify command: %s\n", c.notify.command.isEmpty() ? "none" : qPrintable(c.notify.command.first()));
    std::printf("notify webhook: %s\n", c.notify.webhook.isEmpty() ? "none" : "set");
    std::printf("http: %s%s\n", qPrintable(c.http.listen), c.http.tokenFile.isEmpty() ? "" : " (token required)");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("rn38-monitor");
    QCoreApplication::setApplicationVersion(RN38_VERSION);

    QCommandLineParser p;
    p.setApplicationDescription(
        "Watches every processor in maps/ of the working folder: one control link and meter stream each, alarms "
        "(silence, overload, link_down, login_refused, input_unlocked, preset_mismatch), notifications, "
        "Prometheus metrics at /metrics, JSON at /api/v1/devices and a fleet page at /. "
        "Exit codes: 0 stopped by SIGTERM/SIGINT, 1 could not start, 2 bad configuration or usage.");
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption workdir("workdir", "Working folder with maps/ (default: the current folder).", "dir", ".");
    const QCommandLineOption config("config",
                                    "Configuration file (default: rn38-monitor.toml in the working folder, "
                                    "if present).",
                                    "file");
    const QCommandLineOption check("check-config", "Validate the configuration, print what would be watched, exit.");
    const QCommandLineOption listen("listen",
                                    "HTTP address and port (default from [http] listen, else "
                                    "127.0.0.1:9538). Outside loopback a token file is required.",
                                    "addr:port");
    const QCommandLineOption controlPort("control-port", "The processors' control port (default 55889).", "port",
                                         "55889");
    const QCommandLineOption meterPort("meter-port",
                                       "UDP port for the meters (default: first free of 60001..60010; "
                                       "0 any).",
                                       "port", "-1");
    p.addOptions({workdir, config, check, listen, controlPort, meterPort});
    p.process(app);
    QNetworkProxyFactory::setUseSystemConfiguration(false);

    const QString dir = p.value(workdir);
    if (!QFileInfo(dir).isDir()) {
        std::fprintf(stderr, "rn38-monitor: no working folder %s\n", qPrintable(dir));
        return kExitUsage;
    }
    rn38::MonitorConfig cfg;
    // An explicit --config must load or the process exits with 2; the default rn38-monitor.toml is
    // read only when it exists, otherwise cfg keeps its defaults.
    const QString cfgPath = p.isSet(config) ? p.value(config) : QDir(dir).filePath("rn38-monitor.toml");
    if (p.isSet(config) || QFileInfo::exists(cfgPath)) {
        const rn38::ConfigResult r = rn38::loadMonitorConfig(cfgPath);
        if (!r.config) {
            std::fprintf(stderr, "rn38-monitor: %s\n", qPrintable(r.error.text()));
            return kExitUsage;
        }
        cfg = *r.config;
    }
    // --listen overrides [http] listen and is applied before parsing, so both sources go through
    // the same ADDRESS:PORT check.
    if (p.isSet(listen))
        cfg.http.listen = p.value(listen);
    QHostAddress httpAddress;
    quint16 httpPort = 0;
    if (!rn38::parseListenAddress(cfg.http.listen, httpAddress, httpPort)) {
        std::fprintf(stderr, "rn38-monitor: bad listen address %s (want ADDRESS:PORT)\n", qPrintable(cfg.http.listen));
        return kExitUsage;
    }
    QByteArray token;
    if (!cfg.http.tokenFile.isEmpty()) {
        QString error;
        token = rn38::readTokenFile(cfg.http.tokenFile, &error);
        // An empty token from a named token file counts as failure, with readTokenFile's error as
        // the message.
        if (token.isEmpty()) {
            std::fprintf(stderr, "rn38-monitor: %s\n", qPrintable(error));
            return kExitUsage;
        }
    }
    if (token.isEmpty() && !httpAddress.isLoopback()) {
        std::fprintf(stderr, "rn38-monitor: listening on %s needs a token: set [http] token_file\n",
                     qPrintable(cfg.http.listen));
        return kExitUsage;
    }
    bool portOk = false;
    const uint ctl = p.value(controlPort).toUInt(&portOk);
    const int meters = p.value(meterPort).toInt();
    // toUInt fails on text and on negatives, and 0 or values above 65535 are refused, so the
    // uint16_t cast of ctl below keeps the whole value.
    if (!portOk || ctl == 0 || ctl > 65535 || meters < -1 || meters > 65535) {
        std::fprintf(stderr, "rn38-monitor: bad --control-port or --meter-port\n");
        return kExitUsage;
    }
    // The check runs after every argument check above, so a setup that --check-config prints has
    // also passed startup's validation.
    if (p.isSet(check)) {
        printCheck(cfg, dir);
        return 0;
    }

    rn38::Monitor::Options o;
    o.workdir = dir;
    o.config = cfg;
    o.controlPort = uint16_t(ctl);
    o.meterPort = meters;
    rn38::Monitor monitor(o);
    rn38::Notifier notifier(cfg.notify);
    monitor.addObserver(&notifier);
    QString error;
    if (!monitor.start(&error)) {
        rn38::monError(error);
        return 1;
    }
    // The scheduler is built after the monitor started; it is wired in as the preset expectation,
    // and then started, only when at least one device has a schedule.
    rn38::MonScheduler scheduler(monitor, cfg, dir);
    if (scheduler.scheduledDevices() > 0) {
        monitor.setPresetExpectation(&scheduler);
        scheduler.start();
    }
    rn38::MonitorHttp http(monitor, token);
    // listen returns the port actually bound, which is the one logged; 0 means listening failed.
    const quint16 bound = http.listen(httpAddress, httpPort);
    if (bound == 0) {
        rn38::monError(QStringLiteral("cannot listen on %1").arg(cfg.http.listen));
        return 1;
    }
    const QString shown = httpAddress.protocol() == QAbstractSocket::IPv6Protocol
                              ? QStringLiteral("[%1]").arg(httpAddress.toString())
                              : httpAddress.toString();
    rn38::monNotice(QStringLiteral("rn38-monitor serving http://%1:%2/").arg(shown).arg(bound));

    // SIGTERM or SIGINT ends the event loop; exec then returns, and monitor.stop() runs before the
    // exit code is returned.
    rn38::onTerminationSignal(app, [] { QCoreApplication::quit(); });
    const int rc = app.exec();
    monitor.stop();
    rn38::monNotice(QStringLiteral("rn38-monitor stopped"));
    return rc;
}
