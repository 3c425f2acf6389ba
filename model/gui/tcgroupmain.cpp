// Main block: status, meters, spectrum graph, signal flow, channel and preset buttons.
#include "tcgroups.h"

#include "tcgfx.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "tcpx7bench.h"

#include "gui/gui_apgraph.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_lamp.h"
#include "gui/gui_meter.h"

#include <algorithm>

namespace {
// Parameter ids read on the edit channel to decide flow and graph buttons.
constexpr uint16_t P_STEREO = 1000, P_PROCMODE = 1001;
constexpr uint16_t P_HPF_IN = 3000, P_NOTCH_IN = 3001, P_LPF_IN = 3002, P_EXP_IN = 4000, P_DEES_IN = 5000;
constexpr uint16_t P_EQ_PRE_DYN = 6000, P_PEQ_IN = 6001, P_COMP_IN = 8000, P_MBLIM_IN = 8500, P_LIM_IN = 9000;

// Meter packet offsets.
constexpr int M_IN_A = 20, M_IN_B = 22, M_IN_OVER = 24, M_EXP = 26, M_DEES = 28, M_LIM = 30;
// The dynamics and AGC reduction areas hold three bytes per channel (32..37 and 38..43); the 500
// spectrum bytes from 48 end where M_AES_VALID begins at 548.
constexpr int M_GR_DYN = 32, M_GR_AGC = 38, M_OUT_A = 44, M_OUT_B = 46, M_SPECTRUM = 48;
constexpr int M_AES_VALID = 548, M_RATE = 549;
constexpr uint8_t NO_PEAK = 255;

// True for the ids whose change can alter a flow button's state or which buttons are shown.
bool affectsFlow(uint16_t id)
{
    switch (id) {
    case P_STEREO:
    case P_PROCMODE:
    case P_HPF_IN:
    case P_NOTCH_IN:
    case P_LPF_IN:
    case P_EXP_IN:
    case P_DEES_IN:
    case P_EQ_PRE_DYN:
    case P_PEQ_IN:
    case P_COMP_IN:
    case P_MBLIM_IN:
    case P_LIM_IN: return true;
    default: return false;
    }
}
} // namespace

tcControlGroupMain::tcControlGroupMain(tcPX7Bench *bench) : tcControlGroup(bench, tcGroupId::Main)
{
    setDisplayDoubleClickable(STAT_MAP, true);
    setDisplayDoubleClickable(STAT_PRESET, true);
    // The stored option chooses meter style 2 when set, 0 when not, and ticks the check box to
    // match.
    const bool wide = m_bench->option("IN_METER_RANGE", 0) != 0;
    if (tcGuiCheckBox *c = checkBox(METER_IN_RANGE))
        c->set_ticked(wide);
    gfx::meterStyle(meter(METER_IN), wide ? 2 : 0);
    // The graph view bits come from the option with 2 as the default.
    gfx::setGraphView(apGraph(GRAPH), m_bench->option("GRAPHVIEW", 2));
}

void tcControlGroupMain::refreshAll()
{
    // The base refresh runs first; the derived buttons are then set from the values it showed.
    tcControlGroup::refreshAll();
    showViewChecks();
    updateFlowButtons();
    updateGraphButtons();
    updateBypass();
    showScope();
}

void tcControlGroupMain::setActive(bool on)
{
    tcControlGroup::setActive(on);
    // Showing every object also showed the buttons that only one state shows.
    updateFlowButtons();
    updateGraphButtons();
}

void tcControlGroupMain::showViewChecks()
{
    const int bits = gfx::graphView(apGraph(GRAPH));
    // Each check box's binding value is a bit index into the display bits, e.g. value 1 tests bit
    // 1.
    for (int tag : {GRAPH_VIEW_AUDIO, GRAPH_VIEW_GR, GRAPH_VIEW_CNTRLS})
        if (tcGuiCheckBox *c = checkBox(tag))
            c->set_ticked((bits >> bindingOf(tag)->value) & 1);
}

void tcControlGroupMain::setFlow(int tag, bool in, bool visible, bool shown)
{
    showObject(tag, shown);
    // State 0 in, 1 in and visible, 2 out, 3 out and visible.
    if (tcGuiButton *b = button(tag))
        b->set_state((in ? 0 : 2) + (visible ? 1 : 0));
}

