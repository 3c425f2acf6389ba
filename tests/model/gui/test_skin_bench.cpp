// The default skin on the processor bench: whatever the groups show or hide
// (stereo, edited channel, processing mode, EQ position, input source, block
// on the panel), the visible controls stay in the window and never overlap.
#include "model/gui/tcpx7bench.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "model/modeltypes.h"
#include "common/tcinifile.h"
#include "gui/gui_dyngraph.h"
#include "gui/gui_slider.h"
#include "gui/tczuzadwidget.h"
#include "model/gui/skincheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test builds a full bench on a host widget, with a fresh parameter map, a global map and an
// ini file in a temporary folder, and then loads a skin. The tests drive the bench the way the
// processor does: they write a raw value into the map with processor origin, call refreshParam so
// the bench reacts, and only then select a block. The first test walks every combination of
// channel, mode, EQ position, source and block. The second reads the limiter graphs' curves after
// setting their limits. The third loads a small skin whose objects have other kinds and drags its
// slider.
const QString kSkin = QStringLiteral(RN38_SOURCE_DIR "/skins/default");
constexpr uint16_t kProcMode = 1001, kInputSource = 2000, kEqPreDyn = 6000;

// These are the same exclusions as in the panel layout test: images, labels and radio groups may
// lie under controls.
bool isControl(int kind) { return kind != GUI_KIND_IMAGE && kind != GUI_KIND_LABEL && kind != GUI_KIND_RADIOGROUP; }

TEST(DefaultSkinOnTheBench, VisibleControlsNeverOverlapInAnyMode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    tcIniFile ini(dir.filePath(QStringLiteral("PX7QT.ini")));
    tcParamMap map;
    tcGlobalMap globals;
    auto host = std::make_unique<tcZUZadWidget>();
    auto *bench = new tcPX7Bench(host.get(), kSkin, {&map, &globals, &ini, nullptr});
    host->set_master(bench);
    // load returns 0 on success; the bench's last report explains any failure.
    ASSERT_EQ(bench->load(), 0) << bench->lastReport();
    const QRect window(QPoint(0, 0), bench->backgroundSize());
    ASSERT_EQ(window.size(), QSize(1280, 800));

    // The value is written to both channels 0 and 1 so that it holds whichever channel is being
    // edited, and each write is followed by refreshParam so the bench updates what it shows.
    auto fromProcessor = [&](uint16_t id, int32_t raw) {
        for (uint16_t ch : {0, 1}) {
            map.setRaw(id, ch, raw, ORIGIN_PROCESSOR);
            bench->refreshParam(id, ch);
        }
    };
    struct Channel
    {
        bool stereo;
        int ch;
    };
    // This gives 3 channel states × 2 modes × 2 EQ positions × 2 sources × 8 blocks = 192 states.
    // Stereo and channel are set first, then the parameters, then the block.
    for (Channel c : {Channel{true, 0}, Channel{false, 0}, Channel{false, 1}})
        for (int procMode : {0, 1})
            for (int eqPre : {0, 1})
                for (int source : {1, 2})
                    for (int block = 0; block <= 7; ++block) {
                        bench->setStereo(c.stereo);
                        bench->selectChannel(c.ch);
                        fromProcessor(kProcMode, procMode);
                        fromProcessor(kEqPreDyn, eqPre);
                        fromProcessor(kInputSource, source);
                        bench->selectBlock(block);
                        const std::string state = (c.stereo ? "stereo"
                                                   : c.ch   ? "channel B"
                                                            : "channel A")
                                                  + std::string(", mode ") + std::to_string(procMode) + ", EQ pre "
                                                  + std::to_string(eqPre) + ", source " + std::to_string(source)
                                                  + ", block " + std::to_string(block);
                        // Only visible controls count, because hidden alternatives may share a
                        // place.
                        std::vector<const tcGuiObject *> shown;
                        for (const auto &o : bench->objects())
                            if (o->is_visible() && isControl(o->kind()))
                                shown.push_back(o.get());
                        for (size_t i = 0; i < shown.size(); ++i) {
                            EXPECT_TRUE(window.contains(shown[i]->m_box)) << shown[i]->id().c_str() << "; " << state;
                            for (size_t j = i + 1; j < shown.size(); ++j)
                                EXPECT_FALSE(shown[i]->m_box.intersects(shown[j]->m_box))
                                    << shown[i]->id().c_str() << " overlaps " << shown[j]->id().c_str() << "; "
                                    << state;
                        }
                        // The loop stops after the first state with a failure, so one overlap is
                        // not repeated across many states.
                        if (HasFailure())
                            return;
                    }
    // RN38_SKIN_SHOTS=<folder>: also save what the bench paints, block by block,
    // to compare with scripts/skin-shot.
    if (const QString out = qEnvironmentVariable("RN38_SKIN_SHOTS"); !out.isEmpty()) {
        bench->setStereo(false);
        // The window is laid out before grabbing so that the host paints a complete window.
        bench->layoutWindow();
        for (int block = 0; block <= 7; ++block) {
            bench->selectBlock(block);
            host->grab().save(QStringLiteral("%1/bench-%2.png").arg(out).arg(block));
        }
    }
    // The host widget is destroyed explicitly before the maps and the ini file it was built on.
    host.reset();
}

