// Monitor benchmarks. MetricsText: the /metrics body of 200 devices. Fleet200: rn38-sim
// serving 200 processors on 127.0.1.1.. and 4 more on 127.0.2.1.. that go silent after
// 40 s, watched by rn38-monitor: time until all are up, CPU and memory of the monitor
// over 20 s of meters, /metrics scrape times, and how late the silence alarm comes after
// its hold time. Every process it starts is stopped by its pid.

#include "monitor/monexport.h"

#include "link/tcdevicelist.h"

#include <QCoreApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using rn38::DeviceSnapshot;
using rn38::metricsText;

namespace {

// The silence alarm is due kSilenceAfter + kSilenceHold, 42 s, after the silent simulator starts.
// kSilenceAfter is passed to that simulator, and kSilenceHold is written to the monitor's config.
constexpr int kFleet = 200;
constexpr int kSilent = 4;
constexpr double kSilenceAfter = 40.0;
constexpr double kSilenceHold = 2.0;

std::vector<DeviceSnapshot> fakeFleet()
{
    std::vector<DeviceSnapshot> v;
    for (int i = 0; i < kFleet; ++i) {
        DeviceSnapshot d;
        d.name = QStringLiteral("M%1").arg(i + 1, 3, 10, QChar('0'));
        d.address = QStringLiteral("127.0.1.%1").arg(i + 1);
        d.state = "Online";
        d.up = true;
        d.version = "2.7.1234";
        d.activePreset = 3;
        d.presetModified = 0;
        d.levelsKnown = true;
        d.meterPackets = 123456;
        d.pingRttSeconds = 0.0012;
        v.push_back(d);
    }
    return v;
}

void MetricsText(benchmark::State &state)
{
    const auto fleet = fakeFleet();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Only the text formatting is timed; bytes keeps the size of the last body.
        const QByteArray t = metricsText(fleet);
        bytes = std::size_t(t.size());
        benchmark::DoNotOptimize(t.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(MetricsText)->Unit(benchmark::kMillisecond);

// CPU seconds (user + system) of `pid` so far.
double cpuSeconds(qint64 pid)
{
    // The command name in /proc/<pid>/stat is in parentheses and may contain spaces or ')', so
    // fields are parsed from after the last ')'; returns 0 when the file cannot be read.
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto close = s.rfind(')');
    if (close == std::string::npos)
        return 0;
    // The substring starts at field 3, so counting starts at 3; fields 14 and 15 are user and
    // system time in clock ticks, which _SC_CLK_TCK turns into seconds.
    std::istringstream in(s.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// VmRSS or VmHWM of `pid` in MB.
double memoryMb(qint64 pid, const char *key)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // rfind(key, 0) == 0 is a prefix test. The value after the key is in kB, so 20480 kB gives
    // 20.0 MB; returns 0 when the key is absent.
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::strlen(key) + 1)) / 1024.0;
    return 0;
}

// No event loop is running, so this one is pumped in 5 ms slices until the reply finishes or 6 s
// pass. ms includes that wait, and the body can be empty after a timeout.
QByteArray get(QNetworkAccessManager &nam, const QString &url, double *ms = nullptr)
{
    QElapsedTimer t;
    t.start();
    QNetworkRequest req{QUrl(url)};
    req.setTransferTimeout(5000);
    QNetworkReply *r = nam.get(req);
    QDeadlineTimer limit(6000);
    while (!r->isFinished() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (ms)
        *ms = double(t.nsecsElapsed()) / 1e6;
    const QByteArray body = r->readAll();
    delete r;
    return body;
}

// GET over a plain blocking socket on loopback (no client event loop in the figure):
// the whole response's size, or -1; `ms` gets the time from connect to the last byte.
qint64 rawGet(quint16 port, const char *path, double *ms)
{
    QElapsedTimer t;
    t.start();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Each recv gives up after 5 s.
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    qint64 total = -1;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
        const std::string req =
            std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) == ssize_t(req.size())) {
            // The server keeps the connection open: read the header, then Content-Length bytes.
            std::string got;
            char buf[65536];
            ssize_t n;
            qint64 want = -1;
            // Stops once the header plus Content-Length bytes have arrived, or when recv returns 0
            // or an error.
            while ((want < 0 || qint64(got.size()) < want) && (n = ::recv(fd, buf, sizeof buf, 0)) > 0) {
                got.append(buf, std::size_t(n));
                const auto end = got.find("\r\n\r\n");
                if (want < 0 && end != std::string::npos) {
                    std::string head = got.substr(0, end);
                    // Header names are case-insensitive, so the header is lowercased before
                    // searching.
                    for (char &c : head)
                        c = char(std::tolower(uchar(c)));
                    const auto cl = head.find("content-length:");
                    if (cl == std::string::npos)
                        break;
                    // 15 is the length of "content-length:". With the header ending at 100 and a
                    // length of 5000, want is 104 + 5000 = 5104.
                    want = qint64(end + 4) + std::stoll(head.substr(cl + 15));
                }
            }
            // The result is -1 unless every wanted byte arrived; without a Content-Length header
            // want stays -1.
            total = want >= 0 && qint64(got.size()) >= want ? qint64(got.size()) : -1;
        }
    }
    ::close(fd);
    *ms = double(t.nsecsElapsed()) / 1e6;
    return total;
}

