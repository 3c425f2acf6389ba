// Value tables and catalogue look-ups.
#include "catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Label written on every filler row, the rows past a table's meaningful range; setFiller pairs it
// with the table's filler value.
constexpr const char kFillerLabel[] = "????????";

// Rounds half away from zero to `decimals` places (the labels' rule; printf
// alone would round exact binary ties such as 31.25 to even).
double roundTo(double v, int decimals)
{
    // Scaling, rounding and scaling back gives the away-from-zero tie rule, for example 31.25 at
    // one decimal: 312.5 rounds to 313, so the result is 31.3 and printf then prints "31.3" rather
    // than "31.2".
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}

// Writes exactly 8 characters (cut or blank padded) plus the NUL.
void setLabel(tcValueRow &row, const char *text)
{
    // The padding keeps every label at exactly 8 characters before the NUL, which rowLabel relies
    // on; "1 : 20.0" fits exactly, and anything longer loses its tail.
    std::size_t n = std::strlen(text);
    if (n > 8)
        n = 8;
    std::memcpy(row.label, text, n);
    std::memset(row.label + n, ' ', 8 - n);
    row.label[8] = '\0';
}

// The value passed here must match the fillerValue that the Tables constructor records for the
// same table (60 for Offset, 100 for the others with filler), or the table's header and rows
// disagree.
void setFiller(tcValueRow &row, float value)
{
    row.value = value;
    setLabel(row, kFillerLabel);
}

// Sign character, magnitude as %4.1f, unit: "- 1.0 dB", "  0.0 dB", "+57.5 dB".
void labelSigned(tcValueRow &row, const char *unit)
{
    char buf[32];
    // Rounding before the sign is chosen means that a value that rounds to zero shows a blank
    // sign, and fabs drops the minus of -0.0; for example -1 gives "- 1.0 dB", which is 1 + 4 + 3
    // = 8 characters.
    const double v = roundTo(row.value, 1);
    const char sign = v > 0 ? '+' : (v < 0 ? '-' : ' ');
    std::snprintf(buf, sizeof buf, "%c%4.1f%s", sign, std::fabs(v), unit);
    setLabel(row, buf);
}

// Owns every value table plus the index that valueTable returns; the index rows point into these
// arrays, so the object lives in the function-local static of tables() and is never copied.
struct Tables
{
    std::array<tcValueRow, 32> offset{};
    std::array<tcValueRow, 128> lineGain{};
    std::array<tcValueRow, 256> level{};
    std::array<tcValueRow, 256> threshold{};
    std::array<tcValueRow, 128> depth{};
    std::array<tcValueRow, 32> expRatio{};
    std::array<tcValueRow, 128> compRatio{};
    std::array<tcValueRow, 256> time{};
    std::array<tcValueRow, 128> bandwidth{};
    std::array<tcValueRow, 256> percent{};
    std::array<tcValueRow, 256> frequency{};
    // Slot = tcTableId value; slot 0 (None) stays empty and Count only sizes the array.
    std::array<tcValueTable, static_cast<std::size_t>(tcTableId::Count)> index{};

    Tables();
};

// Worked rows: i = 0 gives -12 and "+12.0dB-", i = 12 gives 0 and "  0.0dB ", i = 13 gives +1 and
// "- 1.0dB+"; rows 25..31 become filler, which matches the 25 meaningful rows recorded in the
// constructor.
void buildOffset(std::array<tcValueRow, 32> &t)
{
    // Rows 0..24: -12..+12 dB; the label shows the other channel's view:
    // below zero '+' and "dB-", above zero '-' and "dB+".
    for (int i = 0; i <= 24; ++i) {
        tcValueRow &r = t[i];
        r.value = static_cast<float>(i - 12);
        char buf[32];
        if (r.value < 0)
            std::snprintf(buf, sizeof buf, "+%4.1fdB-", std::fabs(roundTo(r.value, 1)));
        else if (r.value > 0)
            std::snprintf(buf, sizeof buf, "-%4.1fdB+", roundTo(r.value, 1));
        else
            std::snprintf(buf, sizeof buf, "  0.0dB ");
        setLabel(r, buf);
    }
    for (int i = 25; i < 32; ++i)
        setFiller(t[i], 60.0f);
}

// Rows 0..90 hold -20..+70 dB in 1 dB steps (row 20 is "  0.0 dB"); rows 91..127 are filler 100.
void buildLineGain(std::array<tcValueRow, 128> &t)
{
    for (int i = 0; i <= 90; ++i) {
        t[i].value = static_cast<float>(i - 20);
        labelSigned(t[i], " dB");
    }
    for (int i = 91; i < 128; ++i)
        setFiller(t[i], 100.0f);
}

