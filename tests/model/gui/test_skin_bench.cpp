// The default skin on the processor bench: whatever the groups show or hide
// (stereo, edited channel, processing mode, EQ position, input source, block
// on the panel), the visible controls stay in the window and never overlap.
#include "model/gui/tcpx7bench.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "model/modeltypes.h"
#include "common/tcinifile.h"
#include "gui/tczuzadwidget.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kSkin = QStringLiteral(RN38_SOURCE_DIR "/skins/default");
constexpr uint16_t kProcMode = 1001, kInputSource = 2000, kEqPreDyn = 6000;

bool isControl(int kind)
{
    return kind != GUI_KIND_IMAGE && kind != GUI_KIND_LABEL && kind != GUI_KIND_RADIOGROUP;
}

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
    ASSERT_EQ(bench->load(), 0) << bench->lastReport();
    const QRect window(QPoint(0, 0), bench->backgroundSize());
    ASSERT_EQ(window.size(), QSize(1280, 800));

    auto fromProcessor = [&](uint16_t id, int32_t raw) {
        for (uint16_t ch : {0, 1}) {
            map.setRaw(id, ch, raw, ORIGIN_PROCESSOR);
            bench->refreshParam(id, ch);
        }
    };
    struct Channel { bool stereo; int ch; };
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
                        const std::string state = (c.stereo ? "stereo" : c.ch ? "channel B" : "channel A")
                            + std::string(", mode ") + std::to_string(procMode) + ", EQ pre "
                            + std::to_string(eqPre) + ", source " + std::to_string(source) + ", block "
                            + std::to_string(block);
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
                        if (HasFailure())
                            return;
                    }
    // RN38_SKIN_SHOTS=<folder>: also save what the bench paints, block by block,
    // to compare with scripts/skin-shot.
    if (const QString out = qEnvironmentVariable("RN38_SKIN_SHOTS"); !out.isEmpty()) {
        bench->setStereo(false);
        bench->layoutWindow();
        for (int block = 0; block <= 7; ++block) {
            bench->selectBlock(block);
            host->grab().save(QStringLiteral("%1/bench-%2.png").arg(out).arg(block));
        }
    }
    host.reset();
}

} // namespace