void tcControlGroupMain::updateFlowButtons()
{
    const uint16_t ec = editChannel();
    const bool st = m_bench->stereo();
    const int sel = m_bench->selectedChannel();
    tcControlGroup *vis = m_bench->visibleGroup();
    // Only the group currently shown by the bench counts as visible.
    auto visible = [&](tcGroupId g) { return vis && vis == m_bench->group(g); };
    auto in = [&](uint16_t id) { return map().getBool(id, ec); };

    if (tcGuiButton *b = button(FLOW_INPUT))
        b->set_state(visible(tcGroupId::Input) ? 1 : 0);
    if (tcGuiButton *b = button(FLOW_SYSTEM))
        b->set_state(visible(tcGroupId::System) ? 1 : 0);
    // The filter counts as in when any one of its three sections is in.
    setFlow(FLOW_FILTER, in(P_HPF_IN) || in(P_NOTCH_IN) || in(P_LPF_IN), visible(tcGroupId::Filter));
    setFlow(FLOW_EXPANDER, in(P_EXP_IN), visible(tcGroupId::Expander));
    setFlow(FLOW_DEESSER, in(P_DEES_IN), visible(tcGroupId::DeEsser));

    // EQ before dynamics: PEQ_PRE then COMP/MBLIM_POST; after: COMP/MBLIM_PRE then PEQ_POST.
    const bool eqFirst = in(P_EQ_PRE_DYN);
    // Process mode 1 is multiband: it swaps the compressor buttons for the multiband limiter
    // buttons.
    const bool mb = map().getInt(P_PROCMODE, ec) == 1;
    const bool peqVis = visible(tcGroupId::Parametric);
    setFlow(FLOW_PEQ_PRE, in(P_PEQ_IN), peqVis, eqFirst);
    setFlow(FLOW_PEQ_POST, in(P_PEQ_IN), peqVis, !eqFirst);
    const bool compVis = visible(tcGroupId::Compressor), mbVis = visible(tcGroupId::MBLimiter);
    // Exactly one of these four buttons is shown; e.g. single-band with EQ first shows only
    // FLOW_COMP_POST.
    setFlow(FLOW_COMP_PRE, in(P_COMP_IN), compVis, !mb && !eqFirst);
    setFlow(FLOW_COMP_POST, in(P_COMP_IN), compVis, !mb && eqFirst);
    setFlow(FLOW_MBLIM_PRE, in(P_MBLIM_IN), mbVis, mb && !eqFirst);
    setFlow(FLOW_MBLIM_POST, in(P_MBLIM_IN), mbVis, mb && eqFirst);
    setFlow(FLOW_OUT, in(P_LIM_IN), visible(tcGroupId::Output));

    // The A/B button shows when not stereo, the L/R button in stereo.
    showObject(CHAN_AB, !st);
    if (tcGuiButton *b = button(CHAN_AB))
        b->set_state(ec == 1 ? 1 : 0);
    showObject(CHAN_LR, st);
    if (tcGuiButton *b = button(CHAN_LR))
        b->set_state(sel == 1 ? 1 : 0);
    // In stereo both limiter meter channels stay active; otherwise only the selected one.
    gfx::meterActive(meter(METER_LIM), 0, st || sel == 0);
    gfx::meterActive(meter(METER_LIM), 1, st || sel == 1);
}

void tcControlGroupMain::updateGraphButtons()
{
    const int source = m_bench->graphSource();
    const int curve = m_bench->graphCurve();
    const bool mb = map().getInt(P_PROCMODE, editChannel()) == 1;
    auto state = [&](int tag, bool on) {
        if (tcGuiButton *b = button(tag))
            b->set_state(on ? 1 : 0);
    };
    state(GRAPH_INPUT, source == 0);
    state(GRAPH_OUTPUT, source == 1);
    showObject(GRAPH_COMP, !mb);
    showObject(GRAPH_MBLIM, mb);
    state(GRAPH_COMP, curve == 0);
    // Both share curve 0; the process mode decides which one is shown.
    state(GRAPH_MBLIM, curve == 0);
    state(GRAPH_AGC, curve == 1);
    state(GRAPH_BOTH, curve == 2);
}

void tcControlGroupMain::updateBypass()
{
    // In stereo the A bypass flag stands for both channels.
    const bool useA = m_bench->stereo() || editChannel() == 0;
    const bool on = globals().getBool(useA ? GID_BYPASS_A : GID_BYPASS_B);
    if (tcGuiButton *b = button(BYPASS))
        b->set_state(on ? 1 : 0);
}

void tcControlGroupMain::paramShown(uint16_t id)
{
    if (affectsFlow(id))
        updateFlowButtons();
    // Stereo and process mode decide which graph buttons are shown; stereo also decides which
    // bypass flag is read.
    if (id == P_STEREO || id == P_PROCMODE)
        updateGraphButtons();
    if (id == P_STEREO)
        updateBypass();
}

