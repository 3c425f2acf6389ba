// Catalogue and value tables.
#include "model/catalogue.h"
#include "model/tcparammap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace {

// Returns a reference to the table. For tcTableId::None it has null rows and size 0, so label()
// and value() below must never be given None.
const tcValueTable &T(tcTableId id) { return valueTable(id); }
// Passes the row through rowLabel and copies it into a std::string, so EXPECT_EQ compares text
// rather than pointers. The row index is not bounds-checked; callers keep it below the table's
// size.
std::string label(tcTableId id, int row) { return std::string(rowLabel(T(id).rows[row])); }
// Reads the row's stored float directly. As with label(), the row must lie below the table's size.
float value(tcTableId id, int row) { return T(id).rows[row].value; }

// Float parameters: value table and the rows their range covers.
struct Placement
{
    // Catalogue id of a float parameter; it must resolve through catalogueRow.
    uint16_t id;
    tcTableId table;
    // Inclusive row window. tcParamMap must report it as getRawMin/getRawMax on both channels, and
    // the table values at both ends must equal the catalogue row's minValue and maxValue.
    uint32_t minPosition, maxPosition;
};
// Needs exactly one entry per KIND_FLOAT row of kCatalogue, because EveryFloatPlacement asserts
// the counts match; a new float parameter needs a row here. Ids may share a table with different
// windows: for example 3003, 3004 and 3005 all use Frequency, with rows 8..145, 8..249 and
// 145..249.
const Placement kPlacements[] = {
    {2002, tcTableId::LineGain, 10, 40},   {2003, tcTableId::Level, 116, 164},   {2004, tcTableId::Offset, 0, 24},
    {3003, tcTableId::Frequency, 8, 145},  {3004, tcTableId::Frequency, 8, 249}, {3005, tcTableId::Frequency, 145, 249},
    {4001, tcTableId::Threshold, 20, 140}, {4002, tcTableId::ExpRatio, 5, 31},   {4003, tcTableId::Depth, 0, 80},
    {4004, tcTableId::Time, 1, 140},       {4005, tcTableId::Time, 0, 205},      {4006, tcTableId::Time, 115, 225},
    {5001, tcTableId::Threshold, 20, 120}, {5003, tcTableId::Time, 1, 140},      {5004, tcTableId::Time, 115, 180},
    {5005, tcTableId::Frequency, 8, 249},  {5006, tcTableId::Bandwidth, 5, 117}, {6006, tcTableId::Frequency, 8, 249},
    {6007, tcTableId::Frequency, 8, 249},  {6008, tcTableId::Frequency, 8, 249}, {6009, tcTableId::Frequency, 8, 249},
    {6010, tcTableId::Bandwidth, 10, 97},  {6011, tcTableId::Bandwidth, 10, 97}, {6012, tcTableId::Bandwidth, 10, 97},
    {6013, tcTableId::Bandwidth, 10, 97},  {6014, tcTableId::Level, 112, 168},   {6015, tcTableId::Level, 112, 168},
    {6016, tcTableId::Level, 112, 168},    {6017, tcTableId::Level, 112, 168},   {7002, tcTableId::Time, 115, 180},
    {7003, tcTableId::Time, 140, 235},     {8001, tcTableId::Frequency, 8, 145}, {8002, tcTableId::Frequency, 145, 249},
    {8003, tcTableId::Threshold, 10, 80},  {8004, tcTableId::CompRatio, 0, 126}, {8005, tcTableId::Time, 2, 205},
    {8006, tcTableId::Time, 98, 205},      {8007, tcTableId::Level, 104, 176},   {8008, tcTableId::Threshold, 10, 80},
    {8009, tcTableId::CompRatio, 0, 126},  {8010, tcTableId::Time, 2, 205},      {8011, tcTableId::Time, 98, 205},
    {8012, tcTableId::Level, 104, 176},    {8013, tcTableId::Threshold, 10, 80}, {8014, tcTableId::CompRatio, 0, 126},
    {8015, tcTableId::Time, 2, 205},       {8016, tcTableId::Time, 98, 205},     {8017, tcTableId::Level, 104, 176},
    {8018, tcTableId::Percent, 0, 100},    {8019, tcTableId::Level, 100, 236},   {7501, tcTableId::Time, 115, 180},
    {7502, tcTableId::Time, 140, 235},     {8501, tcTableId::Frequency, 8, 145}, {8502, tcTableId::Frequency, 145, 249},
    {8503, tcTableId::Percent, 0, 100},    {8504, tcTableId::Level, 100, 180},   {8505, tcTableId::Level, 20, 140},
    {8506, tcTableId::Level, 120, 140},    {8507, tcTableId::Level, 120, 140},   {8508, tcTableId::Level, 120, 140},
    {8509, tcTableId::Level, 100, 156},    {8510, tcTableId::Level, 100, 156},   {8511, tcTableId::Level, 100, 156},
    {8515, tcTableId::Time, 2, 205},       {8516, tcTableId::Time, 2, 205},      {8517, tcTableId::Time, 2, 205},
    {8518, tcTableId::Time, 98, 205},      {8519, tcTableId::Time, 98, 205},     {8520, tcTableId::Time, 98, 205},
    {8521, tcTableId::Level, 104, 176},    {8522, tcTableId::Level, 104, 176},   {8523, tcTableId::Level, 104, 176},
    {9001, tcTableId::Level, 120, 180},    {9002, tcTableId::Time, 2, 140},      {9003, tcTableId::Time, 75, 163},
    {9004, tcTableId::Level, 0, 176},      {9008, tcTableId::Percent, 100, 150}, {9009, tcTableId::Level, 120, 140},
};

} // namespace

