// The preset store: preset record and table, preset files, the folder order file and the
// quick-save slot.
#include "store/presetfile.h"
#include "store/presetorder.h"
#include "store/tcpresetentry.h"
#include "store/tcpresettable.h"
#include "store/tcquicksave.h"

#include "model/tcparammap.h"
#include "tests/common/testfiles.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

// The fixture folder ends with a slash, so file names are appended directly, and kData on its own
// names the folder.
const QString kData = QStringLiteral(RN38_TEST_DATA "/store/");

using testfiles::readAll;
using testfiles::writeAll;

// Splitting "a\nb\n" gives "a", "b" and an empty piece; dropping only a last empty piece yields
// one entry per written line.
QList<QByteArray> linesOf(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Sets every parameter of `map` to a seeded random legal value; Stereo as given (with
// Stereo on, both channels get the same values through the link).
void randomise(tcParamMap &map, uint32_t seed, bool stereo)
{
    // The draws follow the fixed id and channel order, so a given seed always produces the same
    // map.
    std::mt19937 rng(seed);
    map.setBool(PID_STEREO, 0, stereo, ORIGIN_USER);
    for (uint16_t id = tcParamMap::firstId(); id != PID_END; id = tcParamMap::nextId(id)) {
        // Stereo is skipped so it keeps the value set above, with the link already in place for
        // the later writes.
        if (id == PID_STEREO)
            continue;
        for (uint16_t ch = 0; ch < 2; ++ch) {
            if (const MAP_FLOAT *f = map.floatEntry(id, ch)) {
                std::uniform_real_distribution<float> d(f->minValue, f->maxValue);
                map.setFloat(id, ch, d(rng), ORIGIN_USER);
            } else if (const MAP_INT *i = map.intEntry(id, ch)) {
                std::uniform_int_distribution<uint32_t> d(i->minValue, i->maxValue);
                map.setInt(id, ch, int32_t(d(rng)), ORIGIN_USER);
            } else {
                // Bools take the low bit of one generator draw.
                map.setBool(id, ch, (rng() & 1) != 0, ORIGIN_USER);
            }
        }
    }
}

// Floats are left out because the file stores them to two decimals, so only ints and bools must
// survive a round trip exactly.
void expectSameIntsAndBools(const tcParamMap &a, const tcParamMap &b)
{
    for (uint16_t id = tcParamMap::firstId(); id != PID_END; id = tcParamMap::nextId(id)) {
        for (uint16_t ch = 0; ch < 2; ++ch) {
            SCOPED_TRACE(testing::Message() << "id " << id << " ch " << ch);
            if (tcParamMap::kindOf(id) == KIND_INT)
                EXPECT_EQ(a.getInt(id, ch), b.getInt(id, ch));
            else if (tcParamMap::kindOf(id) == KIND_BOOL)
                EXPECT_EQ(a.getBool(id, ch), b.getBool(id, ch));
        }
    }
}

// Only the CRC is returned; the count of settings is dropped.
uint32_t settingsCrcOf(const tcParamMap &map)
{
    uint32_t crc = 0, count = 0;
    map.settingsCrc(crc, count);
    return crc;
}

// Runs `fn` while every write past 256 bytes fails, as on a full disk.
template <class F>
void withFullDisk(F &&fn)
{
    // Only the soft limit is lowered, so setting it back up to the saved value is allowed. With
    // SIGXFSZ ignored, a write past 256 bytes fails with an error instead of ending the process;
    // the handler is restored after the limit.
    struct rlimit old
    {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    fn();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
}

// Each test gets a fresh temporary folder, and path() joins a name to it.
class StoreDir : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// ---- preset record -------------------------------------------------------------------

TEST(PresetEntry, InitClearAndName)
{
    tcPresetEntry e;
    // A freshly built entry has used set to 1, which is why filling a table with default entries
    // leaves no empty row.
    EXPECT_EQ(e.used, 1);
    EXPECT_EQ(e.settingsCrc, 0u);
    EXPECT_EQ(e.nameString(), "");

    // The name field is a fixed eight bytes, so longer names are cut to eight.
    e.setName("ABCDEFGHIJ");
    EXPECT_EQ(std::memcmp(e.name, "ABCDEFGH", 8), 0); // all 8 used, no terminator
    EXPECT_EQ(e.nameString(), "ABCDEFGH");
    e.setName("XY");
    EXPECT_EQ(std::memcmp(e.name, "XY\0\0\0\0\0\0", 8), 0); // cleared before the copy
    EXPECT_EQ(e.displayName(), QStringLiteral("XY"));

    e.slotWord = 77;
    e.lock = 2;
    // Clears everything but slotWord; clear() below resets slotWord too.
    e.clearKeepSlotWord();
    EXPECT_EQ(e.slotWord, 77);
    EXPECT_EQ(e.used, 0);
    EXPECT_EQ(e.lock, 0);
    EXPECT_FALSE(e.isOccupied());
    e.clear();
    EXPECT_EQ(e.slotWord, 0);
}

// ---- preset table --------------------------------------------------------------------

std::array<uint8_t, tcPresetTable::kRecordSize> sampleRecord(uint8_t index)
{
    // The layout is byte 0 the row index, bytes 1 to 8 the name, byte 9 used, byte 10 lock and
    // byte 11 zero. From byte 12 come little-endian fields: two 32-bit CRCs, two extra words and
    // four 16-bit values. For example, bytes 206,0 read as a settings count of 206.
    std::array<uint8_t, tcPresetTable::kRecordSize> r{};
    r[0] = index;
    std::memcpy(&r[1], "FULLNAME", 8);
    r[9] = 1;  // used
    r[10] = 2; // factory locked
    r[11] = 0;
    const uint8_t tail[] = {0x11, 0x22, 0x33, 0x44, // settings CRC
                            0x55, 0x66, 0x77, 0x88, // input CRC
                            0xB0, 0xB1, 0xB2, 0xB3, // second extra word
                            0xA0, 0xA1, 0xA2, 0xA3, // first extra word
                            206,  0,    9,    0,    0xC0, 0xC1, 0xD0, 0xD1};
    std::memcpy(&r[12], tail, sizeof tail);
    return r;
}

TEST(PresetTable, RecordFieldsAndByteOrder)
{
    const auto rec = sampleRecord(5);
    tcPresetEntry e;
    e.slotWord = 0x1234;
    // fromRecord returns the row index taken from byte 0.
    ASSERT_EQ(tcPresetTable::fromRecord(rec, e), 5);
    EXPECT_EQ(e.nameString(), "FULLNAME");
    EXPECT_EQ(e.used, 1);
    EXPECT_EQ(e.lock, 2);
    EXPECT_EQ(e.settingsCrc, 0x44332211u);
    EXPECT_EQ(e.inputCrc, 0x88776655u);
    EXPECT_EQ(e.extraB, 0xB3B2B1B0u); // wire offset 20 holds the entry's second word
    EXPECT_EQ(e.extraA, 0xA3A2A1A0u); // wire offset 24 the first
    EXPECT_EQ(e.settingsCount, 206);
    EXPECT_EQ(e.inputCount, 9);
    EXPECT_EQ(e.extraC, 0xC1C0);
    EXPECT_EQ(e.extraD, 0xD1D0);
    EXPECT_EQ(e.slotWord, 0x1234); // never from the wire

    std::array<uint8_t, tcPresetTable::kRecordSize> out;
    // Filling out with 0xEE means any byte that toRecord leaves unwritten breaks the equality.
    out.fill(0xEE);
    tcPresetTable::toRecord(e, 5, out);
    EXPECT_EQ(out, rec);
}

TEST(PresetTable, UpdatesFromTheProcessor)
{
    tcPresetTable table;
    for (int i = 0; i < tcPresetTable::kRows; ++i)
        ASSERT_FALSE(table.row(i).isOccupied()) << i;

    // slotWord is set on the row beforehand, to show that applyRecord keeps it.
    tcPresetEntry keep = table.row(131);
    keep.slotWord = 99;
    table.setRow(131, keep);
    EXPECT_EQ(table.applyRecord(sampleRecord(131)), 131);
    EXPECT_EQ(table.row(131).slotWord, 99);
    EXPECT_EQ(table.row(131).nameString(), "FULLNAME");
    // Row 131 is accepted but 132 and 255 are refused with -1.
    EXPECT_EQ(table.applyRecord(sampleRecord(132)), -1);
    EXPECT_EQ(table.applyRecord(sampleRecord(255)), -1);

    table.setName(131, "RENAMEDXYZ");
    EXPECT_EQ(table.row(131).nameString(), "RENAMEDX");
    table.setLock(131, 1);
    EXPECT_EQ(table.row(131).lock, 1);
    EXPECT_TRUE(table.row(131).isLocked());

    table.applyRecord(sampleRecord(129));
    table.applyRecord(sampleRecord(130));
    // Clearing starts at row 130 and stops at the table end after clearing 130 and 131. It keeps
    // slotWord but resets the CRC.
    table.clearRange(130, 50); // stops after row 131
    EXPECT_TRUE(table.row(129).isOccupied());
    EXPECT_FALSE(table.row(130).isOccupied());
    EXPECT_FALSE(table.row(131).isOccupied());
    EXPECT_EQ(table.row(131).slotWord, 99);
    EXPECT_EQ(table.row(131).settingsCrc, 0u);

    table.clearRange(-1, 5); // ignored, as are out-of-range rows
    table.clearRange(132, 1);
    table.setName(500, "X");
    table.setLock(-3, 1);
    EXPECT_TRUE(table.row(129).isOccupied());
    EXPECT_FALSE(table.row(500).isOccupied());
}

TEST(PresetTable, FirstEmptyAndFirstUnlockedRow)
{
    tcPresetTable table;
    EXPECT_EQ(table.firstEmptyRow(), 0);
    for (int i = 0; i < tcPresetTable::kRows; ++i) {
        tcPresetEntry e;
        // Lock 1 marks rows 0 to 39 as locked, so the first unlocked row is 40. Setting lock 2 on
        // the rest shows that any nonzero lock counts as locked.
        e.lock = i < 40 ? 1 : 0;
        table.setRow(i, e);
    }
    EXPECT_EQ(table.firstEmptyRow(), std::nullopt);
    EXPECT_EQ(table.firstUnlockedRow(), 40);
    for (int i = 40; i < tcPresetTable::kRows; ++i)
        table.setLock(i, 2);
    EXPECT_EQ(table.firstUnlockedRow(), std::nullopt);
}

TEST(PresetTable, ThreadedReaderNeverSeesAHalfWrittenRow)
{
    // The receive thread rewrites rows while the GUI thread reads them: every row read must
    // be one record as a whole (name and CRC from the same write).
    tcPresetTable table;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (uint32_t n = 0; n < 20000 && !stop.load(); ++n) {
            // Cycling through four rows makes the reader meet rows that are being rewritten.
            auto rec = sampleRecord(uint8_t(n % 4));
            // The name becomes n as eight zero-padded digits; for example, n = 42 gives
            // "00000042". The settings CRC bytes receive n in host byte order.
            std::snprintf(reinterpret_cast<char *>(&rec[1]), 9, "%08u", n);
            std::memcpy(&rec[12], &n, 4);
            table.applyRecord(rec);
        }
    });
    int torn = 0;
    for (int k = 0; k < 20000; ++k) {
        const tcPresetEntry e = table.row(k % 4);
        if (!e.isOccupied())
            continue;
        // The name and the zero-padded CRC must show the same n; a mismatch means the fields came
        // from two different writes.
        if (e.nameString() != QByteArray::number(e.settingsCrc).rightJustified(8, '0').toStdString())
            ++torn;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(torn, 0);
}

// ---- preset file: reading ------------------------------------------------------------

struct HeaderCase
{
    const char *file;
    int result;
    const char *name;
};

TEST(PresetFile, HeaderCases)
{
    const HeaderCase cases[] = {
        {"rock_partial.rn38", PRESET_OK, "ROCK"},
        {"header_only.rn38", PRESET_OK, "HDR"},
        {"no_colon.rn38", PRESET_OK, ""},
        {"lower_case.rn38", PRESET_INVALID_FILE_TYPE, ""},
        {"empty.rn38", PRESET_INVALID_FILE_TYPE, ""},
        {"long_name.rn38", PRESET_OK, "ABCDEFGH"},
        {"junk_lines.rn38", PRESET_OK, "JUNK"},
        {"does_not_exist.rn38", PRESET_UNREADABLE, ""},
    };
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(c.file);
        tcPresetEntry header;
        // Setting a nonzero CRC first proves that reading the header resets it.
        header.settingsCrc = 7;
        EXPECT_EQ(readPresetHeader(header, kData + c.file), c.result);
        EXPECT_EQ(header.nameString(), c.name);
        EXPECT_EQ(header.used, 0); // cleared; the header alone never marks it used
        EXPECT_EQ(header.settingsCrc, 0u);

        tcParamMap map;
        tcPresetEntry full;
        EXPECT_EQ(readPresetFile(full, map, kData + c.file), c.result);
        EXPECT_EQ(full.nameString(), c.name);
        EXPECT_EQ(full.used, c.result == PRESET_OK ? 1 : 0);
        // The counts are filled in even when reading fails.
        EXPECT_EQ(full.settingsCount, 206); // filled whatever the result
        EXPECT_EQ(full.inputCount, 9);
        // The entry's CRC matches the map's computed CRC for every result, so a failed read still
        // leaves the two consistent.
        EXPECT_EQ(full.settingsCrc, settingsCrcOf(map));
    }
}

TEST(PresetFile, ResultTexts)
{
    EXPECT_EQ(presetResultText(PRESET_OK), "Success");
    EXPECT_EQ(presetResultText(PRESET_INVALID_FILE_TYPE), "Invalid File Type");
    // An unreadable file and an unknown code give the same text.
    EXPECT_EQ(presetResultText(PRESET_UNREADABLE), "Unknown Error");
    EXPECT_EQ(presetResultText(-1), "Unknown Error");
}

TEST(PresetFile, ReadsWithoutValuesLeaveTheMapAtItsDefaults)
{
    const tcParamMap defaults;
    for (const char *file : {"lower_case.rn38", "empty.rn38", "does_not_exist.rn38", "header_only.rn38"}) {
        SCOPED_TRACE(file);
        tcParamMap map;
        tcPresetEntry e;
        readPresetFile(e, map, kData + file);
        // Formatting both maps with the same entry compares every parameter through the written
        // text.
        EXPECT_EQ(formatPresetFile(e, map), formatPresetFile(e, defaults));
    }
    // A folder is not a preset file.
    tcParamMap map;
    tcPresetEntry e;
    // kData names the fixture folder itself.
    EXPECT_EQ(readPresetFile(e, map, kData), PRESET_UNREADABLE);
}

TEST(PresetFile, ReadsValuesByKind)
{
    tcParamMap map;
    tcPresetEntry e;
    ASSERT_EQ(readPresetFile(e, map, kData + "rock_partial.rn38"), PRESET_OK);
    EXPECT_EQ(map.getInt(PID_PROCMODE, 0), 1);
    EXPECT_EQ(map.getInt(PID_PROCMODE, 1), 1);
    EXPECT_EQ(map.getInt(PID_INPUT_SOURCE, 1), 2);
    EXPECT_TRUE(map.getBool(PID_FILTER_HPF_IN, 1));
    tcParamMap expected;
    expected.setFloat(PID_INPUT_LINE_GAIN, 0, 5.5f, ORIGIN_USER);
    // The expected value goes through setFloat in the same way, so the check does not depend on
    // how the map stores 5.5.
    EXPECT_FLOAT_EQ(map.getFloat(PID_INPUT_LINE_GAIN, 0), expected.getFloat(PID_INPUT_LINE_GAIN, 0));
}

TEST(PresetFile, StereoLinkMakesTheLaterChannelWin)
{
    tcParamMap map;
    tcPresetEntry e;
    ASSERT_EQ(readPresetFile(e, map, kData + "stereo_link.rn38"), PRESET_OK);
    tcParamMap at200;
    at200.setFloat(PID_FILTER_HPF_FREQ, 0, 200.0f, ORIGIN_USER);
    EXPECT_FLOAT_EQ(map.getFloat(PID_FILTER_HPF_FREQ, 0), at200.getFloat(PID_FILTER_HPF_FREQ, 0));
    EXPECT_FLOAT_EQ(map.getFloat(PID_FILTER_HPF_FREQ, 1), at200.getFloat(PID_FILTER_HPF_FREQ, 0));
}

TEST(PresetFile, JunkLinesAreSkippedOrReadAsZero)
{
    tcParamMap map;
    int changes = 0;
    std::vector<int> origins;
    // Every change made while reading passes through this callback, so the origins prove what the
    // reader uses.
    map.setChangeCallback([&](uint16_t, uint16_t, int origin) {
        ++changes;
        origins.push_back(origin);
    });
    tcPresetEntry e;
    ASSERT_EQ(readPresetFile(e, map, kData + "junk_lines.rn38"), PRESET_OK);
    EXPECT_EQ(e.nameString(), "JUNK");
    EXPECT_FALSE(map.getBool(PID_STEREO, 0));
    EXPECT_EQ(map.getInt(PID_PROCMODE, 0), 1); // the later line wins
    EXPECT_EQ(map.getInt(PID_PROCMODE, 1), 0);
    EXPECT_EQ(map.getInt(PID_INPUT_SOURCE, 0), 2);
    EXPECT_EQ(map.getInt(PID_INPUT_SOURCE, 1), 1); // empty field: 0, clamped to the minimum
    EXPECT_TRUE(map.getBool(PID_INPUT_SYMMETRY, 0));
    EXPECT_FALSE(map.getBool(PID_INPUT_SYMMETRY, 1));
    EXPECT_TRUE(map.getBool(PID_FILTER_HPF_IN, 0));
    EXPECT_FALSE(map.getBool(PID_FILTER_HPF_IN, 1));
    tcParamMap ref;
    ref.setBool(PID_STEREO, 0, false, ORIGIN_USER);
    ref.setFloat(PID_COMP_1_THRESH, 0, -45.5f, ORIGIN_USER);
    ref.setFloat(PID_COMP_1_THRESH, 1, 0.0f, ORIGIN_USER);
    EXPECT_FLOAT_EQ(map.getFloat(PID_COMP_1_THRESH, 0), ref.getFloat(PID_COMP_1_THRESH, 0));
    EXPECT_FLOAT_EQ(map.getFloat(PID_COMP_1_THRESH, 1), ref.getFloat(PID_COMP_1_THRESH, 1));
    EXPECT_GT(changes, 0);
    for (int o : origins)
        EXPECT_EQ(o, ORIGIN_BOTH);
}

TEST(PresetFile, OverlongLinesAreReadInPieces)
{
    // 1023 bytes of one line are read at once; the rest reads as a line of its own.
    QByteArray data = "RN38 PRESET FILE:LONG: \n1000:0:0 // Stereo \n";
    // The long comment follows a valid "1001:1:1" head; ProcMode channel 1 reading 1 shows that
    // the head survived.
    data += "1001:1:1 //" + QByteArray(1100, 'x') + "\n";
    data += QByteArray(1023 - 5, 'y') + "\n2007:1:1\n"; // exactly fills one read
    QByteArray tail = "2000:2:2 // after long";
    // 1023 z's fill one read exactly, so the following "2000:2:2" text is parsed as a line of its
    // own and sets Input Source channel 1 to 2.
    data += QByteArray(1023, 'z') + tail + "\n"; // the piece after 1023 is a line
    tcParamMap map;
    tcPresetEntry e;
    ASSERT_EQ(readPresetData(e, map, data), PRESET_OK);
    EXPECT_EQ(map.getInt(PID_PROCMODE, 1), 1);
    EXPECT_TRUE(map.getBool(PID_INPUT_SYMMETRY, 1));
    EXPECT_EQ(map.getInt(PID_INPUT_SOURCE, 1), 2);
}

TEST(PresetFile, TruncatedFileKeepsWhatWasRead)
{
    tcParamMap source;
    randomise(source, 7, false);
    tcPresetEntry rec;
    rec.setName("CUT");
    const QByteArray whole = formatPresetFile(rec, source);
    // Cut in the middle of the ProcMode line's second value field.
    const qsizetype cut = whole.indexOf("1001:") + 7;
    tcParamMap map;
    tcPresetEntry e;
    ASSERT_EQ(readPresetData(e, map, whole.left(cut)), PRESET_OK);
    EXPECT_EQ(map.getBool(PID_STEREO, 0), false);
    EXPECT_EQ(map.getInt(PID_PROCMODE, 0), source.getInt(PID_PROCMODE, 0));
    const tcParamMap defaults;
    EXPECT_EQ(map.getInt(PID_INPUT_SOURCE, 0), defaults.getInt(PID_INPUT_SOURCE, 0));
}

// ---- preset file: writing ------------------------------------------------------------

TEST(PresetFile, WrittenShape)
{
    tcParamMap map;
    map.setBool(PID_STEREO, 0, false, ORIGIN_USER);
    map.setFloat(PID_INPUT_LINE_GAIN, 0, 0.0f, ORIGIN_USER);
    map.setFloat(PID_INPUT_LINE_GAIN, 1, -10.0f, ORIGIN_USER);
    map.setFloat(PID_INPUT_AES_GAIN, 0, -12.0f, ORIGIN_USER);
    map.setInt(PID_INPUT_SOURCE, 1, 2, ORIGIN_USER);
    tcPresetEntry rec;
    rec.setName("ROCK");
    const QList<QByteArray> lines = linesOf(formatPresetFile(rec, map));

    // One header line plus exactly one line for each parameter.
    ASSERT_EQ(lines.size(), 1 + tcParamMap::count());
    EXPECT_EQ(lines[0], "RN38 PRESET FILE:ROCK: ");
    EXPECT_EQ(lines[1], "1000:0:0 // Stereo ");
    EXPECT_EQ(lines[2], "1001:0:0 // ProcMode ");
    EXPECT_EQ(lines[3], "2000:1:2 // Input Source ");
    // Floats carry a sign and two decimals, channel 0 first.
    EXPECT_EQ(lines[4], "2002:+0.00:-10.00 // Input Line Gain ");
    EXPECT_TRUE(lines[5].startsWith("2003:-12.00:+0.00 // Input AES Gain")) << lines[5].constData();

    // Every id exactly once, in table order after Stereo.
    uint16_t id = tcParamMap::nextId(tcParamMap::firstId());
    for (qsizetype i = 2; i < lines.size(); ++i, id = tcParamMap::nextId(id)) {
        char want[8];
        // Ids are zero-padded to four digits and followed by a colon.
        std::snprintf(want, sizeof want, "%04u:", unsigned(id));
        EXPECT_TRUE(lines[i].startsWith(want)) << lines[i].constData();
        EXPECT_TRUE(lines[i].endsWith(" // " + QByteArray::fromStdString(map.getName(id, 0)) + " "));
    }
    // Reaching PID_END proves the lines covered every id.
    EXPECT_EQ(id, PID_END);
}

TEST(PresetFile, StereoLineCarriesChannelOneTwice)
{
    tcParamMap map; // Stereo on by default
    tcPresetEntry rec;
    EXPECT_EQ(linesOf(formatPresetFile(rec, map)).value(1), "1000:1:1 // Stereo ");
}

TEST(PresetFile, NameWithLineBreakCannotAddLines)
{
    tcParamMap map;
    tcPresetEntry rec;
    // "A\n1001:1" is exactly eight bytes, so the whole of it fits the name field.
    rec.setName("A\n1001:1");
    const QList<QByteArray> lines = linesOf(formatPresetFile(rec, map));
    // Only the part before the line break reaches the header, and the line count stays the same.
    EXPECT_EQ(lines[0], "RN38 PRESET FILE:A: ");
    EXPECT_EQ(lines.size(), 1 + tcParamMap::count());
}

class PresetRoundTrip : public ::testing::TestWithParam<std::tuple<uint32_t, bool>>
{};

TEST_P(PresetRoundTrip, IntsAndBoolsExactFloatsToTwoDecimals)
{
    const auto [seed, stereo] = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    tcParamMap source;
    randomise(source, seed, stereo);
    tcPresetEntry rec;
    rec.setName("TRIP");
    const QString file = dir.filePath("trip.rn38");
    ASSERT_TRUE(writePresetFile(rec, source, file));

    tcParamMap back;
    tcPresetEntry got;
    ASSERT_EQ(readPresetFile(got, back, file), PRESET_OK);
    EXPECT_EQ(got.nameString(), "TRIP");
    EXPECT_EQ(got.used, 1);
    expectSameIntsAndBools(source, back);
    // Written again, the re-read values give the very same text.
    EXPECT_EQ(formatPresetFile(got, back), readAll(file));
}

// Three seeds, each with Stereo on and off, give six runs.
INSTANTIATE_TEST_SUITE_P(Seeds, PresetRoundTrip, ::testing::Combine(::testing::Values(1u, 2u, 3u), ::testing::Bool()));

TEST_F(StoreDir, WriteFailuresLeaveTheOldPresetIntact)
{
    tcParamMap map;
    tcPresetEntry rec;
    rec.setName("OLD");
    const QString file = path("p.rn38");
    ASSERT_TRUE(writePresetFile(rec, map, file));
    const QByteArray old = readAll(file);

    randomise(map, 11, false);
    rec.setName("NEW");
    bool written = true;
    // A whole preset file is longer than 256 bytes, so this write always reaches the limit.
    withFullDisk([&] { written = writePresetFile(rec, map, file); });
    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(file), old);
    // No temporary file may be left beside the preset.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"p.rn38"});

    EXPECT_FALSE(writePresetFile(rec, map, path("missing/folder/p.rn38")));
    // A failed write must not create the missing folders.
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
}

