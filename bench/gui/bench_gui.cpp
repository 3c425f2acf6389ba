// Skin toolkit benchmarks: loading and preparing a 400-object skin with 60
// bitmaps, and a full repaint of a 1280 x 800 bench holding it.
#include "gui/tcbench.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

namespace {

class BenchMaster final : public tcBenchMaster
{
public:
    using tcBenchMaster::tcBenchMaster;
    void request_update(const QRect &) override {}
    void vreport(const char *, va_list) override {}
};

void ensureApp()
{
    static int argc = 1;
    static char name[] = "bench_gui";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        // The platform has to be set before the QApplication constructor reads it, so the GUI
        // classes can run with no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The application object is never deleted and lives until the process exits; argc and argv
        // are static because QApplication keeps referring to them.
        new QApplication(argc, argv);
    }
}

// 60 strips (knob rings, buttons, rails, thumbs, lamps, labels) and 400
// objects spread over 1280 x 800.
struct BigSkin
{
    // The temporary folder and all files written into it are removed when the BigSkin is
    // destroyed, which for the static instance in bigSkin() is at program exit.
    QTemporaryDir root;
    QString folder;

    // Writes 60 PNG strips and then skin.xml into folder, all before any benchmark loop runs, so
    // none of this file work is timed.
    BigSkin()
    {
        QDir(root.path()).mkpath(QStringLiteral("skins/big"));
        folder = root.path() + QStringLiteral("/skins/big");
        // COL is declared as 64 but each position below uses COL*0+x, so every x evaluates to x
        // itself while still going through an offset expression.
        std::string xml = "<?xml version=\"1.0\"?>\n<skin>\n<offset id=\"COL\" value=\"64\"/>\n";
        // strip writes img<i>.png as frames cells side by side, each fw x fh, giving an image
        // frames*fw wide; for example i=0 is 26 cells of 32x32, an 832x32 image. Colours vary with
        // cell, x and y so cells differ, and the image entry records sections=frames.
        auto strip = [&](int i, int frames, int fw, int fh) {
            QImage img(frames * fw, fh, QImage::Format_RGB32);
            for (int n = 0; n < frames; ++n)
                for (int y = 0; y < fh; ++y)
                    for (int x = 0; x < fw; ++x)
                        img.setPixel(n * fw + x, y, qRgb((n * 10 + i) & 255, (x * 8) & 255, (y * 8) & 255));
            const std::string file = "img" + std::to_string(i) + ".png";
            img.save(folder + QLatin1Char('/') + QString::fromStdString(file));
            xml += "<image id=\"img" + std::to_string(i) + "\" file=\"" + file + "\" sections=\""
                   + std::to_string(frames) + "\"/>\n";
        };
        // i % 6 cycles through six kinds, so each kind gets ten strips: kind k sits at indices k,
        // k+6, ..., k+54.
        for (int i = 0; i < 60; ++i) {
            switch (i % 6) {
            case 0: strip(i, 26, 32, 32); break; // ring knob
            case 1: strip(i, 12, 48, 20); break; // button
            case 2: strip(i, 2, 16, 120); break; // slider rail
            case 3: strip(i, 2, 16, 10); break;  // slider thumb
            case 4: strip(i, 3, 12, 12); break;  // lamp
            default: strip(i, 6, 16, 16); break; // check box / combo arrows
            }
        }
        // Picks one of the ten strips of a kind as (n % 10) * 6 + kind; for example kind 0 with
        // n=13 gives img18, a ring-knob strip because 18 % 6 is 0.
        auto img = [](int kind, int n) { return "img" + std::to_string((n % 10) * 6 + kind); };
        for (int n = 0; n < 400; ++n) {
            // A grid of 20 columns 64 px apart and 20 rows 40 px apart: n from 0 to 399 gives x
            // from 0 to 1216 and y from 0 to 760, covering 1280 x 800.
            const int x = (n % 20) * 64, y = (n / 20) * 40;
            std::string id("o");
            id += std::to_string(n);
            const std::string pos = "<position x=\"COL*0+" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"";
            // Over 400 objects, n % 8 gives 150 knobs (residues 0 to 2) and 50 each of buttons,
            // sliders, displays, lamps and combos.
            switch (n % 8) {
            case 0:
            case 1:
            case 2:
                xml += "<knob id=\"" + id + "\" type=\"RING_BAR\">" + pos + "/><text value=\"Knob " + id
                       + "\" y=\"34\"/><bitmap image=\"" + img(0, n) + "\"/></knob>\n";
                break;
            case 3:
                xml += "<button id=\"" + id + "\">" + pos + "/><text value=\"Btn\"/><bitmap image=\"" + img(1, n)
                       + "\"/></button>\n";
                break;
            case 4:
                xml += "<slider id=\"" + id + "\">" + pos + "/><bitmap rail=\"" + img(2, n) + "\" thumb=\"" + img(3, n)
                       + "\"/></slider>\n";
                break;
            case 5:
                xml += "<display id=\"" + id + "\">" + pos + " w=\"60\" h=\"14\"/><mode marquee=\"1\"/></display>\n";
                break;
            case 6:
                xml += "<lamp id=\"" + id + "\">" + pos + "/><text value=\"Lamp\"/><bitmap image=\"" + img(4, n)
                       + "\"/></lamp>\n";
                break;
            default:
                xml += "<combo id=\"" + id + "\" type=\"ROLL\">" + pos + " w=\"60\"/><bitmap image=\"" + img(5, n)
                       + "\"/></combo>\n";
                break;
            }
        }
        xml += "</skin>\n";
        QFile f(folder + QStringLiteral("/skin.xml"));
        f.open(QIODevice::WriteOnly);
        f.write(xml.data(), qint64(xml.size()));
    }
};

