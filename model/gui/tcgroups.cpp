// The block groups: input, filter, expander, de-esser, parametric EQ, compressor,
// multiband limiter, output and system.
#include "tcgroups.h"

#include "tccompdragger.h"
#include "tcdesdragger.h"
#include "tcfildragger.h"
#include "tcgfx.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "tcpeqdragger.h"
#include "tcpx7bench.h"

#include "gui/gui_apgraph.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_knob.h"
#include "gui/gui_slider.h"

#include <algorithm>

namespace {
// Parameter ids read and written through map() and compared in paramShown. PEQ_PRE_COMP_E is the
// tag of the parametric group's EQ position button, checked in its onButton.
constexpr uint16_t P_STEREO = 1000, P_INPUT_SOURCE = 2000, P_EQ_PRE_DYN = 6000;
constexpr int PEQ_PRE_COMP_E = 6031;

// The EQ position button of the EQ, compressor and limiter blocks.
void toggleEqPosition(tcPX7Bench *bench)
{
    tcParamMap &m = bench->map();
    const uint16_t ec = bench->editChannel();
    // Flips the EQ-before-dynamics flag for the edited channel only. The parametric, compressor
    // and limiter groups all call this helper from onButton, so each of their buttons toggles the
    // same parameter. The following showParam passes the new value on to the bench.
    m.setBool(P_EQ_PRE_DYN, ec, !m.getBool(P_EQ_PRE_DYN, ec), ORIGIN_USER);
    bench->showParam(P_EQ_PRE_DYN);
}
} // namespace

// ---- input --------------------------------------------------------------------

tcControlGroupInput::tcControlGroupInput(tcPX7Bench *bench) : tcControlGroup(bench, tcGroupId::Input) {}

void tcControlGroupInput::refreshAll()
{
    // The base refresh runs first. The mono-source tick does not come from the parameter map: it
    // comes from a bench option whose default is 1, so the box is ticked when the option was never
    // set.
    tcControlGroup::refreshAll();
    if (tcGuiCheckBox *c = checkBox(MONO_SRC))
        c->set_ticked(m_bench->option("STEREO_FROM_CH1", 1) != 0);
    showSampleRate();
    updateVisibility();
}

void tcControlGroupInput::setActive(bool on)
{
    tcControlGroup::setActive(on);
    updateVisibility();
}

void tcControlGroupInput::updateVisibility()
{
    // Phase A shows in stereo or while channel 0 is edited. For example, in dual mono with channel
    // 1 edited, only phase B is visible. The offset controls appear only in stereo.
    const bool st = m_bench->stereo();
    const uint16_t ec = editChannel();
    showObject(INPUT_PHASE_A, st || ec == 0);
    showObject(INPUT_PHASE_B, st || ec == 1);
    showObject(INPUT_OFFSET_KNOB, st);
    showObject(INPUT_OFFSET_DSPY, st);
    // Source 1 shows the line gain controls and source 2 shows the AES gain controls. Any other
    // value hides both pairs.
    const int source = map().getInt(P_INPUT_SOURCE, ec);
    showObject(INPUT_LINE_GAIN_KNOB, source == 1);
    showObject(INPUT_LINE_GAIN_DSPY, source == 1);
    showObject(INPUT_AES_GAIN_KNOB, source == 2);
    showObject(INPUT_AES_GAIN_DSPY, source == 2);
}

void tcControlGroupInput::showSampleRate()
{
    // Bit 0 is the low bit of the sample-rate global and bit 1 is the auto-rate flag. For example,
    // rate 1 with auto on gives 3. onRadio splits a radio value back into these two bits.
    const int code = (globals().getInt(GID_SAMPRATE) & 1) | (globals().getBool(GID_AUTORATE) ? 2 : 0);
    selectRadioValue(SAMPLE_RATE, code);
}

void tcControlGroupInput::paramShown(uint16_t id)
{
    // Only Stereo and the input source change what updateVisibility shows. Every other parameter
    // is ignored here.
    if (id == P_STEREO || id == P_INPUT_SOURCE)
        updateVisibility();
}

