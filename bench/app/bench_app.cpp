// The program as a whole: start-up to the first painted frame and peak
// memory, knob move to PARAM_VALUES on the wire, and the CPU it takes online
// with meters streaming at 100 % and 200 % (against rn38-sim on loopback).
#include "app/px7widget.h"
#include "common/tcinifile.h"
#include "gui/gui_knob.h"
#include "link/msgcodec.h"
#include "model/tcparammap.h"

#include "tests/common/simprocess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A working folder with the default skin archive and a device at 127.0.0.1.
void prepare(const QString &dir, quint16 port, bool online, bool forceconnect)
{
    QDir d(dir);
    d.mkpath(QStringLiteral("maps"));
    d.mkpath(QStringLiteral("skins"));
    QFile::copy(QStringLiteral(RN38_SOURCE_DIR "/skins/default.skin"),
                d.filePath(QStringLiteral("skins/default.skin")));
    {
        tcIniFile dev(d.filePath(QStringLiteral("maps/DEMO.cfg")));
        dev.setText(QStringLiteral("Device"), QStringLiteral("IPAddr"), QStringLiteral("127.0.0.1"));
    }
    tcIniFile ini(d.filePath(QStringLiteral("PX7QT.ini")));
    ini.setText(QStringLiteral("DEVICE"), QStringLiteral("name"), QStringLiteral("DEMO"));
    ini.setInt(QStringLiteral("DEVICE"), QStringLiteral("port"), port);
    ini.setInt(QStringLiteral("DEVICE"), QStringLiteral("forceconnect"), forceconnect ? 1 : 0);
    ini.setInt(QStringLiteral("OPTIONS"), QStringLiteral("ONLINE"), online ? 1 : 0);
}

bool pumpUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long peakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

struct FirstPaint : QObject
{
    bool painted = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Start-up: window construction (settings, models, skin archive unpacked and
// loaded) to the first painted frame, off-line.
void BM_StartToFirstFrame(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        prepare(dir.path(), 9, false, false);
        QElapsedTimer t;
        t.start();
        auto w = std::make_unique<PX7Widget>(dir.path());
        FirstPaint spy;
        w->installEventFilter(&spy);
        w->show();
        pumpUntil([&] { return spy.painted; }, 5000);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        w->removeEventFilter(&spy);
        w->close();
    }
    state.counters["peak_rss_MB"] = double(peakRssKb()) / 1024.0;
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A listening socket that plays the processor's end of the wire: the window
// connects with forceconnect (no log-in), and the benchmark reads what it sends.
struct WireEnd
{
    int listener = -1;
    int peer = -1;
    quint16 port = 0;
    tcMsgAssembler assembler;
    int paramFrames = 0;

    WireEnd()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(listener, 1);
        socklen_t len = sizeof a;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        assembler.context = this;
        assembler.dispatch = [](void *ctx, std::span<const uint8_t> f) {
            if (frameCode(f) == uint16_t(tcMsgCode::PARAM_VALUES))
                ++static_cast<WireEnd *>(ctx)->paramFrames;
        };
    }
    ~WireEnd()
    {
        if (peer >= 0)
            ::close(peer);
        ::close(listener);
    }
    bool accept(int ms)
    {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, ms) != 1)
            return false;
        peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        return peer >= 0;
    }
    // Reads whatever has arrived, without waiting.
    void drain()
    {
        uint8_t buf[4096];
        pollfd p{peer, POLLIN, 0};
        while (::poll(&p, 1, 0) == 1) {
            const ssize_t n = ::recv(peer, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            assembleBytes(assembler, buf, int(n));
        }
    }
};