// Checks that kCatalogue and kParamIdTable agree row by row, and that both lookup functions map
// each id back to its own row.
TEST(Catalogue, SizesAndIdTable)
{
    // ASSERT rather than EXPECT, because the checks below index kParamIdTable[110] and rely on
    // exactly 110 catalogue rows.
    ASSERT_EQ(kCatalogue.size(), 110u);
    // Counts channel-independent rows; each row adds its flag as 0 or 1.
    int shared = 0;
    // Catches duplicate ids, since set::insert returns false in .second for an id already present.
    std::set<uint16_t> ids;
    for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
        const tcCatalogueRow &r = kCatalogue[i];
        shared += r.channelIndependent;
        EXPECT_TRUE(ids.insert(r.id).second) << r.id;
        EXPECT_EQ(kParamIdTable[i].id, r.id);
        EXPECT_EQ(kParamIdTable[i].kind, r.kind);
        EXPECT_EQ(kParamIdTable[i].channelIndependent, r.channelIndependent);
        // Names must be 1 to 31 characters long.
        EXPECT_LE(std::strlen(r.name), 31u);
        EXPECT_GT(std::strlen(r.name), 0u);
        // Both lookups must land on this exact row: the index by position and the row by pointer
        // identity, not merely an equal copy.
        EXPECT_EQ(catalogueIndex(r.id), static_cast<int>(i));
        EXPECT_EQ(catalogueRow(r.id), &r);
        // Kinds run from 1 to 3, and a row has a value table exactly when it is KIND_FLOAT.
        EXPECT_GE(r.kind, 1);
        EXPECT_LE(r.kind, 3);
        EXPECT_EQ(r.kind == KIND_FLOAT, r.table != tcTableId::None) << r.id;
    }
    // Seven shared rows. SharedIdsAndOrder lists which ids they are.
    EXPECT_EQ(shared, 7);
    // kParamIdTable holds one more entry than the catalogue: id 65535 with kind 255, placed after
    // the last real row.
    EXPECT_EQ(kParamIdTable[110].id, 65535);
    EXPECT_EQ(kParamIdTable[110].kind, 255);
    // 213 slots is 7 shared rows with one slot each plus 103 per-channel rows with two slots each
    // (7 + 206).
    EXPECT_EQ(kParamSlotCount, 213u);
    // Ids missing from the catalogue give nullptr or -1, and so does 65535, so the end entry is
    // never found as a parameter.
    EXPECT_EQ(catalogueRow(7001), nullptr);
    EXPECT_EQ(catalogueIndex(999), -1);
    EXPECT_EQ(catalogueIndex(65535), -1);
}

// Pins the exact set of shared ids and the few placements where catalogue order differs from
// numeric order.
TEST(Catalogue, SharedIdsAndOrder)
{
    // The same seven ids that SizesAndIdTable counts.
    const std::set<uint16_t> expected = {1000, 2004, 2005, 2006, 2009, 9007, 9011};
    std::set<uint16_t> got;
    for (const auto &r : kCatalogue)
        if (r.channelIndependent)
            got.insert(r.id);
    EXPECT_EQ(got, expected);
    // The MB limiter block follows the compressor: 8019 then 7500.
    EXPECT_EQ(catalogueIndex(7500), catalogueIndex(8019) + 1);
    // The catalogue starts at 1000 and ends at 9011, which are also the first id and last id of
    // the map's iteration.
    EXPECT_EQ(kCatalogue.front().id, 1000);
    EXPECT_EQ(kCatalogue.back().id, 9011);
}

TEST(Catalogue, NamesSpotChecks)
{
    struct N
    {
        uint16_t id;
        const char *name;
    };
    // A spot sample of names, compared character for character.
    const N names[] = {{1000, "Stereo"},
                       {1001, "ProcMode"},
                       {2009, "Input M/S-L/R"},
                       {5006, "De-Esser BW"},
                       {6000, "EQ Pre DYN"},
                       {6001, "PEQ Mstr In"},
                       {8512, "MB Lim 1 Soft Clip"},
                       {8513, "MB Lim 2 Soft Clip"},
                       {8514, "MB Lim 3 Soft Clip"},
                       {9008, "Limiter Modulation"},
                       {9011, "Limiter Link"}};
    // The catalogueRow result is dereferenced without a null check, so an id missing from the
    // catalogue crashes here instead of failing an expectation.
    for (const N &n : names)
        EXPECT_STREQ(catalogueRow(n.id)->name, n.name) << n.id;
}