void tcControlGroupInput::globalShown(uint16_t id)
{
    // The PH_PWR globals do not change the sample-rate radio; they only re-run the visibility
    // pass.
    if (id == GID_SAMPRATE || id == GID_AUTORATE)
        showSampleRate();
    else if (id == GID_PH_PWR_A || id == GID_PH_PWR_B)
        updateVisibility();
}

void tcControlGroupInput::onRadio(int tag, int item)
{
    const tcBinding *it = bindingOf(item);
    // Items without a binding, or bound to something other than a radio item, are dropped
    // silently.
    if (!it || it->kind != BK_RADIOITEM)
        return;
    switch (tag) {
    case INPUT_SRC:
        // The source is one choice for the whole processor.
        map().setInt(P_INPUT_SOURCE, 0, it->value, ORIGIN_USER);
        map().setInt(P_INPUT_SOURCE, 1, it->value, ORIGIN_USER);
        m_bench->showParam(P_INPUT_SOURCE);
        break;
    case SAMPLE_RATE: {
        const int rate = it->value & 1;
        const bool autoRate = (it->value & 2) != 0;
        // The globals are written only if the rate bit or the auto bit differs, so a click on the
        // current choice makes no user-origin writes. Both globals are still shown afterwards,
        // which re-syncs the radio either way.
        if (globals().getInt(GID_SAMPRATE) != rate || globals().getBool(GID_AUTORATE) != autoRate) {
            globals().setInt(GID_SAMPRATE, rate, ORIGIN_USER);
            globals().setBool(GID_AUTORATE, autoRate, ORIGIN_USER);
        }
        m_bench->showGlobal(GID_SAMPRATE);
        m_bench->showGlobal(GID_AUTORATE);
        break;
    }
    // An item value of 1 selects stereo. Any other value selects dual mono.
    case MODE: changeMode(it->value == 1); break;
    default: tcControlGroup::onRadio(tag, item); break;
    }
}

void tcControlGroupInput::changeMode(bool stereo)
{
    // Leaving stereo clears the flag first and then applies the input gain offset. Choosing the
    // mode that is already active changes nothing but still refreshes every group.
    if (!stereo && m_bench->stereo()) {
        m_bench->setStereo(false);
        map().applyInputGainOffset();
    } else if (stereo && !m_bench->stereo()) {
        // With the option set (its default), channel 0 is copied onto channel 1. With the option
        // at 0, channel 1 is copied onto channel 0. Parameters and channel globals are both copied
        // before Stereo is switched on.
        const int from = m_bench->option("STEREO_FROM_CH1", 1) ? 0 : 1;
        map().copyChannel(from, 1 - from);
        globals().copyChannelGlobals(from, 1 - from);
        m_bench->setStereo(true);
    }
    // Copies and offsets were written with origin 0, so no refresh comes back for them.
    m_bench->refreshAllGroups();
}

void tcControlGroupInput::onCheck(int tag, int state)
{
    // The check state is stored as option 0 or 1. changeMode and refreshAll read it back.
    if (tag == MONO_SRC)
        m_bench->setOption("STEREO_FROM_CH1", state ? 1 : 0);
    else
        tcControlGroup::onCheck(tag, state);
}

// ---- filter, de-esser, parametric EQ, system --------------------------------------

tcControlGroupFilter::tcControlGroupFilter(tcPX7Bench *bench) : tcControlGroup(bench, tcGroupId::Filter)
{
    // Without a graph no editor is made. paramShown then returns at once and curveEditor returns
    // null.
    if (tcGuiApGraph *g = bench->graph())
        m_editor = std::make_unique<tcFILDragger>(g, this, bench);
}

tcControlGroupFilter::~tcControlGroupFilter() = default;

tcGuiGraphDragger *tcControlGroupFilter::curveEditor() const { return m_editor.get(); }

void tcControlGroupFilter::paramShown(uint16_t id)
{
    if (!m_editor)
        return;
    const uint16_t ec = editChannel();
    // Each filter id is routed to its dragger section. Ids that are not listed are ignored.
    switch (id) {
    case PID_FILTER_HPF_FREQ: m_editor->setFreq(tcFILDragger::HPF, map().getFloat(id, ec)); break;
    case PID_FILTER_LPF_FREQ: m_editor->setFreq(tcFILDragger::LPF, map().getFloat(id, ec)); break;
    case PID_FILTER_NOTCH_FREQ: m_editor->setFreq(tcFILDragger::NOTCH, map().getFloat(id, ec)); break;
    case PID_FILTER_HPF_IN: m_editor->setIn(tcFILDragger::HPF, map().getBool(id, ec)); break;
    case PID_FILTER_LPF_IN: m_editor->setIn(tcFILDragger::LPF, map().getBool(id, ec)); break;
    case PID_FILTER_NOTCH_IN: m_editor->setIn(tcFILDragger::NOTCH, map().getBool(id, ec)); break;
    default: break;
    }
}

