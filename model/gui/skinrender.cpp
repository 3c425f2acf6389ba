/*
 * Paints a still preview of a skin with one block on show. renderSkin loads the skin into a
 * windowless tcSkinCheckBench and sets the bound objects from a default tcParamMap plus fixed demo
 * values. It then paints the BKGRND picture and, over it, every visible bound object of the main
 * group and the chosen block into a QImage. showMain sets the main group, including which flow
 * buttons appear and their states. showBlock sets the chosen block's knobs, read-outs and toggles,
 * and the dyngraphs get fixed curves. These setters must run before painting, since only visible
 * objects are drawn.
 */
#include "skinrender.h"

#include "model/bindings.h"
#include "skincheck.h"
#include "model/tcparammap.h"
#include "gui/gui_apgraph.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_display.h"
#include "gui/gui_dyngraph.h"
#include "gui/gui_image.h"
#include "gui/gui_knob.h"
#include "gui/gui_lamp.h"
#include "gui/gui_meter.h"
#include "gui/gui_radio.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Parameter ids read from the map to get the stereo flag, processing mode, input source and EQ
// order.
constexpr uint16_t kStereo = 1000, kProcMode = 1001, kInputSource = 2000, kEqPreDyn = 6000;

template <typename T>
T *typed(tcBenchMaster &bench, const tcBinding &b)
{
    // The cast happens only when the object's kind equals the binding's kind; otherwise the result
    // is null.
    tcGuiObject *o = bench.find_object(b.objectId);
    return o && o->kind() == b.kind ? static_cast<T *>(o) : nullptr;
}

bool blockIn(const tcParamMap &map, tcGroupId g)
{
    // A group not listed always counts as switched in. Filter counts as in when any one of its
    // three flags is set.
    switch (g) {
    case tcGroupId::Filter: return map.getBool(3000, 0) || map.getBool(3001, 0) || map.getBool(3002, 0);
    case tcGroupId::Expander: return map.getBool(4000, 0);
    case tcGroupId::DeEsser: return map.getBool(5000, 0);
    case tcGroupId::Parametric: return map.getBool(6001, 0);
    case tcGroupId::Compressor: return map.getBool(8000, 0);
    case tcGroupId::MBLimiter: return map.getBool(8500, 0);
    case tcGroupId::Output: return map.getBool(9000, 0);
    default: return true;
    }
}

// Block groups: knobs, read-outs, check boxes and radio items from the map.
void showBlock(tcBenchMaster &bench, const tcParamMap &map, const tcGroupBindings &g)
{
    for (const tcBinding &b : g.bindings) {
        tcGuiObject *o = bench.find_object(b.objectId);
        // A missing object, or one of another kind, is left as loaded. Every matching one is
        // shown, even if it is not bound to a parameter.
        if (!o || o->kind() != b.kind)
            continue;
        o->show(true);
        if (b.target != tcBindTarget::Param)
            continue;
        // Parameter bindings take their raw range and value, formatted text, tick or radio
        // selection from the map, always on channel 0.
        switch (b.kind) {
        case BK_KNOB: {
            auto *k = static_cast<tcGuiKnob *>(o);
            k->set_range(map.getRawMin(b.id, 0), map.getRawMax(b.id, 0));
            k->set_value(map.getRaw(b.id, 0));
            break;
        }
        case BK_DISPLAY: o->set_text(map.formatLabel(b.id, 0).c_str()); break;
        case BK_CHECKBOX: static_cast<tcGuiCheckBox *>(o)->set_ticked(map.getBool(b.id, 0)); break;
        case BK_RADIOITEM:
            // A radio item selects itself only when the raw value equals its binding value and it
            // belongs to a group.
            if (map.getRaw(b.id, 0) == b.value && o->group())
                static_cast<tcGuiRadioGroup *>(o->group())->set_selection(static_cast<tcGuiRadioItem *>(o));
            break;
        default: break;
        }
    }
    // Delay: coarse and fine knobs and their read-out.
    for (const tcBinding &b : g.bindings) {
        // Global knobs get fixed positions: binding value 1 gives range 0..499 at 250, any other
        // value 0..200 at 40. Global read-outs all get one fixed text.
        if (b.target == tcBindTarget::Global && b.kind == BK_KNOB)
            if (auto *k = typed<tcGuiKnob>(bench, b)) {
                k->set_range(0, b.value == 1 ? 499 : 200);
                k->set_value(b.value == 1 ? 250 : 40);
            }
        if (b.target == tcBindTarget::Global && b.kind == BK_DISPLAY)
            if (tcGuiObject *o = bench.find_object(b.objectId))
                o->set_text("2.0250S");
    }
    // Only the gain knob of the chosen input source is shown, and the
    // offset only in stereo.
    const bool line = map.getRaw(kInputSource, 0) != 2;
    // This pass runs after the first, so its hiding wins. Input source 2 hides the line gain
    // knobs, any other source hides the AES ones, and without stereo the offsets, LIM_LINK and
    // INPUT_PHASE_B are hidden. The object kind is not checked here.
    for (const tcBinding &b : g.bindings) {
        tcGuiObject *o = bench.find_object(b.objectId);
        if (!o)
            continue;
        const std::string_view id = b.objectId;
        if ((id.starts_with("INPUT_AES_GAIN") && line) || (id.starts_with("INPUT_LINE_GAIN") && !line)
            || (id.starts_with("INPUT_OFFSET") && !map.getBool(kStereo, 0))
            || (id == "LIM_LINK" && !map.getBool(kStereo, 0)) || (id == "INPUT_PHASE_B" && !map.getBool(kStereo, 0)))
            o->hide();
    }
}

