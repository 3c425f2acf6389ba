// Control-message codec: builders, reassembly and every handler, from byte vectors.

#include "link/msgcodec.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "store/tcpresettable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Copies only the first `length` bytes of the frame's buffer, so tests compare what would go on
// the wire and not the unused rest of the storage.
Bytes toBytes(const tcMsgFrame &f) { return Bytes(f.bytes.begin(), f.bytes.begin() + f.length); }

// Sender that keeps a copy of each message and reports all n bytes as sent, so a test can check
// both the bytes and how many messages a send function split its data into.
struct Recorder final : tcMsgSender
{
    std::vector<Bytes> msgs;
    int send(const uint8_t *b, int n) override
    {
        msgs.emplace_back(b, b + n);
        return n;
    }
};

// Link events that record every callback. `grab` is what grabberMap returns: leaving it null lets
// a test check that preset values are dropped when nothing is waiting for them.
struct Events final : tcLinkEvents
{
    std::vector<tcVersionInfo> versions;
    std::vector<uint16_t> logins;
    int summaries = 0;
    std::vector<std::pair<tcFlashReply, std::string>> flash;
    tcParamMap *grab = nullptr;
    int grabDones = 0;
    std::vector<int> entries;

    void storeVersion(const tcVersionInfo &v) override { versions.push_back(v); }
    void loginResult(uint16_t r) override { logins.push_back(r); }
    void summaryChanged() override { ++summaries; }
    // Keeps the text as a std::string beside the reply so the test compares it by value.
    void flashReply(const tcFlashReply &r) override { flash.emplace_back(r, std::string(r.text)); }
    tcParamMap *grabberMap() override { return grab; }
    void grabDone() override { ++grabDones; }
    void presetEntryArrived(int i) override { entries.push_back(i); }
};

// A raw frame with the given length field and payload bytes after the code.
Bytes frame(uint16_t code, uint16_t length, std::map<std::size_t, uint8_t> bytes = {})
{
    // Header layout: two 0xA5 magic bytes, the whole-frame length at offset 2 and the code at
    // offset 4, with the payload from offset 6. The length therefore must be at least 6 here, and
    // f.at() throws on any payload offset past the frame.
    Bytes f(length, 0);
    f[0] = f[1] = 0xA5;
    putU16(f.data() + 2, length);
    putU16(f.data() + 4, code);
    for (auto [off, v] : bytes)
        f.at(off) = v;
    return f;
}

// Collects dispatched frames.
struct Collector
{
    std::vector<Bytes> frames;
    // Matches the assembler's callback shape (context pointer plus frame view) and copies the
    // bytes out, because a span only views memory it does not own.
    static void fn(void *ctx, std::span<const uint8_t> f)
    {
        static_cast<Collector *>(ctx)->frames.emplace_back(f.begin(), f.end());
    }
};

} // namespace

// ---- Builders ----------------------------------------------------------------------