tcControlGroupDeEsser::tcControlGroupDeEsser(tcPX7Bench *bench) : tcControlGroup(bench, tcGroupId::DeEsser)
{
    if (tcGuiApGraph *g = bench->graph())
        m_editor = std::make_unique<tcDESDragger>(g, this, bench);
}

tcControlGroupDeEsser::~tcControlGroupDeEsser() = default;

tcGuiGraphDragger *tcControlGroupDeEsser::curveEditor() const { return m_editor.get(); }

void tcControlGroupDeEsser::paramShown(uint16_t id)
{
    if (!m_editor)
        return;
    const uint16_t ec = editChannel();
    if (id == PID_DE_ESSER_FREQ)
        m_editor->setFreq(map().getFloat(id, ec));
    else if (id == PID_DE_ESSER_BW)
        m_editor->setWidth(map().getFloat(id, ec));
    else if (id == PID_DE_ESSER_IN)
        m_editor->setIn(map().getBool(id, ec));
}

void tcControlGroupDeEsser::feedReduction(const uint8_t *values, int count)
{
    // An empty feed is ignored. Only the first byte is kept; reduction() returns it and the editor
    // is given it.
    if (count < 1)
        return;
    m_reduction = values[0];
    if (m_editor)
        m_editor->setReduction(values[0]);
}

tcControlGroupParametric::tcControlGroupParametric(tcPX7Bench *bench) : tcControlGroup(bench, tcGroupId::Parametric)
{
    if (tcGuiApGraph *g = bench->graph())
        m_editor = std::make_unique<tcPEQDragger>(g, this, bench);
}

tcControlGroupParametric::~tcControlGroupParametric() = default;

tcGuiGraphDragger *tcControlGroupParametric::curveEditor() const { return m_editor.get(); }

void tcControlGroupParametric::paramShown(uint16_t id)
{
    if (!m_editor)
        return;
    // Band b: In 6002 + b, Freq 6006 + b, BW 6010 + b, Lift 6014 + b.
    const uint16_t ec = editChannel();
    // The band index is the offset from the first id of the same kind. For example, PID_PEQ_3_FREQ
    // minus PID_PEQ_1_FREQ gives band 2. This relies on the four ids of each kind being
    // consecutive.
    if (id >= PID_PEQ_1_IN && id <= PID_PEQ_4_IN)
        m_editor->setIn(id - PID_PEQ_1_IN, map().getBool(id, ec));
    else if (id >= PID_PEQ_1_FREQ && id <= PID_PEQ_4_FREQ)
        m_editor->setFreq(id - PID_PEQ_1_FREQ, map().getFloat(id, ec));
    else if (id >= PID_PEQ_1_BW && id <= PID_PEQ_4_BW)
        m_editor->setWidth(id - PID_PEQ_1_BW, map().getFloat(id, ec));
    else if (id >= PID_PEQ_1_LIFT && id <= PID_PEQ_4_LIFT)
        m_editor->setLift(id - PID_PEQ_1_LIFT, map().getFloat(id, ec));
}

void tcControlGroupParametric::onButton(int tag)
{
    // Only the EQ position button is handled. Other tags do not reach the base class.
    if (tag == PEQ_PRE_COMP_E)
        toggleEqPosition(m_bench);
}

tcControlGroupSystem::tcControlGroupSystem(tcPX7Bench *bench) : tcControlGroup(bench, tcGroupId::System) {}

void tcControlGroupSystem::onButton(int tag)
{
    // Each system button raises a signal for whoever is connected. Other tags are ignored.
    if (tag == PASSWORDS)
        emit sig_password();
    else if (tag == FP_PASSWORD)
        emit sig_fppasswd();
    else if (tag == SKIN)
        emit sig_choose_skin();
}

