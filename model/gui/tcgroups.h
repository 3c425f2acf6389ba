// The ten control groups of the processor screen, one per block of the front panel.
// Created and owned by tcPX7Bench after the skin load; GUI thread only.
#pragma once

#include "tccontrolgroup.h"

#include <cstdint>
#include <memory>

class tcFILDragger;
class tcDESDragger;
class tcPEQDragger;
class tcCompDragger;

// Always visible: status, meters, spectrum graph, signal-flow and preset buttons.
class tcControlGroupMain final : public tcControlGroup
{
    Q_OBJECT
public:
    enum Tag : int {
        SYS_ABOUT = 1001,
        SYS_MINIMIZE = 1002,
        SYS_EXIT = 1003,
        STAT_ONLINE = 1004,
        STAT_MAP = 1005,
        STAT_PRESET = 1006,
        GRAPH = 1007,
        METER_IN_RANGE = 1009,
        METER_IN = 1011,
        METER_XD = 1013,
        METER_LIM = 1015,
        METER_OUT = 1016,
        FLOW_INPUT = 1017,
        FLOW_FILTER = 1018,
        FLOW_EXPANDER = 1019,
        FLOW_DEESSER = 1020,
        FLOW_PEQ_PRE = 1021,
        FLOW_PEQ_POST = 1022,
        FLOW_COMP_PRE = 1023,
        FLOW_COMP_POST = 1024,
        FLOW_MBLIM_PRE = 1025,
        FLOW_MBLIM_POST = 1026,
        FLOW_OUT = 1028,
        FLOW_SYSTEM = 1030,
        CHAN_AB = 1032,
        CHAN_LR = 1033,
        GRAPH_INPUT = 1034,
        GRAPH_COMP = 1035,
        GRAPH_MBLIM = 1036,
        GRAPH_AGC = 1037,
        GRAPH_BOTH = 1038,
        GRAPH_OUTPUT = 1039,
        SAVE = 1040,
        TAKE = 1041,
        PRESETS = 1042,
        DEVICES = 1043,
        ONLINE = 1044,
        BYPASS = 1045,
        QSAVE = 1046,
        COMPARE = 1047,
        GRAPH_VIEW_AUDIO = 1048,
        GRAPH_VIEW_GR = 1049,
        GRAPH_VIEW_CNTRLS = 1050,
        GRAPH_VIEW_OSCOPE = 1051,
        AES_VALID = 1052,
        SAMPLE_44K = 1053,
        SAMPLE_48K = 1054,
    };

    explicit tcControlGroupMain(tcPX7Bench *bench);

    void refreshAll() override;
    void setActive(bool on) override;
    void onButton(int tag) override;
    void onCheck(int tag, int state) override;
    void onEditRequest(int tag) override;

    // Signal-flow buttons, channel buttons and the limiter meter's channels.
    void updateFlowButtons();
    // Source and curve buttons of the spectrum graph.
    void updateGraphButtons();
    // The BYPASS button from BYPASS A / BYPASS B.
    void updateBypass();
    // The graph draws an oscilloscope trace while the OSCOPE option is on.
    void showScope();
    // One meter packet (kMeterPacketSize bytes).
    void feedMeters(const uint8_t *packet);
    // Meters at rest, lamps off, graph cleared (and no longer greyed).
    void resetMeters();
    // The meter stream has stopped: meters and spectrum keep their picture, greyed.
    void setMetersStale(bool stale);
    // Status displays written by the main window (tag STAT_ONLINE, STAT_MAP or
    // STAT_PRESET; colour 0 normal, 1 alert, 2 busy or unknown).
    void setStatus(int tag, const char *text, int colour);
    // The on-line check box, set by the main window (no signal).
    void setOnlineCheck(bool on);

protected:
    void paramShown(uint16_t id) override;
    void globalShown(uint16_t id) override;

private:
    void setFlow(int tag, bool in, bool visible, bool shown = true);
    void showViewChecks();
};

class tcControlGroupInput final : public tcControlGroup
{
    Q_OBJECT
public:
    enum Tag : int {
        INPUT_SRC = 2002,
        INPUT_SRC_LINE = 2004,
        INPUT_SRC_AES = 2005,
        INPUT_LINE_GAIN_KNOB = 2008,
        INPUT_LINE_GAIN_DSPY = 2009,
        INPUT_AES_GAIN_KNOB = 2010,
        INPUT_AES_GAIN_DSPY = 2011,
        INPUT_OFFSET_KNOB = 2012,
        INPUT_OFFSET_DSPY = 2013,
        INPUT_PHASE_A = 2014,
        INPUT_PHASE_B = 2015,
        SAMPLE_RATE = 2023,
        MODE = 2028,
        MODE_DUALMONO = 2029,
        MODE_STEREO = 2030,
        MONO_SRC = 2031,
    };

    explicit tcControlGroupInput(tcPX7Bench *bench);

