// Global map.
#include "model/tcglobalmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Walks the globals from firstGlobal, following nextGlobal with the given skip flag until it
// returns 65535, which marks the end.
std::vector<uint16_t> iterate(bool skip)
{
    std::vector<uint16_t> ids;
    for (uint16_t id = tcGlobalMap::firstGlobal(); id != 65535; id = tcGlobalMap::nextGlobal(id, skip))
        ids.push_back(id);
    return ids;
}

} // namespace

TEST(GlobalMap, IterationOrders)
{
    // Iteration order is not numeric: 9000 sits between 5004 and 6000, and 1006..1010 come last.
    const std::vector<uint16_t> all = {1000, 1001, 1002, 2000, 3000, 3001, 3002, 3003, 5000, 5001, 5002, 5003,
                                       5004, 9000, 6000, 7000, 8000, 8001, 8002, 8003, 8004, 8005, 8006, 8007,
                                       8008, 8009, 8010, 8011, 8012, 8013, 1006, 1007, 1008, 1009, 1010};
    // With skip set, 6000, 7000 and 8000..8013 are left out. That gives 19 of the 35 globals.
    const std::vector<uint16_t> sent = {1000, 1001, 1002, 2000, 3000, 3001, 3002, 3003, 5000, 5001,
                                        5002, 5003, 5004, 9000, 1006, 1007, 1008, 1009, 1010};
    EXPECT_EQ(iterate(false), all);
    EXPECT_EQ(iterate(true), sent);
    EXPECT_EQ(all.size(), kGlobalCount);
    EXPECT_EQ(sent.size(), kGlobalSentCount);
    // Both the last global and an unknown id such as 1003 return 65535.
    EXPECT_EQ(tcGlobalMap::nextGlobal(1010), 65535);
    EXPECT_EQ(tcGlobalMap::nextGlobal(1003), 65535);
    // From 9000, skipping jumps straight to 1006, while the full order goes on to 6000.
    EXPECT_EQ(tcGlobalMap::nextGlobal(9000, true), 1006);
    EXPECT_EQ(tcGlobalMap::nextGlobal(9000, false), 6000);
    // From inside the navigation run, skipping still moves on.
    EXPECT_EQ(tcGlobalMap::nextGlobal(8005, true), 1006);
}

TEST(GlobalMap, ItemsNamesKindsInitials)
{
    // Each item's name, kind and value in a newly constructed map.
    tcGlobalMap g;
    struct I
    {
        uint16_t id;
        const char *name;
        int kind;
        int32_t initial;
    };
    // Most items start at 0. The exceptions are 3000, 3001 and 5003, which start at 1, and 7000,
    // which starts at -1.
    const I items[] = {
        {1000, "PASSWORD", 2, 0}, {1001, "LOCKED  ", 3, 0}, {1002, "ACCESS  ", 2, 0}, {1006, "OSCOPE  ", 3, 0},
        {1007, "MAP_STRM", 2, 0}, {1008, "UCRC    ", 2, 0}, {1009, "RCRC    ", 2, 0}, {1010, "RFLAGS  ", 2, 0},
        {2000, "INFOLLOW", 3, 0}, {3000, "SAMPRATE", 2, 1}, {3001, "AUTORATE", 3, 1}, {3002, "PH PWR A", 3, 0},
        {3003, "PH PWR B", 3, 0}, {5000, "BYPASS A", 3, 0}, {5001, "BYPASS B", 3, 0}, {5002, "DELAY   ", 2, 0},
        {5003, "DELYFEED", 3, 1}, {5004, "AES MONO", 3, 0}, {6000, "ACT_CHN ", 2, 0}, {7000, "ACT_BTN ", 2, -1},
        {8000, "ACT_PG0 ", 2, 0}, {8009, "ACT_PG9 ", 2, 0}, {8010, "ACT_PG10", 2, 0}, {8013, "ACT_PG13", 2, 0},
        {9000, "ACT_PRST", 2, 0}};
    for (const I &i : items) {
        EXPECT_STREQ(globalName(i.id), i.name) << i.id;
        EXPECT_EQ(tcGlobalMap::kindOf(i.id), i.kind) << i.id;
        EXPECT_EQ(g.getInt(i.id), i.initial) << i.id;
    }
    // Every global's name is exactly 8 characters.
    for (const auto &r : kGlobalTable)
        EXPECT_EQ(std::strlen(r.name), 8u);
    EXPECT_EQ(tcGlobalMap::kindOf(1003), -1);
    EXPECT_STREQ(globalName(1003), "????????");
    // Only ids in the navigation run count as navigation: 8007 does, while 9000 and 8014 do not.
    EXPECT_TRUE(isNavigationGlobal(8007));
    EXPECT_FALSE(isNavigationGlobal(9000));
    EXPECT_FALSE(isNavigationGlobal(8014));
}

