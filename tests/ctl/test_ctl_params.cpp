// rn38ctl's pure helpers: finding parameters, reading values, preset file names and the
// backup listing.
#include "ctl/ctlparams.h"

#include "model/tcglobalmap.h"
#include "model/tcparammap.h"

#include <gtest/gtest.h>

namespace {

// Each case gives the text to look up, whether only system values may match, and the target
// expected or none. The id 1000 resolves to a parameter unless globalOnly is set. A name or id
// that no parameter has falls back to a system value even without globalOnly. Whitespace and
// letter case in names are ignored.
TEST(CtlParams, FindsTargetsByIdAndName)
{
    struct Case
    {
        const char *text;
        bool globalOnly;
        std::optional<tcCtlTarget> want;
    } cases[] = {
        {"8003", false, tcCtlTarget{false, 8003}},
        {"comp 1 thresh", false, tcCtlTarget{false, 8003}},
        {"  Comp   1  Thresh ", false, tcCtlTarget{false, 8003}},
        {"1000", false, tcCtlTarget{false, 1000}},       // Stereo: parameters first
        {"1000", true, tcCtlTarget{true, GID_PASSWORD}}, // the same id as a system value
        {"9000", true, tcCtlTarget{true, GID_ACT_PRST}},
        {"5002", false, tcCtlTarget{true, GID_DELAY}},  // no parameter has 5002
        {"delay", false, tcCtlTarget{true, GID_DELAY}}, // system names need no --global
        {"ACT_PG3", false, tcCtlTarget{true, 8003}},
        {"Comp 1 Thresh", true, std::nullopt}, // a parameter is not a system value
        {"8008x", false, std::nullopt},
        {"1234", false, std::nullopt},
        {"", false, std::nullopt},
        {"70000", false, std::nullopt},
    };
    for (const auto &c : cases) {
        // All cases share one EXPECT, so the trace labels each failure with the text that was
        // looked up.
        SCOPED_TRACE(c.text);
        const auto got = findTarget(c.text, c.globalOnly);
        EXPECT_EQ(got, c.want);
    }
    // similarNames also matches part of a name: "thresh" alone is expected to bring back "Comp 1
    // Thresh".
    EXPECT_TRUE(similarNames("thresh").contains("Comp 1 Thresh"));
    // Typing slips: the nearest names first; nothing for text far from every name.
    EXPECT_EQ(similarNames("Comp 1 Treshold").value(0), "Comp 1 Thresh");
    EXPECT_EQ(similarNames("DELYA").value(0), "DELAY");
    EXPECT_TRUE(similarNames("zzzzzzzzzzzz").isEmpty());
    // targetName maps a system target back to its name, the reverse of the lookup above.
    EXPECT_EQ(targetName({true, GID_LOCKED}), "LOCKED");
}

// Each case parses text for one target and expects either a refusal or a number, plus whether it
// was pulled into range. For example, "-90" for the compressor threshold comes back as -70 with
// clamped set. Unit suffixes scale the value, as "4.5 kHz" gives 4500. The delay is kept in tenths
// of a millisecond, so "12.55ms" is 125.5 tenths, which rounds to 126.
TEST(CtlParams, ReadsValuesSnappableClampedOrRefused)
{
    struct Case
    {
        tcCtlTarget t;
        const char *text;
        bool ok;
        double number;
        bool clamped;
    } cases[] = {
        {{false, PID_COMP_1_THRESH}, "-45.3", true, -45.3, false},
        {{false, PID_COMP_1_THRESH}, "-45.3dBFS", true, -45.3, false},
        {{false, PID_COMP_1_THRESH}, "-90", true, -70, true},
        {{false, PID_COMP_1_THRESH}, "loud", false, 0, false},
        {{false, PID_COMP_1_THRESH}, "nan", false, 0, false},
        {{false, PID_FILTER_LPF_FREQ}, "4k", true, 4000, false},
        {{false, PID_FILTER_LPF_FREQ}, "4.5 kHz", true, 4500, false},
        {{false, PID_FILTER_LPF_FREQ}, "30000", true, 20000, true},
        {{false, PID_COMP_1_ATTACK}, "1.5s", true, 1000, true},
        {{false, PID_INPUT_SOURCE}, "aes", true, 2, false},
        {{false, PID_INPUT_SOURCE}, "MIC", true, 1, true}, // outside 1..2: LINE
        {{false, PID_INPUT_SOURCE}, "0", true, 1, true},
        {{false, PID_OUTPUT_FILTER}, "nrsc 10k", true, 1, false},
        {{false, PID_OUTPUT_FILTER}, "9k", false, 0, false},
        {{false, PID_STEREO}, "off", true, 0, false},
        {{false, PID_LIMITER_IN}, "IN", true, 1, false},
        {{false, PID_LIMITER_IN}, "2", false, 0, false},
        {{true, GID_DELAY}, "12", true, 120, false},      // milliseconds, as get shows them
        {{true, GID_DELAY}, "12.55ms", true, 126, false}, // the nearest tenth
        {{true, GID_DELAY}, "off", true, 0, false},
        {{true, GID_DELAY}, "-3", true, 0, true},
        {{true, GID_DELAY}, "11s", true, 100000, true},
        {{true, GID_DELAY}, "soon", false, 0, false},
        {{true, GID_BYPASS_A}, "yes", true, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " for " + targetName(c.t).toStdString());
        QString why;
        const auto v = parseValue(c.t, c.text, &why);
        // ASSERT rather than EXPECT, so a missing value is never dereferenced below; the reason is
        // printed on a mismatch.
        ASSERT_EQ(v.has_value(), c.ok) << why.toStdString();
        if (!v) {
            // Every refusal must come with a reason in why.
            EXPECT_FALSE(why.isEmpty());
            continue;
        }
        // A small tolerance absorbs rounding from unit scaling such as kHz to Hz.
        EXPECT_NEAR(v->number, c.number, 1e-9);
        EXPECT_EQ(v->clamped, c.clamped);
    }
}

// Path separators and colons become underscores, "../" shrinks to a single underscore, surrounding
// spaces and leading dots go, and a name left empty falls back to "preset".
TEST(CtlParams, PresetFileNamesAreSafeAndDistinct)
{
    EXPECT_EQ(safePresetBaseName("Rock"), "Rock");
    EXPECT_EQ(safePresetBaseName("../etc"), "_etc");
    EXPECT_EQ(safePresetBaseName("a/b\\c:d"), "a_b_c_d");
    EXPECT_EQ(safePresetBaseName(" .hidden "), "hidden");
    EXPECT_EQ(safePresetBaseName(""), "preset");
    EXPECT_EQ(safePresetBaseName("..."), "preset");
    // The later expectations only hold if each call adds its result to taken. The second call gets
    // "-2" because "Rock.rn38" is already taken when case is ignored, and the third "Rock" then
    // needs "-3".
    QStringList taken = {"rn38_backup.txt"};
    EXPECT_EQ(uniquePresetFileName("Rock", taken), "Rock.rn38");
    EXPECT_EQ(uniquePresetFileName("ROCK", taken), "ROCK-2.rn38"); // same file on case-blind disks
    EXPECT_EQ(uniquePresetFileName("Rock", taken), "Rock-3.rn38");
}

// A listing written by formatListing must parse back into the same rows, with the header text
// skipped rather than read as rows.
TEST(CtlParams, ListingRoundTripsAndRejectsBadRows)
{
    // The rows use the lowest and highest accepted slot numbers and the extremes of the hex
    // fields, so the round trip covers the edges of each column.
    const QList<tcCtlListingRow> rows = {{1, 0, 0xDEADBEEF, 0x01234567, "Rock.rn38"},
                                         {132, 2, 0, 0xFFFFFFFF, "Last Slot.rn38"}};
    const QByteArray text = formatListing(rows, "processor: x\ncreated: y");
    QString why;
    const auto back = parseListing(text, &why);
    ASSERT_TRUE(back.has_value()) << why.toStdString();
    EXPECT_EQ(*back, rows);

    // Each bad input breaks one rule: a slot outside 1..132, a second column above 2, a non-hex
    // field, a name that climbs out with "../", a row with four fields, or the same slot listed
    // twice.
    for (const char *bad :
         {"0\t0\t0\t0\ta.rn38\n", "133\t0\t0\t0\ta.rn38\n", "1\t3\t0\t0\ta.rn38\n", "1\t0\tzz\t0\ta.rn38\n",
          "1\t0\t0\t0\t../a.rn38\n", "1\t0\t0\ta.rn38\n", "5\t0\t0\t0\ta.rn38\n5\t0\t0\t0\tb.rn38\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseListing(bad, &why).has_value());
    }
}

} // namespace
