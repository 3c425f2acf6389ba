// Global map.
#include "tcglobalmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Returned for ids that are not in kGlobalTable; it is eight characters long, like the table's
// names.
constexpr const char kUnknown[] = "????????";

// Checks the raw id only. isNavigationGlobal additionally requires the id to be in the table.
bool navigation(uint16_t id) { return id == GID_ACT_CHN || id == GID_ACT_BTN || (id >= 8000 && id <= 8013); }

} // namespace

int globalIndex(uint16_t id)
{
    // A linear scan of the 35 rows; the first match wins. Callers convert the result to
    // std::size_t only after checking that it is not negative.
    for (std::size_t i = 0; i < kGlobalTable.size(); ++i)
        if (kGlobalTable[i].id == id)
            return static_cast<int>(i);
    return -1;
}

bool isNavigationGlobal(uint16_t id) { return globalIndex(id) >= 0 && navigation(id); }

const char *globalName(uint16_t id)
{
    const int i = globalIndex(id);
    return i < 0 ? kUnknown : kGlobalTable[static_cast<std::size_t>(i)].name;
}

// ---- tcGlobalMap ----------------------------------------------------------

tcGlobalMap::tcGlobalMap()
{
    // A negative initial value, such as ACT_BTN's -1, is stored as its two's-complement bits, and
    // getInt reads it back as -1.
    for (std::size_t i = 0; i < kGlobalCount; ++i)
        m_values[i].store(static_cast<uint32_t>(kGlobalTable[i].initial), std::memory_order_relaxed);
}

int tcGlobalMap::kindOf(uint16_t id)
{
    const int i = globalIndex(id);
    return i < 0 ? -1 : kGlobalTable[static_cast<std::size_t>(i)].kind;
}

uint16_t tcGlobalMap::firstGlobal() { return kGlobalTable[0].id; }

uint16_t tcGlobalMap::nextGlobal(uint16_t id, bool skipNavigation)
{
    // An id outside the table ends the walk at once with GID_END.
    int i = globalIndex(id);
    if (i < 0)
        return GID_END;
    // Searches from the row after id. With skipNavigation, nextGlobal(9000, true) passes over
    // 6000, 7000 and 8000..8013 and returns 1006.
    for (++i; i < static_cast<int>(kGlobalCount); ++i) {
        const uint16_t next = kGlobalTable[static_cast<std::size_t>(i)].id;
        if (!skipNavigation || !navigation(next))
            return next;
    }
    return GID_END;
}

int32_t tcGlobalMap::getInt(uint16_t id) const
{
    const int i = globalIndex(id);
    return i < 0 ? 0 : static_cast<int32_t>(m_values[static_cast<std::size_t>(i)].load(std::memory_order_relaxed));
}

bool tcGlobalMap::getBool(uint16_t id) const { return getInt(id) != 0; }

// Shared by both setters, so setInt on a bool item is normalised too. For example, setInt(LOCKED,
// 5) stores 1, and a later setInt(LOCKED, 7) reports no change.
bool tcGlobalMap::store(int index, uint32_t value, int origin)
{
    if (index < 0)
        return false;
    const auto i = static_cast<std::size_t>(index);
    if (kGlobalTable[i].kind == 3)
        value = value != 0 ? 1 : 0;
    // exchange stores the new value and returns the old one in a single atomic step. The callback
    // runs only when the value really changed, and it runs on the caller's thread.
    if (m_values[i].exchange(value, std::memory_order_relaxed) == value)
        return false;
    if (m_callback)
        m_callback(kGlobalTable[i].id, origin);
    return true;
}

bool tcGlobalMap::setInt(uint16_t id, int32_t value, int origin)
{
    return store(globalIndex(id), static_cast<uint32_t>(value), origin);
}

bool tcGlobalMap::setBool(uint16_t id, bool value, int origin)
{
    return store(globalIndex(id), value ? 1u : 0u, origin);
}

std::string tcGlobalMap::formatGlobal(uint16_t id) const
{
    const int i = globalIndex(id);
    if (i < 0)
        return kUnknown;
    const uint32_t v = m_values[static_cast<std::size_t>(i)].load(std::memory_order_relaxed);
    char buf[32];
    // DELAY is in tenths of a millisecond. Below 60 it prints OFF and from 100000 it prints the
    // fixed maximum text. Otherwise, for example, 125 gives "  12.5mS".
    if (id == GID_DELAY) {
        if (v < 60)
            return "OFF     ";
        if (v >= 100000)
            return "10.0000S";
        std::snprintf(buf, sizeof buf, "%4d.%dmS", static_cast<int>(v / 10), static_cast<int>(v % 10));
        return buf;
    }
    if (kGlobalTable[static_cast<std::size_t>(i)].kind == 3)
        return v ? "In" : "Out";
    // Read back as signed, so ACT_BTN's initial -1 prints as "-1".
    std::snprintf(buf, sizeof buf, "%d", static_cast<int32_t>(v));
    return buf;
}

void tcGlobalMap::formatGlobal(uint16_t id, char (&out)[9]) const
{
    const std::string s = formatGlobal(id);
    // Copies at most eight characters and always adds the terminator; for a shorter text such as
    // "In", the bytes after the NUL are left as they were.
    const std::size_t n = std::min<std::size_t>(s.size(), 8);
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

void tcGlobalMap::copyChannelGlobals(int from, int to)
{
    if (from < 0 || from > 1 || to < 0 || to > 1 || from == to)
        return;
    constexpr uint16_t phantom[2] = {GID_PH_PWR_A, GID_PH_PWR_B};
    constexpr uint16_t bypass[2] = {GID_BYPASS_A, GID_BYPASS_B};
    // Origin 0 is ORIGIN_USER. Each setter fires the callback only if the target channel's value
    // differed.
    setBool(phantom[to], getBool(phantom[from]), 0);
    setBool(bypass[to], getBool(bypass[from]), 0);
}

void tcGlobalMap::setChangeCallback(tcGlobalChangeFn fn) { m_callback = std::move(fn); }

// ---- tcGlobalFlags --------------------------------------------------------

tcGlobalFlags::tcGlobalFlags() { clearAll(); }

void tcGlobalFlags::mark(uint16_t id)
{
    const int i = globalIndex(id);
    // Ids outside the table are ignored, as they are by every flag operation.
    if (i >= 0)
        m_flags[static_cast<std::size_t>(i)].store(1, std::memory_order_relaxed);
}

void tcGlobalFlags::clear(uint16_t id)
{
    const int i = globalIndex(id);
    if (i >= 0)
        m_flags[static_cast<std::size_t>(i)].store(0, std::memory_order_relaxed);
}

bool tcGlobalFlags::isMarked(uint16_t id) const
{
    const int i = globalIndex(id);
    return i >= 0 && m_flags[static_cast<std::size_t>(i)].load(std::memory_order_relaxed) != 0;
}

bool tcGlobalFlags::take(uint16_t id)
{
    const int i = globalIndex(id);
    // Reads and clears the flag in one atomic step, so a mark set by another thread cannot fall
    // between the read and the clear and be lost.
    return i >= 0 && m_flags[static_cast<std::size_t>(i)].exchange(0, std::memory_order_relaxed) != 0;
}

void tcGlobalFlags::clearAll()
{
    for (auto &f : m_flags)
        f.store(0, std::memory_order_relaxed);
}

bool tcGlobalFlags::anyMarked() const
{
    // Scans the flags one by one rather than taking a snapshot, so marks set or cleared during the
    // scan may or may not be seen.
    for (const auto &f : m_flags)
        if (f.load(std::memory_order_relaxed))
            return true;
    return false;
}