void BM_KnobMoveToWire(benchmark::State &state)
{
    WireEnd wire;
    QTemporaryDir dir;
    prepare(dir.path(), wire.port, true, true);
    PX7Widget w(dir.path());
    w.show();
    QElapsedTimer t0;
    t0.start();
    while (wire.peer < 0 && t0.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        wire.accept(5);
    }
    if (!pumpUntil([&] { return w.isOnline(); }, 5000)) {
        state.SkipWithError("not online");
        return;
    }
    w.bench()->selectBlock(6);
    auto *knob = dynamic_cast<tcGuiKnob *>(w.bench()->find_object("FILT_HPF_KNOB"));
    if (!knob) {
        state.SkipWithError("no knob");
        return;
    }
    // Start in the middle of the range so every step changes the value.
    tcParamMap &map = w.paramMap();
    map.setRaw(3003, 0, (map.getRawMin(3003, 0) + map.getRawMax(3003, 0)) / 2, 1);
    pumpUntil([&] { return knob->value() == map.getRaw(3003, 0); }, 2000);
    const QPoint c = knob->update_rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(c), w.mapToGlobal(QPointF(c)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);

    std::vector<double> samples;
    int y = c.y();
    int step = -4; // up and down in turn: every move changes the value
    for (auto _ : state) {
        w.move_throttle().stop();
        wire.drain();
        const int before = wire.paramFrames;
        y += step;
        step = -step;
        QMouseEvent move(QEvent::MouseMove, QPointF(c.x(), y), w.mapToGlobal(QPointF(c.x(), y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QElapsedTimer t;
        t.start();
        QCoreApplication::sendEvent(&w, &move);
        while (wire.paramFrames == before && t.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            wire.drain();
        }
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        samples.push_back(s);
    }
    std::sort(samples.begin(), samples.end());
    if (!samples.empty())
        state.counters["median_ms"] = samples[samples.size() / 2] * 1e3;
}
BENCHMARK(BM_KnobMoveToWire)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// Sums what each paint event of the window covers.
struct PaintArea : QObject
{
    qint64 pixels = 0;
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            for (const QRect &r : static_cast<QPaintEvent *>(e)->region())
                pixels += qint64(r.width()) * r.height();
        }
        return false;
    }
};

// On-line against rn38-sim with meters at 10 Hz and the spectrum shown: the
// share of one core the program takes (RN38_CPU_SECONDS, default 30) at the
// user scale given in percent, and the share of the window one paint covers
// on average (meter ticks repaint bars and the analyser's plot, not the
// window).
void BM_OnlineCpuShare(benchmark::State &state)
{
    linktest::SimProcess sim({QStringLiteral("--quiet")});
    if (sim.port() == 0) {
        state.SkipWithError("rn38-sim did not start");
        return;
    }
    QTemporaryDir dir;
    prepare(dir.path(), sim.port(), true, false);
    PX7Widget w(dir.path());
    w.setUserScale(int(state.range(0)), false);
    w.show();
    if (!pumpUntil([&] { return w.isOnline(); }, 8000)) {
        state.SkipWithError("not online");
        return;
    }
    const int seconds =
        qEnvironmentVariableIsSet("RN38_CPU_SECONDS") ? qEnvironmentVariableIntValue("RN38_CPU_SECONDS") : 30;
    PaintArea area;
    for (auto _ : state) {
        // The first full paint and the status changes settle first.
        pumpUntil([] { return false; }, 500);
        w.installEventFilter(&area);
        const double c0 = cpuSeconds();
        QElapsedTimer t;
        t.start();
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double wall = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100.0 * (cpuSeconds() - c0) / wall;
        w.removeEventFilter(&area);
    }
    state.counters["skin_scale"] = w.skin_scale();
    state.counters["paints_per_s"] = area.paints / double(seconds);
    state.counters["paint_share_of_window"] =
        area.paints ? double(area.pixels) / area.paints / (double(w.width()) * w.height()) : 0.0;
    w.close();
}
BENCHMARK(BM_OnlineCpuShare)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1)->Arg(100)->Arg(200);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen screen is 800 x 600, where the panel would shrink to fit:
    // give it one that holds the panel at 200 %.
    QTemporaryDir screenDir;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        const QString config = screenDir.filePath(QStringLiteral("screen.json"));
        QFile f(config);
        if (f.open(QIODevice::WriteOnly))
            f.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 3840, "height": 2160,
                        "logicalDpi": 96, "dpr": 1}]})");
        f.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