// Rows 0..20: -80..-60 step 1; rows 20..: -60 + 0.5 per row.
float levelValue(int i) { return i <= 20 ? static_cast<float>(i - 80) : static_cast<float>(-60.0 + 0.5 * (i - 20)); }

// All 256 rows are meaningful, so this table has no filler.
void buildLevel(std::array<tcValueRow, 256> &t)
{
    for (int i = 0; i < 256; ++i) {
        t[i].value = levelValue(i);
        labelSigned(t[i], " dB");
    }
}

// Shares the Level curve up to row 140 (0 dB, "  0.0 FS") and fills the rest with 100, matching
// 141 meaningful rows.
void buildThreshold(std::array<tcValueRow, 256> &t)
{
    for (int i = 0; i <= 140; ++i) {
        t[i].value = levelValue(i);
        labelSigned(t[i], " FS");
    }
    for (int i = 141; i < 256; ++i)
        setFiller(t[i], 100.0f);
}

// Half-dB steps: row 80 is 40 dB, so rows 81..127 are filler.
void buildDepth(std::array<tcValueRow, 128> &t)
{
    for (int i = 0; i <= 80; ++i) {
        t[i].value = static_cast<float>(0.5 * i);
        labelSigned(t[i], " dB");
    }
    for (int i = 81; i < 128; ++i)
        setFiller(t[i], 100.0f);
}

// Rows repeat in runs of six (1.0, 1.5, 2.0, 3.0), and rows 24..31 all hold 5.0; the label "1 :
// 1.5 " carries a trailing blank so it is already 8 characters long.
void buildExpRatio(std::array<tcValueRow, 32> &t)
{
    for (int i = 0; i < 32; ++i) {
        float v = 5.0f;
        if (i <= 5)
            v = 1.0f;
        else if (i <= 11)
            v = 1.5f;
        else if (i <= 17)
            v = 2.0f;
        else if (i <= 23)
            v = 3.0f;
        t[i].value = v;
        char buf[32];
        std::snprintf(buf, sizeof buf, "1 : %3.1f ", roundTo(v, 1));
        setLabel(t[i], buf);
    }
}

// Comp Ratio rows 0..126 in hundredths.
constexpr int kCompRatioHundredths[127] = {
    100,  102,  104,  106,  108,  110,  113,  115,  117,  120,  122,  125,  127, 130,  132,  135,  137,  140,  143,
    146,  149,  152,  155,  158,  161,  164,  167,  171,  174,  178,  181,  185, 188,  192,  196,  200,  204,  208,
    212,  216,  221,  225,  230,  234,  239,  244,  249,  254,  259,  264,  269, 275,  280,  285,  290,  295,  300,
    307,  315,  322,  328,  335,  341,  348,  355,  362,  369,  377,  384,  392, 400,  408,  416,  424,  433,  442,
    450,  460,  470,  480,  490,  500,  510,  520,  530,  540,  550,  560,  570, 585,  600,  610,  618,  630,  643,
    655,  670,  685,  700,  725,  750,  775,  800,  833,  865,  900,  933,  965, 1000, 1050, 1100, 1150, 1200, 1250,
    1300, 1350, 1400, 1450, 1500, 1550, 1600, 1650, 1700, 1750, 1800, 1900, 2000};

// Ratios below 10 get two decimals ("1 : 2.00") and those from 10 up get one ("1 : 10.0"), both 8
// characters; only row 127, the one row past the 127 hundredths entries, is filler.
void buildCompRatio(std::array<tcValueRow, 128> &t)
{
    for (int i = 0; i < 127; ++i) {
        const double v = kCompRatioHundredths[i] / 100.0;
        t[i].value = static_cast<float>(v);
        char buf[32];
        if (v < 10.0)
            std::snprintf(buf, sizeof buf, "1 : %4.2f", roundTo(t[i].value, 2));
        else
            std::snprintf(buf, sizeof buf, "1 : %4.1f", roundTo(t[i].value, 1));
        setLabel(t[i], buf);
    }
    setFiller(t[127], 100.0f);
}

