/*
 * Converts between the 36-byte preset record and tcPresetEntry, and keeps the 132 mirrored rows
 * behind one mutex. The static fromRecord and toRecord touch no shared state; every member that
 * reads or writes m_rows locks for its whole body, after any range check, and returns copies.
 * slotWord lives only in the rows, and a received record replaces everything else.
 */
#include "tcpresettable.h"

#include "common/byteorder.h"

#include <cstring>

namespace {

// Byte offsets inside one 36-byte preset record.
enum : std::size_t {
    kOffIndex = 0,
    kOffName = 1,
    kOffUsed = 9,
    kOffLock = 10,
    // Byte 11 is never read; toRecord leaves it zero.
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

// clear rather than the default record, whose used is 1, so no row counts as occupied before a
// report.
tcPresetTable::tcPresetTable()
{
    for (tcPresetEntry &e : m_rows)
        e.clear();
}

int tcPresetTable::fromRecord(Record b, tcPresetEntry &e)
{
    // The index byte comes back as is (0..255); callers check the range.
    std::memcpy(e.name, b.data() + kOffName, tcPresetEntry::kNameSize);
    e.used = b[kOffUsed];
    e.lock = b[kOffLock];
    e.settingsCrc = getU32(b.data() + kOffSettingsCrc);
    e.inputCrc = getU32(b.data() + kOffInputCrc);
    e.extraB = getU32(b.data() + kOffExtraB);
    e.extraA = getU32(b.data() + kOffExtraA);
    e.settingsCount = getU16(b.data() + kOffSettingsCount);
    e.inputCount = getU16(b.data() + kOffInputCount);
    e.extraC = getU16(b.data() + kOffExtraC);
    e.extraD = getU16(b.data() + kOffExtraD);
    return b[kOffIndex];
}

void tcPresetTable::toRecord(const tcPresetEntry &e, int index, RecordOut b)
{
    // Zeroing first keeps the unused byte 11 at zero; the index keeps only its low 8 bits, so 260
    // goes out as 4.
    std::memset(b.data(), 0, b.size());
    b[kOffIndex] = uint8_t(index);
    std::memcpy(b.data() + kOffName, e.name, tcPresetEntry::kNameSize);
    b[kOffUsed] = e.used;
    b[kOffLock] = e.lock;
    putU32(b.data() + kOffSettingsCrc, e.settingsCrc);
    putU32(b.data() + kOffInputCrc, e.inputCrc);
    putU32(b.data() + kOffExtraB, e.extraB);
    putU32(b.data() + kOffExtraA, e.extraA);
    putU16(b.data() + kOffSettingsCount, e.settingsCount);
    putU16(b.data() + kOffInputCount, e.inputCount);
    putU16(b.data() + kOffExtraC, e.extraC);
    putU16(b.data() + kOffExtraD, e.extraD);
}

int tcPresetTable::applyRecord(Record bytes)
{
    tcPresetEntry decoded;
    const int index = fromRecord(bytes, decoded);
    // Indexes 132..255 return -1 before the lock is taken, leaving every row unchanged.
    if (!inRange(index))
        return -1;
    std::lock_guard lock(m_mutex);
    // The decoded slotWord is 0, so the row's own value is carried over.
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
    // Compared as count > kRows - first so first + count cannot overflow; first 130, count 5 gives
    // end 132, clearing rows 130 and 131.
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
    // Only lock is tested, so an empty row (lock 0 after clear) can be returned.
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < kRows; ++i)
        if (m_rows[std::size_t(i)].lock == 0)
            return i;
    return std::nullopt;
}
