/*
 * Describes every processor parameter as constexpr data: ids, names, kinds, ranges, defaults and,
 * for float parameters, the shared value table whose rows give each allowed value an 8-character
 * label. Integer parameters with labels instead point to a label array indexed by the value.
 * Because kCatalogue is constexpr, the id-to-index map is built from it at compile time, while the
 * value tables are built lazily on the first valueTable call and then only read. Lookups go from
 * an id through catalogueIndex or catalogueRow to a row, and from the row's table id to its value
 * table.
 */
#pragma once
// Parameter catalogue: parameter ids, names, kinds, ranges,
// defaults, integer labels and the shared value tables of the float parameters.
// Read-only after first use; safe to read from any thread (the value tables are
// built once, on first call of valueTable(), under C++ static-init locking).

#include "modeltypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Parameter ids (the wire and preset-file numbers), in catalogue order.
enum tcParamId : uint16_t {
    // Ids are grouped by block in thousands, and a block's ids are not always consecutive.
    PID_STEREO = 1000,
    PID_PROCMODE = 1001,
    PID_INPUT_SOURCE = 2000,
    // 2001 has no parameter; catalogueIndex returns -1 for it.
    PID_INPUT_LINE_GAIN = 2002,
    PID_INPUT_AES_GAIN = 2003,
    PID_INPUT_GAIN_OFFSET = 2004,
    PID_INPUT_PHASE_A = 2005,
    PID_INPUT_PHASE_B = 2006,
    PID_INPUT_SYMMETRY = 2007,
    PID_INPUT_PREEMPH = 2008,
    PID_INPUT_M_S_L_R = 2009,
    PID_FILTER_HPF_IN = 3000,
    PID_FILTER_NOTCH_IN = 3001,
    PID_FILTER_LPF_IN = 3002,
    PID_FILTER_HPF_FREQ = 3003,
    PID_FILTER_NOTCH_FREQ = 3004,
    PID_FILTER_LPF_FREQ = 3005,
    PID_EXPANDER_IN = 4000,
    PID_EXPANDER_THRESH = 4001,
    PID_EXPANDER_RATIO = 4002,
    PID_EXPANDER_DEPTH = 4003,
    PID_EXPANDER_OPEN = 4004,
    PID_EXPANDER_HANG = 4005,
    PID_EXPANDER_CLOSE = 4006,
    PID_DE_ESSER_IN = 5000,
    PID_DE_ESSER_THRESH = 5001,
    // 5002 has no parameter.
    PID_DE_ESSER_ATTACK = 5003,
    PID_DE_ESSER_RELEASE = 5004,
    PID_DE_ESSER_FREQ = 5005,
    PID_DE_ESSER_BW = 5006,
    PID_EQ_PRE_DYN = 6000,
    PID_PEQ_MSTR_IN = 6001,
    PID_PEQ_1_IN = 6002,
    PID_PEQ_2_IN = 6003,
    PID_PEQ_3_IN = 6004,
    PID_PEQ_4_IN = 6005,
    PID_PEQ_1_FREQ = 6006,
    PID_PEQ_2_FREQ = 6007,
    PID_PEQ_3_FREQ = 6008,
    PID_PEQ_4_FREQ = 6009,
    PID_PEQ_1_BW = 6010,
    PID_PEQ_2_BW = 6011,
    PID_PEQ_3_BW = 6012,
    PID_PEQ_4_BW = 6013,
    PID_PEQ_1_LIFT = 6014,
    PID_PEQ_2_LIFT = 6015,
    PID_PEQ_3_LIFT = 6016,
    PID_PEQ_4_LIFT = 6017,
    PID_COMP_AGC_IN = 7000,
    // 7001 has no parameter.
    PID_COMP_AGC_ATTACK = 7002,
    PID_COMP_AGC_RELEASE = 7003,
    PID_COMP_IN = 8000,
    PID_COMP_XFR1 = 8001,
    PID_COMP_XFR2 = 8002,
    PID_COMP_1_THRESH = 8003,
    PID_COMP_1_RATIO = 8004,
    PID_COMP_1_ATTACK = 8005,
    PID_COMP_1_RELEASE = 8006,
    PID_COMP_1_TRIM = 8007,
    PID_COMP_2_THRESH = 8008,
    PID_COMP_2_RATIO = 8009,
    PID_COMP_2_ATTACK = 8010,
    PID_COMP_2_RELEASE = 8011,
    PID_COMP_2_TRIM = 8012,
    PID_COMP_3_THRESH = 8013,
    PID_COMP_3_RATIO = 8014,
    PID_COMP_3_ATTACK = 8015,
    PID_COMP_3_RELEASE = 8016,
    PID_COMP_3_TRIM = 8017,
    PID_COMP_DRIVE = 8018,
    PID_COMP_MAKEUP = 8019,
    // These 7500 ids come after 8019 in declaration and catalogue order, so catalogue order is not
    // ascending numeric order.
    PID_MB_LIM_AGC_IN = 7500,
    PID_MB_LIM_AGC_ATTACK = 7501,
    PID_MB_LIM_AGC_RELEASE = 7502,
    PID_MB_LIM_IN = 8500,
    PID_MB_LIM_XFR1 = 8501,
    PID_MB_LIM_XFR2 = 8502,
    PID_MB_LIM_DRIVE = 8503,
    PID_MB_LIM_OUT_LEVEL = 8504,
    PID_MB_LIM_FREEZE = 8505,
    PID_MB_LIM_1_CLIP = 8506,
    PID_MB_LIM_2_CLIP = 8507,
    PID_MB_LIM_3_CLIP = 8508,
    PID_MB_LIM_1_DRIVE = 8509,
    PID_MB_LIM_2_DRIVE = 8510,
    PID_MB_LIM_3_DRIVE = 8511,
    PID_MB_LIM_1_SOFT_CLIP = 8512,
    PID_MB_LIM_2_SOFT_CLIP = 8513,
    PID_MB_LIM_3_SOFT_CLIP = 8514,
    PID_MB_LIM_1_ATTACK = 8515,
    PID_MB_LIM_2_ATTACK = 8516,
    PID_MB_LIM_3_ATTACK = 8517,
    PID_MB_LIM_1_RELEASE = 8518,
    PID_MB_LIM_2_RELEASE = 8519,
    PID_MB_LIM_3_RELEASE = 8520,
    PID_MB_LIM_1_TRIM = 8521,
    PID_MB_LIM_2_TRIM = 8522,
    PID_MB_LIM_3_TRIM = 8523,
    PID_LIMITER_IN = 9000,
    PID_LIMITER_THRESH = 9001,
    PID_LIMITER_ATTACK = 9002,
    PID_LIMITER_RELEASE = 9003,
    PID_OUTPUT_GAIN = 9004,
    PID_OUTPUT_FILTER = 9005,
    PID_OUTPUT_EMPHASIS = 9006,
    PID_OUTPUT_M_S_L_R = 9007,
    PID_LIMITER_MODULATION = 9008,
    PID_LIMITER_BACKOFF = 9009,
    PID_LIMITER_CLIP = 9010,
    // Highest catalogue id; it equals the upper bound of the direct id map.
    PID_LIMITER_LINK = 9011,
    // Outside 1000..9011, so catalogueIndex returns -1 and catalogueRow returns nullptr for it.
    PID_END = 65535, // end row of the parameter id table
};