// The output limiter and the multiband limiter graphs draw a limiter transfer curve on the
// compressor's axes (-80..+20 dB): the output follows the input up to the limit, then stays.
TEST(DefaultSkinOnTheBench, LimiterGraphsDrawTheirTransferCurves)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    tcIniFile ini(dir.filePath(QStringLiteral("PX7QT.ini")));
    tcParamMap map;
    tcGlobalMap globals;
    auto host = std::make_unique<tcZUZadWidget>();
    auto *bench = new tcPX7Bench(host.get(), kSkin, {&map, &globals, &ini, nullptr});
    host->set_master(bench);
    ASSERT_EQ(bench->load(), 0) << bench->lastReport();
    bench->layoutWindow();
    // The compressor graph supplies the axes the limiter graphs must share.
    auto *comp = static_cast<tcGuiDynGraph *>(bench->find_object("COMP_GRAPH", GUI_KIND_DYNGRAPH));
    ASSERT_NE(comp, nullptr);

    struct Case
    {
        const char *graph;
        int curves;
        uint16_t firstLimit;
        int block;
        int procMode;
    };
    // The curve limits use consecutive ids starting at firstLimit. For example, MBLIM_GRAPH reads
    // 8506, 8507 and 8508.
    for (const Case c : {Case{"LIM_GRAPH", 1, 9001, 1, 0}, Case{"MBLIM_GRAPH", 3, 8506, 2, 1}}) {
        SCOPED_TRACE(c.graph);
        auto *g = static_cast<tcGuiDynGraph *>(bench->find_object(c.graph, GUI_KIND_DYNGRAPH));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->curves(), c.curves);
        EXPECT_EQ(g->input_min(), comp->input_min());
        EXPECT_EQ(g->input_max(), comp->input_max());
        for (uint16_t ch : {0, 1}) {
            // The processing mode is set on both channels before the block is selected.
            map.setRaw(1001, ch, c.procMode, ORIGIN_PROCESSOR);
            bench->refreshParam(1001, ch);
        }
        bench->selectBlock(c.block);
        for (int b = 0; b < c.curves; ++b) {
            const uint16_t id = uint16_t(c.firstLimit + b);
            // The limits are -2, -3 and -4 per curve. The ceiling is compared with the value read
            // back from the map, not with the literal, because the map may store the float in
            // another form.
            map.setFloat(id, 0, -2.0f - float(b), ORIGIN_PROCESSOR);
            bench->refreshParam(id, 0);
            EXPECT_FLOAT_EQ(g->params(b).ceiling, map.getFloat(id, 0)) << b;
            // The points are the start, the knee and the right end. Screen y grows downward, so a
            // rising line has a smaller y.
            ASSERT_EQ(g->polyline_count(b), 3) << b;
            const auto &pts = g->polyline(b);
            // Identity below the limit (rising), flat above it, ending at the right edge.
            EXPECT_LT(pts[1].y(), pts[0].y()) << b;
            EXPECT_EQ(pts[2].y(), pts[1].y()) << b;
            EXPECT_GT(pts[2].x(), pts[1].x()) << b;
        }
        if (const QString out = qEnvironmentVariable("RN38_SKIN_SHOTS"); !out.isEmpty())
            host->grab(g->m_box).save(QStringLiteral("%1/%2.png").arg(out, QLatin1String(c.graph)));
    }
    host.reset();
}