void tcControlGroupMain::globalShown(uint16_t id)
{
    // GID_MAP_STRM refreshes the graph buttons; GID_OSCOPE switches the scope view.
    if (id == GID_BYPASS_A || id == GID_BYPASS_B)
        updateBypass();
    else if (id == GID_MAP_STRM)
        updateGraphButtons();
    else if (id == GID_OSCOPE)
        showScope();
}

void tcControlGroupMain::showScope()
{
    if (tcGuiApGraph *g = apGraph(GRAPH))
        g->set_scope(globals().getBool(GID_OSCOPE));
}

// ---- user actions -------------------------------------------------------------

void tcControlGroupMain::onButton(int tag)
{
    // May be null for tags without a binding; only the graph and flow cases read it.
    const tcBinding *b = bindingOf(tag);
    switch (tag) {
    case SYS_ABOUT: emit sig_about(); break;
    case SYS_MINIMIZE: emit sig_minimize(); break;
    case SYS_EXIT: emit sig_exit_app(); break;
    case SAVE: emit sig_pset_save(); break;
    case TAKE: emit sig_pset_take(); break;
    case PRESETS: emit sig_pset_dlg(); break;
    case DEVICES: emit sig_device_dlg(); break;
    case QSAVE:
        if (tcBenchWindow *w = m_bench->window())
            w->quickSave();
        break;
    case COMPARE:
        if (tcBenchWindow *w = m_bench->window())
            w->quickCompare();
        break;
    case BYPASS: {
        const bool st = m_bench->stereo();
        const uint16_t ec = editChannel();
        const bool useA = st || ec == 0;
        // The new value negates the flag the bypass button shows; in stereo both flags then get
        // it, so A and B end up equal.
        const bool next = !globals().getBool(useA ? GID_BYPASS_A : GID_BYPASS_B);
        if (st || ec == 0)
            globals().setBool(GID_BYPASS_A, next, ORIGIN_USER);
        if (st || ec == 1)
            globals().setBool(GID_BYPASS_B, next, ORIGIN_USER);
        updateBypass();
        break;
    }
    case CHAN_AB:
    // Both buttons toggle the selected channel between 0 and 1.
    case CHAN_LR: m_bench->selectChannel(1 - m_bench->selectedChannel()); break;
    case GRAPH_INPUT:
    // The binding value picks input or output as the graph source.
    case GRAPH_OUTPUT: m_bench->setGraphSource(b->value, m_bench->selectedChannel()); break;
    case GRAPH_COMP:
    case GRAPH_MBLIM:
    case GRAPH_AGC:
    case GRAPH_BOTH: m_bench->setGraphCurve(b->value, editChannel()); break;
    case FLOW_INPUT:
    case FLOW_FILTER:
    case FLOW_EXPANDER:
    case FLOW_DEESSER:
    case FLOW_PEQ_PRE:
    case FLOW_PEQ_POST:
    case FLOW_COMP_PRE:
    case FLOW_COMP_POST:
    case FLOW_MBLIM_PRE:
    case FLOW_MBLIM_POST:
    case FLOW_OUT:
    case FLOW_SYSTEM: m_bench->selectBlock(b->value); break;
    default: break;
    }
}

void tcControlGroupMain::onCheck(int tag, int state)
{
    switch (tag) {
    case ONLINE:
        m_bench->setOption("ONLINE", state ? 1 : 0);
        emit sig_online();
        break;
    case METER_IN_RANGE:
        gfx::meterStyle(meter(METER_IN), state ? 2 : 0);
        m_bench->setOption("IN_METER_RANGE", state ? 1 : 0);
        break;
    case GRAPH_VIEW_AUDIO:
    case GRAPH_VIEW_GR:
    case GRAPH_VIEW_CNTRLS: {
        // The binding value is a bit index, as in showViewChecks.
        const int bit = 1 << bindingOf(tag)->value;
        const int bits = m_bench->graphView();
        // The bits are set through the bench, not the graph; the bench holds the graph view value.
        m_bench->setGraphView(state ? (bits | bit) : (bits & ~bit));
        break;
    }
    // Any other check box falls back to the base handling.
    default: tcControlGroup::onCheck(tag, state); break;
    }
}

void tcControlGroupMain::onEditRequest(int tag)
{
    if (tag == STAT_MAP)
        emit sig_device_dlg();
    else if (tag == STAT_PRESET)
        emit sig_diff_current();
}

void tcControlGroupMain::setStatus(int tag, const char *text, int colour)
{
    setDisplayText(tag, text);
    setDisplayStatus(tag, colour);
}