TEST(Catalogue, EveryFloatPlacement)
{
    // Counts float rows; each bool comparison adds 0 or 1.
    int floats = 0;
    for (const auto &r : kCatalogue)
        floats += r.kind == KIND_FLOAT;
    // Stops the test if kPlacements has gained or lost a row relative to the catalogue.
    ASSERT_EQ(floats, static_cast<int>(std::size(kPlacements)));
    // A default-constructed map is enough, because the raw window depends only on the catalogue,
    // not on stored values.
    tcParamMap map;
    for (const Placement &p : kPlacements) {
        const tcCatalogueRow *r = catalogueRow(p.id);
        ASSERT_NE(r, nullptr) << p.id;
        EXPECT_EQ(r->table, p.table) << p.id;
        // Both channels are checked, since shared ids map both channels to one entry and
        // per-channel ids keep separate entries; both must report the same window.
        for (uint16_t ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(map.getRawMin(p.id, ch), static_cast<int32_t>(p.minPosition)) << p.id;
            EXPECT_EQ(map.getRawMax(p.id, ch), static_cast<int32_t>(p.maxPosition)) << p.id;
        }
        // The range ends are the rows' values (every range end is a table row).
        EXPECT_FLOAT_EQ(value(p.table, static_cast<int>(p.minPosition)), r->minValue) << p.id;
        EXPECT_FLOAT_EQ(value(p.table, static_cast<int>(p.maxPosition)), r->maxValue) << p.id;
        // Filler rows are never a legal value's nearest row.
        const tcValueTable &t = T(p.table);
        // Tables where every row is meaningful (meaningfulRows == size) have no filler rows and
        // skip this check.
        if (t.meaningfulRows < t.size) {
            EXPECT_GT(t.fillerValue, r->maxValue) << p.id;
        }
    }
}

// Checks the integer parameters' label arrays: spot texts, coverage of every legal value, and
// fixed label width.
TEST(Catalogue, IntLabelsAndRanges)
{
    // Spot checks the label arrays by index; each text is exact, trailing spaces included.
    EXPECT_STREQ(kProcModeLabels[1], "ZidOrora");
    EXPECT_STREQ(kInputSourceLabels[0], "MIC     ");
    EXPECT_STREQ(kEmphasisLabels[3], "pre 50uS");
    EXPECT_STREQ(kOutputFilterLabels[1], "NRSC 10K");
    for (const auto &r : kCatalogue) {
        // Only integer rows carry label arrays.
        if (r.kind != KIND_INT)
            continue;
        // ASSERT, because the loop below reads through labels.
        ASSERT_NE(r.labels, nullptr) << r.id;
        // A value from 0 to maxValue indexes labels directly, so labelCount must exceed maxValue.
        // For example, maxValue 4 needs at least 5 labels.
        EXPECT_GT(r.labelCount, static_cast<std::size_t>(r.maxValue)) << r.id;
        // Every label is exactly 8 characters.
        for (std::size_t i = 0; i < r.labelCount; ++i)
            EXPECT_EQ(std::strlen(r.labels[i]), 8u) << r.id;
    }
    // 2008 and 9006 share one label array (the pointers are equal) but have different minimums.
    // 2008 starts at 2, so its first two labels can never be stored; RawAndKinds shows
    // setInt(2008, 1, 0) reading back 2.
    EXPECT_EQ(catalogueRow(2008)->labels, catalogueRow(9006)->labels);
    EXPECT_EQ(catalogueRow(2008)->minValue, 2.0f);
    EXPECT_EQ(catalogueRow(9006)->minValue, 0.0f);
}

// ---- Value tables: structure ----------------------------------------------