TEST(GlobalMap, SetAndCallback)
{
    tcGlobalMap g;
    std::vector<std::pair<uint16_t, int>> calls;
    // The callback receives the id and the origin passed to the setter, and runs only when a set
    // returns true.
    g.setChangeCallback([&](uint16_t id, int origin) { calls.push_back({id, origin}); });
    // 3000 already holds 1, so the set returns false and the callback does not run.
    EXPECT_FALSE(g.setInt(3000, 1, 1));     // same value
    EXPECT_TRUE(g.setInt(5002, 123456, 1)); // no clamping
    EXPECT_EQ(g.getInt(5002), 123456);
    EXPECT_TRUE(g.setBool(3002, true, 0));
    EXPECT_TRUE(g.getBool(3002));
    EXPECT_EQ(g.getInt(3002), 1);
    EXPECT_FALSE(g.setInt(3002, 5, 0)); // a bool item stores value != 0
    EXPECT_FALSE(g.setInt(1003, 5, 0)); // unknown: ignored
    EXPECT_EQ(g.getInt(1003), 0);
    EXPECT_FALSE(g.getBool(1003));
    EXPECT_TRUE(g.setInt(7000, 3, 1));
    EXPECT_TRUE(g.setInt(1000, 1000, 0));
    EXPECT_EQ(g.getInt(1000), 1000);
    // Only the four sets that returned true appear, in call order and with their own origins.
    const std::vector<std::pair<uint16_t, int>> expected = {{5002, 1}, {3002, 0}, {7000, 1}, {1000, 0}};
    EXPECT_EQ(calls, expected);
}

TEST(GlobalMap, FormatDelay)
{
    tcGlobalMap g;
    struct D
    {
        int32_t v;
        const char *text;
    };
    // Values below 60 format as "OFF     ". Values from 60 up read as tenths of a millisecond, so
    // 12345 gives "1234.5mS". From 100000 up the text stays at "10.0000S", as 250000 shows.
    const D cases[] = {{0, "OFF     "},     {59, "OFF     "},    {60, "   6.0mS"},     {61, "   6.1mS"},
                       {12345, "1234.5mS"}, {99999, "9999.9mS"}, {100000, "10.0000S"}, {250000, "10.0000S"}};
    for (const D &d : cases) {
        g.setInt(5002, d.v, 0);
        EXPECT_EQ(g.formatGlobal(5002), d.text) << d.v;
        // Nine bytes: eight characters plus the terminating NUL.
        char out[9];
        g.formatGlobal(5002, out);
        EXPECT_STREQ(out, d.text);
    }
    EXPECT_EQ(g.formatGlobal(1003), "????????");
    // An integer item formats as plain decimal text, and a bool item as "In" or "Out".
    EXPECT_EQ(g.formatGlobal(3000), "1");
    EXPECT_EQ(g.formatGlobal(3001), "In");
}

TEST(GlobalMap, CopyChannelGlobals)
{
    tcGlobalMap g;
    std::vector<uint16_t> calls;
    // Every copy callback must carry origin 0.
    g.setChangeCallback([&](uint16_t id, int origin) {
        EXPECT_EQ(origin, 0);
        calls.push_back(id);
    });
    // Copying a channel onto itself, or onto channel 2, changes nothing and raises no callback.
    g.copyChannelGlobals(0, 0);
    g.copyChannelGlobals(0, 2);
    EXPECT_TRUE(calls.empty());
    g.setBool(3003, true, 0);
    g.setBool(5001, true, 0);
    calls.clear();
    // Copying from 1 to 0 moves 3003 into 3002 and 5001 into 5000. Only the items that changed
    // call back, in that order.
    g.copyChannelGlobals(1, 0);
    EXPECT_TRUE(g.getBool(3002));
    EXPECT_TRUE(g.getBool(5000));
    EXPECT_EQ(calls, (std::vector<uint16_t>{3002, 5000}));
    g.setBool(3002, false, 0);
    // In the reverse direction, 3002 (false) overwrites 3003, and 5000 (true) leaves 5001 true.
    g.copyChannelGlobals(0, 1);
    EXPECT_FALSE(g.getBool(3003));
    EXPECT_TRUE(g.getBool(5001));
}

TEST(GlobalFlags, MarkClear)
{
    tcGlobalFlags f;
    EXPECT_FALSE(f.anyMarked());
    f.mark(5002);
    EXPECT_TRUE(f.isMarked(5002));
    EXPECT_FALSE(f.isMarked(1000));
    // take reports whether the item was marked and clears the mark, so a second take returns
    // false.
    EXPECT_TRUE(f.take(5002));
    EXPECT_FALSE(f.take(5002));
    f.mark(8013);
    f.clear(8013);
    EXPECT_FALSE(f.isMarked(8013));
    // Marking an unknown id is ignored and leaves nothing marked.
    f.mark(1003);
    EXPECT_FALSE(f.anyMarked());
    f.mark(1010);
    f.clearAll();
    EXPECT_FALSE(f.anyMarked());
}
