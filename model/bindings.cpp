// Binding tables of the ten control groups of the processor screen.
#include "bindings.h"

#include "model/modeltypes.h"

#include <array>

namespace {

// Each helper fills the fields in one order: tag, the string, kind, target, the target's id and a
// value defaulting to 0; none() always records target None with id 0.
constexpr tcBinding none(uint32_t tag, const char *id, uint8_t kind, int32_t value = 0)
{
    return {tag, id, kind, tcBindTarget::None, 0, value};
}
// param() and global() differ only in the recorded target; findBindingFor matches target and id
// together, so the same number under Param and under Global never match each other.
constexpr tcBinding param(uint32_t tag, const char *id, uint8_t kind, uint16_t pid, int32_t value = 0)
{
    return {tag, id, kind, tcBindTarget::Param, pid, value};
}
// Radio items share their group's target and id and differ by value, e.g. INPUT_SRC_LINE and
// INPUT_SRC_AES on id 2000 with values 1 and 2. KNOB_PAIR below gives a knob and a display the
// same id, which knobForDisplay depends on.
constexpr tcBinding global(uint32_t tag, const char *id, uint8_t kind, uint16_t gid, int32_t value = 0)
{
    return {tag, id, kind, tcBindTarget::Global, gid, value};
}
// A knob and its display bound to one parameter.
#define KNOB_PAIR(ktag, kid, dtag, did, pid) param(ktag, kid, BK_KNOB, pid), param(dtag, did, BK_DISPLAY, pid)

// Entries need not follow tag order (1040-1047 come after 1051), since findBinding scans linearly;
// tags must be unique within the table, as the earlier entry wins. GRAPH, GRAPH_INPUT and
// GRAPH_OUTPUT all bind GID_MAP_STRM, and findBindingFor tells them apart only by kind, so a
// BK_BUTTON lookup on it returns GRAPH_INPUT, the first in order.
constexpr auto kMain = std::to_array<tcBinding>({
    none(1001, "SYS_ABOUT", BK_BUTTON),
    none(1002, "SYS_MINIMIZE", BK_BUTTON),
    none(1003, "SYS_EXIT", BK_BUTTON),
    none(1004, "STAT_ONLINE", BK_DISPLAY),
    none(1005, "STAT_MAP", BK_DISPLAY),
    none(1006, "STAT_PRESET", BK_DISPLAY),
    global(1007, "GRAPH", BK_APGRAPH, GID_MAP_STRM),
    none(1009, "METER_IN_RANGE", BK_CHECKBOX),
    none(1011, "METER_IN", BK_METER),
    none(1013, "METER_XD", BK_METER),
    none(1015, "METER_LIM", BK_METER),
    none(1016, "METER_OUT", BK_METER),
    none(1017, "FLOW_INPUT", BK_BUTTON, 7),
    none(1018, "FLOW_FILTER", BK_BUTTON, 6),
    none(1019, "FLOW_EXPANDER", BK_BUTTON, 5),
    none(1020, "FLOW_DEESSER", BK_BUTTON, 4),
    none(1021, "FLOW_PEQ_PRE", BK_BUTTON, 3),
    none(1022, "FLOW_PEQ_POST", BK_BUTTON, 3),
    none(1023, "FLOW_COMP_PRE", BK_BUTTON, 2),
    none(1024, "FLOW_COMP_POST", BK_BUTTON, 2),
    none(1025, "FLOW_MBLIM_PRE", BK_BUTTON, 2),
    none(1026, "FLOW_MBLIM_POST", BK_BUTTON, 2),
    none(1028, "FLOW_OUT", BK_BUTTON, 1),
    none(1030, "FLOW_SYSTEM", BK_BUTTON, 0),
    none(1032, "CHAN_AB", BK_BUTTON),
    none(1033, "CHAN_LR", BK_BUTTON),
    global(1034, "GRAPH_INPUT", BK_BUTTON, GID_MAP_STRM, 0),
    none(1035, "GRAPH_COMP", BK_BUTTON, 0),
    none(1036, "GRAPH_MBLIM", BK_BUTTON, 0),
    none(1037, "GRAPH_AGC", BK_BUTTON, 1),
    none(1038, "GRAPH_BOTH", BK_BUTTON, 2),
    global(1039, "GRAPH_OUTPUT", BK_BUTTON, GID_MAP_STRM, 1),
    none(1048, "GRAPH_VIEW_AUDIO", BK_CHECKBOX, 1),
    none(1049, "GRAPH_VIEW_GR", BK_CHECKBOX, 2),
    none(1050, "GRAPH_VIEW_CNTRLS", BK_CHECKBOX, 0),
    global(1051, "GRAPH_VIEW_OSCOPE", BK_CHECKBOX, GID_OSCOPE),
    none(1040, "SAVE", BK_BUTTON),
    none(1041, "TAKE", BK_BUTTON),
    none(1042, "PRESETS", BK_BUTTON),
    none(1043, "DEVICES", BK_BUTTON),
    none(1044, "ONLINE", BK_CHECKBOX),
    global(1045, "BYPASS", BK_BUTTON, GID_BYPASS_A),
    none(1046, "QSAVE", BK_BUTTON),
    none(1047, "COMPARE", BK_BUTTON),
    none(1052, "AES_VALID", BK_LAMP),
    none(1053, "SAMPLE_44K", BK_LAMP),
    none(1054, "SAMPLE_48K", BK_LAMP),
});

// The gain and offset controls are written out instead of using KNOB_PAIR but keep the same rule
// of one shared id per knob and display: display 2009 is on id 2002, as is knob 2008, which
// knobForDisplay returns for 2009.
constexpr auto kInput = std::to_array<tcBinding>({
    none(2000, "INPUT_BKGRND", BK_IMAGE),
    none(2001, "INPUT_LABEL", BK_LABEL),
    param(2002, "INPUT_SRC", BK_RADIOGROUP, 2000),
    param(2004, "INPUT_SRC_LINE", BK_RADIOITEM, 2000, 1),
    param(2005, "INPUT_SRC_AES", BK_RADIOITEM, 2000, 2),
    global(2023, "SAMPLE_RATE", BK_RADIOGROUP, GID_SAMPRATE),
    global(2024, "SAMPLE_RATE_44", BK_RADIOITEM, GID_SAMPRATE, 0),
    global(2025, "SAMPLE_RATE_48", BK_RADIOITEM, GID_SAMPRATE, 1),
    global(2026, "SAMPLE_RATE_A44", BK_RADIOITEM, GID_SAMPRATE, 2),
    global(2027, "SAMPLE_RATE_A48", BK_RADIOITEM, GID_SAMPRATE, 3),
    param(2028, "MODE", BK_RADIOGROUP, 1000),
    param(2029, "MODE_DUALMONO", BK_RADIOITEM, 1000, 0),
    param(2030, "MODE_STEREO", BK_RADIOITEM, 1000, 1),
    none(2031, "MONO_SRC", BK_CHECKBOX),
    param(2008, "INPUT_LINE_GAIN_KNOB", BK_KNOB, 2002),
    param(2010, "INPUT_AES_GAIN_KNOB", BK_KNOB, 2003),
    param(2012, "INPUT_OFFSET_KNOB", BK_KNOB, 2004),
    param(2009, "INPUT_LINE_GAIN_DSPY", BK_DISPLAY, 2002),
    param(2011, "INPUT_AES_GAIN_DSPY", BK_DISPLAY, 2003),
    param(2013, "INPUT_OFFSET_DSPY", BK_DISPLAY, 2004),
    param(2014, "INPUT_PHASE_A", BK_CHECKBOX, 2005),
    param(2015, "INPUT_PHASE_B", BK_CHECKBOX, 2006),
    param(2016, "SYMMETRY", BK_CHECKBOX, 2007),
    param(2018, "INPUT_PREEMP", BK_RADIOGROUP, 2008),
    param(2019, "INPUT_PREEMP_FLAT", BK_RADIOITEM, 2008, 2),
    param(2020, "INPUT_PREEMP_50", BK_RADIOITEM, 2008, 3),
    param(2021, "INPUT_PREEMP_75", BK_RADIOITEM, 2008, 4),
    param(2022, "INPUT_MSLR", BK_CHECKBOX, 2009),
});

// Worked pairing: FILT_HPF_DSPY (3008) and FILT_HPF_KNOB (3005) are both on id 3003, so
// knobForDisplay(Filter, 3008) returns the 3005 binding.
constexpr auto kFilter = std::to_array<tcBinding>({
    none(3000, "FILT_BKGRND", BK_IMAGE),
    none(3001, "FILT_LABEL", BK_LABEL),
    param(3002, "FILT_HPF_ENABLE", BK_CHECKBOX, 3000),
    param(3003, "FILT_NOTCH_ENABLE", BK_CHECKBOX, 3001),
    param(3004, "FILT_LPF_ENABLE", BK_CHECKBOX, 3002),
    KNOB_PAIR(3005, "FILT_HPF_KNOB", 3008, "FILT_HPF_DSPY", 3003),
    KNOB_PAIR(3006, "FILT_NOTCH_KNOB", 3009, "FILT_NOTCH_DSPY", 3004),
    KNOB_PAIR(3007, "FILT_LPF_KNOB", 3010, "FILT_LPF_DSPY", 3005),
});

// Pair ids do not follow tag order (THR 4001, RAT 4002, OPEN 4004); lookups go by id, e.g. display
// 4013 is on 4002 and leads to EXP_RAT_KNOB (4007).
constexpr auto kExpander = std::to_array<tcBinding>({
    none(4000, "EXP_BKGRND", BK_IMAGE),
    none(4001, "EXP_LABEL", BK_LABEL),
    param(4002, "EXP_ENABLE", BK_CHECKBOX, 4000),
    KNOB_PAIR(4003, "EXP_THR_KNOB", 4009, "EXP_THR_DSPY", 4001),
    KNOB_PAIR(4004, "EXP_OPEN_KNOB", 4010, "EXP_OPEN_DSPY", 4004),
    KNOB_PAIR(4005, "EXP_HANG_KNOB", 4011, "EXP_HANG_DSPY", 4005),
    KNOB_PAIR(4006, "EXP_CLOSE_KNOB", 4012, "EXP_CLOSE_DSPY", 4006),
    KNOB_PAIR(4007, "EXP_RAT_KNOB", 4013, "EXP_RAT_DSPY", 4002),
    KNOB_PAIR(4008, "EXP_DEPTH_KNOB", 4014, "EXP_DEPTH_DSPY", 4003),
    none(4015, "EXP_GRAPH", BK_DYNGRAPH),
});

// Knob tags 5004-5008 and display tags 5010-5014 pair through their ids, e.g. display 5012 and
// knob 5006 are both on 5004.
constexpr auto kDeEsser = std::to_array<tcBinding>({
    none(5000, "DEES_BKGRND", BK_IMAGE),
    none(5001, "DEES_LABEL", BK_LABEL),
    param(5002, "DEES_ENABLE", BK_CHECKBOX, 5000),
    KNOB_PAIR(5004, "DEES_THR_KNOB", 5010, "DEES_THR_DSPY", 5001),
    KNOB_PAIR(5005, "DEES_ATT_KNOB", 5011, "DEES_ATT_DSPY", 5003),
    KNOB_PAIR(5006, "DEES_REL_KNOB", 5012, "DEES_REL_DSPY", 5004),
    KNOB_PAIR(5007, "DEES_F_KNOB", 5013, "DEES_F_DSPY", 5005),
    KNOB_PAIR(5008, "DEES_Q_KNOB", 5014, "DEES_Q_DSPY", 5006),
});

// Four bands of three knob/display pairs each plus five enables. PEQ_PRE_COMP_E is a button on id
// 6000, the same parameter the compressor and multiband tables bind as PEQ_PRE_COMP_C and
// PEQ_PRE_COMP_M, so one parameter appears in three groups.
constexpr auto kParametric = std::to_array<tcBinding>({
    none(6000, "PEQ_BKGRND", BK_IMAGE),
    none(6001, "PEQ_LABEL", BK_LABEL),
    KNOB_PAIR(6002, "PEQ1_F_KNOB", 6014, "PEQ1_F_DSPY", 6006),
    KNOB_PAIR(6003, "PEQ1_Q_KNOB", 6015, "PEQ1_Q_DSPY", 6010),
    KNOB_PAIR(6004, "PEQ1_L_KNOB", 6016, "PEQ1_L_DSPY", 6014),
    KNOB_PAIR(6005, "PEQ2_F_KNOB", 6017, "PEQ2_F_DSPY", 6007),
    KNOB_PAIR(6006, "PEQ2_Q_KNOB", 6018, "PEQ2_Q_DSPY", 6011),
    KNOB_PAIR(6007, "PEQ2_L_KNOB", 6019, "PEQ2_L_DSPY", 6015),
    KNOB_PAIR(6008, "PEQ3_F_KNOB", 6020, "PEQ3_F_DSPY", 6008),
    KNOB_PAIR(6009, "PEQ3_Q_KNOB", 6021, "PEQ3_Q_DSPY", 6012),
    KNOB_PAIR(6010, "PEQ3_L_KNOB", 6022, "PEQ3_L_DSPY", 6016),
    KNOB_PAIR(6011, "PEQ4_F_KNOB", 6023, "PEQ4_F_DSPY", 6009),
    KNOB_PAIR(6012, "PEQ4_Q_KNOB", 6024, "PEQ4_Q_DSPY", 6013),
    KNOB_PAIR(6013, "PEQ4_L_KNOB", 6025, "PEQ4_L_DSPY", 6017),
    param(6026, "PEQ1_ENABLE", BK_CHECKBOX, 6002),
    param(6027, "PEQ2_ENABLE", BK_CHECKBOX, 6003),
    param(6028, "PEQ3_ENABLE", BK_CHECKBOX, 6004),
    param(6029, "PEQ4_ENABLE", BK_CHECKBOX, 6005),
    param(6030, "PEQ_ENABLE", BK_CHECKBOX, 6001),
    param(6031, "PEQ_PRE_COMP_E", BK_BUTTON, 6000),
});

// The OUT pairs list the knob tag first although it is the larger number: COMP1_OUT_DSPY is 7029
// and its knob 7030, both on id 8007, so knobForDisplay(Compressor, 7029) still returns the 7030
// binding because it goes by id.
constexpr auto kCompressor = std::to_array<tcBinding>({
    none(7000, "COMP_BKGRND", BK_IMAGE),
    none(7001, "COMP_LABEL", BK_LABEL),
    param(7002, "PEQ_PRE_COMP_C", BK_BUTTON, 6000),
    param(7003, "COMP_AGC_ENABLE", BK_CHECKBOX, 7000),
    param(7004, "COMP_ENABLE", BK_CHECKBOX, 8000),
    param(7006, "COMP_PROC_MODE", BK_RADIOGROUP, 1001),
    param(7007, "COMP_PROC_MODE_PROD", BK_RADIOITEM, 1001, 0),
    param(7008, "COMP_PROC_MODE_AIR", BK_RADIOITEM, 1001, 1),
    KNOB_PAIR(7009, "COMP_AGC_ATT_KNOB", 7011, "COMP_AGC_ATT_DSPY", 7002),
    KNOB_PAIR(7010, "COMP_AGC_REL_KNOB", 7012, "COMP_AGC_REL_DSPY", 7003),
    KNOB_PAIR(7013, "COMP_DRV_KNOB", 7014, "COMP_DRV_DSPY", 8018),
    KNOB_PAIR(7015, "COMP_MSTR_KNOB", 7016, "COMP_MSTR_DSPY", 8019),
    KNOB_PAIR(7017, "COMP_XFR1_KNOB", 7018, "COMP_XFR1_DSPY", 8001),
    KNOB_PAIR(7019, "COMP_XFR2_KNOB", 7020, "COMP_XFR2_DSPY", 8002),
    KNOB_PAIR(7021, "COMP1_THR_KNOB", 7022, "COMP1_THR_DSPY", 8003),
    KNOB_PAIR(7023, "COMP1_RAT_KNOB", 7024, "COMP1_RAT_DSPY", 8004),
    KNOB_PAIR(7025, "COMP1_ATT_KNOB", 7026, "COMP1_ATT_DSPY", 8005),
    KNOB_PAIR(7027, "COMP1_REL_KNOB", 7028, "COMP1_REL_DSPY", 8006),
    KNOB_PAIR(7030, "COMP1_OUT_KNOB", 7029, "COMP1_OUT_DSPY", 8007),
    KNOB_PAIR(7031, "COMP2_THR_KNOB", 7032, "COMP2_THR_DSPY", 8008),
    KNOB_PAIR(7033, "COMP2_RAT_KNOB", 7034, "COMP2_RAT_DSPY", 8009),
    KNOB_PAIR(7035, "COMP2_ATT_KNOB", 7036, "COMP2_ATT_DSPY", 8010),
    KNOB_PAIR(7037, "COMP2_REL_KNOB", 7038, "COMP2_REL_DSPY", 8011),
    KNOB_PAIR(7040, "COMP2_OUT_KNOB", 7039, "COMP2_OUT_DSPY", 8012),
    KNOB_PAIR(7041, "COMP3_THR_KNOB", 7042, "COMP3_THR_DSPY", 8013),
    KNOB_PAIR(7043, "COMP3_RAT_KNOB", 7044, "COMP3_RAT_DSPY", 8014),
    KNOB_PAIR(7045, "COMP3_ATT_KNOB", 7046, "COMP3_ATT_DSPY", 8015),
    KNOB_PAIR(7047, "COMP3_REL_KNOB", 7048, "COMP3_REL_DSPY", 8016),
    KNOB_PAIR(7050, "COMP3_OUT_KNOB", 7049, "COMP3_OUT_DSPY", 8017),
    none(7051, "COMP_GRAPH", BK_DYNGRAPH),
});

// Reuses the compressor's tag range 7000-7051, partly with other ids (tag 7009 is on 7501 here and
// on 7002 there), so a tag names a binding only together with its group. The enable is tag 7005
// where the compressor uses 7004, and the compressor's per-band THR and RAT pairs have no entries
// here.
constexpr auto kMBLimiter = std::to_array<tcBinding>({
    none(7000, "MBLIM_BKGRND", BK_IMAGE),
    none(7001, "MBLIM_LABEL", BK_LABEL),
    param(7002, "PEQ_PRE_COMP_M", BK_BUTTON, 6000),
    param(7003, "MBLIM_AGC_ENABLE", BK_CHECKBOX, 7500),
    param(7005, "MBLIM_ENABLE", BK_CHECKBOX, 8500),
    param(7006, "MBLIM_PROC_MODE", BK_RADIOGROUP, 1001),
    param(7007, "MBLIM_PROC_MODE_PROD", BK_RADIOITEM, 1001, 0),
    param(7008, "MBLIM_PROC_MODE_AIR", BK_RADIOITEM, 1001, 1),
    KNOB_PAIR(7009, "MBLIM_AGC_ATT_KNOB", 7011, "MBLIM_AGC_ATT_DSPY", 7501),
    KNOB_PAIR(7010, "MBLIM_AGC_REL_KNOB", 7012, "MBLIM_AGC_REL_DSPY", 7502),
    KNOB_PAIR(7013, "MBLIM_DRV_KNOB", 7014, "MBLIM_DRV_DSPY", 8503),
    KNOB_PAIR(7015, "MBLIM_MSTR_KNOB", 7016, "MBLIM_MSTR_DSPY", 8504),
    KNOB_PAIR(7017, "MBLIM_XFR1_KNOB", 7018, "MBLIM_XFR1_DSPY", 8501),
    KNOB_PAIR(7019, "MBLIM_XFR2_KNOB", 7020, "MBLIM_XFR2_DSPY", 8502),
    KNOB_PAIR(7025, "MBLIM1_ATT_KNOB", 7026, "MBLIM1_ATT_DSPY", 8515),
    KNOB_PAIR(7027, "MBLIM1_REL_KNOB", 7028, "MBLIM1_REL_DSPY", 8518),
    KNOB_PAIR(7030, "MBLIM1_OUT_KNOB", 7029, "MBLIM1_OUT_DSPY", 8521),
    KNOB_PAIR(7035, "MBLIM2_ATT_KNOB", 7036, "MBLIM2_ATT_DSPY", 8516),
    KNOB_PAIR(7037, "MBLIM2_REL_KNOB", 7038, "MBLIM2_REL_DSPY", 8519),
    KNOB_PAIR(7040, "MBLIM2_OUT_KNOB", 7039, "MBLIM2_OUT_DSPY", 8522),
    KNOB_PAIR(7045, "MBLIM3_ATT_KNOB", 7046, "MBLIM3_ATT_DSPY", 8517),
    KNOB_PAIR(7047, "MBLIM3_REL_KNOB", 7048, "MBLIM3_REL_DSPY", 8520),
    KNOB_PAIR(7050, "MBLIM3_OUT_KNOB", 7049, "MBLIM3_OUT_DSPY", 8523),
    none(7051, "MBLIM_GRAPH", BK_DYNGRAPH),
    KNOB_PAIR(7052, "MBLIM_FREEZE_KNOB", 7053, "MBLIM_FREEZE_DSPY", 8505),
    KNOB_PAIR(7054, "MBLIM1_DRV_KNOB", 7055, "MBLIM1_DRV_DSPY", 8509),
    KNOB_PAIR(7056, "MBLIM2_DRV_KNOB", 7057, "MBLIM2_DRV_DSPY", 8510),
    KNOB_PAIR(7058, "MBLIM3_DRV_KNOB", 7059, "MBLIM3_DRV_DSPY", 8511),
    KNOB_PAIR(7060, "MBLIM1_CLP_KNOB", 7061, "MBLIM1_CLP_DSPY", 8506),
    KNOB_PAIR(7062, "MBLIM2_CLP_KNOB", 7063, "MBLIM2_CLP_DSPY", 8507),
    KNOB_PAIR(7064, "MBLIM3_CLP_KNOB", 7065, "MBLIM3_CLP_DSPY", 8508),
    param(7066, "MBLIM1_SOFT_CLP", BK_CHECKBOX, 8512),
    param(7067, "MBLIM2_SOFT_CLP", BK_CHECKBOX, 8513),
    param(7068, "MBLIM3_SOFT_CLP", BK_CHECKBOX, 8514),
});

// The OUT_EMP items are not in value order (2, 3, 4, 1, 0). FM_DELAY_C_KNOB and FM_DELAY_F_KNOB
// both bind GID_DELAY as knobs, with values 500 and 1; knobForDisplay for FM_DELAY_DSPY (8033)
// returns the first of them, 8031.
constexpr auto kOutput = std::to_array<tcBinding>({
    none(8000, "OUT_BKGRND", BK_IMAGE),
    none(8001, "OUT_LABEL", BK_LABEL),
    param(8002, "LIM_ENABLE", BK_CHECKBOX, 9000),
    param(8003, "LIM_LINK", BK_CHECKBOX, 9011),
    param(8004, "LIM_CLIP", BK_CHECKBOX, 9010),
    none(8005, "LIM_GRAPH", BK_DYNGRAPH),
    KNOB_PAIR(8006, "LIM_THR_KNOB", 8007, "LIM_THR_DSPY", 9001),
    KNOB_PAIR(8008, "LIM_ATT_KNOB", 8009, "LIM_ATT_DSPY", 9002),
    KNOB_PAIR(8010, "LIM_REL_KNOB", 8011, "LIM_REL_DSPY", 9003),
    KNOB_PAIR(8012, "LIM_MOD_KNOB", 8013, "LIM_MOD_DSPY", 9008),
    KNOB_PAIR(8014, "LIM_BKOFF_KNOB", 8015, "LIM_BKOFF_DSPY", 9009),
    KNOB_PAIR(8016, "OUT_GAIN_KNOB", 8017, "OUT_GAIN_DSPY", 9004),
    param(8018, "OUT_EMP", BK_RADIOGROUP, 9006),
    param(8019, "OUT_EMP_FLAT", BK_RADIOITEM, 9006, 2),
    param(8020, "OUT_PREEMP_50", BK_RADIOITEM, 9006, 3),
    param(8021, "OUT_PREEMP_75", BK_RADIOITEM, 9006, 4),
    param(8022, "OUT_DEEMP_50", BK_RADIOITEM, 9006, 1),
    param(8023, "OUT_DEEMP_75", BK_RADIOITEM, 9006, 0),
    param(8024, "OUT_FILT", BK_RADIOGROUP, 9005),
    param(8025, "OUT_FILT_NONE", BK_RADIOITEM, 9005, 0),
    param(8026, "OUT_FILT_10K", BK_RADIOITEM, 9005, 1),
    param(8027, "OUT_FILT_5K", BK_RADIOITEM, 9005, 2),
    param(8028, "OUT_FILT_4K", BK_RADIOITEM, 9005, 3),
    param(8029, "OUT_MSLR", BK_CHECKBOX, 9007),
    none(8030, "FM_DELAY_GROUP", BK_LABEL),
    global(8031, "FM_DELAY_C_KNOB", BK_KNOB, GID_DELAY, 500),
    global(8032, "FM_DELAY_F_KNOB", BK_KNOB, GID_DELAY, 1),
    global(8033, "FM_DELAY_DSPY", BK_DISPLAY, GID_DELAY),
    global(8034, "FM_DELAY_UNPROC", BK_CHECKBOX, GID_DELYFEED),
});

// Only INPUT_FOLLOW and AES_OUT_MONO carry a target; the buttons, label and image are bound to
// nothing.
constexpr auto kSystem = std::to_array<tcBinding>({
    none(9000, "SYS_BKGRND", BK_IMAGE),
    none(9001, "SYS_LABEL", BK_LABEL),
    global(9004, "INPUT_FOLLOW", BK_CHECKBOX, GID_INFOLLOW),
    global(9006, "AES_OUT_MONO", BK_CHECKBOX, GID_AES_MONO),
    none(9002, "PASSWORDS", BK_BUTTON),
    none(9003, "FP_PASSWORD", BK_BUTTON),
    none(9005, "SKIN", BK_BUTTON),
});

#undef KNOB_PAIR

// groupBindings() indexes this array by the numeric value of tcGroupId, so the entries must stay
// in the enum's order. With ten initializers, a kGroupCount above ten would leave trailing entries
// value-initialized with empty binding spans.
const std::array<tcGroupBindings, kGroupCount> kGroups = {{
    {tcGroupId::Main, "main", "tcControlGroupMain", 0, kMain},
    {tcGroupId::Input, "input", "tcControlGroupInput", 0, kInput},
    {tcGroupId::Filter, "filter", "tcControlGroupFilter", 1, kFilter},
    {tcGroupId::Expander, "expander", "tcControlGroupExpander", 2, kExpander},
    {tcGroupId::DeEsser, "de-esser", "tcControlGroupDeEsser", 3, kDeEsser},
    {tcGroupId::Parametric, "parametric", "tcControlGroupParametric", 4, kParametric},
    {tcGroupId::Compressor, "compressor", "tcControlGroupCompressor", 5, kCompressor},
    {tcGroupId::MBLimiter, "mblimiter", "tcControlGroupMBLimiter", 6, kMBLimiter},
    {tcGroupId::Output, "output", "tcControlGroupOutput", 7, kOutput},
    {tcGroupId::System, "system", "tcControlGroupSystem", 8, kSystem},
}};

} // namespace