TEST(ValueTables, Structure)
{
    // Expected shape of one table: row count, how many leading rows are meaningful, and the value
    // every later filler row holds.
    struct S
    {
        // Identifies the table; it is passed to T().
        tcTableId id;
        // Total row count and the number of leading meaningful rows; rows from the second index up
        // to the first are filler.
        uint32_t size, meaningful;
        // The value every filler row must hold.
        float filler;
    };
    // For example, Offset has 32 rows; rows 0..24 are meaningful and rows 25..31 all hold 60.
    // Tables with meaningful equal to size have no filler, and their filler value is never read.
    const S tables[] = {
        {tcTableId::Offset, 32, 25, 60},       {tcTableId::LineGain, 128, 91, 100}, {tcTableId::Level, 256, 256, 0},
        {tcTableId::Threshold, 256, 141, 100}, {tcTableId::Depth, 128, 81, 100},    {tcTableId::ExpRatio, 32, 32, 0},
        {tcTableId::CompRatio, 128, 127, 100}, {tcTableId::Time, 256, 256, 0},      {tcTableId::Bandwidth, 128, 128, 0},
        {tcTableId::Percent, 256, 256, 0},     {tcTableId::Frequency, 256, 256, 0}};
    for (const S &s : tables) {
        const tcValueTable &t = T(s.id);
        // Adds the table's name to every failure message inside this loop iteration.
        SCOPED_TRACE(t.name);
        // ASSERT, because every check below reads t.rows.
        ASSERT_NE(t.rows, nullptr);
        EXPECT_EQ(t.size, s.size);
        // x & (x - 1) is 0 only for powers of two, given a nonzero size. tableSearchDepth returns
        // 0 for other sizes, which would make tableSearch always answer row 0.
        EXPECT_EQ(t.size & (t.size - 1), 0u);
        EXPECT_EQ(t.meaningfulRows, s.meaningful);
        for (uint32_t i = 0; i < t.size; ++i) {
            // Every label is 8 characters wide, the filler rows' labels included.
            EXPECT_EQ(std::strlen(t.rows[i].label), 8u) << i;
            if (i >= t.meaningfulRows) {
                EXPECT_EQ(t.rows[i].value, s.filler) << i;
                EXPECT_EQ(rowLabel(t.rows[i]), "????????") << i;
            } else {
                EXPECT_NE(rowLabel(t.rows[i]), "????????") << i;
            }
            // Ordering starts at row 1, comparing each row with the one before it.
            if (i > 0) {
                // Ascending; only Exp Ratio and the filler rows repeat values.
                if (s.id == tcTableId::ExpRatio || i >= t.meaningfulRows) {
                    // Only non-decreasing order is required here, because Exp Ratio repeats each
                    // ratio over several rows and the filler rows all hold one value.
                    EXPECT_LE(t.rows[i - 1].value, t.rows[i].value) << i;
                } else {
                    // Every other meaningful row must be strictly above the previous one, so each
                    // value belongs to exactly one row.
                    EXPECT_LT(t.rows[i - 1].value, t.rows[i].value) << i;
                }
            }
        }
    }
    // The None table is empty, with no rows and size 0.
    EXPECT_EQ(T(tcTableId::None).rows, nullptr);
    EXPECT_EQ(T(tcTableId::None).size, 0u);
}

// Steps of the piecewise-linear tables.
TEST(ValueTables, Steps)
{
    // Offset runs from -12 to +12 in 1 dB steps; row 12 is 0.
    for (int i = 0; i <= 24; ++i)
        EXPECT_EQ(value(tcTableId::Offset, i), static_cast<float>(i - 12));
    // Line Gain row i holds i - 20, so rows 0..90 run from -20 to +70 dB.
    for (int i = 0; i <= 90; ++i)
        EXPECT_EQ(value(tcTableId::LineGain, i), static_cast<float>(i - 20));
    // Level uses 1 dB steps up to row 20 (-60) and 0.5 dB steps after it. Row 140 is -60 + 0.5 ×
    // 120 = 0, and row 255 is 57.5.
    for (int i = 0; i < 256; ++i) {
        // Float arithmetic here is exact, because each value is a multiple of 0.5.
        const float lv = i <= 20 ? static_cast<float>(i - 80) : -60.0f + 0.5f * static_cast<float>(i - 20);
        EXPECT_EQ(value(tcTableId::Level, i), lv) << i;
        // Threshold shares Level's rows only up to row 140 (0 dB); its later rows are filler.
        if (i <= 140) {
            EXPECT_EQ(value(tcTableId::Threshold, i), lv) << i;
        }
        // Percent row i holds exactly i.
        EXPECT_EQ(value(tcTableId::Percent, i), static_cast<float>(i));
    }
    // Depth runs in 0.5 dB steps from 0 to 40 dB.
    for (int i = 0; i <= 80; ++i)
        EXPECT_EQ(value(tcTableId::Depth, i), 0.5f * static_cast<float>(i));
    // The five ratios Exp Ratio takes, in order.
    const float ratios[] = {1.0f, 1.5f, 2.0f, 3.0f, 5.0f};
    // Rows 0..5 hold 1.0, and each following run of six rows takes the next ratio, capped at the
    // last one. Row 6 gives (0 / 6) + 1 = 1, which is 1.5. Row 17 gives 11 / 6 + 1 = 2, which is
    // 2.0. Row 24 gives 3 + 1 = 4, which is 5.0. Rows 24..31 all hold 5.0.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(value(tcTableId::ExpRatio, i), ratios[std::min(i <= 5 ? 0 : (i - 6) / 6 + 1, 4)]) << i;
    // Time: each segment's step (in ms).
    struct Seg
    {
        // Rows from + 1 through to each sit step above the row before, so the segment's first
        // difference is taken at row from + 1.
        int from, to;
        float step;
    };
    // The segments chain end to end, each starting at the previous one's last row.
    const Seg segs[] = {{0, 50, 0.1f},     {50, 75, 0.2f},    {75, 115, 1.0f},    {115, 140, 2.0f},
                        {140, 180, 10.0f}, {180, 205, 20.0f}, {205, 245, 100.0f}, {245, 255, 200.0f}};
    // A tolerance of 1e-3 absorbs float rounding in the row differences.
    for (const Seg &s : segs)
        for (int i = s.from + 1; i <= s.to; ++i)
            EXPECT_NEAR(value(tcTableId::Time, i) - value(tcTableId::Time, i - 1), s.step, 1e-3) << i;
    // Pins each segment boundary. For example, 50 rows of 0.1 ms give 5.0 at row 50, and 25 rows
    // of 0.2 ms then add 5 to reach 10.0 at row 75.
    EXPECT_EQ(value(tcTableId::Time, 50), 5.0f);
    EXPECT_EQ(value(tcTableId::Time, 75), 10.0f);
    EXPECT_EQ(value(tcTableId::Time, 115), 50.0f);
    EXPECT_EQ(value(tcTableId::Time, 140), 100.0f);
    EXPECT_EQ(value(tcTableId::Time, 180), 500.0f);
    EXPECT_EQ(value(tcTableId::Time, 205), 1000.0f);
    EXPECT_EQ(value(tcTableId::Time, 245), 5000.0f);
    EXPECT_EQ(value(tcTableId::Time, 255), 7000.0f);
    // Bandwidth.
    for (int i = 0; i <= 40; ++i)
        EXPECT_FLOAT_EQ(value(tcTableId::Bandwidth, i), 0.10f + 0.01f * static_cast<float>(i)) << i;
    // Row 40 lies in both ranges, and both formulas give 0.50 there.
    for (int i = 40; i <= 50; ++i)
        EXPECT_FLOAT_EQ(value(tcTableId::Bandwidth, i), 0.50f + 0.02f * static_cast<float>(i - 40)) << i;
    // Rows 51 and 52 step by 0.03 and break the pattern on either side.
    EXPECT_FLOAT_EQ(value(tcTableId::Bandwidth, 51), 0.73f);
    EXPECT_FLOAT_EQ(value(tcTableId::Bandwidth, 52), 0.76f);
    // From row 53 the step is 0.05, so row 127 is 0.80 + 0.05 × 74 = 4.50, which matches the "4.50
    // oct" label checked later.
    for (int i = 53; i < 128; ++i)
        EXPECT_FLOAT_EQ(value(tcTableId::Bandwidth, i), 0.80f + 0.05f * static_cast<float>(i - 53)) << i;
}