// ---- names and paths -----------------------------------------------------------------

TEST(PresetNames, StripExtension)
{
    EXPECT_EQ(stripPresetExtension("Rock.rn38"), "Rock");
    // Cuts at the first ".rn38", and only in lower case, as the "a.rn38b.rn38" and ".RN38" cases
    // show.
    EXPECT_EQ(stripPresetExtension("Rock.rn38.bak"), "Rock");
    EXPECT_EQ(stripPresetExtension("a.rn38b.rn38"), "a");
    EXPECT_EQ(stripPresetExtension("Rock.RN38"), "Rock.RN38");
    EXPECT_EQ(stripPresetExtension("Rock"), "Rock");
}

TEST(PresetNames, NamesFromOutsideNeverLeaveTheFolder)
{
    const QString folder = "/data/favorites/Pop";
    struct Case
    {
        QString name;
        std::optional<QString> path;
    };
    // ".rn38" is added unless the name already ends in it, so "..rn38" stays one name in the
    // folder. Empty names, dot names, either slash, and line breaks are refused; a drive colon is
    // refused only on Windows.
    const Case cases[] = {
        {"Rock", folder + "/Rock.rn38"},
        {"Rock.rn38", folder + "/Rock.rn38"},
        {"..rn38", folder + "/..rn38"},
        {"..", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"../Rock", std::nullopt},
        {"a/b", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"..\\..\\x", std::nullopt},
#if defined(_WIN32)
        {"C:x", std::nullopt},
#else
        {"C:x", folder + "/C:x.rn38"},
#endif
        {QString("a") + QChar('\n') + "b", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(presetFilePath(folder, c.name), c.path);
    }

    // A header name is just a name: it cannot pick where a copy is written.
    tcPresetEntry e;
    ASSERT_EQ(readPresetHeader(e, kData + "traversal_name.rn38"), PRESET_OK);
    // The fixture's header name is cut to eight bytes, "../../et", and presetFilePath still
    // refuses it.
    EXPECT_EQ(e.nameString(), "../../et");
    EXPECT_EQ(presetFilePath(folder, e.displayName()), std::nullopt);
}

// ---- applying ------------------------------------------------------------------------

TEST(PresetApply, CopiesEveryValueWithOriginBothAndInputOnlyWhenAsked)
{
    tcParamMap src;
    randomise(src, 5, false);
    for (bool withInput : {false, true}) {
        SCOPED_TRACE(withInput);
        tcParamMap dest;
        // A default map is the expected value for input settings when they are not copied.
        const tcParamMap before;
        std::vector<int> origins;
        dest.setChangeCallback([&](uint16_t, uint16_t, int origin) { origins.push_back(origin); });
        applyPresetMap(dest, src, withInput);
        ASSERT_FALSE(origins.empty());
        for (int o : origins)
            ASSERT_EQ(o, ORIGIN_BOTH);
        for (uint16_t id = tcParamMap::firstId(); id != PID_END; id = tcParamMap::nextId(id)) {
            // Without withInput, input settings must keep their defaults; every other id matches
            // the source raw value.
            const tcParamMap &want = (!withInput && tcParamMap::isInputSetting(id)) ? before : src;
            for (uint16_t ch = 0; ch < 2; ++ch) {
                SCOPED_TRACE(testing::Message() << "id " << id << " ch " << ch);
                EXPECT_EQ(dest.getRaw(id, ch), want.getRaw(id, ch));
            }
        }
    }
}

TEST(PresetApply, ApplyToLiveNeedsALiveMap)
{
    tcParamMap src;
    src.setInt(PID_PROCMODE, 0, 1, ORIGIN_USER);
    tcParamMap live;
    // No target is set at this point.
    applyToLive(src, true); // no live map yet: nothing happens
    setLivePresetTarget(&live);
    applyToLive(src, true);
    // Clearing the target keeps a pointer to this local map from reaching later tests.
    setLivePresetTarget(nullptr);
    EXPECT_EQ(live.getInt(PID_PROCMODE, 0), 1);
}

// ---- order file ----------------------------------------------------------------------

TEST_F(StoreDir, OrderFileReadSkipsEmptyLinesKeepsDuplicates)
{
    const QString folder = m_dir.path();
    EXPECT_TRUE(readOrder(folder).isEmpty());
    // A "\r\n" ending is read without the CR, and empty lines are dropped. A line of spaces is
    // kept, and a last line without a newline is still read.
    writeAll(presetOrderPath(folder), "b.rn38\n\na.rn38\r\nb.rn38\n\n  \nlast.rn38");
    EXPECT_EQ(readOrder(folder), (QStringList{"b.rn38", "a.rn38", "b.rn38", "  ", "last.rn38"}));
    EXPECT_EQ(QFileInfo(presetOrderPath(folder)).fileName(), "rn38_pset_idx.txt");
}

TEST_F(StoreDir, OrderFileOperations)
{
    const QString folder = m_dir.path();
    const QString file = presetOrderPath(folder);

    EXPECT_TRUE(orderAdd(folder, "a.rn38"));
    EXPECT_TRUE(orderAdd(folder, "b.rn38"));
    EXPECT_TRUE(orderAdd(folder, "c.rn38"));
    // Adding an exact duplicate returns false and changes nothing; new names go to the end.
    EXPECT_FALSE(orderAdd(folder, "b.rn38"));
    EXPECT_TRUE(orderAdd(folder, "B.rn38")); // case-sensitive
    EXPECT_EQ(readAll(file), "a.rn38\nb.rn38\nc.rn38\nB.rn38\n");

    // c moves from third to second, giving a, c, b, B; a then moves down past c, giving c, a, b,
    // B.
    EXPECT_TRUE(orderMoveUp(folder, "c.rn38"));
    EXPECT_TRUE(orderMoveDown(folder, "a.rn38"));
    EXPECT_EQ(readOrder(folder), (QStringList{"c.rn38", "a.rn38", "b.rn38", "B.rn38"}));

    // The renamed entry keeps its position.
    EXPECT_TRUE(orderRename(folder, "a.rn38", "z.rn38"));
    EXPECT_TRUE(orderRemove(folder, "B.rn38"));
    EXPECT_EQ(readOrder(folder), (QStringList{"c.rn38", "z.rn38", "b.rn38"}));

    // Duplicates: rename touches the first, remove takes every one.
    ASSERT_TRUE(writeOrder(folder, {"d.rn38", "x.rn38", "d.rn38"}));
    EXPECT_TRUE(orderRename(folder, "d.rn38", "e.rn38"));
    EXPECT_EQ(readOrder(folder), (QStringList{"e.rn38", "x.rn38", "d.rn38"}));
    EXPECT_TRUE(orderRemove(folder, "d.rn38"));
    EXPECT_EQ(readOrder(folder), (QStringList{"e.rn38", "x.rn38"}));
}

TEST_F(StoreDir, OrderOperationsThatChangeNothingLeaveTheFileUntouched)
{
    const QString folder = m_dir.path();
    const QString file = presetOrderPath(folder);
    // Blank lines would vanish on any rewrite, so they show whether the file was written.
    const QByteArray original = "first.rn38\n\nmid.rn38\n\nlast.rn38\n";
    writeAll(file, original);
    EXPECT_FALSE(orderMoveUp(folder, "first.rn38"));
    EXPECT_FALSE(orderMoveDown(folder, "last.rn38"));
    EXPECT_FALSE(orderMoveUp(folder, "absent.rn38"));
    EXPECT_FALSE(orderMoveDown(folder, "absent.rn38"));
    EXPECT_FALSE(orderRename(folder, "absent.rn38", "x.rn38"));
    EXPECT_FALSE(orderAdd(folder, "mid.rn38"));
    // Rename matches case-sensitively, so "FIRST.rn38" is absent.
    EXPECT_FALSE(orderRename(folder, "FIRST.rn38", "x.rn38"));
    EXPECT_EQ(readAll(file), original);
}

TEST_F(StoreDir, OrderEntriesThatAreNotPlainFileNamesAreDropped)
{
    const QString folder = m_dir.path();
    // Entries with line breaks or path parts are dropped, and the write still succeeds.
    ASSERT_TRUE(writeOrder(folder, {"a.rn38", "evil\nb.rn38", "../up.rn38", "c.rn38"}));
    EXPECT_EQ(readAll(presetOrderPath(folder)), "a.rn38\nc.rn38\n");
    // An order file from elsewhere (a package) cannot smuggle in paths.
    writeAll(presetOrderPath(folder), "ok.rn38\n../../etc/x.rn38\n/abs.rn38\nsub\\x.rn38\n..\n.\nlast.rn38\n");
    // Reading applies the same filter, so an order file arriving inside a package cannot name
    // paths.
    EXPECT_EQ(readOrder(folder), (QStringList{"ok.rn38", "last.rn38"}));
}

TEST_F(StoreDir, OrderWriteFailureKeepsTheOldOrder)
{
    const QString folder = m_dir.path();
    QStringList many;
    // 100 names of about 22 bytes each come to roughly 2200 bytes, well past the 256-byte limit.
    for (int i = 0; i < 100; ++i)
        many << QString("preset number %1.rn38").arg(i);
    ASSERT_TRUE(writeOrder(folder, {"keep.rn38"}));
    bool written = true;
    withFullDisk([&] { written = writeOrder(folder, many); });
    EXPECT_FALSE(written);
    EXPECT_EQ(readOrder(folder), QStringList{"keep.rn38"});
    // A missing folder makes the write fail.
    EXPECT_FALSE(writeOrder(path("no/such/folder"), {"x.rn38"}));
}

// ---- quick save ----------------------------------------------------------------------

TEST_F(StoreDir, QuickSaveStartsFromDefaultsWithoutAFile)
{
    tcQuickSave qs(m_dir.path());
    EXPECT_EQ(qs.path(), path("qsave.rn38"));
    EXPECT_FALSE(qs.isSwapped());
    const tcParamMap defaults;
    // Without a file, the saved slot starts as a default map, so its CRC equals the defaults' CRC.
    EXPECT_EQ(qs.savedCrc(), settingsCrcOf(defaults));
    EXPECT_FALSE(QFileInfo::exists(qs.path()));
}

TEST_F(StoreDir, QuickSaveWritesTheSlotAndANewSessionReadsIt)
{
    tcParamMap live;
    randomise(live, 21, false);
    {
        // The scope ends this object, so the next one has to read the slot back from the file.
        tcQuickSave qs(m_dir.path());
        ASSERT_TRUE(qs.save(live));
        EXPECT_EQ(qs.savedCrc(), settingsCrcOf(live));
        tcPresetEntry header;
        ASSERT_EQ(readPresetHeader(header, qs.path()), PRESET_OK);
        EXPECT_EQ(header.nameString(), "QSAVE");
    }
    tcQuickSave again(m_dir.path());
    expectSameIntsAndBools(again.savedMap(), live);
    EXPECT_EQ(again.savedCrc(), settingsCrcOf(again.savedMap()));
}

TEST_F(StoreDir, QuickSaveToggleFlipsBetweenSavedAndLive)
{
    tcQuickSave qs(m_dir.path());
    tcParamMap live;
    randomise(live, 31, false);
    qs.save(live);
    const uint32_t savedCrc = settingsCrcOf(live);
    const int32_t savedSource = live.getInt(PID_INPUT_SOURCE, 1);

    randomise(live, 32, false); // the user works on
    // Forcing Input Source channel 1 to differ makes it visible that toggling carries input
    // settings as well.
    live.setInt(PID_INPUT_SOURCE, 1, savedSource == 1 ? 2 : 1, ORIGIN_USER);
    const uint32_t workCrc = settingsCrcOf(live);
    ASSERT_NE(workCrc, savedCrc);

    std::vector<int> origins;
    live.setChangeCallback([&](uint16_t, uint16_t, int origin) { origins.push_back(origin); });
    // The first toggle loads the saved values into live and keeps the working values, so a second
    // toggle brings them back.
    qs.toggle(live);
    EXPECT_TRUE(qs.isSwapped());
    EXPECT_EQ(settingsCrcOf(live), savedCrc);
    EXPECT_EQ(live.getInt(PID_INPUT_SOURCE, 1), savedSource); // input settings follow
    for (int o : origins)
        EXPECT_EQ(o, ORIGIN_BOTH);

    qs.toggle(live);
    EXPECT_FALSE(qs.isSwapped());
    EXPECT_EQ(settingsCrcOf(live), workCrc);
    EXPECT_NE(live.getInt(PID_INPUT_SOURCE, 1), savedSource);

    qs.toggle(live);
    ASSERT_TRUE(qs.isSwapped());
    randomise(live, 33, false);
    live.setChangeCallback(nullptr);
    qs.save(live); // saving ends the swap
    EXPECT_FALSE(qs.isSwapped());
}

TEST_F(StoreDir, QuickSaveWorksOnInMemoryWhenTheFileCannotBeWritten)
{
    // The folder does not exist, so the file write fails. The saved slot still holds the values in
    // memory, and toggle applies them.
    tcQuickSave qs(path("no-such-folder"));
    tcParamMap live;
    randomise(live, 41, false);
    EXPECT_FALSE(qs.save(live));
    EXPECT_EQ(qs.savedCrc(), settingsCrcOf(live));
    tcParamMap other;
    qs.toggle(other);
    EXPECT_EQ(settingsCrcOf(other), settingsCrcOf(live));
}

} // namespace
