// Curve editor benchmarks on a 560-pixel plot: recomputing the four EQ bands and their
// sum (formulas alone, and the editor with its plot points), and one drag step of the
// filter's HPF handle from the mouse event to the repainted plot.
#include "model/gui/curvemath.h"
#include "model/gui/tcfildragger.h"
#include "model/gui/tcgroups.h"
#include "model/gui/tcpeqdragger.h"
#include "model/gui/tcpx7bench.h"

#include "model/tcglobalmap.h"
#include "model/tcparammap.h"

#include "gui/gui_apgraph.h"
#include "gui/tczuzadwidget.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

constexpr int kPlotWidth = 560;

// Creates one QApplication on the offscreen platform the first time any benchmark needs widgets.
// The argument storage is static because Qt keeps referring to argc and argv for as long as the
// application lives. The application is never deleted.
void ensureApp()
{
    static int argc = 1;
    static char name[] = "bench_editors";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        // Set before the QApplication is constructed so that it picks this platform; any value
        // already in the environment is overwritten.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

// A bench with the spectrum graph (plot 560 x 215) and the filter knobs, shown on a host.
struct Screen
{
    QTemporaryDir dir;
    tcParamMap map;
    tcGlobalMap globals;
    // Declared after map and globals, so it is destroyed before them while the bench still holds
    // their addresses.
    std::unique_ptr<tcZUZadWidget> host;
    tcPX7Bench *bench = nullptr;

    // Writes a background picture and a minimal skin into the temporary folder, then builds the
    // host and the bench over the two maps. The bench is attached to the host before it loads, and
    // the graph view is switched only after the host has been shown and events processed.
    Screen()
    {
        ensureApp();
        QImage bg(700, 520, QImage::Format_RGB32);
        bg.fill(qRgb(40, 40, 48));
        bg.save(dir.filePath(QStringLiteral("bkgrnd.png")));
        QFile xml(dir.filePath(QStringLiteral("skin.xml")));
        xml.open(QIODevice::WriteOnly);
        xml.write("<?xml version=\"1.0\"?>\n<skin>\n"
                  "<color id=\"PEQSUMcolor\" rgb=\"406080\"/>\n"
                  "<image id=\"BKGRND\" file=\"bkgrnd.png\"><position x=\"0\" y=\"0\"/></image>\n"
                  "<ap_graph id=\"GRAPH\"><position1 x=\"20\" y=\"250\" w=\"620\" h=\"250\"/></ap_graph>\n"
                  "<checkbox id=\"FILT_HPF_ENABLE\"><position x=\"0\" y=\"100\"/></checkbox>\n"
                  "<knob id=\"FILT_HPF_KNOB\"><position x=\"50\" y=\"100\"/></knob>\n"
                  "<knob id=\"PEQ1_F_KNOB\"><position x=\"50\" y=\"100\"/></knob>\n"
                  "</skin>\n");
        xml.close();
        host = std::make_unique<tcZUZadWidget>();
        host->resize(700, 520);
        bench = new tcPX7Bench(host.get(), dir.path(), {&map, &globals, nullptr, nullptr});
        host->set_master(bench);
        if (bench->load() != 0)
            qFatal("bench_editors: skin did not load");
        host->show();
        QCoreApplication::processEvents();
        bench->setGraphView(tcGuiApGraph::SHOW_EDITOR | tcGuiApGraph::SHOW_AUDIO);
    }

    // `plot` is relative to the graph's plot rectangle and is shifted into host coordinates. Press
    // and release carry LeftButton as the acting button, while a move carries NoButton; the held
    // buttons come from `held`.
    void mouse(QEvent::Type type, QPoint plot, Qt::MouseButtons held)
    {
        const QPointF pos(bench->graph()->plot_rect().topLeft() + plot);
        QMouseEvent e(type, pos, host->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
        QCoreApplication::sendEvent(host.get(), &e);
    }
};

// The curve formulas alone, with no widgets, over the same 560-point frequency grid the editor
// uses.
void BM_EqBandsAndSum_Formulas(benchmark::State &state)
{
    std::vector<double> hz(kPlotWidth), sum(kPlotWidth);
    std::array<std::vector<double>, 4> band;
    for (auto &b : band)
        b.resize(kPlotWidth);
    curvemath::frequencyGrid(hz);
    const double freq[4] = {50, 800, 2800, 16000}, width[4] = {1.0, 0.5, 0.67, 0.4};
    double lift = 6.0;
    for (auto _ : state) {
        // The sign flips on every pass, so band b gets lift + b: the first pass gives -6, -5, -4,
        // -3 and the next gives 6, 7, 8, 9. No pass repeats the one before it.
        lift = -lift;
        for (int b = 0; b < 4; ++b)
            curvemath::eqBandCurve(hz, freq[b], width[b], lift + b, band[size_t(b)]);
        for (int k = 0; k < kPlotWidth; ++k)
            sum[size_t(k)] = band[0][size_t(k)] + band[1][size_t(k)] + band[2][size_t(k)] + band[3][size_t(k)];
        benchmark::DoNotOptimize(sum.data());
    }
}
BENCHMARK(BM_EqBandsAndSum_Formulas)->Unit(benchmark::kMicrosecond);

// The EQ editor after one band changed: four curves, the sum and their plot points.
void BM_EqEditorRecompute(benchmark::State &state)
{
    Screen s;
    s.bench->selectBlock(3);
    auto *ed = static_cast<tcControlGroupParametric *>(s.bench->group(tcGroupId::Parametric))->editor();
    // When this is called before the loop, Google Benchmark runs no iterations.
    if (ed->points() != kPlotWidth)
        state.SkipWithError("plot is not 560 pixels wide");
    // All bands are switched in, so that each recompute covers four curves and their sum.
    for (int b = 0; b < tcPEQDragger::BANDS; ++b)
        ed->setIn(b, true);
    double lift = 6.0;
    for (auto _ : state) {
        lift = -lift;
        // Only band 1 changes, and its sign alternates, as one knob turn would.
        ed->setLift(1, lift);
        ed->recompute();
        benchmark::DoNotOptimize(ed->sum().db.data());
    }
}
BENCHMARK(BM_EqEditorRecompute)->Unit(benchmark::kMicrosecond);

// One mouse move on the HPF handle that changes its row (knob, map, editor, curves) and
// the synchronous repaint of the plot area.
void BM_FilterDragStep(benchmark::State &state)
{
    Screen s;
    s.bench->selectBlock(6);
    auto *ed = static_cast<tcControlGroupFilter *>(s.bench->group(tcGroupId::Filter))->editor();
    const QPoint start = ed->handle(tcFILDragger::HPF);
    const QRect plot = s.bench->graph()->plot_rect();
    s.mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // The baseline is taken after the press, so the counter reports only the rebuilds caused by
    // the moves.
    const int builds0 = s.bench->graph()->plot_builds();
    int32_t row = s.map.getRaw(3003, 0);
    int64_t writes = 0;
    int step = 0;
    for (auto _ : state) {
        // Even steps go 40 pixels right of the handle's starting point and odd steps return to it,
        // so every move moves the handle.
        const QPoint to = start + QPoint((step++ & 1) ? 0 : 40, 0);
        s.host->move_throttle().stop();
        s.mouse(QEvent::MouseMove, to, Qt::LeftButton);
        // repaint paints at once, so the timed step includes drawing the plot.
        s.host->repaint(plot);
        const int32_t now = s.map.getRaw(3003, 0);
        // Counts only the steps that actually changed the stored value.
        writes += now != row;
        row = now;
    }
    s.mouse(QEvent::MouseButtonRelease, start, Qt::NoButton);
    // max with 1 keeps the ratio defined when no iterations ran.
    state.counters["map_writes_per_step"] = double(writes) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["rebuilds_per_step"] =
        double(s.bench->graph()->plot_builds() - builds0) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_FilterDragStep)->Unit(benchmark::kMicrosecond);

} // namespace
