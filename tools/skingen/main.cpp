// skingen: paints every bitmap of the default skin into its folder, once in
// skin pixels and once at double density (NAME@2x.png).
//
//   skingen [--skin <folder>]
//
// The folder's layout.xml gives the panel art its geometry; the control strips
// have fixed sizes that the skin's XML relies on (see stockart.h). Output is
// deterministic for a given Qt version and the DejaVu fonts.
#include "panelart.h"
#include "palette.h"
#include "skinlayout.h"
#include "stockart.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include <functional>

namespace {

// Pairs an output file name with the callback that paints it; painting is deferred until the write
// loop, which calls each callback once per pixel ratio.
struct Output
{
    // Base file name in Latin-1, written into the skin folder; the double-density copy gets "@2x"
    // inserted before its last dot.
    const char *file;
    std::function<QImage()> paint;
};

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the tool run with no display; a value the caller already set is
    // left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);

    // The default folder comes from a build-time directory macro; "--skin" replaces it.
    QString folder = QStringLiteral(RN38_SOURCE_DIR "/skins/default");
    const QStringList args = app.arguments();
    // Only "--skin <folder>" is accepted, and it may repeat, with the last one winning; any other
    // argument, or "--skin" with no value, prints usage and exits with 2 before anything is
    // painted.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--skin" && i + 1 < args.size()) {
            folder = args[++i];
        } else {
            err << "usage: skingen [--skin <skin folder>]\n";
            return 2;
        }
    }
    // Missing fonts only warn; painting goes on with whatever fonts Qt substitutes.
    if (!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
        err << "skingen: warning: DejaVu fonts missing; the art will not match the reference\n";

    tcSkinLayout layout;
    QString error;
    // A layout that cannot be opened or parsed stops the run with exit code 1, so no file is
    // written.
    if (!layout.load(QDir(folder).filePath(QStringLiteral("layout.xml")), &error)) {
        err << "skingen: " << error << "\n";
        return 1;
    }
    // Names an expression used before they were defined are collected while loading; any such name
    // fails the run, since it would otherwise count as zero in the geometry.
    if (!layout.unknownNames().isEmpty()) {
        err << "skingen: undefined offsets: " << layout.unknownNames().join(", ") << "\n";
        return 1;
    }

    using art::ButtonLook;
    // Window coordinates of the area that every block background covers; each block's regions are
    // shifted by its top-left corner.
    const QRect panel(layout.offset("PNL_X"), layout.offset("PNL_Y"), layout.offset("PNL_W"), layout.offset("PNL_H"));
    // 1280 and 800 are passed as defaults for a layout that gives no SKIN_W or SKIN_H.
    const QSize skinSize(layout.offset("SKIN_W", 1280), layout.offset("SKIN_H", 800));
    // Makes a deferred painter for one block: the name is captured by value and the layout and
    // panel by reference, which holds because the painters only run inside main.
    const auto block = [&](const char *name) {
        return [&, name] { return art::blockBackground(layout, name, panel); };
    };

    // Files are written in this order, all of them at ratio 1 and then all at ratio 2.
    const Output outputs[] = {
        {"bkgrnd.png", [&] { return art::mainBackground(layout, skinSize); }},
        {"blk_input.png", block("INPUT")},
        {"blk_filter.png", block("FILTER")},
        {"blk_expander.png", block("EXPANDER")},
        {"blk_deesser.png", block("DEESSER")},
        {"blk_peq.png", block("PEQ")},
        {"blk_comp.png", block("COMP")},
        {"blk_mblim.png", block("MBLIM")},
        {"blk_output.png", block("OUTPUT")},
        {"blk_system.png", block("SYSTEM")},
        // Knobs: the LED colour tells what a knob sets.
        {"knob_level.png", [] { return art::knobStrip(pal::accent); }},
        {"knob_gain.png", [] { return art::knobStrip(pal::amber); }},
        {"knob_freq.png", [] { return art::knobStrip(pal::green); }},
        {"knob_q.png", [] { return art::knobStrip(pal::violet); }},
        // Buttons, 12 frames each.
        {"btn_flow.png", [] { return art::buttonStrip(92, 26, ButtonLook::Flow); }},
        {"btn_seg.png", [] { return art::buttonStrip(66, 24, ButtonLook::Segment); }},
        {"btn_seg_s.png", [] { return art::buttonStrip(44, 24, ButtonLook::Segment); }},
        {"btn_preset.png", [] { return art::buttonStrip(78, 28, ButtonLook::Plain); }},
        {"btn_wide.png", [] { return art::buttonStrip(120, 26, ButtonLook::Plain); }},
        {"btn_toggle.png", [] { return art::buttonStrip(112, 24, ButtonLook::Toggle); }},
        {"btn_about.png", [] { return art::buttonStrip(28, 24, ButtonLook::About); }},
        {"btn_min.png", [] { return art::buttonStrip(28, 24, ButtonLook::Minimize); }},
        {"btn_exit.png", [] { return art::buttonStrip(28, 24, ButtonLook::Exit); }},
        {"btn_bypass.png", [] { return art::buttonStrip(108, 40, ButtonLook::Bypass); }},
        {"btn_chan_ab.png", [] { return art::buttonStrip(112, 28, ButtonLook::ChanAB); }},
        {"btn_chan_lr.png", [] { return art::buttonStrip(112, 28, ButtonLook::ChanLR); }},
        // Check boxes, radio items and lamps.
        {"chk_green.png", [] { return art::checkStrip(20, 16, pal::green); }},
        {"chk_cyan.png", [] { return art::checkStrip(20, 16, pal::accent); }},
        {"chk_amber.png", [] { return art::checkStrip(20, 16, pal::amber); }},
        {"radio.png", [] { return art::radioStrip(16, pal::accent); }},
        {"lamp_green.png", [] { return art::lampStrip(12, pal::green); }},
        {"lamp_cyan.png", [] { return art::lampStrip(12, pal::accent); }},
        // Meters.
        {"meter_bar.png", [] { return art::meterBarStrip(); }},
        {"meter_ovr.png", [] { return art::meterLampStrip(); }},
        {"meter_bg.png",
         [&] {
             // The meter background has a fixed 58 by 632 size, and only the bar positions come
             // from the layout.
             return art::meterBackground(58, 632, layout.offset("MTR_BAR_Y"), layout.offset("MTR_BAR_L"),
                                         layout.offset("MTR_BAR_R"));
         }},
        {"blank.png", [] { return art::blank(); }},
    };

    // Every picture twice: NAME.png in skin pixels and NAME@2x.png with
    // twice the pixels each way for screens of double density.
    QDir dir(folder);
    // Counts failed writes, and the loop goes on after a failure so that every file is still
    // tried.
    int failed = 0;
    // The ratio is set before each pass, so every paint in a pass runs under that pass's ratio.
    for (int ratio : {1, 2}) {
        art::setPixelRatio(ratio);
        for (const Output &o : outputs) {
            const QImage img = o.paint();
            QString name = QString::fromLatin1(o.file);
            if (ratio > 1)
                name.insert(name.lastIndexOf(QLatin1Char('.')), QStringLiteral("@%1x").arg(ratio));
            const QString path = dir.filePath(name);
            if (!img.save(path, "PNG")) {
                err << "skingen: cannot write " << path << "\n";
                ++failed;
            }
        }
    }
    // Exit code 1 when even one file could not be written.
    return failed ? 1 : 0;
}
