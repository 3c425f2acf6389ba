// tcPresetTable: the mirror of the processor's 132 preset slots (names, used and lock
// states, CRCs). Owned by the main window. Written by the control link's receive thread
// (PRESET_ENTRIES, PRESET_NAME, PRESET_CLEAR, PRESET_LOCK), read by the GUI thread.
// Thread safe: every operation takes the table's mutex for its own duration; readers get copies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

#include "tcpresetentry.h"

class tcPresetTable final
{
public:
    static constexpr int kRows = 132;
    // One preset record of the PRESET_ENTRIES message.
    static constexpr std::size_t kRecordSize = 36;

    using Record = std::span<const uint8_t, kRecordSize>;
    using RecordOut = std::span<uint8_t, kRecordSize>;

    // All rows start empty (every field zero, used = 0) until the processor reports them.
    tcPresetTable();

    // Decodes one 36-byte record: returns its preset index (0..255, not range-checked)
    // and fills every field of `entry` that the record carries (slotWord is left alone).
    // No I/O, no locking.
    static int fromRecord(Record bytes, tcPresetEntry &entry);
    // Encodes `entry` as one 36-byte record with preset index `index` (the low 8 bits).
    // Every byte of `bytes` is written; slotWord is not sent.
    static void toRecord(const tcPresetEntry &entry, int index, RecordOut bytes);

    // Thread safe. Copies one received record into the row of its index, keeping that
    // row's slotWord. Returns the index, or -1 when the index is 132 or more (ignored).
    int applyRecord(Record bytes);

    // Thread safe. A copy of row `index`; an empty record for an index out of range.
    tcPresetEntry row(int index) const;
    // Thread safe. A consistent copy of every row.
    std::array<tcPresetEntry, kRows> snapshot() const;
    // Thread safe. Replaces a row (slotWord included); out-of-range indexes are ignored.
    void setRow(int index, const tcPresetEntry &entry);

    // Thread safe. Sets a row's name (at most 8 characters); out of range ignored.
    void setName(int index, std::string_view name);
    // Thread safe. Every field of rows first .. first+count-1 becomes zero except slotWord;
    // stops after row 131. Negative or out-of-range starts do nothing.
    void clearRange(int first, int count);
    // Thread safe. Sets a row's lock value; out of range ignored.
    void setLock(int index, uint8_t value);

    // Thread safe. Row index of the first row with used = 0, or nullopt.
    std::optional<int> firstEmptyRow() const;
    // Thread safe. Row index of the first row with lock = 0, or nullopt.
    std::optional<int> firstUnlockedRow() const;

private:
    static bool inRange(int index) { return index >= 0 && index < kRows; }

    mutable std::mutex m_mutex;
    std::array<tcPresetEntry, kRows> m_rows;
};