// Meter packets the monitor took from the whole fleet so far.
double meterPackets(QNetworkAccessManager &nam, const QString &base)
{
    double sum = 0;
    // Invalid or empty JSON yields no devices and a sum of 0.
    for (const QJsonValue &d : QJsonDocument::fromJson(get(nam, base + "api/v1/devices"))["devices"].toArray())
        sum += d["meter_packets"].toDouble();
    return sum;
}

bool startAndWait(QProcess &p, const QString &program, const QStringList &args, const QByteArray &tag, QByteArray *line,
                  int ms)
{
    // Merged channels let the tag match on either stdout or stderr.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return false;
    QDeadlineTimer limit(ms);
    QByteArray seen;
    while (!limit.hasExpired()) {
        // Output accumulates from the start, so a tag split across reads is still found.
        p.waitForReadyRead(100);
        seen += p.readAll();
        const qsizetype at = seen.indexOf(tag);
        // A newline must follow the tag, so the whole line has arrived; line gets the text from
        // the tag up to, but not including, that newline.
        if (at >= 0 && seen.indexOf('\n', at) > at) {
            if (line)
                *line = seen.mid(at, seen.indexOf('\n', at) - at);
            return true;
        }
    }
    return false;
}

// Stops with SIGTERM and waits up to 10 s, then kills and waits up to 5 s more.
void stop(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate(); // SIGTERM to its pid
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

void Fleet200(benchmark::State &state)
{
    static int argc = 1;
    static char name[] = "bench_monitor";
    static char *argv[] = {name, nullptr};
    // QProcess and QNetworkAccessManager need an application object, so one is created once, and
    // only if none exists.
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;

    for (auto _ : state) {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("maps"));
        {
            // The list holds 204 entries (200 M and 4 S) and goes out of scope before any process
            // starts.
            tcDeviceList list(dir.filePath("maps"), dir.filePath("presets/archive"));
            for (int i = 0; i < kFleet; ++i)
                list.add(QStringLiteral("M%1").arg(i + 1, 3, 10, QChar('0')), QStringLiteral("127.0.1.%1").arg(i + 1));
            for (int i = 0; i < kSilent; ++i)
                list.add(QStringLiteral("S%1").arg(i + 1), QStringLiteral("127.0.2.%1").arg(i + 1));
        }
        QFile cfg(dir.filePath("rn38-monitor.toml"));
        cfg.open(QIODevice::WriteOnly);
        cfg.write(QStringLiteral("[alarms]\nsilence_seconds = %1\n").arg(kSilenceHold).toUtf8());
        cfg.close();

        const QString bin = RN38_BIN_DIR;
        QProcess fleet, silent, monitor;
        const QString lastFleet = QStringLiteral("127.0.1.%1:").arg(kFleet);
        if (!startAndWait(fleet, bin + "/rn38-sim",
                          {"--quiet", "--units", QString::number(kFleet), "--address", "127.0.1.1"},
                          lastFleet.toLatin1(), nullptr, 30000)) {
            state.SkipWithError("rn38-sim did not start");
            return;
        }
        // Started before the silent simulator is spawned, so silentStarted is measured on the same
        // clock that later times the alarm.
        QElapsedTimer silentClock;
        silentClock.start();
        if (!startAndWait(silent, bin + "/rn38-sim",
                          {"--quiet", "--units", QString::number(kSilent), "--address", "127.0.2.1", "--silence-after",
                           QString::number(kSilenceAfter)},
                          QStringLiteral("127.0.2.%1:").arg(kSilent).toLatin1(), nullptr, 10000)) {
            stop(fleet);
            state.SkipWithError("rn38-sim (silent units) did not start");
            return;
        }
        const double silentStarted = double(silentClock.nsecsElapsed()) / 1e9; // the sim's clock starts here

        QElapsedTimer clock;
        clock.start();
        QByteArray line;
        if (!startAndWait(monitor, bin + "/rn38-monitor",
                          {"--workdir", dir.path(), "--listen", "127.0.0.1:0", "--meter-port", "0"}, "serving http://",
                          &line, 15000)) {
            stop(fleet);
            stop(silent);
            state.SkipWithError("rn38-monitor did not start");
            return;
        }
        const QString base = QString::fromLatin1(line.mid(line.indexOf("http://"))).trimmed();
        // The pid is used to read /proc for CPU and memory figures.
        const qint64 pid = monitor.processId();
        QNetworkAccessManager nam;
        // Loopback requests bypass any system proxy.
        nam.setProxy(QNetworkProxy::NoProxy);

        // All up.
        double allUp = -1;
        // Polls every 200 ms for up to 60 s until all 204 devices report up; allUp stays -1 on
        // timeout and is measured from the monitor's start.
        QDeadlineTimer upLimit(60000);
        while (!upLimit.hasExpired()) {
            const QJsonArray devs = QJsonDocument::fromJson(get(nam, base + "api/v1/devices"))["devices"].toArray();
            const auto up =
                std::count_if(devs.begin(), devs.end(), [](const QJsonValue &v) { return v["up"].toBool(); });
            if (up == kFleet + kSilent) {
                allUp = double(clock.elapsed()) / 1000.0;
                break;
            }
            QThread::msleep(200);
        }

        // CPU over 20 s of meters from the whole fleet, with the event loop idle here, and
        // how many of the packets sent (ten a second each) the monitor took.
        const double packets0 = meterPackets(nam, base);
        const double cpu0 = cpuSeconds(pid);
        QElapsedTimer window;
        window.start();
        // The thread sleeps without running events, so only the monitor's own work is counted.
        QThread::sleep(20);
        // For example, 0.4 CPU seconds over 20 s is 2 % of one core.
        const double cpuPercent = (cpuSeconds(pid) - cpu0) / (double(window.nsecsElapsed()) / 1e9) * 100.0;
        // For example, 40800 packets over 20 s across 204 devices gives 10 a second each.
        const double packetRate =
            (meterPackets(nam, base) - packets0) / (double(window.nsecsElapsed()) / 1e9) / (kFleet + kSilent);
        const double rss = memoryMb(pid, "VmRSS:");
        const double hwm = memoryMb(pid, "VmHWM:");

        // Scrapes.
        std::vector<double> scrapes;
        std::size_t bodyBytes = 0;
        const quint16 httpPort = quint16(QUrl(base).port());
        // Thirty sequential scrapes; bodyBytes keeps the last size, and a failed scrape counts as
        // 0.
        for (int i = 0; i < 30; ++i) {
            double ms = 0;
            bodyBytes = std::size_t(std::max<qint64>(0, rawGet(httpPort, "/metrics", &ms)));
            scrapes.push_back(ms);
        }
        // After sorting, index 15 of 30 is taken as the median and the last entry as the maximum.
        std::sort(scrapes.begin(), scrapes.end());

        // The silence alarm: due kSilenceAfter + kSilenceHold after the silent sim began.
        const double due = silentStarted + kSilenceAfter + kSilenceHold;
        double raisedAt = -1;
        // The deadline is the time left until the alarm is due plus 10 s of grace; with due at 43
        // s and 30 s already elapsed, it is 23 s. Only S1 is polled, every 20 ms.
        QDeadlineTimer alarmLimit(qint64((due - double(silentClock.nsecsElapsed()) / 1e9 + 10) * 1000));
        while (!alarmLimit.hasExpired()) {
            const QJsonObject d = QJsonDocument::fromJson(get(nam, base + "api/v1/devices/S1")).object();
            if (d["alarms"].toArray().contains("silence")) {
                raisedAt = double(silentClock.nsecsElapsed()) / 1e9;
                break;
            }
            QThread::msleep(20);
        }

        // Processes are stopped in the reverse order of their start.
        stop(monitor);
        stop(silent);
        stop(fleet);

        state.counters["devices"] = kFleet + kSilent;
        state.counters["all_up_s"] = allUp;
        state.counters["cpu_pct"] = cpuPercent;
        state.counters["packets_per_device_s"] = packetRate;
        state.counters["rss_mb"] = rss;
        state.counters["peak_rss_mb"] = hwm;
        state.counters["scrape_median_ms"] = scrapes[scrapes.size() / 2];
        state.counters["scrape_max_ms"] = scrapes.back();
        state.counters["metrics_kb"] = double(bodyBytes) / 1024.0;
        // -1 when the alarm never came; otherwise the seconds after it was due, negative if it
        // came early.
        state.counters["alarm_late_s"] = raisedAt < 0 ? -1 : raisedAt - due;
        std::printf("fleet of %d: all up after %.1f s; monitor CPU %.2f %% of one core, RSS %.1f MB (peak %.1f MB); "
                    "meter packets taken %.2f a second per processor (10 sent); "
                    "/metrics (%.0f kB) median %.2f ms, max %.2f ms; silence alarm %.2f s after its hold time\n",
                    kFleet + kSilent, allUp, cpuPercent, rss, hwm, packetRate, double(bodyBytes) / 1024.0,
                    scrapes[scrapes.size() / 2], scrapes.back(), raisedAt < 0 ? -1.0 : raisedAt - due);
    }
}
// One iteration in wall-clock time, since most of the work runs in other processes.
BENCHMARK(Fleet200)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