void demoDynGraph(tcBenchMaster &bench, const char *id, int type, int mode, int curves)
{
    // An id that is absent or not a dyngraph is skipped. Each curve gets fixed demo values shifted
    // by its index.
    auto *g = dynamic_cast<tcGuiDynGraph *>(bench.find_object(id));
    if (!g)
        return;
    g->set_mode(type, mode, curves);
    for (int c = 0; c < curves; ++c)
        g->set_curve(c, -24.0f - 6.0f * c, 3.0f + c, 2.0f * c, 8.0f, -50.0f, 14.0f, 2.0f);
}

void showMain(tcBenchMaster &bench, const tcParamMap &map, tcGroupId visible)
{
    const bool stereo = map.getBool(kStereo, 0);
    const bool eqPre = map.getBool(kEqPreDyn, 0);
    const bool mb = map.getRaw(kProcMode, 0) == 1;
    for (const tcBinding &b : groupBindings(tcGroupId::Main).bindings) {
        tcGuiObject *o = bench.find_object(b.objectId);
        if (!o || o->kind() != b.kind)
            continue;
        const std::string_view id = b.objectId;
        // Only one of each pair shows: CHAN_AB in mono and CHAN_LR in stereo, GRAPH_MBLIM when the
        // mode is 1 and GRAPH_COMP otherwise. The skipped one keeps the visibility it loaded with.
        if ((id == "CHAN_AB" && stereo) || (id == "CHAN_LR" && !stereo) || (id == "GRAPH_COMP" && mb)
            || (id == "GRAPH_MBLIM" && !mb))
            continue;
        o->show(true);
        if (id.starts_with("FLOW_")) {
            // The block a button selects, from its binding value (7 input ... 0 system).
            static constexpr tcGroupId byValue[] = {tcGroupId::System,     tcGroupId::Output,  tcGroupId::Compressor,
                                                    tcGroupId::Parametric, tcGroupId::DeEsser, tcGroupId::Expander,
                                                    tcGroupId::Filter,     tcGroupId::Input};
            // Only the low three bits index the table, so any value maps to a block. For example,
            // value 2 is Compressor, which a FLOW_ id containing MBLIM turns into MBLimiter.
            tcGroupId blk = byValue[b.value & 7];
            if (blk == tcGroupId::Compressor && id.find("MBLIM") != std::string_view::npos)
                blk = tcGroupId::MBLimiter;
            bool carries = true;
            // A PEQ pre/post button shows when its side matches the EQ-pre flag. Any other
            // pre/post button needs the opposite side, and also shows only for MBLimiter when the
            // mode is 1 and only for other blocks otherwise.
            if (id.ends_with("_PRE") || id.ends_with("_POST")) {
                const bool isEq = id.find("PEQ") != std::string_view::npos;
                const bool pre = id.ends_with("_PRE");
                carries = (isEq ? pre == eqPre : pre != eqPre) && (isEq || (blk == tcGroupId::MBLimiter) == mb);
            }
            // Of each pre/post pair only the button of the current order shows.
            if (!carries) {
                o->hide();
                continue;
            }
            // The state is 0 for a block switched in or 2 for one switched out, plus 1 for the
            // block being previewed, so a switched-out previewed block gets 3.
            static_cast<tcGuiButton *>(o)->set_state((blockIn(map, blk) ? 0 : 2) + (blk == visible ? 1 : 0));
        }
    }
    // Each helper acts only on an object of the right class, found by dynamic_cast, and ignores
    // absent ids.
    auto button = [&](const char *id, int state) {
        if (auto *o = dynamic_cast<tcGuiButton *>(bench.find_object(id)))
            o->set_state(state);
    };
    auto tick = [&](const char *id, bool on) {
        if (auto *o = dynamic_cast<tcGuiCheckBox *>(bench.find_object(id)))
            o->set_ticked(on);
    };
    auto lamp = [&](const char *id, int state) {
        if (auto *o = dynamic_cast<tcGuiLamp *>(bench.find_object(id)))
            o->set_state(state);
    };
    auto text = [&](const char *id, const char *t) {
        if (tcGuiObject *o = bench.find_object(id))
            o->set_text(t);
    };
    // Fixed demo state for the main screen's buttons, ticks, lamps and status texts.
    button("GRAPH_INPUT", 1);
    button("GRAPH_COMP", 1);
    tick("GRAPH_VIEW_AUDIO", true);
    tick("GRAPH_VIEW_CNTRLS", true);
    tick("ONLINE", true);
    lamp("AES_VALID", 1);
    lamp("SAMPLE_48K", 1);
    text("STAT_ONLINE", "Online");
    text("STAT_MAP", "STUDIO-A");
    text("STAT_PRESET", "NEWS-FM");

    // Each meter gets two fixed levels and peaks, with no overload lit.
    auto meter = [&](const char *id, std::array<uint8_t, 2> level, std::array<uint8_t, 2> peak) {
        if (auto *m = dynamic_cast<tcGuiMeter *>(bench.find_object(id))) {
            const std::array<bool, 2> overs{false, false};
            m->set_levels(level, peak, overs);
        }
    };
    meter("METER_IN", {219, 211}, {235, 231});
    meter("METER_XD", {247, 239}, {255, 255});
    meter("METER_LIM", {243, 243}, {255, 255});
    meter("METER_OUT", {239, 236}, {251, 250});

    if (auto *g = dynamic_cast<tcGuiApGraph *>(bench.find_object("GRAPH"))) {
        // Each byte maps -50..0 dB onto 0..255 and clears the low bit. For example, -25 dB gives
        // 0.5 * 255, truncated to 127 and stored as 126.
        std::array<uint8_t, tcGuiApGraph::DATA_BYTES> data{};
        for (int i = 0; i < int(data.size()); ++i) {
            // A programme-like spectrum: falling with frequency, a few peaks.
            const double f = i / double(data.size());
            const double db =
                -12.0 - 22.0 * f - 6.0 * std::sin(f * 37.0) * std::exp(-f * 2.0) - 3.0 * std::sin(f * 113.0);
            data[i] = uint8_t(std::clamp(int((db / 50.0 + 1.0) * 255.0), 0, 255)) & 0xFE;
        }
        // The graph takes the layout numbered by the previewed block and shows audio for channel 0
        // in the map's channel mode.
        g->select_layout(groupBindings(visible).blockNumber);
        g->set_display(tcGuiApGraph::SHOW_AUDIO);
        g->set_channel(0, stereo);
        g->set_data(data);
    }
}

} // namespace