TEST(ValueTables, CompRatioRows)
{
    // The 127 meaningful rows, written out exactly and compared with exact float equality.
    const float rows[127] = {
        1.00f, 1.02f, 1.04f, 1.06f, 1.08f, 1.10f, 1.13f, 1.15f, 1.17f, 1.20f, 1.22f, 1.25f, 1.27f, 1.30f, 1.32f, 1.35f,
        1.37f, 1.40f, 1.43f, 1.46f, 1.49f, 1.52f, 1.55f, 1.58f, 1.61f, 1.64f, 1.67f, 1.71f, 1.74f, 1.78f, 1.81f, 1.85f,
        1.88f, 1.92f, 1.96f, 2.00f, 2.04f, 2.08f, 2.12f, 2.16f, 2.21f, 2.25f, 2.30f, 2.34f, 2.39f, 2.44f, 2.49f, 2.54f,
        2.59f, 2.64f, 2.69f, 2.75f, 2.80f, 2.85f, 2.90f, 2.95f, 3.00f, 3.07f, 3.15f, 3.22f, 3.28f, 3.35f, 3.41f, 3.48f,
        3.55f, 3.62f, 3.69f, 3.77f, 3.84f, 3.92f, 4.00f, 4.08f, 4.16f, 4.24f, 4.33f, 4.42f, 4.50f, 4.60f, 4.70f, 4.80f,
        4.90f, 5.00f, 5.10f, 5.20f, 5.30f, 5.40f, 5.50f, 5.60f, 5.70f, 5.85f, 6.00f, 6.10f, 6.18f, 6.30f, 6.43f, 6.55f,
        6.70f, 6.85f, 7.00f, 7.25f, 7.50f, 7.75f, 8.00f, 8.33f, 8.65f, 9.00f, 9.33f, 9.65f, 10.0f, 10.5f, 11.0f, 11.5f,
        12.0f, 12.5f, 13.0f, 13.5f, 14.0f, 14.5f, 15.0f, 15.5f, 16.0f, 16.5f, 17.0f, 17.5f, 18.0f, 19.0f, 20.0f};
    for (int i = 0; i < 127; ++i)
        EXPECT_EQ(value(tcTableId::CompRatio, i), rows[i]) << i;
    // Row 127 is the single filler row, holding 100.
    EXPECT_EQ(value(tcTableId::CompRatio, 127), 100.0f);
}

// ---- Frequency --------------------------------------------------------------

TEST(ValueTables, FrequencyPlacements)
{
    // A frequency row, its exact value, and its exact 8-character label.
    struct P
    {
        int row;
        float hz;
        const char *label;
    };
    // Covers window ends used by kPlacements, such as row 8 (20 Hz), row 145 (1 kHz) and row 249
    // (20 kHz), as well as the table's first row.
    const P places[] = {{0, 16.0f, " 16.0 Hz"},     {8, 20.0f, " 20.0 Hz"},      {40, 50.0f, " 50.0 Hz"},
                        {47, 60.0f, " 60.0 Hz"},    {57, 80.0f, " 80.0 Hz"},     {97, 250.0f, " 250  Hz"},
                        {137, 800.0f, " 800  Hz"},  {145, 1000.0f, "1.00 kHz"},  {181, 2800.0f, "2.80 kHz"},
                        {193, 4000.0f, "4.00 kHz"}, {241, 16000.0f, "16.0 kHz"}, {249, 20000.0f, "20.0 kHz"}};
    for (const P &p : places) {
        EXPECT_EQ(value(tcTableId::Frequency, p.row), p.hz) << p.row;
        EXPECT_EQ(label(tcTableId::Frequency, p.row), p.label) << p.row;
    }
    // Row 255 holds about 23972.9, and its label rounds that to "24.0 kHz".
    EXPECT_EQ(label(tcTableId::Frequency, 255), "24.0 kHz");
    EXPECT_NEAR(value(tcTableId::Frequency, 255), 23972.9, 0.1);
    // Row 1 holds about 16.08; the label checks show it as " 16.1 Hz".
    EXPECT_NEAR(value(tcTableId::Frequency, 1), 16.08, 0.01);
}