// ---- expander -----------------------------------------------------------------------

namespace {
constexpr int EXP_GRAPH = 4015;
constexpr uint16_t P_EXP_THRESH = 4001, P_EXP_RATIO = 4002, P_EXP_DEPTH = 4003;
// Dynamics graph curve types and input-level modes.
constexpr int CURVE_EXPANDER = 0, CURVE_LIMITER = 2, CURVE_COMPRESSOR = 3;
constexpr int MODE_80_0 = 0, MODE_80_20 = 2;
constexpr float MODE_80_0_TOP = 0.0f, MODE_80_20_TOP = 20.0f;
} // namespace

tcControlGroupExpander::tcControlGroupExpander(tcPX7Bench *bench) : tcControlGroup(bench, tcGroupId::Expander)
{
    // Sets up one curve on the expander graph. updateCurve later draws it using MODE_80_0_TOP as
    // the top level.
    gfx::dynMode(dynGraph(EXP_GRAPH), CURVE_EXPANDER, MODE_80_0, 1);
}

void tcControlGroupExpander::refreshAll()
{
    tcControlGroup::refreshAll();
    updateCurve();
}

void tcControlGroupExpander::paramShown(uint16_t id)
{
    // Only threshold, ratio and depth feed the curve, so no other parameter causes a redraw.
    if (id == P_EXP_THRESH || id == P_EXP_RATIO || id == P_EXP_DEPTH)
        updateCurve();
}

void tcControlGroupExpander::updateCurve()
{
    const uint16_t ec = editChannel();
    // All three values come from the edited channel. After a channel switch, the curve is correct
    // only once refreshAll has redrawn it.
    const float thr = map().getFloat(P_EXP_THRESH, ec);
    const float ratio = map().getFloat(P_EXP_RATIO, ec);
    const float depth = map().getFloat(P_EXP_DEPTH, ec);
    // Below the threshold the output falls `ratio` dB per dB down to `depth`.
    gfx::dynCurve(dynGraph(EXP_GRAPH), 0, thr, ratio, 0.0f, MODE_80_0_TOP, thr, depth, ratio);
}

// ---- compressor and multiband limiter -------------------------------------------------

namespace {
constexpr int DYN_PEQ_PRE_COMP = 7002, DYN_GRAPH = 7051;
// For example, band 2 starts at 8013, its ratio is 8014 and its trim is 8017.
constexpr uint16_t P_COMP_THRESH_1 = 8003; // band b: thresh 8003 + 5b, ratio +1, trim +4
constexpr uint16_t P_COMP_DRIVE = 8018, P_COMP_MAKEUP = 8019;
// The limits for makeup plus trim in updateCurves.
constexpr float kGainMin = -100.0f, kGainMax = 48.0f;
} // namespace

tcControlGroupDynamics::tcControlGroupDynamics(tcPX7Bench *bench, tcGroupId group) : tcControlGroup(bench, group)
{
    // The dragger's mode follows the group: kLimiter for the multiband limiter and kCompressor for
    // every other group passed in.
    if (tcGuiApGraph *g = bench->graph())
        m_editor = std::make_unique<tcCompDragger>(
            g, this, bench, group == tcGroupId::MBLimiter ? tcCompDragger::kLimiter : tcCompDragger::kCompressor);
}

tcControlGroupDynamics::~tcControlGroupDynamics() = default;

tcGuiGraphDragger *tcControlGroupDynamics::curveEditor() const { return m_editor.get(); }

void tcControlGroupDynamics::paramShown(uint16_t id)
{
    if (!m_editor)
        return;
    const bool limiter = groupId() == tcGroupId::MBLimiter;
    // Both subclasses share this handler. The group id selects which pair of crossover ids counts,
    // and the matching dragger crossover gets the edited channel's value.
    const uint16_t xfr1 = limiter ? PID_MB_LIM_XFR1 : PID_COMP_XFR1;
    const uint16_t xfr2 = limiter ? PID_MB_LIM_XFR2 : PID_COMP_XFR2;
    if (id == xfr1 || id == xfr2)
        m_editor->setCrossover(id == xfr1 ? tcCompDragger::XFR1 : tcCompDragger::XFR2,
                               map().getFloat(id, editChannel()));
}