// Lists every group except Main, in allGroupBindings order; these are exactly the names renderSkin
// accepts.
QStringList skinBlockNames()
{
    QStringList names;
    for (const tcGroupBindings &g : allGroupBindings())
        if (g.group != tcGroupId::Main)
            names << QString::fromLatin1(g.name);
    return names;
}

QImage renderSkin(const QString &folder, const QString &block, QString *error, qreal ratio)
{
    const tcGroupBindings *chosen = nullptr;
    // Main cannot be chosen, and if names repeat the last matching group wins.
    for (const tcGroupBindings &g : allGroupBindings())
        if (g.group != tcGroupId::Main && block == QLatin1String(g.name))
            chosen = &g;
    // Every failure returns a null QImage and, when error is not null, a message.
    if (!chosen) {
        if (error)
            *error = QStringLiteral("no block \"%1\"").arg(block);
        return {};
    }
    tcSkinCheckBench bench(folder);
    bench.set_pixel_ratio(ratio);
    if (bench.load_skin() != 0) {
        if (error)
            *error = QStringLiteral("skin \"%1\" does not load").arg(folder);
        return {};
    }
    // BKGRND must be an image with a picture, because its size sets the output size.
    auto *bk = dynamic_cast<tcGuiImage *>(bench.find_object("BKGRND"));
    if (!bk || !bk->has_pixmap()) {
        if (error)
            *error = QStringLiteral("skin \"%1\" has no BKGRND picture").arg(folder);
        return {};
    }
    // The preview reads a default-constructed map, so no saved settings enter it.
    const tcParamMap map;
    showMain(bench, map, chosen->group);
    showBlock(bench, map, *chosen);
    demoDynGraph(bench, "EXP_GRAPH", 1, tcGuiDynGraph::MODE_80_0, 1);
    demoDynGraph(bench, "COMP_GRAPH", 4, tcGuiDynGraph::MODE_80_20, 3);
    demoDynGraph(bench, "MBLIM_GRAPH", 4, tcGuiDynGraph::MODE_80_20, 3);
    demoDynGraph(bench, "LIM_GRAPH", 2, tcGuiDynGraph::MODE_60_20, 1);

    // The size is rounded up in device pixels, so a 701x400 background at ratio 1.5 gives
    // 1052x600. The device pixel ratio lets painting use background units.
    const QSize size(qCeil(bk->m_w * ratio), qCeil(bk->m_h * ratio));
    QImage img(size, QImage::Format_RGB32);
    img.setDevicePixelRatio(ratio);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Frame 0 of the background is drawn at the origin first. The objects then paint over it, the
    // main group before the chosen block, each in binding order.
    bk->draw_frame(p, 0, 0, 0);
    // As the processor bench paints: the main block, then the visible block,
    // each object in its binding order.
    for (const tcGroupBindings *g : {&groupBindings(tcGroupId::Main), chosen})
        for (const tcBinding &b : g->bindings)
            if (tcGuiObject *o = bench.find_object(b.objectId); o && o->kind() == b.kind && o->is_visible())
                o->paint(p);
    return img;
}
