// Meter update cost: one stereo meter tick (set_levels, then the repaint of
// the bar areas it asked for through the host widget; target under 100 us),
// with its two halves measured apart for reference. Offscreen platform.
#include "gui/gui_meter.h"
#include "gui/tcbench.h"
#include "gui/tczuzadwidget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

QApplication &app()
{
    static int argc = 1;
    static char name[] = "bench_gfx";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit Qt's own globals may already be gone.
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

class HostMaster final : public tcBenchMaster
{
public:
    HostMaster(const QString &folder, QWidget *host) : tcBenchMaster(folder), m_host(host) {}
    void request_update(const QRect &r) override { m_host->update(r); }
    void vreport(const char *, va_list) override {}

private:
    QWidget *m_host;
};

void strip(const QString &path, int fw, int fh, int frames)
{
    QImage img(fw * frames, fh, QImage::Format_RGB32);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x)
                img.setPixel(f * fw + x, y, qRgb(40 * f, 255 - y % 256, 30 * f));
    img.save(path, "PNG");
}

// A host window with one stereo VU meter the size of the product's (bars
// 12 x 250 pixels), shown offscreen.
struct Rig
{
    Rig()
    {
        const QString dir = tmp.filePath("skins/bench");
        QDir().mkpath(dir);
        strip(dir + "/bar.png", 12, 250, 6);
        strip(dir + "/ovr.png", 12, 12, 6);
        strip(dir + "/bg.png", 60, 300, 1);
        // Double-density pictures, as the default skin has them.
        strip(dir + "/bar@2x.png", 24, 500, 6);
        strip(dir + "/ovr@2x.png", 24, 24, 6);
        strip(dir + "/bg@2x.png", 120, 600, 1);
        QFile f(dir + "/skin.xml");
        f.open(QIODevice::WriteOnly);
        f.write(R"(<skin>
  <image id="bar" file="bar.png" sections="6"/><image id="ovr" file="ovr.png" sections="6"/>
  <image id="bg" file="bg.png"/>
  <meter id="m"><position x="200" y="100" barlx="10" barrx="38" bary="30" ovrlx="10" ovrrx="38" ovry="10"/>
    <bitmap bg="bg" bar="bar" ovr="ovr"/><type style="VU30" clip="1"/><text x="-8" y="30" color="ffffff"/></meter>
</skin>)");
        f.close();
        host.resize(800, 600);
        auto *master = new HostMaster(dir, &host);
        host.set_master(master);
        master->load_skin();
        meter = static_cast<tcGuiMeter *>(master->find_object("m", GUI_KIND_METER));
        meter->set_parent_widget(&host);
        meter->show(true);
        host.show();
        QApplication::processEvents();
    }
    QApplication &application = app(); // before any widget
    QTemporaryDir tmp;
    tcZUZadWidget host;
    tcGuiMeter *meter = nullptr;
};

// Two readings that differ on both channels, as a live signal does.
constexpr std::array<std::array<uint8_t, 2>, 2> kLevels{{{200, 180}, {210, 170}}};
constexpr std::array<std::array<uint8_t, 2>, 2> kPeaks{{{230, 220}, {232, 219}}};
constexpr std::array<std::array<bool, 2>, 2> kOvers{{{false, false}, {false, true}}};

// Argument: the host's skin scale in percent (the bars' skin rectangles then
// cover that many more widget pixels, drawn from the same pictures).
void BM_MeterUpdate(benchmark::State &state)
{
    Rig rig;
    rig.host.set_skin_size(QSize(800, 600));
    rig.host.set_skin_scale(state.range(0) / 100.0);
    QApplication::processEvents();
    QRegion bars;
    for (const QRect &r :
         {rig.meter->bar_rect(0), rig.meter->bar_rect(1), rig.meter->lamp_rect(0), rig.meter->lamp_rect(1)})
        bars += rig.host.skin_to_widget(r);
    int i = 0;
    for (auto _ : state) {
        const int k = i++ & 1;
        rig.meter->set_levels(kLevels[k], kPeaks[k], kOvers[k]);
        rig.host.repaint(bars); // the paint the requested areas get
    }
    QApplication::processEvents();
}
BENCHMARK(BM_MeterUpdate)->Unit(benchmark::kMicrosecond)->Arg(100)->Arg(200);

void BM_MeterSetLevelsOnly(benchmark::State &state)
{
    Rig rig;
    int i = 0;
    for (auto _ : state) {
        const int k = i++ & 1;
        rig.meter->set_levels(kLevels[k], kPeaks[k], kOvers[k]);
        if ((i & 1023) == 0) {
            state.PauseTiming();
            QApplication::processEvents();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_MeterSetLevelsOnly)->Unit(benchmark::kMicrosecond);

void BM_MeterPaintBarsToImage(benchmark::State &state)
{
    Rig rig;
    QImage img(800, 600, QImage::Format_ARGB32_Premultiplied);
    const QRect bars = rig.meter->bar_rect(0).united(rig.meter->bar_rect(1));
    int i = 0;
    for (auto _ : state) {
        const int k = i++ & 1;
        rig.meter->set_levels(kLevels[k], kPeaks[k], kOvers[k]);
        QPainter p(&img);
        p.setClipRect(bars);
        rig.host.master()->paint(p, bars);
    }
}
BENCHMARK(BM_MeterPaintBarsToImage)->Unit(benchmark::kMicrosecond);

} // namespace