// The span covers the static table and stays valid for the program's lifetime.
std::span<const tcGroupBindings> allGroupBindings() { return kGroups; }

// No range check: the group must be an enum value below kGroupCount.
const tcGroupBindings &groupBindings(tcGroupId group) { return kGroups[static_cast<std::size_t>(group)]; }

const tcBinding *findBinding(tcGroupId group, uint32_t tag)
{
    // Linear scan in table order; the pointer refers into the static table. A tag absent from the
    // group, e.g. 1001 asked of Input, gives null.
    for (const tcBinding &b : groupBindings(group).bindings)
        if (b.tag == tag)
            return &b;
    return nullptr;
}

// Checks in order: the same kind; knob and slider interchangeable either way; a target-less label
// or image, which accepts any kind. E.g. a BK_KNOB binding fits BK_SLIDER, a BK_DISPLAY binding
// does not fit BK_KNOB, and INPUT_BKGRND fits anything.
bool bindingKindFits(const tcBinding &b, int kind)
{
    if (b.kind == kind)
        return true;
    const auto value = [](int k) { return k == BK_KNOB || k == BK_SLIDER; };
    if (value(b.kind) && value(kind))
        return true;
    return b.target == tcBindTarget::None && (b.kind == BK_LABEL || b.kind == BK_IMAGE);
}

const tcBinding *findBindingFor(tcGroupId group, tcBindTarget target, uint16_t id, uint8_t kind)
{
    // Needs the exact kind, unlike bindingKindFits, so a BK_SLIDER entry is never found through a
    // BK_KNOB request; with several matches the first in table order is returned.
    for (const tcBinding &b : groupBindings(group).bindings)
        if (b.target == target && b.id == id && b.kind == kind)
            return &b;
    return nullptr;
}

const tcBinding *knobForDisplay(tcGroupId group, uint32_t displayTag)
{
    const tcBinding *d = findBinding(group, displayTag);
    // Only a BK_DISPLAY bound to a Param or Global qualifies; meters, labels and target-less
    // displays such as STAT_ONLINE give null.
    if (!d || d->kind != BK_DISPLAY || d->target == tcBindTarget::None)
        return nullptr;
    // Null when no knob shares the display's target and id, so a display needs a KNOB_PAIR-style
    // partner to be found here.
    return findBindingFor(group, d->target, d->id, BK_KNOB);
}