// ---- Value tables ---------------------------------------------------------

enum class tcTableId : uint8_t {
    // valueTable returns the empty table {nullptr, 0, 0, 0.0f, "None"} for this id; the parameters
    // without a value table (integer and on/off ones) carry it.
    None = 0,
    Offset,    //  32 rows: -12..+12 dB, filler 60
    LineGain,  // 128 rows: -20..+70 dB, filler 100
    Level,     // 256 rows: -80..+57.5 dB
    Threshold, // 256 rows: -80..0 dBFS, filler 100
    Depth,     // 128 rows: 0..40 dB, filler 100
    ExpRatio,  //  32 rows: 1.0 .. 5.0
    CompRatio, // 128 rows: 1.00 .. 20.0, filler 100
    Time,      // 256 rows: 0 .. 7000 ms
    Bandwidth, // 128 rows: 0.10 .. 4.50 octaves
    Percent,   // 256 rows: 0 .. 255 %
    Frequency, // 256 rows: 16 Hz .. 24 kHz
    // Sizes the table index and is the first id that valueTable rejects.
    Count
};

// One row: the value and its 8-character label (NUL-terminated for callers'
// convenience; always exactly 8 characters before the NUL).
struct tcValueRow
{
    // Exact float of the row; several rows can share a value, as the expandable ratio runs do.
    float value;
    // 8 characters plus the NUL; every build function fills it through a cut-and-pad step, so the
    // NUL is always at index 8.
    char label[9];
};