TEST(LinkCodecBuild, EveryBuilderHasItsFixedLengthAndZeroedRest)
{
    const uint8_t block[3] = {7, 8, 9};
    struct Case
    {
        const char *name;
        tcMsgFrame f;
        uint16_t code;
        uint16_t length;
        std::map<std::size_t, uint8_t> set; // payload bytes that must hold these values
    };
    // Values are little-endian: 0x0102 becomes 02 01, and 60003 = 0xEA63 becomes 63 EA. The preset
    // name keeps only eight of its ten letters (offsets 7..14), and byte 15 stays zero. The flash
    // block's 1036 bytes are a 12-byte header plus a 1024-byte data area.
    const std::vector<Case> cases = {
        {"version query", buildVersionQuery(), 1, 6, {}},
        {"preset fetch", buildPresetFetch(131), 3, 8, {{6, 131}}},
        {"preset name",
         buildPresetName(4, "ABCDEFGHIJ"),
         7,
         16,
         {{6, 4}, {7, 'A'}, {8, 'B'}, {9, 'C'}, {10, 'D'}, {11, 'E'}, {12, 'F'}, {13, 'G'}, {14, 'H'}}},
        {"preset name short", buildPresetName(9, "Hi"), 7, 16, {{6, 9}, {7, 'H'}, {8, 'i'}}},
        {"preset clear", buildPresetClear(0x0102, 0x0304), 8, 10, {{6, 2}, {7, 1}, {8, 4}, {9, 3}}},
        {"preset take", buildPresetTake(17), 10, 8, {{6, 17}}},
        {"meter start", buildMeterStart(60003, 5), 11, 10, {{6, 0x63}, {7, 0xEA}, {8, 5}}},
        {"preset lock", buildPresetLock(20, 2), 16, 8, {{6, 20}, {7, 2}}},
        {"flash block", buildFlashBlock(2, 3, block), 17, 1036, {{6, 2}, {8, 3}, {10, 3}, {12, 7}, {13, 8}, {14, 9}}},
        {"login", buildLogin(0xDEADBEEF), 20, 12, {{8, 0xEF}, {9, 0xBE}, {10, 0xAD}, {11, 0xDE}}},
        {"ping", buildPing(), 21, 6, {}},
        {"login result", buildLoginResult(2), 20, 12, {{6, 2}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes b = toBytes(c.f);
        ASSERT_EQ(b.size(), c.length);
        EXPECT_EQ(b[0], 0xA5);
        EXPECT_EQ(b[1], 0xA5);
        EXPECT_EQ(getU16(&b[2]), c.length);
        EXPECT_EQ(getU16(&b[4]), c.code);
        // msgFixedLength gives 0 for codes without a fixed size; only a nonzero result is checked
        // against the built length.
        if (msgFixedLength(tcMsgCode(c.code)) != 0)
            EXPECT_EQ(msgFixedLength(tcMsgCode(c.code)), c.length);
        // Every payload byte not listed in `set` must be zero, which catches stray or uncleared
        // bytes.
        for (std::size_t i = 6; i < b.size(); ++i) {
            const auto it = c.set.find(i);
            EXPECT_EQ(b[i], it == c.set.end() ? 0 : it->second) << "byte " << i;
        }
    }
}

TEST(LinkCodecBuild, FlashBlockCutsDataAt1024AndVersionInfoForms)
{
    std::vector<uint8_t> data(1500, 0x11);
    // 1500 bytes are offered, but the length word at offset 10 says 1024. The last copied byte
    // sits at 12 + 1023 = 1035, the final byte of a 1036-byte frame.
    const Bytes b = toBytes(buildFlashBlock(1, 1, data));
    EXPECT_EQ(getU16(&b[10]), 1024);
    EXPECT_EQ(b[12 + 1023], 0x11);

    const auto longForm = buildVersionInfo(1, 2, 3, "a", "b", "c");
    // The trailing true selects the 44-byte short form; the default is the 108-byte form that
    // carries all three texts.
    const auto shortForm = buildVersionInfo(1, 2, 3, "a", "b", "c", true);
    EXPECT_EQ(longForm.length, 108);
    EXPECT_EQ(shortForm.length, 44);
    const auto v = decodeVersionInfo(longForm.span());
    EXPECT_EQ(v.major, 1u);
    EXPECT_EQ(v.minor, 2u);
    EXPECT_EQ(v.build, 3u);
    EXPECT_STREQ(v.text3, "c");
}

TEST(LinkCodecBuild, NoSenderSendsNothing)
{
    auto f = buildPing();
    // With no sender, sendMessage reports -1 instead of writing anywhere.
    EXPECT_EQ(sendMessage(nullptr, f), -1);
    sendPing(nullptr); // must not crash
}

TEST(LinkCodecBuild, DirtyParametersGoWithBothChannelsAndClearTheirMarks)
{
    tcParamMap live;
    tcParamFlags flags;
    live.setBool(PID_STEREO, 0, false, ORIGIN_USER);
    live.setFloat(PID_PEQ_1_FREQ, 1, 1000.0f, ORIGIN_USER);
    live.setInt(PID_INPUT_SOURCE, 0, 2, ORIGIN_USER);
    // Only two ids are marked, one on each channel; PID_STEREO and the unmarked channels decide
    // nothing about what is sent.
    flags.mark(PID_PEQ_1_FREQ, 1);
    flags.mark(PID_INPUT_SOURCE, 0);
    Recorder rec;
    sendDirtyParams(&rec, live, flags);
    ASSERT_EQ(rec.msgs.size(), 1u);
    const Bytes &m = rec.msgs[0];
    ASSERT_EQ(m.size(), 1200u);
    // Slot 255 marks live values. In the handler tests, slot 255 writes the live map, while slot 7
    // goes to the grabber.
    EXPECT_EQ(m[6], 255);
    EXPECT_EQ(m[8], 1);
    EXPECT_EQ(m[9], 1);
    // Records are 12 bytes from offset 12: the id, then channel A's value at +4 and channel B's at
    // +8. Both channels travel even though only one of them was marked.
    ASSERT_EQ(getU16(&m[10]), 2);
    // Map order: Input Source (2000) comes before PEQ 1 Freq (6006).
    EXPECT_EQ(getU16(&m[12]), PID_INPUT_SOURCE);
    EXPECT_EQ(int32_t(getU32(&m[16])), 2);
    EXPECT_EQ(int32_t(getU32(&m[20])), live.getInt(PID_INPUT_SOURCE, 1));
    EXPECT_EQ(getU16(&m[24]), PID_PEQ_1_FREQ);
    EXPECT_EQ(getF32(&m[28]), live.getFloat(PID_PEQ_1_FREQ, 0));
    EXPECT_EQ(getF32(&m[32]), live.getFloat(PID_PEQ_1_FREQ, 1));
    EXPECT_FALSE(flags.anyMarked());

    rec.msgs.clear();
    sendDirtyParams(&rec, live, flags);
    EXPECT_TRUE(rec.msgs.empty()) << "nothing marked, nothing sent";

    // More than 99 marked ids: several messages, every one part 1 of 1.
    for (uint16_t id = tcParamMap::firstId(); id != PID_END; id = tcParamMap::nextId(id))
        flags.mark(id, 0);
    sendDirtyParams(&rec, live, flags);
    ASSERT_EQ(rec.msgs.size(), 2u);
    // A 1200-byte message holds 12 + 99 × 12 = 1200 bytes, so at most 99 records. Marking all 110
    // ids gives 99 + 11, and each message still says part 1 of 1.
    EXPECT_EQ(getU16(&rec.msgs[0][10]), 99);
    EXPECT_EQ(getU16(&rec.msgs[1][10]), 11);
    for (const auto &msg : rec.msgs) {
        EXPECT_EQ(msg[8], 1);
        EXPECT_EQ(msg[9], 1);
    }
}

TEST(LinkCodecBuild, PresetSlotIsSentInNumberedPartsAndRoundTrips)
{
    tcParamMap src;
    src.setBool(PID_STEREO, 0, false, ORIGIN_USER);
    src.setFloat(PID_PEQ_2_LIFT, 0, -6.0f, ORIGIN_USER);
    src.setFloat(PID_PEQ_2_LIFT, 1, 4.0f, ORIGIN_USER);
    src.setBool(PID_COMP_IN, 1, false, ORIGIN_USER);
    Recorder rec;
    // Every id is sent, marked or not. 110 records become two messages numbered part 1 of 2 and
    // part 2 of 2, both carrying slot 7.
    sendParamsAsPreset(&rec, 7, src);
    ASSERT_EQ(rec.msgs.size(), 2u);
    EXPECT_EQ(rec.msgs[0][6], 7);
    EXPECT_EQ(rec.msgs[0][8], 1);
    EXPECT_EQ(rec.msgs[0][9], 2);
    EXPECT_EQ(getU16(&rec.msgs[0][10]), 99);
    EXPECT_EQ(rec.msgs[1][8], 2);
    EXPECT_EQ(rec.msgs[1][9], 2);
    EXPECT_EQ(getU16(&rec.msgs[1][10]), 11);
    // Unused record space stays zero.
    for (std::size_t i = 12 + 11 * 12; i < 1200; ++i)
        ASSERT_EQ(rec.msgs[1][i], 0) << i;

    // Feeding both parts back through the handler with a grabber map must rebuild the same
    // settings and input CRCs. grabDone fires only on the last part.
    Events ev;
    tcParamMap grabbed;
    ev.grab = &grabbed;
    tcLinkModels m{nullptr, nullptr, nullptr, &ev};
    dispatchMessage(m, rec.msgs[0]);
    EXPECT_EQ(ev.grabDones, 0) << "part 1 of 2 does not finish the fetch";
    dispatchMessage(m, rec.msgs[1]);
    EXPECT_EQ(ev.grabDones, 1);
    uint32_t a = 0, b = 0, na = 0, nb = 0;
    src.settingsCrc(a, na);
    grabbed.settingsCrc(b, nb);
    EXPECT_EQ(a, b);
    src.inputCrc(a, na);
    grabbed.inputCrc(b, nb);
    EXPECT_EQ(a, b);
    EXPECT_EQ(grabbed.getFloat(PID_PEQ_2_LIFT, 1), src.getFloat(PID_PEQ_2_LIFT, 1));
}

TEST(LinkCodecBuild, GlobalsOnlyMarkedAndNeverNavigation)
{
    tcGlobalMap g;
    tcGlobalFlags flags;
    g.setInt(GID_DELAY, 12345, ORIGIN_USER);
    g.setBool(GID_BYPASS_B, true, ORIGIN_USER);
    flags.mark(GID_DELAY);
    flags.mark(GID_BYPASS_B);
    flags.mark(GID_ACT_CHN); // navigation: never sent by the program
    Recorder rec;
    // Passing the flags limits the message to marked globals; GID_ACT_CHN is marked but still left
    // out.
    sendGlobals(&rec, g, &flags);
    ASSERT_EQ(rec.msgs.size(), 1u);
    const Bytes &m = rec.msgs[0];
    ASSERT_EQ(m.size(), 800u);
    // Global records are 8 bytes from offset 8: the id and a 32-bit value, with a bool true sent
    // as 1.
    ASSERT_EQ(getU16(&m[6]), 2);
    // Iteration order: 5001 before 5002.
    EXPECT_EQ(getU16(&m[8]), GID_BYPASS_B);
    EXPECT_EQ(getU32(&m[12]), 1u);
    EXPECT_EQ(getU16(&m[16]), GID_DELAY);
    EXPECT_EQ(getU32(&m[20]), 12345u);
    EXPECT_FALSE(flags.isMarked(GID_DELAY));

    rec.msgs.clear();
    // Without flags and with false as the last argument, every reportable global is sent: 35
    // records.
    sendGlobals(&rec, g, nullptr, false); // the processor's full report
    ASSERT_EQ(rec.msgs.size(), 1u);
    EXPECT_EQ(getU16(&rec.msgs[0][6]), 35);
}

TEST(LinkCodecBuild, PresetEntriesRangesAndTwentyPerMessage)
{
    tcPresetTable table;
    tcPresetEntry e;
    e.setName("X");
    // Rows 0, 3, …, 129 are used: 44 rows.
    for (int i = 0; i < 132; i += 3)
        table.setRow(i, e);
    struct Case
    {
        int first, count;
        bool usedOnly;
        std::vector<int> recordsPerMessage;
    };
    // Twenty 36-byte records per message give 8 + 20 × 36 = 728 bytes. All 132 rows make 6 × 20 +
    // 12. A range that runs past row 131 (120 + 13 = 133) sends nothing at all rather than a
    // clipped part.
    const std::vector<Case> cases = {
        {0, 0, false, {}},    // count 0: nothing
        {120, 13, false, {}}, // passes 132: nothing
        {0, 132, false, {20, 20, 20, 20, 20, 20, 12}},
        {0, 132, true, {20, 20, 4}}, // 44 used rows
        {131, 1, false, {1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "+" << c.count);
        Recorder rec;
        sendPresetEntries(&rec, table, c.first, c.count, c.usedOnly);
        ASSERT_EQ(rec.msgs.size(), c.recordsPerMessage.size());
        for (std::size_t k = 0; k < rec.msgs.size(); ++k) {
            EXPECT_EQ(rec.msgs[k].size(), 728u);
            EXPECT_EQ(getU16(&rec.msgs[k][6]), c.recordsPerMessage[k]);
        }
    }
}

// ---- Reassembly -----------------------------------------------------------------------

namespace {

// A stream of mixed frames with junk in between; `expected` gets the frames in order.
Bytes mixedStream(std::vector<Bytes> &expected)
{
    Bytes s;
    // Appends the junk, then the frame, and records the frame as expected output; junk itself must
    // never appear as a frame.
    auto add = [&](const tcMsgFrame &f, const Bytes &junkBefore = {}) {
        s.insert(s.end(), junkBefore.begin(), junkBefore.end());
        const Bytes b = toBytes(f);
        s.insert(s.end(), b.begin(), b.end());
        expected.push_back(b);
    };
    add(buildLoginResult(2), {0x00});
    add(buildVersionInfo(1, 2, 3, "ap", "dsp", "x"), {0xA5, 0x00, 0x13}); // lone magic byte
    tcParamValuesBuilder p(255, 1, 1);
    p.addFloat(PID_PEQ_1_FREQ, 100.0f, 200.0f);
    // finishFrame completes an accumulating builder's frame before it is read, as every such
    // builder here requires.
    finishFrame(p.frame());
    add(p.frame());
    // A5 A5 04 00 claims length 4, below the 5-byte minimum, so the assembler must drop it and
    // find the next real frame.
    add(buildPresetName(3, "Rock"), {0xA5, 0xA5, 0x04, 0x00}); // length 4: dropped
    // 0x0801 is 2049, one past the 2048-byte maximum.
    add(buildPresetLock(1, 1), {0xA5, 0xA5, 0x01, 0x08});      // length 2049: dropped
    add(buildFlashReply(1, 2, 0, "ok"));
    add(buildPing());
    return s;
}

} // namespace

TEST(LinkCodecAssemble, SameFramesWholeByteByByteAndInRandomChunks)
{
    std::vector<Bytes> expected;
    const Bytes stream = mixedStream(expected);

    // Builds a fresh assembler for each feeding strategy, so every strategy starts from an empty
    // state.
    auto run = [&](auto feed) {
        Collector c;
        tcMsgAssembler a(&Collector::fn, &c);
        feed(a);
        return c.frames;
    };
    EXPECT_EQ(run([&](tcMsgAssembler &a) { assembleBytes(a, stream); }), expected);
    EXPECT_EQ(run([&](tcMsgAssembler &a) {
                  for (uint8_t b : stream)
                      assembleBytes(a, &b, 1);
              }),
              expected);
    for (uint32_t seed : {1u, 2u, 3u, 42u, 1234u}) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(run([&](tcMsgAssembler &a) {
                      std::mt19937 rng(seed);
                      std::size_t off = 0;
                      while (off < stream.size()) {
                          // Chunks are 1 to 700 bytes, cut short at the stream's end, so frames
                          // are split at random points across calls.
                          const std::size_t n = std::min<std::size_t>(1 + rng() % 700, stream.size() - off);
                          assembleBytes(a, std::span<const uint8_t>(stream.data() + off, n));
                          off += n;
                      }
                  }),
                  expected);
    }
}

TEST(LinkCodecAssemble, BadLengthsTruncationAndResynchronisation)
{
    const Bytes login = toBytes(buildLoginResult(2));
    struct Case
    {
        const char *name;
        Bytes stream;
        std::size_t frames;
    };
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes s;
        for (const auto &p : parts)
            s.insert(s.end(), p.begin(), p.end());
        return s;
    };
    // "A5 A5 A5" takes the third A5 as the low length byte: 0x10A5 = 4261 is too long, so only the
    // login survives. In the last case, the frame's final 0xA5 must not pair with the next A5 into
    // a header, or the junk would swallow the login.
    const std::vector<Case> cases = {
        {"length 4 then a frame", cat({{0xA5, 0xA5, 4, 0, 20, 0}, login}), 1},
        {"length 2049 then a frame", cat({{0xA5, 0xA5, 0x01, 0x08, 20, 0}, login}), 1},
        {"length 5 is the smallest frame", cat({{0xA5, 0xA5, 5, 0, 99}, login}), 2},
        {"length 2048 accepted", cat({frame(4, 2048), login}), 2},
        {"truncated frame at the end", Bytes(login.begin(), login.end() - 1), 0},
        {"A5 A5 A5 starts a length", cat({{0xA5, 0xA5, 0xA5, 0x10}, login}), 1},
        {"garbage only", Bytes(300, 0x33), 0},
        {"frame end is not a frame start", cat({frame(21, 7, {{6, 0xA5}}), {0xA5, 0x0C, 0x00}, login}), 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Collector col;
        tcMsgAssembler a(&Collector::fn, &col);
        assembleBytes(a, c.stream);
        EXPECT_EQ(col.frames.size(), c.frames);
    }
}

TEST(LinkCodecAssemble, ResetDropsAFrameCutByAReconnection)
{
    const Bytes login = toBytes(buildLoginResult(2));
    Collector col;
    tcMsgAssembler a(&Collector::fn, &col);
    // Delivers 7 of the login's 12 bytes, so a frame is half built when the reset arrives.
    assembleBytes(a, std::span<const uint8_t>(login.data(), 7));
    a.requestReset(); // the link status changed, possibly from another thread
    // After the reset, the last 5 bytes stand alone without magic and are discarded rather than
    // joined to the first 7.
    assembleBytes(a, std::span<const uint8_t>(login.data() + 7, login.size() - 7));
    EXPECT_TRUE(col.frames.empty());
    assembleBytes(a, login);
    EXPECT_EQ(col.frames.size(), 1u);
}

TEST(LinkCodecAssemble, LoginAcceptedAfterOneByteOfGarbage)
{
    Events ev;
    tcLinkModels m{nullptr, nullptr, nullptr, &ev};
    tcMsgAssembler a(&dispatchToModels, &m);
    // One junk byte, then a 12-byte frame (0x0C) with code 20 (0x14) carrying result 2 at offset
    // 6.
    const Bytes s = {0x00, 0xA5, 0xA5, 0x0C, 0x00, 0x14, 0x00, 0x02, 0x00, 0, 0, 0, 0};
    assembleBytes(a, s);
    EXPECT_EQ(ev.logins, std::vector<uint16_t>{2});
}

// ---- Handlers -------------------------------------------------------------------------

TEST(LinkCodecHandle, VersionInfoByLength)
{
    struct Case
    {
        uint16_t length;
        uint32_t major;
        const char *t1, *t2;
    };
    // The form is chosen by length: 44 has one text, 108 adds a second text at offset 44, and any
    // other length such as 60 yields major 0 and text1 "Unknown".
    for (const Case c : {Case{44, 3, "AP 3.1", ""}, Case{108, 3, "AP 3.1", "DSP 9"}, Case{60, 0, "Unknown", ""}}) {
        SCOPED_TRACE(c.length);
        // Offsets 6, 8 and 10 hold the major, minor and build numbers; text1 starts at 12 and runs
        // 32 bytes up to offset 44.
        Bytes f = frame(2, c.length, {{6, 3}, {8, 1}, {10, 7}});
        std::memcpy(&f[12], "AP 3.1", 6);
        if (c.length >= 108)
            std::memcpy(&f[44], "DSP 9", 5);
        Events ev;
        dispatchMessage({nullptr, nullptr, nullptr, &ev}, f);
        ASSERT_EQ(ev.versions.size(), 1u);
        EXPECT_EQ(ev.versions[0].major, c.major);
        EXPECT_STREQ(ev.versions[0].text1, c.t1);
        EXPECT_STREQ(ev.versions[0].text2, c.t2);
    }
    // Texts are cut to 32 characters even without a terminator.
    Bytes f = frame(2, 108);
    std::fill(f.begin() + 12, f.end(), 'x');
    Events ev;
    dispatchMessage({nullptr, nullptr, nullptr, &ev}, f);
    EXPECT_EQ(std::string(ev.versions.at(0).text1), std::string(32, 'x'));
}

TEST(LinkCodecHandle, LiveValuesLandWithOriginProcessor)
{
    tcParamMap live;
    live.setBool(PID_STEREO, 0, false, ORIGIN_USER);
    std::vector<std::tuple<uint16_t, uint16_t, int>> calls;
    live.setChangeCallback([&](uint16_t id, uint16_t ch, int origin) { calls.emplace_back(id, ch, origin); });

    // Live update: slot 255, part 1 of 1. The count at offset 10 is filled in below once all four
    // records are written.
    Bytes f = frame(4, 1200, {{6, 255}, {8, 1}, {9, 1}});
    uint8_t *r = &f[12];
    putU16(r, PID_PEQ_1_FREQ);
    putF32(r + 4, 100.0f);
    putF32(r + 8, 1000.0f);
    putU16(r + 12, PID_INPUT_SOURCE);
    putU32(r + 16, 2);
    putU32(r + 20, 1);
    putU16(r + 24, PID_COMP_IN);
    // Bool records use the low byte of each channel's 32-bit value slot.
    r[28] = 0; // off on A
    r[32] = 1;
    putU16(r + 36, 7001); // retired id: skipped
    putU16(&f[10], 4);
    Events ev;
    dispatchMessage({&live, nullptr, nullptr, &ev}, f);
    EXPECT_NEAR(live.getFloat(PID_PEQ_1_FREQ, 0), 100.0f, 5.0f);
    EXPECT_NEAR(live.getFloat(PID_PEQ_1_FREQ, 1), 1000.0f, 50.0f);
    EXPECT_EQ(live.getInt(PID_INPUT_SOURCE, 0), 2);
    EXPECT_EQ(live.getInt(PID_INPUT_SOURCE, 1), 1);
    EXPECT_FALSE(live.getBool(PID_COMP_IN, 0));
    EXPECT_TRUE(live.getBool(PID_COMP_IN, 1));
    ASSERT_FALSE(calls.empty());
    // Every change this message causes is reported with processor origin.
    for (const auto &c : calls)
        EXPECT_EQ(std::get<2>(c), ORIGIN_PROCESSOR);
    EXPECT_EQ(ev.grabDones, 0);
}

TEST(LinkCodecHandle, PresetValuesGoToTheGrabberOnly)
{
    tcParamMap live, grab;
    int liveCalls = 0;
    live.setChangeCallback([&](uint16_t, uint16_t, int) { ++liveCalls; });
    Events ev;
    tcLinkModels m{&live, nullptr, nullptr, &ev};

    Bytes f = frame(4, 1200, {{6, 7}, {8, 2}, {9, 2}});
    putU16(&f[10], 1);
    putU16(&f[12], PID_INPUT_SOURCE);
    putU32(&f[16], 2);
    putU32(&f[20], 2);
    // Slot 7, part 2 of 2. Without a grabber map the values are dropped and the fetch is not
    // finished.
    dispatchMessage(m, f); // no grabber yet: dropped
    EXPECT_EQ(ev.grabDones, 0);

    ev.grab = &grab;
    dispatchMessage(m, f);
    EXPECT_EQ(grab.getInt(PID_INPUT_SOURCE, 0), 2);
    EXPECT_EQ(liveCalls, 0);
    EXPECT_EQ(ev.grabDones, 1) << "part 2 of 2 finishes the fetch";

    // Part 1 of 2 stores values but does not count as finishing the fetch.
    f[8] = 1; // part 1 of 2
    dispatchMessage(m, f);
    EXPECT_EQ(ev.grabDones, 1);
}

TEST(LinkCodecHandle, RecordCountsAreCutToTheFrame)
{
    tcParamMap live;
    live.setBool(PID_STEREO, 0, false, ORIGIN_USER);
    // A 36-byte frame holds two records but claims 99.
    Bytes f = frame(4, 36, {{6, 255}, {8, 1}, {9, 1}});
    putU16(&f[10], 99);
    putU16(&f[12], PID_INPUT_SOURCE);
    putU32(&f[16], 2);
    putU32(&f[20], 2);
    putU16(&f[24], PID_PROCMODE);
    putU32(&f[28], 1);
    putU32(&f[32], 1);
    dispatchMessage({&live, nullptr, nullptr, nullptr}, f);
    EXPECT_EQ(live.getInt(PID_INPUT_SOURCE, 1), 2);
    EXPECT_EQ(live.getInt(PID_PROCMODE, 1), 1);

    tcGlobalMap g;
    // 8 header bytes + one 8-byte record = 16, against a claimed 50.
    Bytes gf = frame(15, 16);
    putU16(&gf[6], 50);
    putU16(&gf[8], GID_DELAY);
    putU32(&gf[12], 600);
    dispatchMessage({nullptr, &g, nullptr, nullptr}, gf);
    EXPECT_EQ(g.getInt(GID_DELAY), 600);

    tcPresetTable t;
    Events ev;
    Bytes pf = frame(6, 8 + 36 + 10); // one whole record and a piece
    putU16(&pf[6], 20);
    // Byte 0 of a preset record is its row and byte 9 its used flag. Only the whole record is
    // applied; the 10-byte tail is ignored.
    pf[8] = 5;
    pf[8 + 9] = 1;
    dispatchMessage({nullptr, nullptr, &t, &ev}, pf);
    EXPECT_EQ(ev.entries, std::vector<int>{5});
    EXPECT_EQ(t.row(5).used, 1);

    // Frames too short for their header are ignored.
    for (uint16_t code : {4, 6, 7, 8, 15, 16, 18, 20})
        dispatchMessage({&live, &g, &t, &ev}, frame(code, 6));
}

TEST(LinkCodecHandle, PresetTableMessages)
{
    tcPresetTable t;
    Events ev;
    tcLinkModels m{nullptr, nullptr, &t, &ev};

    tcPresetEntry e;
    e.setName("Jazz");
    e.lock = 1;
    e.settingsCrc = 0x11223344;
    e.inputCrc = 0x55667788;
    e.extraA = 0xAAAA0001;
    e.extraB = 0xBBBB0002;
    e.settingsCount = 206;
    e.inputCount = 9;
    tcPresetEntriesBuilder b;
    b.add(4, e);
    // Row 200 is outside the 132-row table, so the builder leaves it out and only rows 4 and 131
    // travel.
    b.add(200, e); // out of range: skipped
    b.add(131, e);
    finishFrame(b.frame());
    const Bytes f = toBytes(b.frame());
    // The extra words travel in swapped order: wire 20 is extraB, wire 24 extraA.
    EXPECT_EQ(getU32(&f[8 + 20]), 0xBBBB0002u);
    EXPECT_EQ(getU32(&f[8 + 24]), 0xAAAA0001u);
    dispatchMessage(m, f);
    EXPECT_EQ(ev.entries, (std::vector<int>{4, 131}));
    EXPECT_EQ(ev.summaries, 1);
    tcPresetEntry got = t.row(4);
    // slotWord is copied over so that the comparison covers every other field.
    got.slotWord = e.slotWord;
    EXPECT_EQ(got, e);

    // Even a message with zero records reports a summary change.
    dispatchMessage(m, toBytes(tcPresetEntriesBuilder().frame())); // zero records
    EXPECT_EQ(ev.summaries, 2);

    dispatchMessage(m, toBytes(buildPresetName(4, "Blues")));
    EXPECT_EQ(t.row(4).nameString(), "Blues");
    dispatchMessage(m, toBytes(buildPresetLock(4, 2)));
    EXPECT_EQ(t.row(4).lock, 2);
    dispatchMessage(m, toBytes(buildPresetLock(140, 1))); // ignored
    // The range from 130 runs past the last row, 131; the rows inside the table are still cleared,
    // and row 4 stays as it was.
    dispatchMessage(m, toBytes(buildPresetClear(130, 5)));
    EXPECT_EQ(t.row(131).used, 0);
    EXPECT_EQ(t.row(4).used, 1);
    dispatchMessage(m, toBytes(buildPresetClear(4, 1)));
    EXPECT_EQ(t.row(4).used, 0);
}

TEST(LinkCodecHandle, GlobalsFlashLoginAndUnknownCodes)
{
    tcGlobalMap g;
    Events ev;
    tcLinkModels m{nullptr, &g, nullptr, &ev};
    tcGlobalValuesBuilder gb;
    gb.addInt(GID_UCRC, -5);
    gb.addBool(GID_LOCKED, true);
    gb.addInt(4242, 9); // unknown: skipped
    finishFrame(gb.frame());
    dispatchMessage(m, toBytes(gb.frame()));
    EXPECT_EQ(g.getInt(GID_UCRC), -5);
    EXPECT_TRUE(g.getBool(GID_LOCKED));

    dispatchMessage(m, toBytes(buildFlashReply(3, 9, 2, "Erasing")));
    ASSERT_EQ(ev.flash.size(), 1u);
    EXPECT_EQ(ev.flash[0].first.number, 3);
    EXPECT_EQ(ev.flash[0].first.count, 9);
    EXPECT_EQ(ev.flash[0].first.status, 2);
    EXPECT_EQ(ev.flash[0].second, "Erasing");
    // Text without a terminator stops at the frame's end.
    Bytes fr = frame(18, 17, {{14, 'a'}, {15, 'b'}, {16, 'c'}});
    dispatchMessage(m, fr);
    EXPECT_EQ(ev.flash.at(1).second, "abc");

    for (uint16_t r : {0, 1, 2, 3, 4})
        dispatchMessage(m, toBytes(buildLoginResult(r)));
    EXPECT_EQ(ev.logins, (std::vector<uint16_t>{2, 3}));

    const std::size_t before = ev.versions.size() + ev.logins.size() + ev.flash.size() + std::size_t(ev.summaries);
    // Codes with no incoming handler, and codes like 999 that mean nothing, must leave every
    // recorded event unchanged.
    for (uint16_t code : {0, 1, 3, 5, 9, 10, 11, 12, 13, 14, 17, 19, 21, 22, 999})
        dispatchMessage(m, frame(code, 40, {{6, 1}, {7, 1}, {8, 1}}));
    EXPECT_EQ(ev.versions.size() + ev.logins.size() + ev.flash.size() + std::size_t(ev.summaries), before);
}