void buildTime(std::array<tcValueRow, 256> &t)
{
    // Segments (first row, tenths of a millisecond at that row, step in tenths).
    struct Seg
    {
        int row, start, step;
    };
    constexpr Seg segs[] = {{0, 0, 1},        {50, 50, 2},      {75, 100, 10},      {115, 500, 20},
                            {140, 1000, 100}, {180, 5000, 200}, {205, 10000, 1000}, {245, 50000, 2000}};
    for (int i = 0; i < 256; ++i) {
        const Seg *s = &segs[0];
        // Keeps the last segment whose first row is at or below i, which depends on segs being
        // sorted by row.
        for (const Seg &c : segs)
            if (i >= c.row)
                s = &c;
        // Example row 120: segment {115, 500, 20} gives 500 + 5 * 20 = 600 tenths = 60 ms; row 255
        // gives 50000 + 10 * 2000 = 70000 tenths = 7000 ms.
        const int tenths = s->start + (i - s->row) * s->step;
        const double ms = tenths / 10.0;
        t[i].value = static_cast<float>(ms);
        char buf[32];
        // From 1000 ms up the label switches to seconds, for example 1000 ms shows "1.000 S ".
        if (ms < 1000.0)
            std::snprintf(buf, sizeof buf, "%5.1f mS", roundTo(t[i].value, 1));
        else
            std::snprintf(buf, sizeof buf, "%5.3f S ", roundTo(t[i].value / 1000.0, 3));
        setLabel(t[i], buf);
    }
}

void buildBandwidth(std::array<tcValueRow, 128> &t)
{
    for (int i = 0; i < 128; ++i) {
        // Piecewise in hundredths of an octave: row 40 is 0.50, row 50 is 0.70, rows 51 and 52 are
        // 0.73 and 0.76, row 53 is 0.80 and row 127 is 80 + 5 * 74 = 4.50.
        int hundredths;
        if (i <= 40)
            hundredths = 10 + i;
        else if (i <= 50)
            hundredths = 50 + 2 * (i - 40);
        else if (i == 51)
            hundredths = 73;
        else if (i == 52)
            hundredths = 76;
        else
            hundredths = 80 + 5 * (i - 53);
        t[i].value = static_cast<float>(hundredths / 100.0);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%4.2f oct", roundTo(t[i].value, 2));
        setLabel(t[i], buf);
    }
}

void buildPercent(std::array<tcValueRow, 256> &t)
{
    for (int i = 0; i < 256; ++i) {
        t[i].value = static_cast<float>(i);
        char buf[32];
        // Width 6 plus " %" gives 8 characters, for example "   100 %".
        std::snprintf(buf, sizeof buf, "%6d %%", i);
        setLabel(t[i], buf);
    }
}

void labelFrequency(tcValueRow &r)
{
    // Four bands, each printed as 8 characters: " 50.0 Hz", " 800  Hz", "2.80 kHz", "20.0 kHz".
    char buf[32];
    const double v = r.value;
    if (v < 100.0)
        std::snprintf(buf, sizeof buf, "%5.1f Hz", roundTo(v, 1));
    else if (v < 1000.0)
        std::snprintf(buf, sizeof buf, "%4.0f  Hz", roundTo(v, 0));
    else if (v < 10000.0)
        std::snprintf(buf, sizeof buf, "%4.2f kHz", roundTo(v / 1000.0, 2));
    else
        std::snprintf(buf, sizeof buf, "%4.1f kHz", roundTo(v / 1000.0, 1));
    setLabel(r, buf);
}

void buildFrequency(std::array<tcValueRow, 256> &t)
{
    // 1000 x 2^(n/24) Hz, n = -143 .. 110, then the stated changes.
    std::vector<double> f;
    // 254 points spaced a quarter-tone apart (24 per octave).
    for (int n = -143; n <= 110; ++n)
        f.push_back(1000.0 * std::pow(2.0, n / 24.0));
    struct Replace
    {
        double from, to;
    };
    constexpr Replace repl[] = {{19.69, 20.0},   {49.61, 50.0},       {60.72, 60.0},    {81.05, 80.0},
                                {121.44, 120.0}, {20158.74, 20000.0}, {51.06, 51.0986}, {74.33, 74.3544}};
    // A replacement hits every computed point within 0.01 of `from`.
    for (const Replace &r : repl)
        for (double &x : f)
            if (std::fabs(x - r.from) < 0.01)
                x = r.to;
    constexpr double drop[] = {771.1, 793.7, 2828.4, 2911.3};
    // A point within 0.06 of a listed value is removed.
    for (double d : drop)
        f.erase(std::remove_if(f.begin(), f.end(), [d](double x) { return std::fabs(x - d) < 0.06; }), f.end());
    for (double a : {16.0, 180.0, 780.0, 800.0, 2800.0, 2900.0})
        f.push_back(a);
    // Sorting puts the six appended values in place among the computed points, so the rows ascend.
    std::sort(f.begin(), f.end());
    // f.size() is 256 by construction (254 + 6 - 4); the tests pin it.
    for (std::size_t i = 0; i < t.size() && i < f.size(); ++i) {
        t[i].value = static_cast<float>(f[i]);
        labelFrequency(t[i]);
        // The one label kept against the format: 74.3544 Hz shows 74.3.
        if (f[i] == 74.3544)
            setLabel(t[i], " 74.3 Hz");
    }
}