TEST(ValueTables, FrequencyRule)
{
    // Sorts every row into exactly one of three groups: added values, replaced values, or members
    // of the series.
    const tcValueTable &t = T(tcTableId::Frequency);
    // Values outside the series.
    const std::set<float> added = {16.0f, 180.0f, 780.0f, 800.0f, 2800.0f, 2900.0f};
    // Values that occupy rows where the series was replaced.
    const std::set<float> replaced = {20.0f, 50.0f, 60.0f, 80.0f, 120.0f, 20000.0f, 51.0986f, 74.3544f};
    int fromSeries = 0, fromAdded = 0, fromReplaced = 0;
    for (uint32_t i = 0; i < t.size; ++i) {
        const float v = t.rows[i].value;
        if (added.count(v)) {
            ++fromAdded;
            continue;
        }
        if (replaced.count(v)) {
            ++fromReplaced;
            continue;
        }
        // Any other row is exactly a member of 1000 x 2^(n/24), n = -143..110.
        const double n = std::round(24.0 * std::log2(v / 1000.0));
        EXPECT_GE(n, -143) << i;
        EXPECT_LE(n, 110) << i;
        // Exact float equality: the row must equal the double-precision formula rounded to float,
        // not merely lie near it.
        EXPECT_EQ(v, static_cast<float>(1000.0 * std::pow(2.0, n / 24.0))) << i;
        ++fromSeries;
    }
    // 6 added + 8 replaced + 242 from the series = 256, so every row falls into exactly one group.
    EXPECT_EQ(fromAdded, 6);
    EXPECT_EQ(fromReplaced, 8);
    EXPECT_EQ(fromSeries, 242); // 254 - 8 replaced - 4 dropped
    // No row may lie within 0.1 of any of these four values.
    for (double dropped : {771.1, 793.7, 2828.4, 2911.3})
        for (uint32_t i = 0; i < t.size; ++i)
            EXPECT_GT(std::fabs(t.rows[i].value - dropped), 0.1) << dropped;
    // 74.3544 has its own label; 51.0986 shows as 51.1.
    bool saw74 = false, saw51 = false;
    // Both rows are found by exact float value and then checked for their labels.
    for (uint32_t i = 0; i < t.size; ++i) {
        if (t.rows[i].value == 74.3544f) {
            EXPECT_EQ(rowLabel(t.rows[i]), " 74.3 Hz");
            saw74 = true;
        }
        if (t.rows[i].value == 51.0986f) {
            EXPECT_EQ(rowLabel(t.rows[i]), " 51.1 Hz");
            saw51 = true;
        }
    }
    // Confirms both rows exist, so the label checks above did not pass vacuously.
    EXPECT_TRUE(saw74);
    EXPECT_TRUE(saw51);
}

// ---- Labels: a table of spot checks ---------------------------------------