// A skin is free to make a block's label an image and a knob a slider: the program binds
// every object found by its id, so the label is drawn with its block and the slider sets
// the knob's parameter; the skin checker says the same (no problem for either).
TEST(SkinOnTheBench, ObjectsOfAnotherKindAreBoundAndTheCheckerAgrees)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage bg(200, 200, QImage::Format_RGB32);
    bg.fill(QColor(10, 20, 30));
    ASSERT_TRUE(bg.save(dir.filePath("bg.png")));
    QImage label(40, 20, QImage::Format_RGB32);
    label.fill(QColor(250, 100, 0));
    ASSERT_TRUE(label.save(dir.filePath("label.png")));
    QImage rail(20, 100, QImage::Format_RGB32);
    rail.fill(QColor(60, 60, 60));
    ASSERT_TRUE(rail.save(dir.filePath("rail.png")));
    QImage thumb(20, 10, QImage::Format_RGB32);
    thumb.fill(QColor(200, 200, 200));
    ASSERT_TRUE(thumb.save(dir.filePath("thumb.png")));
    QFile xml(dir.filePath("skin.xml"));
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    // FILT_LABEL is declared as an image instead of a label, and FILT_HPF_KNOB as a slider instead
    // of a knob.
    xml.write("<skin>\n"
              "  <image id=\"BKGRND\" file=\"bg.png\"/>\n"
              "  <image id=\"FILT_LABEL\" file=\"label.png\"><position x=\"10\" y=\"10\"/></image>\n"
              "  <image id=\"RAIL\" file=\"rail.png\"/>\n"
              "  <image id=\"THUMB\" file=\"thumb.png\"/>\n"
              "  <slider id=\"FILT_HPF_KNOB\"><position x=\"100\" y=\"50\"/><bitmap rail=\"RAIL\" "
              "thumb=\"THUMB\"/></slider>\n"
              "</skin>\n");
    xml.close();

    tcIniFile ini(dir.filePath(QStringLiteral("PX7QT.ini")));
    tcParamMap map;
    tcGlobalMap globals;
    auto host = std::make_unique<tcZUZadWidget>();
    auto *bench = new tcPX7Bench(host.get(), dir.path(), {&map, &globals, &ini, nullptr});
    host->set_master(bench);
    ASSERT_EQ(bench->load(), 0) << bench->lastReport();
    // The host is sized to the 200x200 background and shown so that grab paints the whole skin.
    host->resize(200, 200);
    host->show();
    bench->selectBlock(6); // the filter block
    const QImage shot = host->grab().toImage();
    // Pixel (20,20) lies inside the label, which is placed at (10,10) and is 40x20.
    EXPECT_EQ(shot.pixel(20, 20), qRgb(250, 100, 0)) << "the filter block's label is drawn";

    // The slider stands for the HPF frequency knob: a drag upward raises it.
    const int before = map.getRaw(3003, 0);
    // Mouse events are sent straight to the host, with the global position mapped from the local
    // one.
    auto send = [&](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), host->mapToGlobal(QPointF(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(host.get(), &e);
    };
    const QPoint thumbAt = bench->find_object("FILT_HPF_KNOB")->m_box.center();
    send(QEvent::MouseButtonPress, thumbAt, Qt::LeftButton);
    host->move_throttle().stop();
    // The drag moves 10 pixels up from the thumb's centre and releases there.
    send(QEvent::MouseMove, thumbAt - QPoint(0, 10), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, thumbAt - QPoint(0, 10), Qt::NoButton);
    EXPECT_GT(map.getRaw(3003, 0), before);
    // The bench is torn down before the checker loads the same folder on its own.
    host.reset();

    const tcSkinCheckResult check = checkSkin(dir.path());
    ASSERT_TRUE(check.loaded);
    for (const QString &p : check.problems) {
        EXPECT_FALSE(p.contains(QLatin1String("\"FILT_LABEL\""))) << p.toStdString();
        // Kind mismatches are reported as "\"ID\" is a …", as in the checker test, so neither
        // object may show up in that form.
        EXPECT_FALSE(p.contains(QLatin1String("\"FILT_HPF_KNOB\" is a"))) << p.toStdString();
    }
}

} // namespace