Tables::Tables()
{
    // Every array is filled before any index entry is made.
    buildOffset(offset);
    buildLineGain(lineGain);
    buildLevel(level);
    buildThreshold(threshold);
    buildDepth(depth);
    buildExpRatio(expRatio);
    buildCompRatio(compRatio);
    buildTime(time);
    buildBandwidth(bandwidth);
    buildPercent(percent);
    buildFrequency(frequency);

    // Takes the pointer and size from the array itself; the meaningful count and filler passed in
    // must agree with what the matching build function wrote.
    auto put = [this](tcTableId id, const auto &rows, uint32_t meaningful, float filler, const char *name) {
        index[static_cast<std::size_t>(id)] = {rows.data(), static_cast<uint32_t>(rows.size()), meaningful, filler,
                                               name};
    };
    // Same contents as the empty table that valueTable returns for None.
    index[0] = {nullptr, 0, 0, 0.0f, "None"};
    put(tcTableId::Offset, offset, 25, 60.0f, "Offset");
    put(tcTableId::LineGain, lineGain, 91, 100.0f, "Line Gain");
    put(tcTableId::Level, level, 256, 0.0f, "Level");
    put(tcTableId::Threshold, threshold, 141, 100.0f, "Threshold");
    put(tcTableId::Depth, depth, 81, 100.0f, "Depth");
    put(tcTableId::ExpRatio, expRatio, 32, 0.0f, "Exp Ratio");
    put(tcTableId::CompRatio, compRatio, 127, 100.0f, "Comp Ratio");
    put(tcTableId::Time, time, 256, 0.0f, "Time");
    put(tcTableId::Bandwidth, bandwidth, 128, 0.0f, "Bandwidth");
    put(tcTableId::Percent, percent, 256, 0.0f, "Percent");
    put(tcTableId::Frequency, frequency, 256, 0.0f, "Frequency");
}

const Tables &tables()
{
    // Built on the first call, once, under C++ static-initialisation locking; the returned
    // reference and every row pointer stay valid until the program ends.
    static const Tables t;
    return t;
}

// Direct id -> catalogue index, built at compile time (ids 1000..9011).
constexpr uint16_t kFirstId = 1000;
// Range of the direct map; the ids in kCatalogue lie between this and kFirstId.
constexpr uint16_t kLastId = 9011;
// A slot holds -1 unless a catalogue row has that id; indices 0..109 fit int8_t, and a catalogue
// id outside 1000..9011 would index out of range during constant evaluation and fail to compile.
// Example: 2002 maps to slot 1002 and holds 3.
constexpr auto kIndexById = [] {
    std::array<int8_t, kLastId - kFirstId + 1> a{};
    for (auto &x : a)
        x = -1;
    for (std::size_t i = 0; i < kCatalogue.size(); ++i)
        a[kCatalogue[i].id - kFirstId] = static_cast<int8_t>(i);
    return a;
}();

} // namespace

const tcValueTable &valueTable(tcTableId id)
{
    static const tcValueTable empty{nullptr, 0, 0, 0.0f, "None"};
    const auto i = static_cast<std::size_t>(id);
    // Checking the range here returns the empty table without building any tables.
    if (i == 0 || i >= static_cast<std::size_t>(tcTableId::Count))
        return empty;
    return tables().index[i];
}

int catalogueIndex(uint16_t id)
{
    // Rejects ids such as 999 or PID_END before indexing; ids inside the range with no row (for
    // example 2001) come back as -1 from the map.
    if (id < kFirstId || id > kLastId)
        return -1;
    return kIndexById[id - kFirstId];
}

const tcCatalogueRow *catalogueRow(uint16_t id)
{
    const int i = catalogueIndex(id);
    // nullptr exactly when catalogueIndex gives -1.
    return i < 0 ? nullptr : &kCatalogue[static_cast<std::size_t>(i)];
}