void tcControlGroupMain::setOnlineCheck(bool on)
{
    if (tcGuiCheckBox *c = checkBox(ONLINE))
        c->set_ticked(on);
}

// ---- meters -------------------------------------------------------------------

void tcControlGroupMain::feedMeters(const uint8_t *p)
{
    // The edit channel is an offset into per-channel byte pairs, e.g. M_EXP + 1 reads channel B's
    // expander byte.
    const int ec = editChannel();
    const uint8_t noPeak[2] = {NO_PEAK, NO_PEAK};
    const bool noOver[2] = {false, false};

    const uint8_t in[2] = {p[M_IN_A], p[M_IN_B]};
    // Bit 0 of the over byte is channel A, bit 1 channel B.
    const bool inOver[2] = {(p[M_IN_OVER] & 1) != 0, (p[M_IN_OVER] & 2) != 0};
    gfx::meterLevels(meter(METER_IN), in, noPeak, inOver);
    const uint8_t xd[2] = {p[M_EXP + ec], p[M_DEES + ec]};
    gfx::meterLevels(meter(METER_XD), xd, noPeak, noOver);
    // A single limiter byte drives both channels of its meter.
    const uint8_t lim[2] = {p[M_LIM], p[M_LIM]};
    gfx::meterLevels(meter(METER_LIM), lim, noPeak, noOver);
    const uint8_t out[2] = {p[M_OUT_A], p[M_OUT_B]};
    gfx::meterLevels(meter(METER_OUT), out, noPeak, noOver);

    if (tcGuiLamp *l = lamp(AES_VALID))
        l->set_state(p[M_AES_VALID] != 0 ? 1 : 0);
    if (tcGuiLamp *l = lamp(SAMPLE_44K))
        l->set_state(p[M_RATE] == 0 ? 1 : 0);
    if (tcGuiLamp *l = lamp(SAMPLE_48K))
        l->set_state(p[M_RATE] == 1 ? 1 : 0);
    gfx::graphData(apGraph(GRAPH), p + M_SPECTRUM);

    tcControlGroup *vis = m_bench->visibleGroup();
    if (!vis)
        return;
    // Reduction goes only to the group now shown, and only for the dynamics blocks and the
    // de-esser.
    if (vis == m_bench->group(tcGroupId::Compressor) || vis == m_bench->group(tcGroupId::MBLimiter)) {
        uint8_t gr[3];
        for (int b = 0; b < 3; ++b) {
            // Three bytes per channel: for channel 1, byte 2 is at 32 + 3 + 2 = 37.
            const uint8_t dyn = p[M_GR_DYN + 3 * ec + b];
            const uint8_t agc = p[M_GR_AGC + 3 * ec + b];
            switch (m_bench->graphCurve()) {
            case 1: gr[b] = agc; break;
            // Curve 2 uses the smaller of the dynamics and AGC bytes for each byte position.
            case 2: gr[b] = std::min(dyn, agc); break;
            default: gr[b] = dyn; break;
            }
        }
        vis->feedReduction(gr, 3);
    } else if (vis == m_bench->group(tcGroupId::DeEsser)) {
        // The de-esser gets the single byte of the edit channel, the same byte the XD meter shows.
        vis->feedReduction(p + M_DEES + ec, 1);
    }
}

void tcControlGroupMain::resetMeters()
{
    const uint8_t zero[2] = {0, 0};
    const uint8_t full[2] = {255, 255};
    const uint8_t noPeak[2] = {NO_PEAK, NO_PEAK};
    const bool noOver[2] = {false, false};
    gfx::meterLevels(meter(METER_IN), zero, noPeak, noOver);
    gfx::meterLevels(meter(METER_OUT), zero, noPeak, noOver);
    // The level meters rest at 0 while these two rest at 255.
    gfx::meterLevels(meter(METER_XD), full, noPeak, noOver);
    gfx::meterLevels(meter(METER_LIM), full, noPeak, noOver);
    for (int tag : {AES_VALID, SAMPLE_44K, SAMPLE_48K})
        if (tcGuiLamp *l = lamp(tag))
            l->set_state(0);
    gfx::graphData(apGraph(GRAPH), nullptr);
    // Cleared meters are undimmed along with the graph.
    setMetersStale(false);
}

void tcControlGroupMain::setMetersStale(bool stale)
{
    for (int tag : {METER_IN, METER_XD, METER_LIM, METER_OUT})
        if (tcGuiMeter *m = meter(tag))
            m->set_dimmed(stale);
    if (tcGuiApGraph *g = apGraph(GRAPH))
        g->set_dimmed(stale);
}
