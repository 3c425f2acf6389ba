// tcPresetEntry: the identity of one preset (name, used and lock state, content CRCs).
// A plain value type: one for a preset file in memory, one per row of the processor
// preset table, one per preset clipboard item. Copy it freely; it has no thread affinity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <QString>

struct tcPresetEntry
{
    static constexpr std::size_t kNameSize = 8;

    char name[kNameSize] = {}; // zero padded, not terminated when all 8 are used
    uint8_t used = 1;          // 0 = empty slot, nonzero = holds a preset
    uint8_t lock = 0;          // 0 unlocked, 1 locked, 2 factory locked
    uint16_t slotWord = 0;     // table-side only: never read from or written to files or the wire
    uint32_t settingsCrc = 0;
    uint32_t inputCrc = 0;
    uint32_t extraA = 0; // carried unchanged between processor and table
    uint32_t extraB = 0;
    uint16_t settingsCount = 0; // number of values that went into settingsCrc (206)
    uint16_t inputCount = 0;    // 9 once computed
    uint16_t extraC = 0;
    uint16_t extraD = 0;

    // A fresh record is initialised: every field zero except used = 1 (as init()).

    // Every field zero, then used = 1.
    void init() { *this = tcPresetEntry{}; }
    // Every field zero, used included.
    void clear()
    {
        init();
        used = 0;
    }
    // Every field zero except slotWord (a cleared processor slot keeps it).
    void clearKeepSlotWord()
    {
        const uint16_t keep = slotWord;
        clear();
        slotWord = keep;
    }

    // Clears all 8 name bytes, then copies at most the first 8 characters.
    void setName(std::string_view text)
    {
        for (char &c : name)
            c = 0;
        for (std::size_t i = 0; i < kNameSize && i < text.size(); ++i)
            name[i] = text[i];
    }
    // The name up to the first zero byte, at most 8 characters.
    std::string nameString() const
    {
        std::size_t n = 0;
        while (n < kNameSize && name[n] != 0)
            ++n;
        return std::string(name, n);
    }
    // Sets the name from text a user typed or a file name: the preset's 8-bit
    // text is Latin-1, one byte per character (others become '?'), so the cut
    // after 8 characters never splits one.
    void setDisplayName(const QString &text)
    {
        const QByteArray bytes = text.left(qsizetype(kNameSize)).toLatin1();
        setName(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    }
    // The name for display (8-bit characters taken as Latin-1).
    QString displayName() const
    {
        const std::string s = nameString();
        return QString::fromLatin1(s.data(), qsizetype(s.size()));
    }

    bool isOccupied() const { return used != 0; }
    // Locked means occupied and a nonzero lock value.
    bool isLocked() const { return used != 0 && lock != 0; }

    friend bool operator==(const tcPresetEntry &a, const tcPresetEntry &b) = default;
};