void tcControlGroupDynamics::onButton(int tag)
{
    if (tag == DYN_PEQ_PRE_COMP)
        toggleEqPosition(m_bench);
}

void tcControlGroupDynamics::feedReduction(const uint8_t *values, int count)
{
    // At most three bytes are kept for reduction(). The editor still receives the full values
    // pointer and count, even when count is 0.
    for (int b = 0; b < 3 && b < count; ++b)
        m_reduction[b] = values[b];
    if (m_editor)
        m_editor->setReduction(values, count);
}

tcControlGroupCompressor::tcControlGroupCompressor(tcPX7Bench *bench)
    : tcControlGroupDynamics(bench, tcGroupId::Compressor)
{
    gfx::dynMode(dynGraph(DYN_GRAPH), CURVE_COMPRESSOR, MODE_80_20, 3);
}

void tcControlGroupCompressor::refreshAll()
{
    tcControlGroup::refreshAll();
    updateCurves();
}

void tcControlGroupCompressor::paramShown(uint16_t id)
{
    tcControlGroupDynamics::paramShown(id);
    // The crossovers are handled first by the base. The range of 15 ids covers three bands of five
    // ids each, from 8003 through 8017.
    if ((id >= P_COMP_THRESH_1 && id < P_COMP_THRESH_1 + 15) || id == P_COMP_DRIVE || id == P_COMP_MAKEUP)
        updateCurves();
}

void tcControlGroupCompressor::updateCurves()
{
    tcGuiDynGraph *g = dynGraph(DYN_GRAPH);
    if (!g)
        return;
    const uint16_t ec = editChannel();
    const float makeup = map().getFloat(P_COMP_MAKEUP, ec);
    for (int b = 0; b < 3; ++b) {
        // Each band's five-id block starts at 8003 + 5b, with its ratio one id above and its trim
        // four ids above.
        const uint16_t base = uint16_t(P_COMP_THRESH_1 + 5 * b);
        const float thr = map().getFloat(base, ec);
        const float ratio = map().getFloat(base + 1, ec);
        // Makeup and trim are added, then clamped. For example, makeup 10 with trim 45 gives 55,
        // which becomes 48. Makeup -90 with trim -20 gives -110, which becomes -100.
        const float gain = std::clamp(makeup + map().getFloat(base + 4, ec), kGainMin, kGainMax);
        gfx::dynCurve(g, b, thr, ratio, gain, MODE_80_20_TOP, thr, 0.0f, 1.0f);
    }
}

tcControlGroupMBLimiter::tcControlGroupMBLimiter(tcPX7Bench *bench)
    : tcControlGroupDynamics(bench, tcGroupId::MBLimiter)
{
    gfx::dynMode(dynGraph(DYN_GRAPH), CURVE_LIMITER, MODE_80_20, 3);
}

void tcControlGroupMBLimiter::refreshAll()
{
    tcControlGroup::refreshAll();
    updateCurves();
}

void tcControlGroupMBLimiter::paramShown(uint16_t id)
{
    tcControlGroupDynamics::paramShown(id);
    // The clip ids are treated as a consecutive run for bands 1 to 3, and the same run is indexed
    // in updateCurves.
    if (id >= PID_MB_LIM_1_CLIP && id <= PID_MB_LIM_3_CLIP)
        updateCurves();
}

void tcControlGroupMBLimiter::updateCurves()
{
    tcGuiDynGraph *g = dynGraph(DYN_GRAPH);
    if (!g)
        return;
    // Each band limits at its clip level: output follows input up to it, then stays.
    for (int b = 0; b < 3; ++b) {
        const float ceiling = map().getFloat(uint16_t(PID_MB_LIM_1_CLIP + b), editChannel());
        // The ratio is 1 and the ceiling serves both as the threshold and as the graph's top
        // level. As a result, output tracks input until the clip level.
        gfx::dynCurve(g, b, ceiling, 1.0f, 0.0f, ceiling, ceiling, 0.0f, 1.0f);
    }
}

// ---- output ---------------------------------------------------------------------------

namespace {
constexpr int LIM_GRAPH = 8005;
} // namespace

