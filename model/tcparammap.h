#pragma once
// Parameter map: every processor parameter by (id, channel),
// its entry classes, the parameter id table and the dirty-flag set.
// Owner: the main window (the live map and its two flag sets) or any preset
// engine / dialog (scratch maps). Threads: see "Thread contract" below.
//
// Thread contract: every value and every flag is its own std::atomic, so any
// getter, setter and flag operation may be called from any thread without a
// lock (thread safe, non-blocking). A setter stores with an atomic exchange
// and calls the change callback once per value it changed, on the calling
// thread. setChangeCallback() must be called before the map is shared with
// another thread. Compound operations (copyFrom, copyChannel,
// applyInputGainOffset, settingsCrc, inputCrc) are atomic per value only.

#include "catalogue.h"
#include "modeltypes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// ---- Parameter id table ---------------------------------------------------

struct tcParamIdRow
{
    uint16_t id;
    uint8_t kind;               // 1 float, 2 int, 3 bool; 255 on the end row
    uint8_t channelIndependent; // 1 for the seven shared ids
};

// One row per id in catalogue order, ending with the row {65535, 255, 0}.
inline constexpr std::array<tcParamIdRow, kParamCount + 1> kParamIdTable = [] {
    std::array<tcParamIdRow, kParamCount + 1> t{};
    for (std::size_t i = 0; i < kParamCount; ++i)
        t[i] = {kCatalogue[i].id, kCatalogue[i].kind, kCatalogue[i].channelIndependent};
    t[kParamCount] = {PID_END, 255, 0};
    return t;
}();

// Number of (id, channel) value slots: 7 shared + 2 x 103 = 213.
inline constexpr std::size_t kParamSlotCount = kChannelIndependentCount + 2 * kPerChannelCount;

// The slot of (id, ch): shared ids 0..6 (whatever ch), channel 0 7..109,
// channel 1 110..212; -1 for an id outside the table or ch not 0/1.
int paramSlot(uint16_t id, uint16_t ch);

// ---- Entries --------------------------------------------------------------

// Abstract entry. Virtual slots in this fixed order: kind, reset,
// formatValue, name.
class MAP_TYPE
{
public:
    MAP_TYPE(uint16_t id_, uint16_t channel_) : id(id_), channel(channel_) {}
    virtual ~MAP_TYPE() = default;
    MAP_TYPE(const MAP_TYPE &) = delete;
    MAP_TYPE &operator=(const MAP_TYPE &) = delete;

    virtual int kind() const = 0;                // 1, 2 or 3
    virtual bool reset() = 0;                    // set the default; true if changed (no callback)
    virtual std::string formatValue() const = 0; // current value as text
    virtual std::string name() const = 0;        // entry name

    const uint16_t id;      // parameter id
    const uint16_t channel; // 0 or 1; 0 for shared entries
};

// Value-to-position search on a value table (binary search, then the nearer neighbour), without
// the final clamp: the last row not above `value`, or the next row if that is
// strictly nearer. searchDepth = log2(size), 0 makes every value row 0.
uint32_t tableSearch(const tcValueRow *table, uint32_t tableSize, uint32_t searchDepth, float value);
// log2(size) for a power of two 4..4096, else 0.
uint32_t tableSearchDepth(uint32_t tableSize);

class MAP_FLOAT final : public MAP_TYPE
{
public:
    MAP_FLOAT(uint16_t id, uint16_t channel, const char *name, float defaultValue, float minValue, float maxValue,
              const tcValueRow *table, uint32_t tableSize);

    int kind() const override { return KIND_FLOAT; }
    bool reset() override;
    std::string formatValue() const override;
    std::string name() const override { return nameText; }

    uint32_t positionOf(float value) const; // clamp, search, clamp into [minPosition, maxPosition]
    float valueAt(uint32_t position) const; // position to value (clamped)
    uint32_t getPosition() const { return position.load(std::memory_order_relaxed); }
    float getValue() const { return valueAt(getPosition()); }
    bool setPosition(uint32_t pos); // clamp and store; true if it changed (no callback)

    std::atomic<uint32_t> position;
    uint32_t minPosition;
    uint32_t maxPosition;
    float defaultValue;
    float minValue;
    float maxValue;
    const tcValueRow *table; // not owned; nullptr = straight line 0..255
    uint32_t tableSize;
    uint32_t searchDepth;
    char nameText[32];
};

class MAP_INT final : public MAP_TYPE
{
public:
    MAP_INT(uint16_t id, uint16_t channel, const char *name, uint32_t defaultValue, uint32_t minValue,
            uint32_t maxValue, const char *const *labels, std::size_t labelCount);

    int kind() const override { return KIND_INT; }
    bool reset() override;
    std::string formatValue() const override;
    std::string name() const override { return nameText; }

    uint32_t getValue() const { return value.load(std::memory_order_relaxed); }
    bool setValue(uint32_t v); // clamp (unsigned) and store; true if it changed (no callback)