TEST(ValueTables, LabelSpotChecks)
{
    // Table, row index, and the exact 8-character label expected there.
    struct L
    {
        tcTableId table;
        int row;
        const char *label;
    };
    // Includes the last meaningful row and the first filler row of each table, where one exists.
    // Offset labels carry the opposite sign to their value: row 0 holds -12 but shows "+12.0dB-".
    const L labels[] = {
        {tcTableId::Offset, 0, "+12.0dB-"},      {tcTableId::Offset, 11, "+ 1.0dB-"},
        {tcTableId::Offset, 12, "  0.0dB "},     {tcTableId::Offset, 13, "- 1.0dB+"},
        {tcTableId::Offset, 24, "-12.0dB+"},     {tcTableId::Offset, 25, "????????"},
        {tcTableId::LineGain, 0, "-20.0 dB"},    {tcTableId::LineGain, 19, "- 1.0 dB"},
        {tcTableId::LineGain, 20, "  0.0 dB"},   {tcTableId::LineGain, 90, "+70.0 dB"},
        {tcTableId::LineGain, 91, "????????"},   {tcTableId::Level, 0, "-80.0 dB"},
        {tcTableId::Level, 20, "-60.0 dB"},      {tcTableId::Level, 21, "-59.5 dB"},
        {tcTableId::Level, 139, "- 0.5 dB"},     {tcTableId::Level, 140, "  0.0 dB"},
        {tcTableId::Level, 141, "+ 0.5 dB"},     {tcTableId::Level, 176, "+18.0 dB"},
        {tcTableId::Level, 255, "+57.5 dB"},     {tcTableId::Threshold, 0, "-80.0 FS"},
        {tcTableId::Threshold, 139, "- 0.5 FS"}, {tcTableId::Threshold, 140, "  0.0 FS"},
        {tcTableId::Threshold, 141, "????????"}, {tcTableId::Depth, 0, "  0.0 dB"},
        {tcTableId::Depth, 1, "+ 0.5 dB"},       {tcTableId::Depth, 80, "+40.0 dB"},
        {tcTableId::Depth, 81, "????????"},      {tcTableId::ExpRatio, 0, "1 : 1.0 "},
        {tcTableId::ExpRatio, 6, "1 : 1.5 "},    {tcTableId::ExpRatio, 17, "1 : 2.0 "},
        {tcTableId::ExpRatio, 23, "1 : 3.0 "},   {tcTableId::ExpRatio, 31, "1 : 5.0 "},
        {tcTableId::CompRatio, 0, "1 : 1.00"},   {tcTableId::CompRatio, 6, "1 : 1.13"},
        {tcTableId::CompRatio, 107, "1 : 9.65"}, {tcTableId::CompRatio, 108, "1 : 10.0"},
        {tcTableId::CompRatio, 126, "1 : 20.0"}, {tcTableId::CompRatio, 127, "????????"},
        {tcTableId::Time, 0, "  0.0 mS"},        {tcTableId::Time, 1, "  0.1 mS"},
        {tcTableId::Time, 51, "  5.2 mS"},       {tcTableId::Time, 140, "100.0 mS"},
        {tcTableId::Time, 204, "980.0 mS"},      {tcTableId::Time, 205, "1.000 S "},
        {tcTableId::Time, 206, "1.100 S "},      {tcTableId::Time, 255, "7.000 S "},
        {tcTableId::Bandwidth, 0, "0.10 oct"},   {tcTableId::Bandwidth, 48, "0.66 oct"},
        {tcTableId::Bandwidth, 51, "0.73 oct"},  {tcTableId::Bandwidth, 127, "4.50 oct"},
        {tcTableId::Percent, 0, "     0 %"},     {tcTableId::Percent, 100, "   100 %"},
        {tcTableId::Percent, 255, "   255 %"},   {tcTableId::Frequency, 1, " 16.1 Hz"},
        {tcTableId::Frequency, 144, " 972  Hz"}, {tcTableId::Frequency, 146, "1.03 kHz"},
    };
    // A failure prints the table's name and the row.
    for (const L &l : labels)
        EXPECT_EQ(label(l.table, l.row), l.label) << T(l.table).name << " row " << l.row;
}

// Label rounding is half away from zero: 31.25 Hz (an exact binary tie) shows 31.3.
TEST(ValueTables, FrequencyLabelRoundsHalfAway)
{
    // Scans every row, so the check does not depend on where 31.25 sits in the table.
    const tcValueTable &t = T(tcTableId::Frequency);
    bool seen = false;
    for (uint32_t i = 0; i < t.size; ++i)
        if (t.rows[i].value == 31.25f) {
            EXPECT_EQ(rowLabel(t.rows[i]), " 31.3 Hz");
            seen = true;
        }
    // Fails if no row holds exactly 31.25, so the check cannot pass vacuously.
    EXPECT_TRUE(seen);
}

// ---- Edge cases of the catalogue --------------------------------------------

TEST(CatalogueEdges, ExpanderRatio)
{
    // Checks where Exp Ratio values land inside parameter 4002's window, rows 5..31.
    tcParamMap m;
    // Each ratio lands on the last row of its run of equal values. Rows 0..5 hold 1.0, and the
    // window starts at 5, so 1.0 lands on row 5; 1.5 lands on row 11, the end of rows 6..11.
    const struct
    {
        float ratio;
        int row;
    } rows[] = {{1.0f, 5}, {1.5f, 11}, {2.0f, 17}, {3.0f, 23}, {5.0f, 31}};
    for (const auto &r : rows) {
        m.setFloat(4002, 0, r.ratio, 0);
        EXPECT_EQ(m.getRaw(4002, 0), r.row) << r.ratio;
    }
    EXPECT_EQ(m.getRawMin(4002, 0), 5);
    EXPECT_EQ(m.getRawMax(4002, 0), 31);
    // A row between two of the marked rows shows its table label (rows 6..11 are 1.5).
    m.setRaw(4002, 0, 8, 0);
    // A row inside a run formats with that run's label, not with its neighbours'.
    EXPECT_EQ(m.formatLabel(4002, 0), "1 : 1.5 ");
    m.setRaw(4002, 0, 20, 0);
    EXPECT_EQ(m.formatLabel(4002, 0), "1 : 3.0 ");
}

TEST(CatalogueEdges, CompRatioTopAndModulation)
{
    tcParamMap m;
    // A raw value far above the window clamps to its top, row 126 (20.0). It never reaches the
    // filler row 127.
    m.setRaw(8004, 0, 1000, 0);
    EXPECT_EQ(m.getRaw(8004, 0), 126);
    EXPECT_EQ(m.formatLabel(8004, 0), "1 : 20.0");
    // Parameter 9008 uses Percent rows 100..150, and Percent row r holds r, so every raw position
    // reads back as the same float.
    EXPECT_EQ(m.getRawMin(9008, 0), 100);
    EXPECT_EQ(m.getRawMax(9008, 0), 150);
    for (int r = 100; r <= 150; ++r) {
        m.setRaw(9008, 0, r, 0);
        EXPECT_EQ(m.getFloat(9008, 0), static_cast<float>(r));
    }
}

