// Feeds arbitrary bytes as "skin.xml" of a skin folder that also holds an
// include file and a bitmap, loads it and paints the result once.
#include "gui/tcbench.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

// A bench master that drops update requests and formats each report into a local buffer that is
// then discarded, so the formatting still runs on fuzzed text.
class FuzzMaster final : public tcBenchMaster
{
public:
    using tcBenchMaster::tcBenchMaster;
    void request_update(const QRect &) override {}
    void vreport(const char *fmt, va_list args) override
    {
        char buf[2048];
        std::vsnprintf(buf, sizeof buf, fmt, args);
    }
};

QTemporaryDir *g_root;
QString g_folder;

} // namespace

// Runs once before any input: an offscreen QApplication for painting, and a temporary tree whose
// skins/f holds an include file and a 60x10 green strip, with the same strip in skin_images as a
// shared image. The application and folder are kept for the whole run.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_skin";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    g_root = new QTemporaryDir;
    QDir(g_root->path()).mkpath(QStringLiteral("skins/f"));
    QDir(g_root->path()).mkpath(QStringLiteral("skin_images"));
    g_folder = g_root->path() + QStringLiteral("/skins/f");
    QFile inc(g_folder + QStringLiteral("/part.xml"));
    inc.open(QIODevice::WriteOnly);
    inc.write("<knob id=\"inc\"><position x=\"A+1\"/></knob>");
    QImage strip(60, 10, QImage::Format_RGB32);
    strip.fill(Qt::green);
    strip.save(g_folder + QStringLiteral("/strip.png"));
    strip.save(g_root->path() + QStringLiteral("/skin_images/shared.png"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        // Truncate replaces the previous input's skin.xml entirely, so no bytes of a longer
        // earlier input remain.
        QFile f(g_folder + QStringLiteral("/skin.xml"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    FuzzMaster m(g_folder);
    // Only a skin whose load returned 0 has its objects shown, is painted into a 320x240 image and
    // ticked once.
    if (m.load_skin() == 0) {
        QImage img(320, 240, QImage::Format_ARGB32);
        QPainter p(&img);
        for (const auto &o : m.objects())
            o->show(true);
        m.paint(p, img.rect());
        m.tick_all();
    }
    return 0;
}
