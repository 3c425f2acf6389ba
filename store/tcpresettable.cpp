#include "tcpresettable.h"

#include <cstring>

namespace {

uint16_t rd16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t rd32(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void wr16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void wr32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Byte offsets inside one 36-byte preset record.
enum : std::size_t {
    kOffIndex = 0,
    kOffName = 1,
    kOffUsed = 9,
    kOffLock = 10,
    kOffSettingsCrc = 12,
    kOffInputCrc = 16,
    kOffExtraB = 20, // the two extra words travel in the opposite order from the entry's
    kOffExtraA = 24,
    kOffSettingsCount = 28,
    kOffInputCount = 30,
    kOffExtraC = 32,
    kOffExtraD = 34,
};

} // namespace

tcPresetTable::tcPresetTable()
{
    for (tcPresetEntry &e : m_rows)
        e.clear();
}

int tcPresetTable::fromRecord(Record b, tcPresetEntry &e)
{
    std::memcpy(e.name, b.data() + kOffName, tcPresetEntry::kNameSize);
    e.used = b[kOffUsed];
    e.lock = b[kOffLock];
    e.settingsCrc = rd32(b.data() + kOffSettingsCrc);
    e.inputCrc = rd32(b.data() + kOffInputCrc);
    e.extraB = rd32(b.data() + kOffExtraB);
    e.extraA = rd32(b.data() + kOffExtraA);
    e.settingsCount = rd16(b.data() + kOffSettingsCount);
    e.inputCount = rd16(b.data() + kOffInputCount);
    e.extraC = rd16(b.data() + kOffExtraC);
    e.extraD = rd16(b.data() + kOffExtraD);
    return b[kOffIndex];
}

void tcPresetTable::toRecord(const tcPresetEntry &e, int index, RecordOut b)
{
    std::memset(b.data(), 0, b.size());
    b[kOffIndex] = uint8_t(index);
    std::memcpy(b.data() + kOffName, e.name, tcPresetEntry::kNameSize);
    b[kOffUsed] = e.used;
    b[kOffLock] = e.lock;
    wr32(b.data() + kOffSettingsCrc, e.settingsCrc);
    wr32(b.data() + kOffInputCrc, e.inputCrc);
    wr32(b.data() + kOffExtraB, e.extraB);
    wr32(b.data() + kOffExtraA, e.extraA);
    wr16(b.data() + kOffSettingsCount, e.settingsCount);
    wr16(b.data() + kOffInputCount, e.inputCount);
    wr16(b.data() + kOffExtraC, e.extraC);
    wr16(b.data() + kOffExtraD, e.extraD);
}

int tcPresetTable::applyRecord(Record bytes)
{
    tcPresetEntry decoded;
    const int index = fromRecord(bytes, decoded);
    if (!inRange(index))
        return -1;
    std::lock_guard lock(m_mutex);
    decoded.slotWord = m_rows[std::size_t(index)].slotWord;
    m_rows[std::size_t(index)] = decoded;
    return index;
}

tcPresetEntry tcPresetTable::row(int index) const
{
    if (!inRange(index)) {
        tcPresetEntry empty;
        empty.clear();
        return empty;
    }
    std::lock_guard lock(m_mutex);
    return m_rows[std::size_t(index)];
}

std::array<tcPresetEntry, tcPresetTable::kRows> tcPresetTable::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_rows;
}

void tcPresetTable::setRow(int index, const tcPresetEntry &entry)
{
    if (!inRange(index))
        return;
    std::lock_guard lock(m_mutex);
    m_rows[std::size_t(index)] = entry;
}

void tcPresetTable::setName(int index, std::string_view name)
{
    if (!inRange(index))
        return;
    std::lock_guard lock(m_mutex);
    m_rows[std::size_t(index)].setName(name);
}

void tcPresetTable::clearRange(int first, int count)
{
    if (!inRange(first) || count <= 0)
        return;
    const int end = count > kRows - first ? kRows : first + count;
    std::lock_guard lock(m_mutex);
    for (int i = first; i < end; ++i)
        m_rows[std::size_t(i)].clearKeepSlotWord();
}

void tcPresetTable::setLock(int index, uint8_t value)
{
    if (!inRange(index))
        return;
    std::lock_guard lock(m_mutex);
    m_rows[std::size_t(index)].lock = value;
}

std::optional<int> tcPresetTable::firstEmptyRow() const
{
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < kRows; ++i)
        if (m_rows[std::size_t(i)].used == 0)
            return i;
    return std::nullopt;
}

std::optional<int> tcPresetTable::firstUnlockedRow() const
{
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < kRows; ++i)
        if (m_rows[std::size_t(i)].lock == 0)
            return i;
    return std::nullopt;
}