tcControlGroupOutput::tcControlGroupOutput(tcPX7Bench *bench) : tcControlGroup(bench, tcGroupId::Output)
{
    gfx::dynMode(dynGraph(LIM_GRAPH), CURVE_LIMITER, MODE_80_20, 1);
    // The coarse knob runs from 0 to 100000/500 = 200 and the fine knob from 0 to 499. Together
    // they reach every value from 0 to kDelayMax.
    if (tcGuiKnob *k = knob(FM_DELAY_C_KNOB))
        k->set_range(0, kDelayMax / kDelayStep);
    if (tcGuiKnob *k = knob(FM_DELAY_F_KNOB))
        k->set_range(0, kDelayStep - 1);
}

void tcControlGroupOutput::refreshAll()
{
    tcControlGroup::refreshAll();
    showDelay();
    // updateLink runs here as well as in setActive, so the link control matches Stereo after any
    // refresh.
    updateLink();
    updateCurve();
}

void tcControlGroupOutput::updateCurve()
{
    // The final limiter holds the output at its threshold.
    const float thr = map().getFloat(PID_LIMITER_THRESH, editChannel());
    // Ratio 1 with the threshold repeated as the top level draws a flat line at the threshold.
    gfx::dynCurve(dynGraph(LIM_GRAPH), 0, thr, 1.0f, 0.0f, thr, thr, 0.0f, 1.0f);
}

void tcControlGroupOutput::setActive(bool on)
{
    tcControlGroup::setActive(on);
    // After the base call, re-applies the Stereo-dependent visibility of LIM_LINK.
    updateLink();
}

void tcControlGroupOutput::updateLink() { showObject(LIM_LINK, m_bench->stereo()); }

void tcControlGroupOutput::showDelay()
{
    const int delay = globals().getInt(GID_DELAY);
    if (tcGuiKnob *k = knob(FM_DELAY_C_KNOB))
        k->set_value(delay / kDelayStep);
    if (tcGuiKnob *k = knob(FM_DELAY_F_KNOB))
        k->set_value(delay % kDelayStep);
    // The text comes from the global's own formatter, not from the knob values.
    setDisplayText(FM_DELAY_DSPY, globals().formatGlobal(GID_DELAY).c_str());
}

void tcControlGroupOutput::onValue(int tag, int value)
{
    // Every other knob goes to the base handler.
    if (tag != FM_DELAY_C_KNOB && tag != FM_DELAY_F_KNOB) {
        tcControlGroup::onValue(tag, value);
        return;
    }
    const int current = globals().getInt(GID_DELAY);
    // Both knobs are read whichever one moved. If a knob is missing, the split of the current
    // delay stands in for its value.
    int coarse = current / kDelayStep;
    int fine = current % kDelayStep;
    if (tcGuiKnob *k = knob(FM_DELAY_C_KNOB))
        coarse = k->value();
    if (tcGuiKnob *k = knob(FM_DELAY_F_KNOB))
        fine = k->value();
    // For example, coarse 200 with fine 499 gives 100499, which is clamped to 100000.
    const int delay = std::clamp(coarse * kDelayStep + fine, 0, kDelayMax);
    globals().setInt(GID_DELAY, delay, ORIGIN_USER);
    // Showing the global comes back through globalShown into showDelay, which re-splits the stored
    // value. A clamped 100000 therefore puts the knobs at 200 and 0.
    m_bench->showGlobal(GID_DELAY);
}

int tcControlGroupOutput::knobOfDisplay(int tag) const
{
    // The delay display returns -1 instead of the base lookup, because it belongs to two knobs
    // rather than one.
    if (tag == FM_DELAY_DSPY)
        return -1;
    return tcControlGroup::knobOfDisplay(tag);
}

void tcControlGroupOutput::paramShown(uint16_t id)
{
    // Stereo changes only the link's visibility, and the limiter threshold only redraws the curve.
    if (id == P_STEREO)
        updateLink();
    else if (id == PID_LIMITER_THRESH)
        updateCurve();
}

void tcControlGroupOutput::globalShown(uint16_t id)
{
    // The delay knobs and text are re-shown both for a change of the delay global and for a change
    // of either sample-rate global.
    if (id == GID_DELAY || id == GID_SAMPRATE || id == GID_AUTORATE)
        showDelay();
}
