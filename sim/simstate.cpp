/*
 * Builds the simulated processor's memory: the login word in the globals, 132 preset slots that
 * each own a parameter map, and the live map. The constructor gives every slot an empty entry and
 * a default map. seedPresets then fills either a fixed selection of slots or all of them from a
 * seeded xorshift generator, so the same seed gives the same presets. The live map then takes the
 * values of the active preset when that slot is occupied. storePreset and clearSlot change only
 * unlocked slots, and writes to a slot's map are followed by updateSummary so the entry's CRCs and
 * counts match it.
 */
#include "simstate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace {

// Small deterministic generator (xorshift32), so every run seeds the same presets.
struct Rng
{
    uint32_t s;
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // Inclusive range: range(-3, 3) takes next() % 7, giving 0..6, then adds -3, so -3..3; an
    // empty or reversed range returns lo.
    int range(int lo, int hi) { return hi <= lo ? lo : lo + int(next() % uint32_t(hi - lo + 1)); }
};

constexpr const char *kNames[] = {"Rock",    "News",   "Talk", "Jazz",  "Classic", "Dance",
                                  "Country", "Sports", "Hits", "Urban", "Gospel",  "Oldies"};

// Fills `map` with plausible values drawn from each parameter's own range.
void randomise(tcParamMap &map, Rng &rng, bool stereo)
{
    map.setBool(PID_STEREO, 0, stereo, ORIGIN_PROCESSOR);
    for (uint16_t id = tcParamMap::firstId(); id != PID_END; id = tcParamMap::nextId(id)) {
        if (id == PID_STEREO)
            continue;
        for (uint16_t ch = 0; ch < 2; ++ch) {
            if (stereo && ch == 1)
                break; // the link writes both channels
            const int lo = map.getRawMin(id, ch);
            const int hi = map.getRawMax(id, ch);
            const int now = map.getRaw(id, ch);
            // Stay near the default most of the time, as real presets do.
            const int span = std::max(1, (hi - lo) / 4);
            // Example: lo 0, hi 100 and default 50 give span 25, so raw lands in 25..75; near an
            // end the clamp keeps it inside the range.
            const int raw = std::clamp(now + rng.range(-span, span), lo, hi);
            map.setRaw(id, ch, raw, ORIGIN_PROCESSOR);
        }
    }
}

} // namespace

uint32_t tcSimState::passwordWord(std::string_view text)
{
    if (text.empty())
        return 0;
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef *>(text.data()), uInt(text.size())));
}

tcSimState::tcSimState(std::string_view password, bool fullTable, uint32_t seed)
{
    m_globals.setInt(GID_UCRC, int32_t(passwordWord(password)), ORIGIN_PROCESSOR);
    for (auto &s : m_slots) {
        s.entry.clear();
        s.map = std::make_unique<tcParamMap>();
    }
    seedPresets(fullTable, seed);
    // A processor starts with its active preset's values: the live settings match it.
    const int active = int(m_globals.getInt(GID_ACT_PRST));
    // The index comes from the globals, so it is range-checked before it indexes the slot array.
    if (active >= 0 && active < kSlots && m_slots[std::size_t(active)].entry.isOccupied())
        m_live.copyFrom(*m_slots[std::size_t(active)].map);
}

void tcSimState::seedPresets(bool fullTable, uint32_t seed)
{
    // xorshift never leaves state 0, so a zero seed is replaced by a fixed nonzero one.
    Rng rng{seed ? seed : 0x5EED1234u};
    auto fill = [&](int index, const char *name, uint8_t lock, bool stereo) {
        tcSimSlot &s = m_slots[std::size_t(index)];
        randomise(*s.map, rng, stereo);
        s.entry.init();
        s.entry.setName(name);
        s.entry.lock = lock;
        s.entry.extraA = 0x0A000000u + uint32_t(index);
        s.entry.extraB = 0x0B000000u + uint32_t(index);
        s.entry.extraC = uint16_t(0x0C00 + index);
        s.entry.extraD = uint16_t(0x0D00 + index);
        updateSummary(index);
    };
    if (fullTable) {
        char name[9];
        for (int i = 0; i < kSlots; ++i) {
            std::snprintf(name, sizeof name, "Full%03d", i + 1);
            // Index 20 is locked with 2 and indices 3, 14, 25 and on (i % 11 == 3) with 1; every
            // fifth slot (4, 9, 14 and on) has its channels apart.
            fill(i, name, i == 20 ? 2 : (i % 11 == 3 ? 1 : 0), i % 5 != 4);
        }
        return;
    }
    // Slots 1-12 hold presets (4 and 8 locked, 6 with the channels apart), slot 21 a
    // factory preset, slot 132 the last one.
    for (int i = 0; i < 12; ++i)
        fill(i, kNames[i], (i == 3 || i == 7) ? 1 : 0, i != 5);
    fill(20, "Factory", 2, true);
    fill(131, "LastSlot", 0, true);
}

void tcSimState::updateSummary(int index)
{
    tcSimSlot &s = m_slots[std::size_t(index)];
    uint32_t crc = 0, count = 0;
    s.map->settingsCrc(crc, count);
    s.entry.settingsCrc = crc;
    // The counts are cut to 16 bits to fit the entry fields.
    s.entry.settingsCount = uint16_t(count);
    s.map->inputCrc(crc, count);
    s.entry.inputCrc = crc;
    s.entry.inputCount = uint16_t(count);
}

bool tcSimState::storePreset(int index, const tcParamMap &values)
{
    tcSimSlot &s = m_slots[std::size_t(index)];
    if (s.entry.isLocked())
        return false;
    s.map->copyFrom(values);
    // An empty slot gets a fresh entry named "NoName"; an occupied one keeps its name and other
    // fields.
    if (!s.entry.isOccupied()) {
        s.entry.init();
        s.entry.setName("NoName");
    }
    s.entry.used = 1;
    updateSummary(index);
    return true;
}

bool tcSimState::clearSlot(int index)
{
    tcSimSlot &s = m_slots[std::size_t(index)];
    if (s.entry.isLocked())
        return false;
    s.entry.clearKeepSlotWord();
    s.map = std::make_unique<tcParamMap>();
    return true;
}