    void refreshAll() override;
    void setActive(bool on) override;
    void onRadio(int tag, int item) override;
    void onCheck(int tag, int state) override;
    // Objects that depend on Stereo, the edited channel and the input source.
    void updateVisibility();

protected:
    void paramShown(uint16_t id) override;
    void globalShown(uint16_t id) override;

private:
    void showSampleRate();
    void changeMode(bool stereo);
};

class tcControlGroupFilter final : public tcControlGroup
{
    Q_OBJECT
public:
    explicit tcControlGroupFilter(tcPX7Bench *bench);
    ~tcControlGroupFilter() override;
    tcGuiGraphDragger *curveEditor() const override;
    tcFILDragger *editor() const { return m_editor.get(); }

protected:
    void paramShown(uint16_t id) override;

private:
    std::unique_ptr<tcFILDragger> m_editor; // none when the skin has no graph
};

class tcControlGroupExpander final : public tcControlGroup
{
    Q_OBJECT
public:
    explicit tcControlGroupExpander(tcPX7Bench *bench);
    void refreshAll() override;
    // Redraws the transfer curve from threshold, ratio and depth.
    void updateCurve();

protected:
    void paramShown(uint16_t id) override;
};

class tcControlGroupDeEsser final : public tcControlGroup
{
    Q_OBJECT
public:
    explicit tcControlGroupDeEsser(tcPX7Bench *bench);
    ~tcControlGroupDeEsser() override;
    void feedReduction(const uint8_t *values, int count) override;
    uint8_t reduction() const { return m_reduction; }
    tcGuiGraphDragger *curveEditor() const override;
    tcDESDragger *editor() const { return m_editor.get(); }

protected:
    void paramShown(uint16_t id) override;

private:
    uint8_t m_reduction = 0;
    std::unique_ptr<tcDESDragger> m_editor;
};

class tcControlGroupParametric final : public tcControlGroup
{
    Q_OBJECT
public:
    explicit tcControlGroupParametric(tcPX7Bench *bench);
    ~tcControlGroupParametric() override;
    void onButton(int tag) override;
    tcGuiGraphDragger *curveEditor() const override;
    tcPEQDragger *editor() const { return m_editor.get(); }

protected:
    void paramShown(uint16_t id) override;

private:
    std::unique_ptr<tcPEQDragger> m_editor;
};

// Shared by the compressor and the multiband limiter (same tags, same meaning of the
// processing-mode radio group and the EQ position button).
class tcControlGroupDynamics : public tcControlGroup
{
    Q_OBJECT
public:
    tcControlGroupDynamics(tcPX7Bench *bench, tcGroupId group);
    ~tcControlGroupDynamics() override;
    void onButton(int tag) override;
    void feedReduction(const uint8_t *values, int count) override;
    const uint8_t *reduction() const { return m_reduction; }
    tcGuiGraphDragger *curveEditor() const override;
    tcCompDragger *editor() const { return m_editor.get(); }

protected:
    // The crossovers drive the curve editor.
    void paramShown(uint16_t id) override;

private:
    uint8_t m_reduction[3] = {0, 0, 0};
    std::unique_ptr<tcCompDragger> m_editor;
};

class tcControlGroupCompressor final : public tcControlGroupDynamics
{
    Q_OBJECT
public:
    explicit tcControlGroupCompressor(tcPX7Bench *bench);
    void refreshAll() override;
    // Redraws the three band curves: threshold, ratio and makeup + trim (-100..48 dB).
    void updateCurves();

protected:
    void paramShown(uint16_t id) override;
};

class tcControlGroupMBLimiter final : public tcControlGroupDynamics
{
    Q_OBJECT
public:
    explicit tcControlGroupMBLimiter(tcPX7Bench *bench);
    void refreshAll() override;
    // Redraws the three band curves: each limits at its band's clip level.
    void updateCurves();

protected:
    void paramShown(uint16_t id) override;
};

class tcControlGroupOutput final : public tcControlGroup
{
    Q_OBJECT
public:
    enum Tag : int {
        LIM_LINK = 8003,
        FM_DELAY_C_KNOB = 8031,
        FM_DELAY_F_KNOB = 8032,
        FM_DELAY_DSPY = 8033,
        FM_DELAY_UNPROC = 8034,
    };
    static constexpr int kDelayStep = 500;   // coarse step, tenths of a millisecond
    static constexpr int kDelayMax = 100000; // 10 s

    explicit tcControlGroupOutput(tcPX7Bench *bench);

    void refreshAll() override;
    void setActive(bool on) override;
    void onValue(int tag, int value) override;
    int knobOfDisplay(int tag) const override;
    // LIM_LINK is shown only while Stereo is on.
    void updateLink();
    // Delay knobs and text from DELAY.
    void showDelay();
    // The limiter's transfer curve in LIM_GRAPH from Limiter Thresh.
    void updateCurve();

protected:
    void paramShown(uint16_t id) override;
    void globalShown(uint16_t id) override;
};

class tcControlGroupSystem final : public tcControlGroup
{
    Q_OBJECT
public:
    enum Tag : int { PASSWORDS = 9002, FP_PASSWORD = 9003, SKIN = 9005 };
    explicit tcControlGroupSystem(tcPX7Bench *bench);
    void onButton(int tag) override;
};