// Header of one shared table; rows points into storage that lives for the whole program, so
// callers may keep the pointer.
struct tcValueTable
{
    // Index with a row number below size; the row number is the position of the value in the
    // table.
    const tcValueRow *rows;  // ascending values; `size` rows
    uint32_t size;           // a power of two
    // Example: Offset has 25 meaningful rows out of 32, and Level has all 256.
    uint32_t meaningfulRows; // rows before the filler rows (== size without filler)
    // Rows from meaningfulRows up to size - 1 hold this value together with the filler label.
    float fillerValue;       // value of the filler rows (0 when there are none)
    const char *name;        // "Frequency", "Time", ...
};

// The shared table for `id` (an empty table {nullptr, 0, ...} for None/Count).
// Thread safe; the tables are built on first call and never change.
const tcValueTable &valueTable(tcTableId id);

// Label text of a row as a view of exactly 8 characters.
inline std::string_view rowLabel(const tcValueRow &r) { return std::string_view(r.label, 8); }

// ---- Integer labels (index = value; 8 characters, blank padded) -----------

inline constexpr const char *kProcModeLabels[] = {"Productn", "ZidOrora"};
// Input Source has the range 1..2, so index 0 lies below its minimum.
inline constexpr const char *kInputSourceLabels[] = {"MIC     ", "LINE    ", "AES     "};
// Shared by Input PreEmph (range 2..4) and Output Emphasis (range 0..4); the value is the index in
// both.
inline constexpr const char *kEmphasisLabels[] = {"de 75uS ", "de 50uS ", "Flat    ", "pre 50uS", "pre 75uS"};
// Indexed by Output Filter values 0..3.
inline constexpr const char *kOutputFilterLabels[] = {"None    ", "NRSC 10K", "5K      ", "4.5K    "};

// ---- Catalogue rows -------------------------------------------------------

// One parameter. Int and bool ranges and defaults are whole numbers held as
// float (bool: 0 off, 1 on; range 0..1). `channelIndependent` marks the seven
// parameters held once for the whole processor.
struct tcCatalogueRow
{
    // Key that catalogueIndex and catalogueRow look up; one of the tcParamId values.
    uint16_t id;
    const char *name;           // entry name, also the printout text
    // In kCatalogue, rows with a value table carry 1, rows with labels carry 2 and on/off rows
    // with range 0..1 carry 3.
    uint8_t kind;               // KIND_FLOAT, KIND_INT or KIND_BOOL
    // Exactly seven rows carry 1: Stereo, Input Gain Offset, Input Phase A and B, Input M/S-L/R,
    // Output M/S-L/R and Limiter Link.
    uint8_t channelIndependent; // 1 = shared, 0 = once per channel
    // Same units as the parameter's table values, for example 80 Hz for Filter HPF Freq.
    float defaultValue;
    // The range can be narrower than the table: Input Line Gain allows -10..20 while its table
    // runs -20..+70 dB.
    float minValue;
    float maxValue;
    // None on every row without a float value.
    tcTableId table;           // float parameters only
    // Value v shows labels[v].
    const char *const *labels; // int parameters with labels, else nullptr
    // Taken with std::size from the label array, for example 5 for the emphasis labels.
    std::size_t labelCount;
};

// Fixes the size of kCatalogue; an initializer with more rows than this does not compile.
inline constexpr std::size_t kParamCount = 110;
// Must match the number of rows whose channelIndependent is 1.
inline constexpr std::size_t kChannelIndependentCount = 7;
// kParamCount minus kChannelIndependentCount: 110 - 7 = 103.
inline constexpr std::size_t kPerChannelCount = 103;

