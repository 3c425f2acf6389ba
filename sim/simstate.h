#pragma once
// tcSimState: the memory of the simulated processor: live parameters, the 35 system
// values and the 132 preset slots with their contents. Owner: tcSimServer. Thread: the
// simulator's one (main) thread.

#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "store/tcpresetentry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

struct tcSimSlot
{
    tcPresetEntry entry;             // used 0 for an empty slot
    std::unique_ptr<tcParamMap> map; // the stored values (defaults while empty)
};

class tcSimState
{
public:
    static constexpr int kSlots = 132;

    // Catalogue defaults; the login word is the CRC-32 of `password`. With `fullTable`
    // every slot holds a preset, otherwise a fixed selection does (see seedPresets).
    tcSimState(std::string_view password, bool fullTable, uint32_t seed);

    tcParamMap &live() { return m_live; }
    tcGlobalMap &globals() { return m_globals; }
    tcSimSlot &slot(int index) { return m_slots[std::size_t(index)]; }
    uint32_t loginWord() const { return uint32_t(m_globals.getInt(GID_UCRC)); }

    // Stores `values` into slot `index` as a preset named `name` (kept when empty),
    // with fresh CRCs and counts. Refused (false) for a locked slot.
    bool storePreset(int index, const tcParamMap &values);
    // Empties an unlocked slot; false when it is locked.
    bool clearSlot(int index);
    // Recomputes the CRCs and counts of an occupied slot from its map.
    void updateSummary(int index);

    // CRC-32 of text (the login word of a password).
    static uint32_t passwordWord(std::string_view text);

private:
    void seedPresets(bool fullTable, uint32_t seed);

    tcParamMap m_live;
    tcGlobalMap m_globals;
    std::array<tcSimSlot, kSlots> m_slots;
};
