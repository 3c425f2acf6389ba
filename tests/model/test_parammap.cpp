// Parameter map.
#include "model/tcparammap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

// One callback call, as recorded by Recorder.
struct Change
{
    uint16_t id, ch;
    int origin;
    // Equality lets whole vectors of changes be compared with EXPECT_EQ.
    bool operator==(const Change &o) const { return id == o.id && ch == o.ch && origin == o.origin; }
};
// Lets gtest print a Change when an expectation fails.
std::ostream &operator<<(std::ostream &os, const Change &c)
{
    return os << "(" << c.id << "," << c.ch << "," << c.origin << ")";
}

// Collects every change callback from a map, in call order.
struct Recorder
{
    std::vector<Change> changes;
    void attach(tcParamMap &m)
    {
        // The lambda captures this, so the Recorder must outlive every set made on the map after
        // attach.
        m.setChangeCallback([this](uint16_t id, uint16_t ch, int origin) { changes.push_back({id, ch, origin}); });
    }
};

// Bitwise reference CRC-32 (IEEE, reflected, start ~0, complemented), no zlib.
uint32_t refCrc(const std::vector<uint8_t> &bytes)
{
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Appends v least significant byte first; for example, 0x01020304 appends 04 03 02 01.
void feed(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The summary rule, written out independently of the map's code.
std::pair<uint32_t, uint32_t> referenceSettingsCrc(const tcParamMap &m)
{
    // Rebuilds the settings byte stream from public getters alone, so the map's CRC can be checked
    // against it.
    std::vector<uint8_t> bytes;
    uint32_t n = 0;
    // Visits ids in catalogue order, following nextId.
    for (uint16_t id = m.firstId(); id != 65535; id = m.nextId(id)) {
        // The four input settings, the ids isInputSetting accepts, are left out here; they belong
        // to inputCrc.
        if (id == 2000 || id == 2002 || id == 2003 || id == 2004)
            continue;
        // A shared id is fed once, for channel 0; a per-channel id is fed for channel 0 and then
        // channel 1.
        for (uint16_t ch = 0; ch < (m.isChannelIndependent(id) ? 1 : 2); ++ch) {
            switch (m.kindOf(id)) {
            // A float enters as its 4-byte bit pattern, an int as 4 bytes, and a bool as a single
            // byte.
            case 1: feed(bytes, std::bit_cast<uint32_t>(m.getFloat(id, ch))); break;
            case 2: feed(bytes, static_cast<uint32_t>(m.getInt(id, ch))); break;
            default: bytes.push_back(m.getBool(id, ch) ? 1 : 0);
            }
            // n counts values, not bytes.
            ++n;
        }
    }
    return {refCrc(bytes), n};
}

} // namespace

// ---- Id table queries -------------------------------------------------------

TEST(ParamMap, IdTableQueries)
{
    // Checks the map's id-table queries: count, kinds, flags and iteration order.
    tcParamMap m;
    EXPECT_EQ(m.count(), 110);
    EXPECT_EQ(m.firstId(), 1000);
    EXPECT_EQ(m.kindOf(1000), 3);
    EXPECT_EQ(m.kindOf(1001), 2);
    EXPECT_EQ(m.kindOf(2002), 1);
    // Unknown ids, including 65535, give kind -1.
    EXPECT_EQ(m.kindOf(7001), -1);
    EXPECT_EQ(m.kindOf(65535), -1);
    EXPECT_TRUE(m.isChannelIndependent(2004));
    EXPECT_FALSE(m.isChannelIndependent(2002));
    EXPECT_FALSE(m.isChannelIndependent(7001));
    // These four ids are the input settings; the others listed, shared 1000 and 2005 among them,
    // are not.
    for (uint16_t id : {2000, 2002, 2003, 2004})
        EXPECT_TRUE(m.isInputSetting(id));
    for (uint16_t id : {1000, 2001, 2005, 2008})
        EXPECT_FALSE(m.isInputSetting(id));
    int n = 0;
    uint16_t last = 0;
    // Iteration must visit the catalogue rows in order, one id per row.
    for (uint16_t id = m.firstId(); id != 65535; id = m.nextId(id)) {
        EXPECT_EQ(id, kCatalogue[static_cast<std::size_t>(n)].id);
        last = id;
        ++n;
    }
    EXPECT_EQ(n, 110);
    EXPECT_EQ(last, 9011);
    EXPECT_EQ(m.nextId(9011), 65535);
    // nextId returns 65535 after the last id and also for an unknown id.
    EXPECT_EQ(m.nextId(7001), 65535);
    EXPECT_EQ(m.nextId(8019), 7500);
}

TEST(ParamMap, EveryIdResolvesOnBothChannels)
{
    // Checks that every id resolves to an entry on both channels and that the slot numbering is
    // dense.
    tcParamMap m;
    for (const auto &r : kCatalogue) {
        for (uint16_t ch = 0; ch < 2; ++ch) {
            const MAP_TYPE *e = m.entry(r.id, ch);
            ASSERT_NE(e, nullptr) << r.id;
            EXPECT_EQ(e->id, r.id);
            EXPECT_EQ(e->kind(), r.kind);
            // A shared entry reports channel 0 whichever channel was asked for.
            EXPECT_EQ(e->channel, r.channelIndependent ? 0 : ch);
            EXPECT_EQ(e->name(), r.name);
            EXPECT_EQ(m.getName(r.id, ch), r.name);
        }
        if (r.channelIndependent) {
            // Shared ids return the same entry object for both channels; other ids return two
            // distinct entries.
            EXPECT_EQ(m.entry(r.id, 0), m.entry(r.id, 1));
        } else {
            EXPECT_NE(m.entry(r.id, 0), m.entry(r.id, 1));
        }
    }
    // Collects every id and channel slot; duplicates come only from shared ids.
    std::vector<int> slots;
    for (const auto &r : kCatalogue)
        for (uint16_t ch = 0; ch < 2; ++ch)
            slots.push_back(paramSlot(r.id, ch));
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    // The 213 distinct slots run from 0 to 212 with no gaps.
    EXPECT_EQ(slots.size(), 213u);
    EXPECT_EQ(slots.front(), 0);
    EXPECT_EQ(slots.back(), 212);
    // Channel 2 and unknown ids give -1.
    EXPECT_EQ(paramSlot(2002, 2), -1);
    EXPECT_EQ(paramSlot(7001, 0), -1);
}

TEST(ParamMap, UnknownIds)
{
    // Every read of an unknown id returns a neutral value, every set returns false, and no
    // callback runs.
    tcParamMap m;
    Recorder rec;
    rec.attach(m);
    EXPECT_EQ(m.getName(8514, 0), "MB Lim 3 Soft Clip");
    EXPECT_EQ(m.getName(8513, 1), "MB Lim 2 Soft Clip");
    EXPECT_EQ(m.getName(7001, 0), "????????");
    EXPECT_EQ(m.formatLabel(7001, 0), "????????");
    // An unknown id reports a raw window of 0..255.
    EXPECT_EQ(m.getRawMax(7001, 0), 255);
    EXPECT_EQ(m.getRawMin(7001, 0), 0);
    EXPECT_EQ(m.getRaw(7001, 0), 0);
    EXPECT_EQ(m.getFloat(7001, 0), 0.0f);
    EXPECT_EQ(m.getInt(7001, 0), 0);
    EXPECT_FALSE(m.getBool(7001, 0));
    EXPECT_EQ(m.positionOf(7001, 0, 3.0f), 0u);
    // positionOf answers 0 for any id that is not a float.
    EXPECT_EQ(m.positionOf(2000, 0, 3.0f), 0u); // not a float
    EXPECT_FALSE(m.setRaw(7001, 0, 3, 0));
    EXPECT_FALSE(m.setFloat(7001, 0, 3.0f, 0));
    EXPECT_FALSE(m.setInt(7001, 0, 3, 0));
    EXPECT_FALSE(m.setBool(7001, 0, true, 0));
    EXPECT_TRUE(rec.changes.empty());
    char out[9];
    m.formatLabel(7001, 1, out);
    EXPECT_STREQ(out, "????????");
}

// ---- Value to position --------------------------------------------------------

TEST(ParamMap, SearchTiesGoLow)
{
    tcParamMap m;
    // Stereo off, so a set on channel 0 does not also write channel 1.
    m.setBool(1000, 0, false, 0);
    // Line Gain: rows 1 dB apart; exactly halfway stores the lower row.
    m.setFloat(2002, 0, 0.5f, 0);
    EXPECT_EQ(m.getFloat(2002, 0), 0.0f);
    m.setFloat(2002, 0, 0.5001f, 0);
    EXPECT_EQ(m.getFloat(2002, 0), 1.0f);
    m.setFloat(2002, 0, -0.5f, 0);
    EXPECT_EQ(m.getFloat(2002, 0), -1.0f);
    // Level (0.5 dB rows) halfway.
    m.setFloat(9004, 0, 0.25f, 0);
    EXPECT_EQ(m.getFloat(9004, 0), 0.0f);
    m.setFloat(9004, 0, -60.5f, 0); // halfway between -61 and -60
    EXPECT_EQ(m.getFloat(9004, 0), -61.0f);
    // Exact rows.
    EXPECT_EQ(m.positionOf(9004, 0, 0.0f), 140u);
    EXPECT_EQ(m.positionOf(9004, 0, -80.0f), 0u);
    EXPECT_EQ(m.positionOf(9004, 0, 18.0f), 176u);
    // Percent: halfway between 60 and 61 goes to 60, a hair above to 61.
    EXPECT_EQ(m.positionOf(8503, 0, 60.5f), 60u);
    EXPECT_EQ(m.positionOf(8503, 0, 60.51f), 61u);
}

TEST(ParamMap, SearchClampsToRange)
{
    tcParamMap m;
    // Float sets are clamped to the window too: 5000 Hz lies past row 145, the top, and is stored
    // as 1000 Hz.
    m.setFloat(3003, 0, 5000.0f, 0);
    EXPECT_EQ(m.getRaw(3003, 0), 145);
    EXPECT_EQ(m.getFloat(3003, 0), 1000.0f);
    m.setFloat(3003, 0, 5.0f, 0);
    EXPECT_EQ(m.getRaw(3003, 0), 8);
    EXPECT_EQ(m.getFloat(3003, 0), 20.0f);
    // setRaw clamps into [minPosition, maxPosition].
    m.setRaw(3005, 0, 3, 0);
    EXPECT_EQ(m.getRaw(3005, 0), 145);
    m.setRaw(3005, 0, 300, 0);
    EXPECT_EQ(m.getRaw(3005, 0), 249);
    // Negative raw values clamp to the window minimum as well.
    m.setRaw(3005, 0, -4, 0);
    EXPECT_EQ(m.getRaw(3005, 0), 145);
}

TEST(ParamMap, TableSearchAlgorithm)
{
    // A four-row table; search depth 2 covers its 4 rows.
    const tcValueRow rows4[4] = {{1.0f, "a"}, {2.0f, "b"}, {4.0f, "c"}, {8.0f, "d"}};
    // The depth is log2 of the size for the powers of two shown, from 4 to 4096. Sizes 2, 100 and
    // 8192 give 0.
    EXPECT_EQ(tableSearchDepth(4), 2u);
    EXPECT_EQ(tableSearchDepth(256), 8u);
    EXPECT_EQ(tableSearchDepth(4096), 12u);
    EXPECT_EQ(tableSearchDepth(2), 0u);
    EXPECT_EQ(tableSearchDepth(100), 0u);
    EXPECT_EQ(tableSearchDepth(8192), 0u);
    // Values below the first row return row 0, and values above the last row return the last row.
    EXPECT_EQ(tableSearch(rows4, 4, 2, 0.0f), 0u); // below every row
    EXPECT_EQ(tableSearch(rows4, 4, 2, 1.4f), 0u);
    EXPECT_EQ(tableSearch(rows4, 4, 2, 1.5f), 0u); // tie: lower row
    EXPECT_EQ(tableSearch(rows4, 4, 2, 1.6f), 1u);
    EXPECT_EQ(tableSearch(rows4, 4, 2, 3.0f), 1u); // tie
    EXPECT_EQ(tableSearch(rows4, 4, 2, 6.0f), 2u); // tie
    EXPECT_EQ(tableSearch(rows4, 4, 2, 7.0f), 3u);
    EXPECT_EQ(tableSearch(rows4, 4, 2, 100.0f), 3u); // last row
    // With depth 0 the search makes no steps and answers row 0 whatever the value.
    EXPECT_EQ(tableSearch(rows4, 4, 0, 7.0f), 0u);   // depth 0: always row 0
    // Every row of every real table finds itself.
    for (int t = 1; t < static_cast<int>(tcTableId::Count); ++t) {
        const tcValueTable &vt = valueTable(static_cast<tcTableId>(t));
        const uint32_t depth = tableSearchDepth(vt.size);
        for (uint32_t i = 0; i < vt.meaningfulRows; ++i) {
            const uint32_t found = tableSearch(vt.rows, vt.size, depth, vt.rows[i].value);
            EXPECT_EQ(vt.rows[found].value, vt.rows[i].value) << vt.name << " " << i;
            // Exp Ratio repeats values, so the row found may be a different row holding the same
            // value; every other table must find row i itself.
            if (t != static_cast<int>(tcTableId::ExpRatio)) {
                EXPECT_EQ(found, i) << vt.name;
            }
        }
    }
}

TEST(ParamMap, FloatWithoutTable)
{
    // A float with no table spreads 256 positions evenly over min..max. With the range 0..10, each
    // unit is 25.5 positions.
    MAP_FLOAT f(1, 0, "line", 5.0f, 0.0f, 10.0f, nullptr, 0);
    EXPECT_EQ(f.minPosition, 0u);
    EXPECT_EQ(f.maxPosition, 255u);
    EXPECT_EQ(f.getPosition(), 128u); // trunc(5 * 25.5 + 0.5)
    EXPECT_FLOAT_EQ(f.valueAt(255), 10.0f);
    // Position 51 maps to 51 / 25.5 = 2.0.
    EXPECT_FLOAT_EQ(f.valueAt(51), 2.0f);
    EXPECT_EQ(f.formatValue(), "+5.0");
    // Values outside the range clamp to position 0 or position 255.
    EXPECT_EQ(f.positionOf(-3.0f), 0u);
    EXPECT_EQ(f.positionOf(30.0f), 255u);
    // reset returns true only when it actually moves the value back to the default.
    EXPECT_FALSE(f.reset());
    EXPECT_TRUE(f.setPosition(0));
    EXPECT_TRUE(f.reset());
    EXPECT_EQ(f.getPosition(), 128u);
    EXPECT_EQ(f.kind(), 1);
}

TEST(ParamMap, EntryClasses)
{
    // The default of 7 lies above the maximum of 4 and is clamped to it. Minimum 1 and channel 1
    // are checked below.
    MAP_INT i(9, 1, "int", 7, 1, 4, nullptr, 0);
    EXPECT_EQ(i.getValue(), 4u); // default clamped
    EXPECT_EQ(i.defaultValue, 4u);
    EXPECT_EQ(i.formatValue(), "4");
    EXPECT_TRUE(i.setValue(2));
    EXPECT_TRUE(i.setValue(0xFFFFFFFFu)); // unsigned compare: -1 is above max
    EXPECT_EQ(i.getValue(), 4u);
    // 0 lies below the minimum and clamps to 1. The value still changed, so the set returns true.
    EXPECT_TRUE(i.setValue(0));
    EXPECT_EQ(i.getValue(), 1u);
    EXPECT_TRUE(i.reset());
    EXPECT_EQ(i.kind(), 2);
    EXPECT_EQ(i.channel, 1);
    // A bool entry formats as "In" or "Out", and reset reports true only when the value changed.
    MAP_BOOL b(3, 0, "bool", true);
    EXPECT_EQ(b.formatValue(), "In");
    EXPECT_TRUE(b.setValue(false));
    EXPECT_EQ(b.formatValue(), "Out");
    EXPECT_TRUE(b.reset());
    EXPECT_FALSE(b.reset());
    EXPECT_EQ(b.kind(), 3);
}

// ---- Raw, int and bool ----------------------------------------------------

TEST(ParamMap, RawAndKinds)
{
    tcParamMap m;
    // Stereo off, so each channel keeps its own value.
    m.setBool(1000, 0, false, 0);
    EXPECT_EQ(m.getRaw(2007, 0), 0);
    // Any nonzero raw value on a bool stores 1, and a bool's raw window is 0..1.
    EXPECT_TRUE(m.setRaw(2007, 0, 7, 0));
    EXPECT_TRUE(m.getBool(2007, 0));
    EXPECT_EQ(m.getRaw(2007, 0), 1);
    EXPECT_EQ(m.getRawMin(2007, 0), 0);
    EXPECT_EQ(m.getRawMax(2007, 0), 1);
    EXPECT_EQ(m.getRawMin(9005, 0), 0);
    EXPECT_EQ(m.getRawMax(9005, 0), 3);
    EXPECT_EQ(m.getRawMin(2008, 0), 0); // ints: 0
    EXPECT_EQ(m.getRawMax(2008, 0), 4);
    // 9 is clamped to the maximum, 3.
    m.setInt(9005, 0, 9, 0);
    EXPECT_EQ(m.getInt(9005, 0), 3);
    EXPECT_EQ(m.formatLabel(9005, 0), "4.5K    ");
    m.setInt(9006, 1, 0, 0);
    EXPECT_EQ(m.formatLabel(9006, 1), "de 75uS ");
    m.setInt(2008, 1, 0, 0);
    // 2008's minimum of 2 lifts 0 to 2.
    EXPECT_EQ(m.getInt(2008, 1), 2);
    m.setRaw(2008, 1, 4, 0);
    EXPECT_EQ(m.formatLabel(2008, 1), "pre 75uS");
    m.setInt(1001, 0, 1, 0);
    EXPECT_EQ(m.formatLabel(1001, 0), "ZidOrora");
    // Typed setters leave other kinds alone.
    EXPECT_FALSE(m.setFloat(2000, 0, 2.0f, 0));
    EXPECT_FALSE(m.setInt(2002, 0, 3, 0));
    EXPECT_FALSE(m.setBool(2002, 0, true, 0));
    // A getter of the wrong kind returns 0, and a failed set leaves the value untouched.
    EXPECT_EQ(m.getInt(2002, 0), 0);
    EXPECT_EQ(m.getFloat(2000, 0), 0.0f);
}

TEST(ParamMap, BoolFrontPanelTexts)
{
    struct B
    {
        uint16_t id;
        const char *on, *off;
    };
    const B texts[] = {
        {2005, "PHASE - ", "PHASE + "},
        {2006, "PHASE - ", "PHASE + "},
        {2009, "M/S     ", "L/R     "},
        {9007, "M/S     ", "L/R     "},
        {3000, "HPF  IN ", "HPF  OUT"},
        {3001, "NTCH IN ", "NTCH OUT"},
        {3002, "LPF  IN ", "LPF  OUT"},
        {4000, "EXP  IN ", "EXP  OUT"},
        {5000, "DESS IN ", "DESS OUT"},
        {6000, "EQ-->DYN", "DYN-->EQ"},
        {6001, "PEQ  IN ", "PEQ  OUT"},
        {6002, "LOW  IN ", "LOW  OUT"},
        {6003, "MID1 IN ", "MID1 OUT"},
        {6004, "MID2 IN ", "MID2 OUT"},
        {6005, "HI   IN ", "HI   OUT"},
        {7000, "AGC  IN ", "AGC  OUT"},
        {7500, "AGC  IN ", "AGC  OUT"},
        {8000, "COMP IN ", "COMP OUT"},
        {8500, "LIM  IN ", "LIM  OUT"},
        {9000, "LIM  IN ", "LIM  OUT"},
        {8512, "SOFT CLP", "HARD CLP"},
        {8513, "SOFT CLP", "HARD CLP"},
        {8514, "SOFT CLP", "HARD CLP"},
        {9010, "CLIP IN ", "CLIP OUT"},
        {9011, "LINK IN ", "LINK OUT"},
        {1000, "In", "Out"},
        {2007, "In", "Out"},
    };
    tcParamMap m;
    int bools = 0;
    for (const auto &r : kCatalogue)
        bools += r.kind == KIND_BOOL;
    // The table must cover every bool in the catalogue exactly once.
    EXPECT_EQ(bools, static_cast<int>(std::size(texts)));
    for (const B &t : texts) {
        for (uint16_t ch = 0; ch < 2; ++ch) {
            // Both texts are checked on both channels; Stereo is on by default, so each set writes
            // both channels.
            m.setBool(t.id, ch, true, 0);
            EXPECT_EQ(m.formatLabel(t.id, ch), t.on) << t.id;
            m.setBool(t.id, ch, false, 0);
            EXPECT_EQ(m.formatLabel(t.id, ch), t.off) << t.id;
        }
    }
    m.setBool(1000, 0, true, 0);
    char out[9];
    // The buffer overload gives the same text as the string form; 6000 was left false by the loop
    // above.
    m.formatLabel(6000, 0, out);
    EXPECT_STREQ(out, "DYN-->EQ");
}

// ---- The Stereo link and the callback ---------------------------------------

TEST(ParamMap, StereoLinkSetsBothChannelsChannelZeroFirst)
{
    // With Stereo (1000) on, a set on either channel writes both, and callbacks arrive for channel
    // 0 first, with the caller's origin.
    tcParamMap m;
    Recorder rec;
    rec.attach(m);
    ASSERT_TRUE(m.getBool(1000, 0));
    EXPECT_TRUE(m.setFloat(6006, 1, 1000.0f, 1));
    EXPECT_EQ(m.getFloat(6006, 0), 1000.0f);
    EXPECT_EQ(m.getFloat(6006, 1), 1000.0f);
    EXPECT_EQ(rec.changes, (std::vector<Change>{{6006, 0, 1}, {6006, 1, 1}}));

    // Only the channel that differs reports.
    rec.changes.clear();
    // Makes the channels differ while unlinked, then links them again before the raw set.
    m.setBool(1000, 0, false, 0);
    m.setFloat(6006, 1, 2000.0f, 0);
    m.setBool(1000, 0, true, 0);
    rec.changes.clear();
    // Channel 1 already holds this row, so only channel 0 changes and calls back.
    m.setRaw(6006, 0, m.getRaw(6006, 1), 2);
    EXPECT_EQ(rec.changes, (std::vector<Change>{{6006, 0, 2}}));
}

TEST(ParamMap, StereoOffSetsOnlyTheAskedChannel)
{
    tcParamMap m;
    Recorder rec;
    rec.attach(m);
    EXPECT_TRUE(m.setBool(1000, 1, false, 0));
    EXPECT_EQ(rec.changes, (std::vector<Change>{{1000, 0, 0}})); // shared entry reports once
    rec.changes.clear();
    EXPECT_TRUE(m.setFloat(6006, 1, 1000.0f, 0));
    // Channel 0 keeps its default of 50 Hz.
    EXPECT_EQ(m.getFloat(6006, 0), 50.0f);
    EXPECT_EQ(m.getFloat(6006, 1), 1000.0f);
    EXPECT_EQ(rec.changes, (std::vector<Change>{{6006, 1, 0}}));
    rec.changes.clear();
    EXPECT_TRUE(m.setInt(9005, 0, 2, 1));
    EXPECT_TRUE(m.setBool(3000, 1, true, 2));
    EXPECT_TRUE(m.setRaw(4003, 0, 3, 0));
    EXPECT_EQ(rec.changes, (std::vector<Change>{{9005, 0, 1}, {3000, 1, 2}, {4003, 0, 0}}));
    // The set on channel 0 did not reach channel 1, which keeps 0.
    EXPECT_EQ(m.getInt(9005, 1), 0);
    EXPECT_FALSE(m.getBool(3000, 0));
    // A shared id without the link reports the asked channel.
    rec.changes.clear();
    m.setFloat(2004, 1, 3.0f, 0);
    EXPECT_EQ(rec.changes, (std::vector<Change>{{2004, 1, 0}}));
    EXPECT_EQ(m.getFloat(2004, 0), 3.0f);
}

TEST(ParamMap, SharedEntryUnderLinkReportsOnce)
{
    tcParamMap m;
    Recorder rec;
    rec.attach(m);
    // Even with the link on, a shared id has one entry and reports it once, as channel 0.
    EXPECT_TRUE(m.setBool(9011, 1, true, 1));
    EXPECT_EQ(rec.changes, (std::vector<Change>{{9011, 0, 1}}));
}

TEST(ParamMap, SameValueNoCallback)
{
    tcParamMap m;
    Recorder rec;
    rec.attach(m);
    EXPECT_FALSE(m.setFloat(6006, 0, 50.0f, 0));
    // 50.2 maps to the same row as 50, so nothing changes.
    EXPECT_FALSE(m.setFloat(6006, 0, 50.2f, 0)); // nearest row is the same
    EXPECT_FALSE(m.setInt(2000, 1, 1, 0));
    EXPECT_FALSE(m.setBool(1000, 0, true, 0));
    EXPECT_FALSE(m.setRaw(3003, 0, m.getRaw(3003, 0), 0));
    EXPECT_FALSE(m.setInt(2000, 0, 0, 0)); // clamps to 1, unchanged
    EXPECT_TRUE(rec.changes.empty());
}

TEST(ParamMap, ValueFromProcessorBetweenRows)
{
    tcParamMap m;
    // 10.3 lies between the Depth rows 10.0 and 10.5 and is nearer 10.5 (0.2 against 0.3). The
    // stored row and its label both say 10.5.
    m.setFloat(4003, 1, 10.3f, 1);
    EXPECT_EQ(m.getFloat(4003, 1), 10.5f);
    EXPECT_EQ(m.formatLabel(4003, 1), "+10.5 dB");
}

// ---- Bulk operations ------------------------------------------------------

TEST(ParamMap, CopyFromIsSilentAndComplete)
{
    tcParamMap a, b;
    a.setBool(1000, 0, false, 0);
    a.setFloat(6006, 1, 123.0f, 0);
    a.setInt(9005, 0, 2, 0);
    a.setBool(8512, 1, false, 0);
    a.setFloat(2004, 0, -5.0f, 0);
    Recorder rec;
    rec.attach(b);
    // copyFrom copies every raw position without any callback, so both CRCs come out equal.
    b.copyFrom(a);
    EXPECT_TRUE(rec.changes.empty());
    for (const auto &r : kCatalogue)
        for (uint16_t ch = 0; ch < 2; ++ch)
            EXPECT_EQ(a.getRaw(r.id, ch), b.getRaw(r.id, ch)) << r.id << "/" << ch;
    uint32_t c1, n1, c2, n2;
    a.settingsCrc(c1, n1);
    b.settingsCrc(c2, n2);
    EXPECT_EQ(c1, c2);
    a.inputCrc(c1, n1);
    b.inputCrc(c2, n2);
    EXPECT_EQ(c1, c2);
}

TEST(ParamMap, CopyChannelRejectsBadChannels)
{
    tcParamMap m;
    m.setBool(1000, 0, false, 0);
    m.setFloat(6006, 0, 1000.0f, 0);
    Recorder rec;
    rec.attach(m);
    // Copying to the same channel, to channel 2, or from -1 is a no-op with no callbacks.
    m.copyChannel(1, 1);
    m.copyChannel(0, 2);
    m.copyChannel(-1, 0);
    EXPECT_TRUE(rec.changes.empty());
    EXPECT_EQ(m.getFloat(6006, 1), 50.0f);
}

TEST(ParamMap, CopyChannelSameSourceBalancesGains)
{
    // Stereo off. Line gain is 0 on A and 3 on B, and the input source stays at the default, LINE.
    tcParamMap m;
    m.setBool(1000, 0, false, 0);
    m.setFloat(2002, 0, 0.0f, 0);
    m.setFloat(2002, 1, 3.0f, 0);
    m.setFloat(6006, 0, 1000.0f, 0);
    m.setInt(9005, 0, 1, 0);
    m.setBool(3000, 0, true, 0);
    m.setFloat(2003, 0, 5.0f, 0); // AES gain is not copied
    Recorder rec;
    rec.attach(m);
    m.copyChannel(0, 1);
    EXPECT_EQ(m.getFloat(2004, 0), 3.0f); // b - a
    EXPECT_EQ(m.getFloat(2002, 0), 2.0f); // 1.5 + 0.3 = 1.8 -> row 2
    EXPECT_EQ(m.getFloat(2002, 1), 2.0f);
    EXPECT_EQ(m.getFloat(6006, 1), 1000.0f);
    EXPECT_EQ(m.getInt(9005, 1), 1);
    EXPECT_TRUE(m.getBool(3000, 1));
    EXPECT_EQ(m.getFloat(2003, 1), 0.0f);
    for (const Change &c : rec.changes)
        EXPECT_EQ(c.origin, 0);
    // The offset callback comes before the others, and every callback carries origin 0.
    EXPECT_EQ(rec.changes.front(), (Change{2004, 0, 0}));
    // 0.5 dB apart on AES: (0 + 0.5) * 0.5 + 0.3 = 0.55 -> row 0.5.
    m.setInt(2000, 0, 2, 0);
    m.setInt(2000, 1, 2, 0);
    m.setFloat(2003, 0, 0.0f, 0);
    m.setFloat(2003, 1, 0.5f, 0);
    m.copyChannel(1, 0);
    EXPECT_EQ(m.getFloat(2003, 0), 0.5f);
    EXPECT_EQ(m.getFloat(2003, 1), 0.5f);
    EXPECT_EQ(m.getFloat(2004, 0), 0.0f); // offset 0.5 lies halfway between 1 dB rows: the lower
}

TEST(ParamMap, CopyChannelDifferentSources)
{
    tcParamMap m;
    m.setBool(1000, 0, false, 0);
    m.setInt(2000, 0, 2, 0); // AES on A
    m.setInt(2000, 1, 1, 0); // LINE on B
    m.setFloat(2003, 0, 4.5f, 0);
    m.setFloat(2002, 1, 7.0f, 0);
    m.setFloat(2004, 0, 6.0f, 0);
    Recorder rec;
    rec.attach(m);
    m.copyChannel(0, 1);
    // When the sources differ, the offset is zeroed directly and raises no callback.
    EXPECT_EQ(m.getFloat(2004, 0), 0.0f); // set directly...
    for (const Change &c : rec.changes)
        EXPECT_NE(c.id, 2004);            // ...without callback
    EXPECT_EQ(m.getFloat(2003, 1), 4.5f); // the source's gain copied
    EXPECT_EQ(m.getFloat(2002, 1), 7.0f); // the other gain untouched
    EXPECT_EQ(m.getInt(2000, 1), 2);      // source copied in step 3
    // The first callback is the copied AES gain for channel 1.
    EXPECT_EQ(rec.changes.front(), (Change{2003, 1, 0}));
}

TEST(ParamMap, ApplyInputGainOffset)
{
    tcParamMap m;
    // Stereo off. Line gains are 2 and 9, and the offset is 4.
    m.setBool(1000, 0, false, 0);
    m.setFloat(2002, 0, 2.0f, 0);
    m.setFloat(2002, 1, 9.0f, 0);
    m.setFloat(2004, 0, 4.0f, 0);
    Recorder rec;
    rec.attach(m);
    m.applyInputGainOffset();
    // After the call, B - A equals the old offset (4 - 0 = 4), and the offset is 0. Callbacks run
    // in the order A gain, B gain, offset.
    EXPECT_EQ(m.getFloat(2002, 0), 0.0f);
    EXPECT_EQ(m.getFloat(2002, 1), 4.0f);
    EXPECT_EQ(m.getFloat(2004, 0), 0.0f);
    EXPECT_EQ(rec.changes, (std::vector<Change>{{2002, 0, 0}, {2002, 1, 0}, {2004, 0, 0}}));
    // AES source uses the AES gain.
    m.setInt(2000, 0, 2, 0);
    m.setFloat(2003, 0, 1.0f, 0);
    m.setFloat(2004, 0, -3.0f, 0);
    // The same rule applies to the AES gains: -0.5 - 2.5 = -3, the old offset.
    m.applyInputGainOffset();
    EXPECT_EQ(m.getFloat(2003, 0), 2.5f);
    EXPECT_EQ(m.getFloat(2003, 1), -0.5f);
    EXPECT_EQ(m.getFloat(2004, 0), 0.0f);
}

// ---- Summaries --------------------------------------------------------------

TEST(ParamMap, CrcOfDefaultsIsPinned)
{
    // Pinned from the rule with an independent script over the catalogue
    // defaults (PEQ 3 BW as 0.66): 206 values, 680 bytes.
    tcParamMap m;
    uint32_t crc = 0, count = 0;
    // 106 non-input ids, of which 6 are shared and fed once, while the other 100 are fed twice: 6
    // + 200 = 206 values.
    m.settingsCrc(crc, count);
    EXPECT_EQ(count, 206u);
    EXPECT_EQ(crc, 0x6F3B4A93u);
    m.inputCrc(crc, count);
    EXPECT_EQ(count, 9u);
    EXPECT_EQ(crc, 0x00E0EFD3u); // 1, 1, then five 0.0f
}

TEST(ParamMap, CrcMatchesReferenceFeed)
{
    tcParamMap m;
    m.setBool(1000, 0, false, 0);
    m.setFloat(6006, 1, 700.0f, 0);
    m.setInt(9006, 0, 4, 0);
    m.setBool(8514, 1, false, 0);
    m.setFloat(9001, 0, -3.5f, 0);
    uint32_t crc, count;
    m.settingsCrc(crc, count);
    // The map's summary must match the independent rebuild, both in CRC and in value count.
    const auto ref = referenceSettingsCrc(m);
    EXPECT_EQ(crc, ref.first);
    EXPECT_EQ(count, ref.second);
    // Swapping the two channels' values changes the CRC (order is fed A then B).
    tcParamMap s;
    s.setBool(1000, 0, false, 0);
    s.setFloat(6006, 0, 700.0f, 0);
    s.setFloat(6006, 1, 50.0f, 0);
    s.setInt(9006, 1, 4, 0);
    s.setBool(8514, 0, false, 0);
    s.setFloat(9001, 1, -3.5f, 0);
    uint32_t crc2;
    s.settingsCrc(crc2, count);
    EXPECT_NE(crc, crc2);
    // Input summary by hand: sources 2, 1; AES 1.5, 0; Line 0, -4; offset 2.
    tcParamMap in;
    in.setBool(1000, 0, false, 0);
    in.setInt(2000, 0, 2, 0);
    in.setFloat(2003, 0, 1.5f, 0);
    in.setFloat(2002, 1, -4.0f, 0);
    in.setFloat(2004, 0, 2.0f, 0);
    std::vector<uint8_t> bytes;
    feed(bytes, 2);
    feed(bytes, 1);
    feed(bytes, std::bit_cast<uint32_t>(1.5f));
    feed(bytes, std::bit_cast<uint32_t>(0.0f));
    feed(bytes, std::bit_cast<uint32_t>(0.0f));
    feed(bytes, std::bit_cast<uint32_t>(-4.0f));
    feed(bytes, std::bit_cast<uint32_t>(2.0f));
    in.inputCrc(crc, count);
    EXPECT_EQ(crc, refCrc(bytes));
    EXPECT_EQ(count, 9u);
}

TEST(ParamMap, InputSettingsOnlyInInputCrc)
{
    tcParamMap a, b;
    b.setFloat(2002, 0, 5.0f, 0);
    uint32_t ca, cb, n;
    a.settingsCrc(ca, n);
    b.settingsCrc(cb, n);
    // Changing a Line gain leaves the settings summary unchanged, because 2002 is an input
    // setting, while the input summary changes.
    EXPECT_EQ(ca, cb);
    a.inputCrc(ca, n);
    b.inputCrc(cb, n);
    EXPECT_NE(ca, cb);
    // Any other value changes the settings summary.
    b.setBool(2005, 0, true, 0);
    a.settingsCrc(ca, n);
    b.settingsCrc(cb, n);
    EXPECT_NE(ca, cb);
}

// ---- Flags ------------------------------------------------------------------

TEST(ParamFlags, MarkClearShared)
{
    tcParamFlags f;
    EXPECT_FALSE(f.anyMarked());
    f.mark(6006, 1);
    // Marks are kept per channel for per-channel ids.
    EXPECT_TRUE(f.isMarked(6006, 1));
    EXPECT_FALSE(f.isMarked(6006, 0));
    EXPECT_TRUE(f.anyMarked());
    f.mark(2004, 1); // shared ids share one byte
    EXPECT_TRUE(f.isMarked(2004, 0));
    f.clear(2004, 0);
    EXPECT_FALSE(f.isMarked(2004, 1));
    // take clears the mark it reports, so afterwards nothing is marked.
    EXPECT_TRUE(f.take(6006, 1));
    EXPECT_FALSE(f.take(6006, 1));
    EXPECT_FALSE(f.anyMarked());
    f.mark(7001, 0); // unknown id: ignored
    EXPECT_FALSE(f.isMarked(7001, 0));
    EXPECT_FALSE(f.anyMarked());
    f.mark(1000, 0);
    f.clearAll();
    EXPECT_FALSE(f.anyMarked());
}

// Change routing as the main window installs it: marks follow the origin.
TEST(ParamFlags, RoutingByOrigin)
{
    tcParamMap m;
    tcParamFlags send, refresh;
    m.setChangeCallback([&](uint16_t id, uint16_t ch, int origin) {
        // Origin 0 marks only for sending, 1 only for refresh, and 2 for both; any other origin
        // marks nothing, as 5 shows below.
        if (origin == 0 || origin == 2)
            send.mark(id, ch);
        if (origin == 1 || origin == 2)
            refresh.mark(id, ch);
    });
    m.setFloat(6007, 0, 900.0f, 0);
    EXPECT_TRUE(send.isMarked(6007, 0));
    EXPECT_TRUE(send.isMarked(6007, 1)); // Stereo on
    EXPECT_FALSE(refresh.anyMarked());
    m.setFloat(6007, 0, 900.0f, 1); // no change, no mark
    EXPECT_FALSE(refresh.anyMarked());
    m.setFloat(6007, 0, 1000.0f, 1);
    EXPECT_TRUE(refresh.isMarked(6007, 1));
    send.clearAll();
    refresh.clearAll();
    // Origin 2 marks in both sets.
    m.setBool(3000, 0, true, 2);
    EXPECT_TRUE(send.isMarked(3000, 0));
    EXPECT_TRUE(refresh.isMarked(3000, 0));
    send.clearAll();
    // Origin 5 changes the value but marks nothing.
    m.setBool(3000, 0, false, 5);
    EXPECT_FALSE(send.anyMarked());
}