// Every parameter in catalogue order = parameter id table order = the order of
// every iteration over parameters.
inline constexpr std::array<tcCatalogueRow, kParamCount> kCatalogue = {{
    {PID_STEREO, "Stereo", 3, 1, 1.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_PROCMODE, "ProcMode", 2, 0, 0.0f, 0.0f, 1.0f, tcTableId::None, kProcModeLabels, std::size(kProcModeLabels)},
    {PID_INPUT_SOURCE, "Input Source", 2, 0, 1.0f, 1.0f, 2.0f, tcTableId::None, kInputSourceLabels,
     std::size(kInputSourceLabels)},
    {PID_INPUT_LINE_GAIN, "Input Line Gain", 1, 0, 0.0f, -10.0f, 20.0f, tcTableId::LineGain, nullptr, 0},
    {PID_INPUT_AES_GAIN, "Input AES Gain", 1, 0, 0.0f, -12.0f, 12.0f, tcTableId::Level, nullptr, 0},
    {PID_INPUT_GAIN_OFFSET, "Input Gain Offset", 1, 1, 0.0f, -12.0f, 12.0f, tcTableId::Offset, nullptr, 0},
    {PID_INPUT_PHASE_A, "Input Phase A", 3, 1, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_INPUT_PHASE_B, "Input Phase B", 3, 1, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_INPUT_SYMMETRY, "Input Symmetry", 3, 0, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_INPUT_PREEMPH, "Input PreEmph", 2, 0, 2.0f, 2.0f, 4.0f, tcTableId::None, kEmphasisLabels,
     std::size(kEmphasisLabels)},
    {PID_INPUT_M_S_L_R, "Input M/S-L/R", 3, 1, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_FILTER_HPF_IN, "Filter HPF In", 3, 0, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_FILTER_NOTCH_IN, "Filter Notch In", 3, 0, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_FILTER_LPF_IN, "Filter LPF In", 3, 0, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_FILTER_HPF_FREQ, "Filter HPF Freq", 1, 0, 80.0f, 20.0f, 1000.0f, tcTableId::Frequency, nullptr, 0},
    {PID_FILTER_NOTCH_FREQ, "Filter Notch Freq", 1, 0, 60.0f, 20.0f, 20000.0f, tcTableId::Frequency, nullptr, 0},
    {PID_FILTER_LPF_FREQ, "Filter LPF Freq", 1, 0, 4000.0f, 1000.0f, 20000.0f, tcTableId::Frequency, nullptr, 0},
    {PID_EXPANDER_IN, "Expander In", 3, 0, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_EXPANDER_THRESH, "Expander Thresh", 1, 0, 0.0f, -60.0f, 0.0f, tcTableId::Threshold, nullptr, 0},
    {PID_EXPANDER_RATIO, "Expander Ratio", 1, 0, 2.0f, 1.0f, 5.0f, tcTableId::ExpRatio, nullptr, 0},
    {PID_EXPANDER_DEPTH, "Expander Depth", 1, 0, 14.0f, 0.0f, 40.0f, tcTableId::Depth, nullptr, 0},
    {PID_EXPANDER_OPEN, "Expander Open", 1, 0, 5.0f, 0.1f, 100.0f, tcTableId::Time, nullptr, 0},
    {PID_EXPANDER_HANG, "Expander Hang", 1, 0, 100.0f, 0.0f, 1000.0f, tcTableId::Time, nullptr, 0},
    {PID_EXPANDER_CLOSE, "Expander Close", 1, 0, 300.0f, 50.0f, 3000.0f, tcTableId::Time, nullptr, 0},
    {PID_DE_ESSER_IN, "De-Esser In", 3, 0, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_DE_ESSER_THRESH, "De-Esser Thresh", 1, 0, -40.0f, -60.0f, -10.0f, tcTableId::Threshold, nullptr, 0},
    {PID_DE_ESSER_ATTACK, "De-Esser Attack", 1, 0, 5.0f, 0.1f, 100.0f, tcTableId::Time, nullptr, 0},
    {PID_DE_ESSER_RELEASE, "De-Esser Release", 1, 0, 100.0f, 50.0f, 500.0f, tcTableId::Time, nullptr, 0},
    {PID_DE_ESSER_FREQ, "De-Esser Freq", 1, 0, 4000.0f, 20.0f, 20000.0f, tcTableId::Frequency, nullptr, 0},
    {PID_DE_ESSER_BW, "De-Esser BW", 1, 0, 1.0f, 0.15f, 4.0f, tcTableId::Bandwidth, nullptr, 0},
    {PID_EQ_PRE_DYN, "EQ Pre DYN", 3, 0, 1.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_PEQ_MSTR_IN, "PEQ Mstr In", 3, 0, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_PEQ_1_IN, "PEQ 1 In", 3, 0, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_PEQ_2_IN, "PEQ 2 In", 3, 0, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_PEQ_3_IN, "PEQ 3 In", 3, 0, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_PEQ_4_IN, "PEQ 4 In", 3, 0, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_PEQ_1_FREQ, "PEQ 1 Freq", 1, 0, 50.0f, 20.0f, 20000.0f, tcTableId::Frequency, nullptr, 0},
    {PID_PEQ_2_FREQ, "PEQ 2 Freq", 1, 0, 800.0f, 20.0f, 20000.0f, tcTableId::Frequency, nullptr, 0},
    {PID_PEQ_3_FREQ, "PEQ 3 Freq", 1, 0, 2800.0f, 20.0f, 20000.0f, tcTableId::Frequency, nullptr, 0},
    {PID_PEQ_4_FREQ, "PEQ 4 Freq", 1, 0, 16000.0f, 20.0f, 20000.0f, tcTableId::Frequency, nullptr, 0},
    {PID_PEQ_1_BW, "PEQ 1 BW", 1, 0, 1.0f, 0.2f, 3.0f, tcTableId::Bandwidth, nullptr, 0},
    {PID_PEQ_2_BW, "PEQ 2 BW", 1, 0, 0.5f, 0.2f, 3.0f, tcTableId::Bandwidth, nullptr, 0},
    {PID_PEQ_3_BW, "PEQ 3 BW", 1, 0, 0.67f, 0.2f, 3.0f, tcTableId::Bandwidth, nullptr, 0},
    {PID_PEQ_4_BW, "PEQ 4 BW", 1, 0, 0.4f, 0.2f, 3.0f, tcTableId::Bandwidth, nullptr, 0},
    {PID_PEQ_1_LIFT, "PEQ 1 Lift", 1, 0, 6.0f, -14.0f, 14.0f, tcTableId::Level, nullptr, 0},
    {PID_PEQ_2_LIFT, "PEQ 2 Lift", 1, 0, -4.0f, -14.0f, 14.0f, tcTableId::Level, nullptr, 0},
    {PID_PEQ_3_LIFT, "PEQ 3 Lift", 1, 0, 3.0f, -14.0f, 14.0f, tcTableId::Level, nullptr, 0},
    {PID_PEQ_4_LIFT, "PEQ 4 Lift", 1, 0, 8.0f, -14.0f, 14.0f, tcTableId::Level, nullptr, 0},
    {PID_COMP_AGC_IN, "Comp AGC In", 3, 0, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_COMP_AGC_ATTACK, "Comp AGC Attack", 1, 0, 200.0f, 50.0f, 500.0f, tcTableId::Time, nullptr, 0},
    {PID_COMP_AGC_RELEASE, "Comp AGC Release", 1, 0, 1500.0f, 100.0f, 4000.0f, tcTableId::Time, nullptr, 0},
    {PID_COMP_IN, "Comp In", 3, 0, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_COMP_XFR1, "Comp XFR1", 1, 0, 250.0f, 20.0f, 1000.0f, tcTableId::Frequency, nullptr, 0},
    {PID_COMP_XFR2, "Comp XFR2", 1, 0, 4000.0f, 1000.0f, 20000.0f, tcTableId::Frequency, nullptr, 0},
    {PID_COMP_1_THRESH, "Comp 1 Thresh", 1, 0, -40.0f, -70.0f, -30.0f, tcTableId::Threshold, nullptr, 0},
    {PID_COMP_1_RATIO, "Comp 1 Ratio", 1, 0, 2.0f, 1.0f, 20.0f, tcTableId::CompRatio, nullptr, 0},
    {PID_COMP_1_ATTACK, "Comp 1 Attack", 1, 0, 1.0f, 0.2f, 1000.0f, tcTableId::Time, nullptr, 0},
    {PID_COMP_1_RELEASE, "Comp 1 Release", 1, 0, 150.0f, 33.0f, 1000.0f, tcTableId::Time, nullptr, 0},
    {PID_COMP_1_TRIM, "Comp 1 Trim", 1, 0, 0.0f, -18.0f, 18.0f, tcTableId::Level, nullptr, 0},
    {PID_COMP_2_THRESH, "Comp 2 Thresh", 1, 0, -40.0f, -70.0f, -30.0f, tcTableId::Threshold, nullptr, 0},
    {PID_COMP_2_RATIO, "Comp 2 Ratio", 1, 0, 2.0f, 1.0f, 20.0f, tcTableId::CompRatio, nullptr, 0},
    {PID_COMP_2_ATTACK, "Comp 2 Attack", 1, 0, 1.0f, 0.2f, 1000.0f, tcTableId::Time, nullptr, 0},
    {PID_COMP_2_RELEASE, "Comp 2 Release", 1, 0, 150.0f, 33.0f, 1000.0f, tcTableId::Time, nullptr, 0},
    {PID_COMP_2_TRIM, "Comp 2 Trim", 1, 0, 0.0f, -18.0f, 18.0f, tcTableId::Level, nullptr, 0},
    {PID_COMP_3_THRESH, "Comp 3 Thresh", 1, 0, -40.0f, -70.0f, -30.0f, tcTableId::Threshold, nullptr, 0},
    {PID_COMP_3_RATIO, "Comp 3 Ratio", 1, 0, 2.0f, 1.0f, 20.0f, tcTableId::CompRatio, nullptr, 0},
    {PID_COMP_3_ATTACK, "Comp 3 Attack", 1, 0, 1.0f, 0.2f, 1000.0f, tcTableId::Time, nullptr, 0},
    {PID_COMP_3_RELEASE, "Comp 3 Release", 1, 0, 150.0f, 33.0f, 1000.0f, tcTableId::Time, nullptr, 0},
    {PID_COMP_3_TRIM, "Comp 3 Trim", 1, 0, 0.0f, -18.0f, 18.0f, tcTableId::Level, nullptr, 0},
    {PID_COMP_DRIVE, "Comp Drive", 1, 0, 0.0f, 0.0f, 100.0f, tcTableId::Percent, nullptr, 0},
    {PID_COMP_MAKEUP, "Comp Makeup", 1, 0, 0.0f, -20.0f, 48.0f, tcTableId::Level, nullptr, 0},
    {PID_MB_LIM_AGC_IN, "MB Lim AGC In", 3, 0, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_MB_LIM_AGC_ATTACK, "MB Lim AGC Attack", 1, 0, 200.0f, 50.0f, 500.0f, tcTableId::Time, nullptr, 0},
    {PID_MB_LIM_AGC_RELEASE, "MB Lim AGC Release", 1, 0, 1500.0f, 100.0f, 4000.0f, tcTableId::Time, nullptr, 0},
    {PID_MB_LIM_IN, "MB Lim In", 3, 0, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_MB_LIM_XFR1, "MB Lim XFR1", 1, 0, 250.0f, 20.0f, 1000.0f, tcTableId::Frequency, nullptr, 0},
    {PID_MB_LIM_XFR2, "MB Lim XFR2", 1, 0, 4000.0f, 1000.0f, 20000.0f, tcTableId::Frequency, nullptr, 0},
    {PID_MB_LIM_DRIVE, "MB Lim Drive", 1, 0, 60.0f, 0.0f, 100.0f, tcTableId::Percent, nullptr, 0},
    {PID_MB_LIM_OUT_LEVEL, "MB Lim Out Level", 1, 0, 0.0f, -20.0f, 20.0f, tcTableId::Level, nullptr, 0},
    {PID_MB_LIM_FREEZE, "MB Lim Freeze", 1, 0, 0.0f, -60.0f, 0.0f, tcTableId::Level, nullptr, 0},
    {PID_MB_LIM_1_CLIP, "MB Lim 1 Clip", 1, 0, 0.0f, -10.0f, 0.0f, tcTableId::Level, nullptr, 0},
    {PID_MB_LIM_2_CLIP, "MB Lim 2 Clip", 1, 0, 0.0f, -10.0f, 0.0f, tcTableId::Level, nullptr, 0},
    {PID_MB_LIM_3_CLIP, "MB Lim 3 Clip", 1, 0, 0.0f, -10.0f, 0.0f, tcTableId::Level, nullptr, 0},
    {PID_MB_LIM_1_DRIVE, "MB Lim 1 Drive", 1, 0, 0.0f, -20.0f, 8.0f, tcTableId::Level, nullptr, 0},
    {PID_MB_LIM_2_DRIVE, "MB Lim 2 Drive", 1, 0, 0.0f, -20.0f, 8.0f, tcTableId::Level, nullptr, 0},
    {PID_MB_LIM_3_DRIVE, "MB Lim 3 Drive", 1, 0, 0.0f, -20.0f, 8.0f, tcTableId::Level, nullptr, 0},
    {PID_MB_LIM_1_SOFT_CLIP, "MB Lim 1 Soft Clip", 3, 0, 1.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_MB_LIM_2_SOFT_CLIP, "MB Lim 2 Soft Clip", 3, 0, 1.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_MB_LIM_3_SOFT_CLIP, "MB Lim 3 Soft Clip", 3, 0, 1.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_MB_LIM_1_ATTACK, "MB Lim 1 Attack", 1, 0, 0.5f, 0.2f, 1000.0f, tcTableId::Time, nullptr, 0},
    {PID_MB_LIM_2_ATTACK, "MB Lim 2 Attack", 1, 0, 0.5f, 0.2f, 1000.0f, tcTableId::Time, nullptr, 0},
    {PID_MB_LIM_3_ATTACK, "MB Lim 3 Attack", 1, 0, 0.5f, 0.2f, 1000.0f, tcTableId::Time, nullptr, 0},
    {PID_MB_LIM_1_RELEASE, "MB Lim 1 Release", 1, 0, 50.0f, 33.0f, 1000.0f, tcTableId::Time, nullptr, 0},
    {PID_MB_LIM_2_RELEASE, "MB Lim 2 Release", 1, 0, 50.0f, 33.0f, 1000.0f, tcTableId::Time, nullptr, 0},
    {PID_MB_LIM_3_RELEASE, "MB Lim 3 Release", 1, 0, 50.0f, 33.0f, 1000.0f, tcTableId::Time, nullptr, 0},
    {PID_MB_LIM_1_TRIM, "MB Lim 1 Trim", 1, 0, 0.0f, -18.0f, 18.0f, tcTableId::Level, nullptr, 0},
    {PID_MB_LIM_2_TRIM, "MB Lim 2 Trim", 1, 0, 0.0f, -18.0f, 18.0f, tcTableId::Level, nullptr, 0},
    {PID_MB_LIM_3_TRIM, "MB Lim 3 Trim", 1, 0, 0.0f, -18.0f, 18.0f, tcTableId::Level, nullptr, 0},
    {PID_LIMITER_IN, "Limiter In", 3, 0, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_LIMITER_THRESH, "Limiter Thresh", 1, 0, 8.0f, -10.0f, 20.0f, tcTableId::Level, nullptr, 0},
    {PID_LIMITER_ATTACK, "Limiter Attack", 1, 0, 0.5f, 0.2f, 100.0f, tcTableId::Time, nullptr, 0},
    {PID_LIMITER_RELEASE, "Limiter Release", 1, 0, 50.0f, 10.0f, 330.0f, tcTableId::Time, nullptr, 0},
    {PID_OUTPUT_GAIN, "Output Gain", 1, 0, 0.0f, -80.0f, 18.0f, tcTableId::Level, nullptr, 0},
    {PID_OUTPUT_FILTER, "Output Filter", 2, 0, 0.0f, 0.0f, 3.0f, tcTableId::None, kOutputFilterLabels,
     std::size(kOutputFilterLabels)},
    {PID_OUTPUT_EMPHASIS, "Output Emphasis", 2, 0, 2.0f, 0.0f, 4.0f, tcTableId::None, kEmphasisLabels,
     std::size(kEmphasisLabels)},
    {PID_OUTPUT_M_S_L_R, "Output M/S-L/R", 3, 1, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_LIMITER_MODULATION, "Limiter Modulation", 1, 0, 100.0f, 100.0f, 150.0f, tcTableId::Percent, nullptr, 0},
    {PID_LIMITER_BACKOFF, "Limiter Backoff", 1, 0, 0.0f, -10.0f, 0.0f, tcTableId::Level, nullptr, 0},
    {PID_LIMITER_CLIP, "Limiter Clip", 3, 0, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
    {PID_LIMITER_LINK, "Limiter Link", 3, 1, 0.0f, 0.0f, 1.0f, tcTableId::None, nullptr, 0},
}};

// The catalogue row of `id`, or nullptr for an id outside the catalogue.
const tcCatalogueRow *catalogueRow(uint16_t id);

// Index of `id` in catalogue order (0..109), or -1.
int catalogueIndex(uint16_t id);