    std::atomic<uint32_t> value;
    uint32_t defaultValue;
    uint32_t minValue;
    uint32_t maxValue;
    const char *const *labels; // indexed by value; not owned; may be nullptr
    std::size_t labelCount;
    char nameText[32];
};

class MAP_BOOL final : public MAP_TYPE
{
public:
    MAP_BOOL(uint16_t id, uint16_t channel, const char *name, bool defaultValue);

    int kind() const override { return KIND_BOOL; }
    bool reset() override;
    std::string formatValue() const override; // "In" / "Out"
    std::string name() const override { return nameText; }

    bool getValue() const { return value.load(std::memory_order_relaxed) != 0; }
    bool setValue(bool v); // true if it changed (no callback)

    std::atomic<uint8_t> value;
    uint8_t defaultValue;
    char nameText[32];
};

// ---- The map --------------------------------------------------------------

// Change callback: (id, channel, origin). Called once per changed value, on
// the thread that changed it.
using tcParamChangeFn = std::function<void(uint16_t id, uint16_t ch, int origin)>;

class tcParamMap
{
public:
    tcParamMap(); // every entry at its default, no callback
    ~tcParamMap();
    tcParamMap(const tcParamMap &) = delete;
    tcParamMap &operator=(const tcParamMap &) = delete;

    // Id table queries.
    static int kindOf(uint16_t id); // 1, 2, 3; -1 outside the table
    static bool isChannelIndependent(uint16_t id);
    static bool isInputSetting(uint16_t id); // 2000, 2002, 2003, 2004
    static uint16_t firstId();               // 1000
    static uint16_t nextId(uint16_t id);     // 65535 after the last / outside the table
    static int count();                      // 110

    // Values. Setters follow the Stereo link rule (1000 on: both channels) and
    // return whether anything changed; out-of-range values are clamped. The
    // typed setters act only on ids of their kind (setFloat on an int id does
    // nothing); getters of another kind or an unknown id return 0 / false.
    float getFloat(uint16_t id, uint16_t ch) const;
    bool setFloat(uint16_t id, uint16_t ch, float value, int origin);
    uint32_t positionOf(uint16_t id, uint16_t ch, float value) const;
    int32_t getInt(uint16_t id, uint16_t ch) const;
    bool setInt(uint16_t id, uint16_t ch, int32_t value, int origin);
    bool getBool(uint16_t id, uint16_t ch) const;
    bool setBool(uint16_t id, uint16_t ch, bool value, int origin);

    // Control-side number: float position, int value, bool 0/1.
    int32_t getRaw(uint16_t id, uint16_t ch) const;
    bool setRaw(uint16_t id, uint16_t ch, int32_t raw, int origin);
    int32_t getRawMin(uint16_t id, uint16_t ch) const;
    int32_t getRawMax(uint16_t id, uint16_t ch) const; // 255 outside the table

    // Texts. formatLabel: the 8-character display text; "????????" outside the table.
    std::string formatLabel(uint16_t id, uint16_t ch) const;
    void formatLabel(uint16_t id, uint16_t ch, char (&out)[9]) const; // NUL-terminated
    std::string getName(uint16_t id, uint16_t ch) const;              // "????????" outside the table

    // Bulk operations.
    void copyFrom(const tcParamMap &other);                 // all values; no callback
    void copyChannel(int from, int to);                     // origin 0
    void applyInputGainOffset();                            // origin 0
    void settingsCrc(uint32_t &crc, uint32_t &count) const; // 206 values
    void inputCrc(uint32_t &crc, uint32_t &count) const;    // 9 values

    void setChangeCallback(tcParamChangeFn fn);

    // Direct entry access (nullptr outside the table). Writing through an entry
    // bypasses the callback and the Stereo link.
    MAP_TYPE *entry(uint16_t id, uint16_t ch);
    const MAP_TYPE *entry(uint16_t id, uint16_t ch) const;
    const MAP_FLOAT *floatEntry(uint16_t id, uint16_t ch) const; // nullptr if not a float
    const MAP_INT *intEntry(uint16_t id, uint16_t ch) const;
    const MAP_BOOL *boolEntry(uint16_t id, uint16_t ch) const;

private:
    template <class F>
    bool forLinkedChannels(uint16_t id, uint16_t ch, int origin, F &&store);
    void notify(uint16_t id, uint16_t ch, int origin) const;

    tcParamChangeFn m_callback;
    std::array<std::unique_ptr<MAP_TYPE>, kParamSlotCount> m_entries; // by paramSlot()
};

// ---- Dirty flags ----------------------------------------------------------

// One atomic byte per (id, channel) slot, 213 in all; a shared id has one
// byte for both channels. Thread safe, non-blocking. Starts all clear.
class tcParamFlags
{
public:
    tcParamFlags();
    void mark(uint16_t id, uint16_t ch);
    void clear(uint16_t id, uint16_t ch);
    bool isMarked(uint16_t id, uint16_t ch) const;
    bool take(uint16_t id, uint16_t ch); // clear and return whether it was marked (atomic)
    void clearAll();
    bool anyMarked() const;

private:
    std::array<std::atomic<uint8_t>, kParamSlotCount> m_flags;
};
