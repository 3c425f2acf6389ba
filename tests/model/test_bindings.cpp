// Consistency of the control groups' binding tables.
#include "model/bindings.h"
#include "model/catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// Checks the tables from allGroupBindings against each other, against the parameter catalogue and
// against a fixed list of global ids. The checks cover group order and block numbers, unique tags
// and object ids, valid targets, knob–display and radio item–group pairs, and spot checks looked
// up by tag. isCatalogueId does a linear search of kCatalogue.
bool isCatalogueId(uint16_t id)
{
    for (const auto &row : kCatalogue)
        if (row.id == id)
            return true;
    return false;
}

bool isGlobalId(uint16_t id)
{
    // A binding with a Global target may point only at an id in this set.
    static const std::set<uint16_t> ids = {1000, 1001, 1002, 1006, 1007, 1008, 1009, 1010, 2000,
                                           3000, 3001, 3002, 3003, 5000, 5001, 5002, 5003, 5004};
    return ids.count(id) != 0;
}

TEST(Bindings, GroupsInCreationOrderWithTheirBlockNumbers)
{
    const auto groups = allGroupBindings();
    ASSERT_EQ(groups.size(), std::size_t(kGroupCount));
    // The first two groups both have block 0 and the rest run from 1 to 8. Groups must appear in
    // the order of their enum values.
    const int blocks[kGroupCount] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < kGroupCount; ++i) {
        EXPECT_EQ(static_cast<int>(groups[i].group), i);
        EXPECT_EQ(groups[i].blockNumber, blocks[i]) << groups[i].name;
        EXPECT_FALSE(groups[i].bindings.empty()) << groups[i].name;
    }
}

TEST(Bindings, TagsUniqueInGroupAndObjectIdsUniqueInSkin)
{
    // The owner map spans all groups, so a second binding of the same object id anywhere reports
    // both group names.
    std::map<std::string, std::string> owner;
    for (const auto &g : allGroupBindings()) {
        std::set<uint32_t> tags;
        for (const auto &b : g.bindings) {
            EXPECT_NE(b.tag, 0u) << b.objectId;
            EXPECT_TRUE(tags.insert(b.tag).second) << g.name << " tag " << b.tag;
            auto [it, fresh] = owner.emplace(b.objectId, g.name);
            EXPECT_TRUE(fresh) << b.objectId << " bound by " << it->second << " and " << g.name;
            EXPECT_GE(b.kind, 3);
            EXPECT_LE(b.kind, 17);
        }
    }
}

TEST(Bindings, TargetsExist)
{
    for (const auto &g : allGroupBindings())
        for (const auto &b : g.bindings) {
            // Param targets must be catalogue ids, Global targets must be in the fixed set, and
            // any other target must have id 0.
            if (b.target == tcBindTarget::Param)
                EXPECT_TRUE(isCatalogueId(b.id)) << b.objectId << " -> " << b.id;
            else if (b.target == tcBindTarget::Global)
                EXPECT_TRUE(isGlobalId(b.id)) << b.objectId << " -> " << b.id;
            else
                EXPECT_EQ(b.id, 0) << b.objectId;
        }
}

// Every display bound to a parameter has its knob, and every knob its display.
TEST(Bindings, KnobsAndDisplaysComeInPairs)
{
    for (const auto &g : allGroupBindings())
        for (const auto &b : g.bindings) {
            if (b.target != tcBindTarget::Param)
                continue;
            // A display is found from its tag and must lead to a knob with the same id. A knob
            // must have a display with the same target and id.
            if (b.kind == BK_DISPLAY) {
                const tcBinding *k = knobForDisplay(g.group, b.tag);
                ASSERT_NE(k, nullptr) << b.objectId;
                EXPECT_EQ(k->id, b.id);
            }
            if (b.kind == BK_KNOB)
                EXPECT_NE(findBindingFor(g.group, b.target, b.id, BK_DISPLAY), nullptr) << b.objectId;
        }
}

// A radio item follows its group's target, and the values of one group differ.
TEST(Bindings, RadioItemsCarryDistinctValuesOfTheirGroup)
{
    for (const auto &g : allGroupBindings()) {
        // Values are grouped by target id, so radio sets for different parameters may reuse
        // values, but a repeat within one id fails.
        std::map<uint16_t, std::set<int32_t>> values;
        for (const auto &b : g.bindings) {
            if (b.kind != BK_RADIOITEM)
                continue;
            EXPECT_NE(findBindingFor(g.group, b.target, b.id, BK_RADIOGROUP), nullptr) << b.objectId;
            EXPECT_TRUE(values[b.id].insert(b.value).second) << b.objectId;
        }
    }
}

TEST(Bindings, SpotChecks)
{
    struct Case
    {
        tcGroupId g;
        uint32_t tag;
        const char *id;
        uint8_t kind;
        uint16_t target;
    };
    const Case cases[] = {
        {tcGroupId::Main, 1007, "GRAPH", BK_APGRAPH, 1007},
        {tcGroupId::Main, 1045, "BYPASS", BK_BUTTON, 5000},
        {tcGroupId::Input, 2012, "INPUT_OFFSET_KNOB", BK_KNOB, 2004},
        {tcGroupId::Compressor, 7030, "COMP1_OUT_KNOB", BK_KNOB, 8007},
        {tcGroupId::Compressor, 7029, "COMP1_OUT_DSPY", BK_DISPLAY, 8007},
        {tcGroupId::MBLimiter, 7005, "MBLIM_ENABLE", BK_CHECKBOX, 8500},
        {tcGroupId::Output, 8023, "OUT_DEEMP_75", BK_RADIOITEM, 9006},
        {tcGroupId::System, 9006, "AES_OUT_MONO", BK_CHECKBOX, 5004},
    };
    for (const auto &c : cases) {
        // findBinding looks up a binding by group and tag.
        const tcBinding *b = findBinding(c.g, c.tag);
        ASSERT_NE(b, nullptr) << c.id;
        EXPECT_STREQ(b->objectId, c.id);
        EXPECT_EQ(b->kind, c.kind) << c.id;
        EXPECT_EQ(b->id, c.target) << c.id;
    }
    // A tag that the filter group does not bind must give null.
    EXPECT_EQ(findBinding(tcGroupId::Filter, 7000), nullptr);
}

} // namespace