TEST(CatalogueEdges, HpfEnds)
{
    tcParamMap m;
    // Raw 0 clamps up to the window's first row, 8 (20 Hz), and raw 255 clamps down to row 145 (1
    // kHz).
    m.setRaw(3003, 0, 0, 0);
    EXPECT_EQ(m.formatLabel(3003, 0), " 20.0 Hz");
    m.setRaw(3003, 0, 255, 0);
    EXPECT_EQ(m.formatLabel(3003, 0), "1.00 kHz");
}

TEST(CatalogueEdges, OutputGain)
{
    tcParamMap m;
    // Parameter 9004's window starts at row 0, so it reaches into Level's 1 dB segment: row 1
    // reads -79 and row 21 reads -59.5.
    EXPECT_EQ(m.getRawMin(9004, 0), 0);
    EXPECT_EQ(m.getRawMax(9004, 0), 176);
    m.setRaw(9004, 0, 0, 0);
    EXPECT_EQ(m.formatLabel(9004, 0), "-80.0 dB");
    m.setRaw(9004, 0, 1, 0);
    EXPECT_EQ(m.getFloat(9004, 0), -79.0f);
    m.setRaw(9004, 0, 21, 0);
    EXPECT_EQ(m.getFloat(9004, 0), -59.5f);
    m.setRaw(9004, 0, 176, 0);
    EXPECT_EQ(m.formatLabel(9004, 0), "+18.0 dB");
}

TEST(CatalogueEdges, GainOffsetLabels)
{
    tcParamMap m;
    // Offset labels mirror the value's sign: +12 shows "-12.0dB+" and -12 shows "+12.0dB-".
    m.setFloat(2004, 0, 12.0f, 0);
    EXPECT_EQ(m.formatLabel(2004, 0), "-12.0dB+");
    m.setFloat(2004, 0, -12.0f, 0);
    EXPECT_EQ(m.formatLabel(2004, 0), "+12.0dB-");
}

TEST(CatalogueEdges, InputSourceNeverMic)
{
    tcParamMap m;
    // Setting 0 after 2 is clamped to the minimum, 1, so the value is still a change, and label 0
    // of the input source labels is never stored.
    m.setInt(2000, 0, 2, 0);
    m.setInt(2000, 0, 0, 0);
    EXPECT_EQ(m.getInt(2000, 0), 1);
    EXPECT_EQ(m.formatLabel(2000, 0), "LINE    ");
    // The raw path clamps the same way as setInt.
    m.setRaw(2000, 0, 0, 0);
    EXPECT_EQ(m.getInt(2000, 0), 1);
}

// Every default as stored and shown (the default is the nearest row, ties low).
TEST(CatalogueEdges, Defaults)
{
    // Checks each default as the map stores it, without setting anything first.
    tcParamMap m;
    for (const auto &r : kCatalogue) {
        switch (r.kind) {
        case KIND_FLOAT: {
            // A float default may fall between rows, so only nearness is checked, not equality.
            const tcValueTable &t = T(r.table);
            const float v = m.getFloat(r.id, 0);
            // No row is strictly nearer to the default than the stored one.
            for (uint32_t i = 0; i < t.size; ++i)
                EXPECT_LE(std::fabs(v - r.defaultValue), std::fabs(t.rows[i].value - r.defaultValue)) << r.id;
            break;
        }
        // Integer defaults are stored exactly.
        case KIND_INT: EXPECT_EQ(m.getInt(r.id, 0), static_cast<int32_t>(r.defaultValue)) << r.id; break;
        // Bool rows treat any nonzero default as true.
        default: EXPECT_EQ(m.getBool(r.id, 0), r.defaultValue != 0.0f) << r.id;
        }
    }
    // Also the row the default 0.67 should map to: 0.66 and 0.68 are equally near, and ties go
    // low.
    EXPECT_EQ(m.getRaw(6012, 0), 48); // PEQ 3 BW 0.67 is held as the 0.66 row
    EXPECT_EQ(m.formatLabel(6012, 1), "0.66 oct");
    // Spot checks of stored and formatted defaults. 7003's default formats in seconds, like the
    // Time rows from 205 upward.
    EXPECT_TRUE(m.getBool(1000, 0)); // Stereo on
    EXPECT_TRUE(m.getBool(6000, 1)); // EQ Pre DYN on
    EXPECT_TRUE(m.getBool(8513, 1));
    EXPECT_EQ(m.formatLabel(8503, 0), "    60 %");
    EXPECT_EQ(m.formatLabel(7003, 0), "1.500 S ");
    EXPECT_EQ(m.formatLabel(6009, 0), "16.0 kHz");
    EXPECT_EQ(m.formatLabel(9001, 0), "+ 8.0 dB");
}