// The application is ensured before the function-local static builds the skin once on first call;
// all three benchmarks share that one folder.
BigSkin &bigSkin()
{
    ensureApp();
    static BigSkin s;
    return s;
}

// Loads the skin and shows every object but the images; false, with the benchmark
// skipped, when the skin does not load.
bool loadAndShowAll(BenchMaster &m, benchmark::State &state)
{
    // load_skin returns 0 on success, as tested here.
    if (m.load_skin() != 0) {
        state.SkipWithError("load failed");
        return false;
    }
    // Image objects are left as they are; every other object is shown so that paint has work to
    // do.
    for (const auto &o : m.objects())
        if (o->kind() != GUI_KIND_IMAGE)
            o->show(true);
    return true;
}

void BM_LoadAndPrepare400(benchmark::State &state)
{
    BigSkin &s = bigSkin();
    // Each iteration builds a fresh master and loads the skin from disk. The expected count of 460
    // is the 400 objects plus the 60 image entries.
    for (auto _ : state) {
        BenchMaster m(s.folder);
        if (m.load_skin() != 0 || m.objects().size() != 460)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(m.objects().data());
    }
}
BENCHMARK(BM_LoadAndPrepare400)->Unit(benchmark::kMillisecond);

void BM_FullRepaint1280x800(benchmark::State &state)
{
    BigSkin &s = bigSkin();
    // The master is loaded once outside the loop, so only painting is timed.
    BenchMaster m(s.folder);
    if (!loadAndShowAll(m, state))
        return;
    QImage img(1280, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The painter is begun and ended in each iteration so that drawing has finished before
        // DoNotOptimize reads the pixels.
        QPainter p(&img);
        // Clearing to black gives every iteration the same starting image.
        p.fillRect(img.rect(), Qt::black);
        m.paint(p, img.rect());
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_FullRepaint1280x800)->Unit(benchmark::kMillisecond);

// What one knob turn costs: the bench paints only the knob's own box.
void BM_PartialRepaintOneKnob(benchmark::State &state)
{
    BigSkin &s = bigSkin();
    BenchMaster m(s.folder);
    if (!loadAndShowAll(m, state))
        return;
    // o0 comes from n=0, case 0: a RING_BAR knob at 0,0 drawn with img0.
    tcGuiObject *knob = m.find_object("o0");
    const QRect r = knob->update_rect();
    QImage img(1280, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&img);
        // The clip keeps both the fill and the paint inside the knob's box, leaving the rest of
        // the image untouched.
        p.setClipRect(r);
        p.fillRect(r, Qt::black);
        m.paint(p, r);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_PartialRepaintOneKnob)->Unit(benchmark::kMicrosecond);

} // namespace
