// Parameter map.
#include "tcparammap.h"

#include "common/byteorder.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Returned by formatLabel and getName for ids or channels that have no entry.
constexpr const char kUnknown[] = "????????";

// Slot of catalogue index i for channel 0: shared rows 0..6, per-channel rows
// 7..109 (channel 1 adds kPerChannelCount).
constexpr auto kSlotBase = [] {
    // The two groups are counted separately. Shared parameters fill the slots from 0 in catalogue
    // order, and per-channel parameters follow after all kChannelIndependentCount shared ones,
    // however the two kinds are interleaved in the catalogue.
    std::array<uint8_t, kParamCount> a{};
    std::size_t shared = 0, perChannel = 0;
    for (std::size_t i = 0; i < kParamCount; ++i)
        a[i] = kCatalogue[i].channelIndependent ? static_cast<uint8_t>(shared++)
                                                : static_cast<uint8_t>(kChannelIndependentCount + perChannel++);
    return a;
}();
// Checked at compile time for the last catalogue row, so that its slot fits within the entry
// array.
static_assert(kSlotBase[kParamCount - 1] < kParamSlotCount);

// Ignores ch for shared parameters, so every channel maps to the one slot. For a per-channel
// parameter any non-zero ch selects channel 1. Unlike paramSlot, it does not reject ch above 1.
constexpr int slotOf(int index, uint16_t ch)
{
    const auto &row = kCatalogue[static_cast<std::size_t>(index)];
    if (row.channelIndependent)
        return kSlotBase[static_cast<std::size_t>(index)];
    return kSlotBase[static_cast<std::size_t>(index)] + (ch ? static_cast<int>(kPerChannelCount) : 0);
}

// snprintf copies at most 31 characters and always terminates. A null name becomes the empty
// string.
void copyName(char (&dst)[32], const char *src) { std::snprintf(dst, sizeof dst, "%s", src ? src : ""); }

// Trims a text to the eight characters of a label.
std::string cut8(std::string s)
{
    if (s.size() > 8)
        s.resize(8);
    return s;
}

// Front-panel texts of the boolean entries (on, off).
struct BoolText
{
    uint16_t id;
    const char *on;
    const char *off;
};
constexpr BoolText kBoolTexts[] = {
    {2005, "PHASE - ", "PHASE + "}, {2006, "PHASE - ", "PHASE + "}, {2009, "M/S     ", "L/R     "},
    {9007, "M/S     ", "L/R     "}, {3000, "HPF  IN ", "HPF  OUT"}, {3001, "NTCH IN ", "NTCH OUT"},
    {3002, "LPF  IN ", "LPF  OUT"}, {4000, "EXP  IN ", "EXP  OUT"}, {5000, "DESS IN ", "DESS OUT"},
    {6000, "EQ-->DYN", "DYN-->EQ"}, {6001, "PEQ  IN ", "PEQ  OUT"}, {6002, "LOW  IN ", "LOW  OUT"},
    {6003, "MID1 IN ", "MID1 OUT"}, {6004, "MID2 IN ", "MID2 OUT"}, {6005, "HI   IN ", "HI   OUT"},
    {7000, "AGC  IN ", "AGC  OUT"}, {7500, "AGC  IN ", "AGC  OUT"}, {8000, "COMP IN ", "COMP OUT"},
    {8500, "LIM  IN ", "LIM  OUT"}, {9000, "LIM  IN ", "LIM  OUT"}, {8512, "SOFT CLP", "HARD CLP"},
    {8513, "SOFT CLP", "HARD CLP"}, {8514, "SOFT CLP", "HARD CLP"}, {9010, "CLIP IN ", "CLIP OUT"},
    {9011, "LINK IN ", "LINK OUT"},
};

// A linear search of kBoolTexts. Ids without an entry fall back to "In" and "Out".
const char *boolText(uint16_t id, bool on)
{
    for (const BoolText &t : kBoolTexts)
        if (t.id == id)
            return on ? t.on : t.off;
    return on ? "In" : "Out";
}

// Summary writers: one little-endian word each, returning the next position.
inline uint8_t *writeU32(uint8_t *p, uint32_t v)
{
    putU32(p, v);
    return p + 4;
}
// Hashes the float's exact bit pattern, so 0.0f and -0.0f give different CRCs.
inline uint8_t *writeF32(uint8_t *p, float f) { return writeU32(p, std::bit_cast<uint32_t>(f)); }

} // namespace

namespace {

// Direct id -> channel-0 slot (ids 1000..9011), and the kind of every slot,
// so that the per-call look-up is two array reads.
constexpr uint16_t kFirstId = 1000;
constexpr uint16_t kLastId = 9011;
// Every id from 1000 to 9011 that is not in the catalogue holds -1, so paramSlot rejects it after
// one read.
constexpr auto kSlotById = [] {
    std::array<int16_t, kLastId - kFirstId + 1> a{};
    for (auto &x : a)
        x = -1;
    for (std::size_t i = 0; i < kParamCount; ++i)
        a[kCatalogue[i].id - kFirstId] = static_cast<int16_t>(kSlotBase[i]);
    return a;
}();
// Records the kind of both copies of each per-channel parameter. The typed getters can then check
// a slot's kind without loading its entry.
constexpr auto kSlotKind = [] {
    std::array<uint8_t, kParamSlotCount> a{};
    for (std::size_t i = 0; i < kParamCount; ++i) {
        a[kSlotBase[i]] = kCatalogue[i].kind;
        if (!kCatalogue[i].channelIndependent)
            a[kSlotBase[i] + kPerChannelCount] = kCatalogue[i].kind;
    }
    return a;
}();

} // namespace

// For a per-channel id whose channel-0 slot is s, ch 1 gives s + kPerChannelCount. A shared id
// returns the same slot for ch 0 and 1. Any ch above 1 is rejected with -1.
int paramSlot(uint16_t id, uint16_t ch)
{
    if (id < kFirstId || id > kLastId || ch > 1)
        return -1;
    const int s = kSlotById[id - kFirstId];
    if (s < 0)
        return -1;
    return s >= static_cast<int>(kChannelIndependentCount) && ch ? s + static_cast<int>(kPerChannelCount) : s;
}

// ---- Search ---------------------------------------------------------------

uint32_t tableSearchDepth(uint32_t tableSize)
{
    // Only exact powers of two from 4 to 4096 get a depth. Any other size gives 0, which makes
    // tableSearch return position 0 for every value.
    for (uint32_t d = 2; d <= 12; ++d)
        if (tableSize == (1u << d))
            return d;
    return 0;
}

// Builds the index one bit at a time from the highest, finding the last row whose value does not
// exceed the sought value; this assumes the rows ascend. It then returns that row or the next one,
// whichever is nearer, with ties going to the lower row. For example, with rows 0, 1, 2, 3 and
// value 2.6, step 2 keeps index 2 and step 1 rejects 3; then 2.6 is 0.4 from row 3 and 0.6 from
// row 2, so the result is 3.
uint32_t tableSearch(const tcValueRow *table, uint32_t tableSize, uint32_t searchDepth, float value)
{
    if (searchDepth == 0 || table == nullptr || tableSize == 0)
        return 0;
    // The step starts at half the table size. The loop lowers it only when the given depth is
    // larger than the table.
    uint32_t step = 1u << (searchDepth - 1);
    while (step >= tableSize)
        step >>= 1;
    uint32_t index = 0;
    while (step > 0) {
        // Branch-free: keep the bit if the row does not exceed the sought value.
        const uint32_t probe = index | step;
        // The ternary keeps the read inside the table when probe is past the end; & evaluates both
        // conditions without short-circuiting.
        const bool keep = (probe < tableSize) & (table[probe < tableSize ? probe : 0].value <= value);
        index = keep ? probe : index;
        step >>= 1;
    }
    // The last row has no row above it to compare against.
    if (index + 1 >= tableSize)
        return index;
    const float below = std::fabs(value - table[index].value);
    const float above = std::fabs(value - table[index + 1].value);
    return above < below ? index + 1 : index;
}

// ---- MAP_FLOAT ------------------------------------------------------------

MAP_FLOAT::MAP_FLOAT(uint16_t id_, uint16_t channel_, const char *name, float def, float min, float max,
                     const tcValueRow *table_, uint32_t tableSize_)
    : MAP_TYPE(id_, channel_), position(0), minPosition(0), maxPosition(255), defaultValue(def), minValue(min),
      maxValue(max), table(table_), tableSize(table_ ? tableSize_ : 0),
      searchDepth(table_ ? tableSearchDepth(tableSize_) : 0)
{
    copyName(nameText, name);
    defaultValue = std::clamp(def, minValue, maxValue);
    // With a table, the positions are limited to the rows nearest minValue and maxValue; without
    // one, they span 0..255.
    if (table) {
        minPosition = tableSearch(table, tableSize, searchDepth, minValue);
        maxPosition = tableSearch(table, tableSize, searchDepth, maxValue);
    }
    // Set only after minPosition and maxPosition are known, because positionOf clamps to them.
    position.store(positionOf(defaultValue), std::memory_order_relaxed);
}

// Without a table, the value is mapped linearly onto 0..255 and rounded. For example, with range
// -10..10, the value 0 gives 10*255/20 + 0.5 = 128. A zero span gives 0.
uint32_t MAP_FLOAT::positionOf(float value) const
{
    // std::clamp would pass a NaN through; treat it as the minimum.
    if (!(value >= minValue))
        value = minValue;
    else if (value > maxValue)
        value = maxValue;
    uint32_t pos;
    if (table) {
        pos = tableSearch(table, tableSize, searchDepth, value);
    } else {
        const float span = maxValue - minValue;
        pos = span > 0.0f ? static_cast<uint32_t>((value - minValue) * 255.0f / span + 0.5f) : 0;
    }
    return std::clamp(pos, minPosition, maxPosition);
}

// The inverse of positionOf. It does not round-trip exactly: position 128 in -10..10 gives -10 +
// 20*128/255, about 0.039.
float MAP_FLOAT::valueAt(uint32_t pos) const
{
    pos = std::clamp(pos, minPosition, maxPosition);
    if (table)
        return pos < tableSize ? table[pos].value : 0.0f;
    return minValue + (maxValue - minValue) * static_cast<float>(pos) / 255.0f;
}

bool MAP_FLOAT::setPosition(uint32_t pos)
{
    pos = std::clamp(pos, minPosition, maxPosition);
    // True only when the stored position changed after clamping.
    return position.exchange(pos, std::memory_order_relaxed) != pos;
}

bool MAP_FLOAT::reset() { return setPosition(positionOf(defaultValue)); }

std::string MAP_FLOAT::formatValue() const
{
    const uint32_t pos = getPosition();
    // A table label is taken as exactly eight bytes, not read up to a NUL. Without a table, the
    // value is printed with one decimal, for example "+0.0", and cut to eight characters.
    if (table && pos < tableSize)
        return std::string(table[pos].label, 8);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+4.1f", static_cast<double>(valueAt(pos)));
    return cut8(buf);
}

// ---- MAP_INT --------------------------------------------------------------

MAP_INT::MAP_INT(uint16_t id_, uint16_t channel_, const char *name, uint32_t def, uint32_t min, uint32_t max,
                 const char *const *labels_, std::size_t labelCount_)
    : MAP_TYPE(id_, channel_), value(0), defaultValue(std::clamp(def, min, std::max(min, max))), minValue(min),
      maxValue(std::max(min, max)), labels(labels_), labelCount(labels_ ? labelCount_ : 0)
{
    // The constructor's initialiser raises maxValue to minValue when it is smaller, so the range
    // is never inverted; the default is clamped into it.
    copyName(nameText, name);
    value.store(defaultValue, std::memory_order_relaxed);
}

bool MAP_INT::setValue(uint32_t v)
{
    // A negative int passed in from setInt or setRaw arrives as a large unsigned value and clamps
    // to maxValue; for example, -1 gives the maximum.
    v = std::clamp(v, minValue, maxValue);
    return value.exchange(v, std::memory_order_relaxed) != v;
}

bool MAP_INT::reset() { return setValue(defaultValue); }

std::string MAP_INT::formatValue() const
{
    const uint32_t v = getValue();
    // Labels are indexed by the value when it is in range; otherwise the value is printed as a
    // signed number.
    if (labels && v < labelCount)
        return cut8(labels[v]);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", static_cast<int32_t>(v));
    return cut8(buf);
}

// ---- MAP_BOOL -------------------------------------------------------------

MAP_BOOL::MAP_BOOL(uint16_t id_, uint16_t channel_, const char *name, bool def)
    : MAP_TYPE(id_, channel_), value(def ? 1 : 0), defaultValue(def ? 1 : 0)
{
    copyName(nameText, name);
}

bool MAP_BOOL::setValue(bool v)
{
    const uint8_t b = v ? 1 : 0;
    return value.exchange(b, std::memory_order_relaxed) != b;
}

bool MAP_BOOL::reset() { return setValue(defaultValue != 0); }

// tcParamMap::formatLabel does not use this for display; it replaces it with the front-panel texts
// from boolText.
std::string MAP_BOOL::formatValue() const { return getValue() ? "In" : "Out"; }

// ---- tcParamMap -----------------------------------------------------------

tcParamMap::tcParamMap()
{
    // Creates one entry for each shared parameter and two for each per-channel one. Each entry
    // goes to its slotOf position, so m_entries follows slot order, not catalogue order.
    for (std::size_t i = 0; i < kParamCount; ++i) {
        const tcCatalogueRow &row = kCatalogue[i];
        const int channels = row.channelIndependent ? 1 : 2;
        for (uint16_t ch = 0; ch < channels; ++ch) {
            std::unique_ptr<MAP_TYPE> e;
            switch (row.kind) {
            case KIND_FLOAT: {
                // A table with null rows gives a linear entry, because the MAP_FLOAT constructor
                // then sets tableSize to 0.
                const tcValueTable &t = valueTable(row.table);
                e = std::make_unique<MAP_FLOAT>(row.id, ch, row.name, row.defaultValue, row.minValue, row.maxValue,
                                                t.rows, t.size);
                break;
            }
            case KIND_INT:
                e = std::make_unique<MAP_INT>(row.id, ch, row.name, static_cast<uint32_t>(row.defaultValue),
                                              static_cast<uint32_t>(row.minValue), static_cast<uint32_t>(row.maxValue),
                                              row.labels, row.labelCount);
                break;
            // Any kind other than float or int is built as a bool entry, which defaults to on when
            // the catalogue default is non-zero.
            default: e = std::make_unique<MAP_BOOL>(row.id, ch, row.name, row.defaultValue != 0.0f); break;
            }
            m_entries[static_cast<std::size_t>(slotOf(static_cast<int>(i), ch))] = std::move(e);
        }
    }
}

tcParamMap::~tcParamMap() = default;

int tcParamMap::kindOf(uint16_t id)
{
    const int i = catalogueIndex(id);
    return i < 0 ? -1 : kParamIdTable[static_cast<std::size_t>(i)].kind;
}

bool tcParamMap::isChannelIndependent(uint16_t id)
{
    const int i = catalogueIndex(id);
    return i >= 0 && kParamIdTable[static_cast<std::size_t>(i)].channelIndependent != 0;
}

bool tcParamMap::isInputSetting(uint16_t id)
{
    // These four are left out of settingsCrc and are hashed on their own by inputCrc.
    return id == PID_INPUT_SOURCE || id == PID_INPUT_LINE_GAIN || id == PID_INPUT_AES_GAIN
           || id == PID_INPUT_GAIN_OFFSET;
}

uint16_t tcParamMap::firstId() { return kParamIdTable[0].id; }

uint16_t tcParamMap::nextId(uint16_t id)
{
    const int i = catalogueIndex(id);
    // An id that is not found gives PID_END; otherwise the result is the id of the next row of
    // kParamIdTable.
    return i < 0 ? static_cast<uint16_t>(PID_END) : kParamIdTable[static_cast<std::size_t>(i) + 1].id;
}

int tcParamMap::count() { return static_cast<int>(kParamCount); }

MAP_TYPE *tcParamMap::entry(uint16_t id, uint16_t ch)
{
    // nullptr for an unknown id or for ch above 1.
    const int s = paramSlot(id, ch);
    return s < 0 ? nullptr : m_entries[static_cast<std::size_t>(s)].get();
}

const MAP_TYPE *tcParamMap::entry(uint16_t id, uint16_t ch) const
{
    const int s = paramSlot(id, ch);
    return s < 0 ? nullptr : m_entries[static_cast<std::size_t>(s)].get();
}

const MAP_FLOAT *tcParamMap::floatEntry(uint16_t id, uint16_t ch) const
{
    const int s = paramSlot(id, ch);
    // The kSlotKind check comes before the downcast, so a slot of another kind gives nullptr and
    // the typed getters return 0 or false.
    if (s < 0 || kSlotKind[static_cast<std::size_t>(s)] != KIND_FLOAT)
        return nullptr;
    return static_cast<const MAP_FLOAT *>(m_entries[static_cast<std::size_t>(s)].get());
}

const MAP_INT *tcParamMap::intEntry(uint16_t id, uint16_t ch) const
{
    const int s = paramSlot(id, ch);
    if (s < 0 || kSlotKind[static_cast<std::size_t>(s)] != KIND_INT)
        return nullptr;
    return static_cast<const MAP_INT *>(m_entries[static_cast<std::size_t>(s)].get());
}

const MAP_BOOL *tcParamMap::boolEntry(uint16_t id, uint16_t ch) const
{
    const int s = paramSlot(id, ch);
    if (s < 0 || kSlotKind[static_cast<std::size_t>(s)] != KIND_BOOL)
        return nullptr;
    return static_cast<const MAP_BOOL *>(m_entries[static_cast<std::size_t>(s)].get());
}

void tcParamMap::setChangeCallback(tcParamChangeFn fn) { m_callback = std::move(fn); }

void tcParamMap::notify(uint16_t id, uint16_t ch, int origin) const
{
    // Runs on the caller's thread and does nothing when no callback is installed.
    if (m_callback)
        m_callback(id, ch, origin);
}

// The Stereo link: with 1000 on, channels 0 and 1 whatever was asked; else
// only `ch`. `store(entry)` stores and returns whether the value changed.
template <class F>
bool tcParamMap::forLinkedChannels(uint16_t id, uint16_t ch, int origin, F &&store)
{
    // Unknown ids store nothing and report no change.
    const int index = catalogueIndex(id);
    if (index < 0)
        return false;
    // Stereo is read from the entry at catalogue index 0, channel 0.
    const auto *stereo = static_cast<const MAP_BOOL *>(m_entries[static_cast<std::size_t>(slotOf(0, 0))].get());
    uint16_t first = ch, last = ch;
    // For example, setInt(id, 1, v) with Stereo on writes channel 0 and then channel 1, with one
    // callback for each channel that changed. For a shared parameter both passes hit the same
    // slot; the second store then sees no change, so the callback fires only once.
    if (stereo->getValue()) {
        first = 0;
        last = 1;
    }
    bool changed = false;
    for (uint32_t c = first; c <= last; ++c) {
        // With Stereo off, a ch above 1 stores nothing.
        if (c > 1)
            continue;
        MAP_TYPE *e = m_entries[static_cast<std::size_t>(slotOf(index, static_cast<uint16_t>(c)))].get();
        if (e && store(e)) {
            changed = true;
            notify(id, static_cast<uint16_t>(c), origin);
        }
    }
    return changed;
}

float tcParamMap::getFloat(uint16_t id, uint16_t ch) const
{
    const MAP_FLOAT *e = floatEntry(id, ch);
    return e ? e->getValue() : 0.0f;
}

uint32_t tcParamMap::positionOf(uint16_t id, uint16_t ch, float value) const
{
    const MAP_FLOAT *e = floatEntry(id, ch);
    return e ? e->positionOf(value) : 0;
}

bool tcParamMap::setFloat(uint16_t id, uint16_t ch, float value, int origin)
{
    // The kind is checked before linking, because the store lambda casts the entry without
    // checking it.
    if (kindOf(id) != KIND_FLOAT)
        return false;
    // The value is stored as its nearest position, so getFloat can later return a different value.
    // The result reports whether the position changed.
    return forLinkedChannels(id, ch, origin, [value](MAP_TYPE *e) {
        auto *f = static_cast<MAP_FLOAT *>(e);
        return f->setPosition(f->positionOf(value));
    });
}

int32_t tcParamMap::getInt(uint16_t id, uint16_t ch) const
{
    const MAP_INT *e = intEntry(id, ch);
    return e ? static_cast<int32_t>(e->getValue()) : 0;
}

bool tcParamMap::setInt(uint16_t id, uint16_t ch, int32_t value, int origin)
{
    if (kindOf(id) != KIND_INT)
        return false;
    return forLinkedChannels(id, ch, origin, [value](MAP_TYPE *e) {
        return static_cast<MAP_INT *>(e)->setValue(static_cast<uint32_t>(value));
    });
}

bool tcParamMap::getBool(uint16_t id, uint16_t ch) const
{
    const MAP_BOOL *e = boolEntry(id, ch);
    return e ? e->getValue() : false;
}

bool tcParamMap::setBool(uint16_t id, uint16_t ch, bool value, int origin)
{
    if (kindOf(id) != KIND_BOOL)
        return false;
    return forLinkedChannels(id, ch, origin,
                             [value](MAP_TYPE *e) { return static_cast<MAP_BOOL *>(e)->setValue(value); });
}

// A float entry reports its position, not its value.
int32_t tcParamMap::getRaw(uint16_t id, uint16_t ch) const
{
    const MAP_TYPE *e = entry(id, ch);
    if (!e)
        return 0;
    switch (e->kind()) {
    case KIND_FLOAT: return static_cast<int32_t>(static_cast<const MAP_FLOAT *>(e)->getPosition());
    case KIND_INT: return static_cast<int32_t>(static_cast<const MAP_INT *>(e)->getValue());
    default: return static_cast<const MAP_BOOL *>(e)->getValue() ? 1 : 0;
    }
}

bool tcParamMap::setRaw(uint16_t id, uint16_t ch, int32_t raw, int origin)
{
    // There is no kind check of its own; the switch follows each entry's own kind.
    return forLinkedChannels(id, ch, origin, [raw](MAP_TYPE *e) {
        switch (e->kind()) {
        case KIND_FLOAT:
            // Positions are never negative: a negative raw means the minimum.
            return static_cast<MAP_FLOAT *>(e)->setPosition(raw < 0 ? 0u : static_cast<uint32_t>(raw));
        case KIND_INT: return static_cast<MAP_INT *>(e)->setValue(static_cast<uint32_t>(raw));
        default: return static_cast<MAP_BOOL *>(e)->setValue(raw != 0);
        }
    });
}

int32_t tcParamMap::getRawMin(uint16_t id, uint16_t ch) const
{
    // 0 for anything that is not a float entry, including int entries.
    const MAP_FLOAT *f = floatEntry(id, ch);
    return f ? static_cast<int32_t>(f->minPosition) : 0;
}

int32_t tcParamMap::getRawMax(uint16_t id, uint16_t ch) const
{
    // 255 for an unknown id or channel; 1 for a bool entry.
    const MAP_TYPE *e = entry(id, ch);
    if (!e)
        return 255;
    switch (e->kind()) {
    case KIND_FLOAT: return static_cast<int32_t>(static_cast<const MAP_FLOAT *>(e)->maxPosition);
    case KIND_INT: return static_cast<int32_t>(static_cast<const MAP_INT *>(e)->maxValue);
    default: return 1;
    }
}

std::string tcParamMap::formatLabel(uint16_t id, uint16_t ch) const
{
    const MAP_TYPE *e = entry(id, ch);
    if (!e)
        return kUnknown;
    // Bool entries show their front-panel texts from kBoolTexts instead of MAP_BOOL's own
    // "In"/"Out".
    if (e->kind() == KIND_BOOL)
        return boolText(id, static_cast<const MAP_BOOL *>(e)->getValue());
    return e->formatValue();
}

void tcParamMap::formatLabel(uint16_t id, uint16_t ch, char (&out)[9]) const
{
    const std::string s = formatLabel(id, ch);
    const std::size_t n = std::min<std::size_t>(s.size(), 8);
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

std::string tcParamMap::getName(uint16_t id, uint16_t ch) const
{
    const MAP_TYPE *e = entry(id, ch);
    return e ? e->name() : std::string(kUnknown);
}

void tcParamMap::copyFrom(const tcParamMap &other)
{
    // Copies slot by slot without callbacks and without the Stereo link. Floats are copied by
    // value and placed again through this map's own positionOf. Both maps share one slot layout,
    // because the same constructor built them.
    if (&other == this)
        return;
    for (std::size_t s = 0; s < kParamSlotCount; ++s) {
        MAP_TYPE *dst = m_entries[s].get();
        const MAP_TYPE *src = other.m_entries[s].get();
        switch (dst->kind()) {
        case KIND_FLOAT: {
            auto *f = static_cast<MAP_FLOAT *>(dst);
            f->setPosition(f->positionOf(static_cast<const MAP_FLOAT *>(src)->getValue()));
            break;
        }
        case KIND_INT: static_cast<MAP_INT *>(dst)->setValue(static_cast<const MAP_INT *>(src)->getValue()); break;
        default: static_cast<MAP_BOOL *>(dst)->setValue(static_cast<const MAP_BOOL *>(src)->getValue()); break;
        }
    }
}

// Gain parameter of an input source: LINE -> 2002, AES -> 2003, else 0.
static uint16_t gainIdOf(int32_t source)
{
    // Source 1 gives the LINE gain and source 2 the AES gain. Any other source has no gain, and
    // the function returns 0.
    return source == 1 ? PID_INPUT_LINE_GAIN : (source == 2 ? PID_INPUT_AES_GAIN : 0);
}

void tcParamMap::copyChannel(int from, int to)
{
    if (from < 0 || from > 1 || to < 0 || to > 1 || from == to)
        return;
    const auto f = static_cast<uint16_t>(from), t = static_cast<uint16_t>(to);

    // 1. Balance the input gains.
    const int32_t src0 = getInt(PID_INPUT_SOURCE, 0), src1 = getInt(PID_INPUT_SOURCE, 1);
    // When both channels share a source, the offset records their difference and both gains move
    // to the mean plus 0.3. For example, a = 4 and b = 6 give an offset of 2 and gains of 5.3,
    // before quantisation.
    if (src0 == src1) {
        const uint16_t gid = gainIdOf(src0);
        if (gid) {
            const float a = getFloat(gid, 0), b = getFloat(gid, 1);
            setFloat(PID_INPUT_GAIN_OFFSET, 0, b - a, ORIGIN_USER);
            const double mean = (a + b) * 0.5 + 0.3f; // 0.3f widened to double, as designed
            setFloat(gid, 0, static_cast<float>(mean), ORIGIN_USER);
            setFloat(gid, 1, static_cast<float>(mean), ORIGIN_USER);
        }
    } else {
        // When the sources differ, the offset's position is set straight to that of 0, without the
        // Stereo link.
        auto *offset = static_cast<MAP_FLOAT *>(entry(PID_INPUT_GAIN_OFFSET, 0));
        offset->setPosition(offset->positionOf(0.0f)); // directly, without callback
    }

    // 2. The source channel's gain of its source.
    if (const uint16_t gid = gainIdOf(getInt(PID_INPUT_SOURCE, f)))
        setFloat(gid, t, getFloat(gid, f), ORIGIN_USER);

    // 3. Every per-channel parameter except the two gains.
    for (const tcParamIdRow &row : kParamIdTable) {
        if (row.id == PID_END || row.channelIndependent || row.id == PID_INPUT_LINE_GAIN
            || row.id == PID_INPUT_AES_GAIN)
            continue;
        switch (row.kind) {
        case KIND_FLOAT: setFloat(row.id, t, getFloat(row.id, f), ORIGIN_USER); break;
        case KIND_INT: setInt(row.id, t, getInt(row.id, f), ORIGIN_USER); break;
        default: setBool(row.id, t, getBool(row.id, f), ORIGIN_USER); break;
        }
    }
}

void tcParamMap::applyInputGainOffset()
{
    // Splits the offset around channel 0's gain; for example, a gain of 5 and an offset of 2 give
    // 4 on channel 0 and 6 on channel 1. Only channel 0's source is consulted. The offset is then
    // cleared.
    const float half = getFloat(PID_INPUT_GAIN_OFFSET, 0) * 0.5f;
    if (const uint16_t gid = gainIdOf(getInt(PID_INPUT_SOURCE, 0))) {
        const float g = getFloat(gid, 0);
        setFloat(gid, 0, g - half, ORIGIN_USER);
        setFloat(gid, 1, g + half, ORIGIN_USER);
    }
    setFloat(PID_INPUT_GAIN_OFFSET, 0, 0.0f, ORIGIN_USER);
}

void tcParamMap::settingsCrc(uint32_t &crc, uint32_t &count) const
{
    // At most 110 ids x 2 channels x 4 bytes.
    uint8_t buf[kParamCount * 2 * 4];
    // Values are hashed in kParamIdTable order, channel 0 before channel 1, each appended to the
    // buffer. Floats and ints take four bytes and bools take one, so the hashed length depends on
    // the mix of kinds.
    uint8_t *p = buf;
    uint32_t n = 0;
    for (std::size_t i = 0; i < kParamCount; ++i) {
        const tcParamIdRow &row = kParamIdTable[i];
        if (isInputSetting(row.id))
            continue;
        const int channels = row.channelIndependent ? 1 : 2;
        for (int ch = 0; ch < channels; ++ch) {
            const MAP_TYPE *e =
                m_entries[static_cast<std::size_t>(slotOf(static_cast<int>(i), static_cast<uint16_t>(ch)))].get();
            switch (row.kind) {
            case KIND_FLOAT: p = writeF32(p, static_cast<const MAP_FLOAT *>(e)->getValue()); break;
            case KIND_INT: p = writeU32(p, static_cast<const MAP_INT *>(e)->getValue()); break;
            default: *p++ = static_cast<const MAP_BOOL *>(e)->getValue() ? 1 : 0; break;
            }
            // Counts values, not bytes.
            ++n;
        }
    }
    // zlib's crc32 from a start of 0, over only the bytes written.
    crc = static_cast<uint32_t>(::crc32(0L, buf, static_cast<uInt>(p - buf)));
    count = n;
}

void tcParamMap::inputCrc(uint32_t &crc, uint32_t &count) const
{
    uint8_t buf[9 * 4];
    uint8_t *p = buf;
    // A fixed order: both sources, both AES gains, both LINE gains, then channel 0's offset, each
    // as a four-byte word.
    p = writeU32(p, static_cast<uint32_t>(getInt(PID_INPUT_SOURCE, 0)));
    p = writeU32(p, static_cast<uint32_t>(getInt(PID_INPUT_SOURCE, 1)));
    p = writeF32(p, getFloat(PID_INPUT_AES_GAIN, 0));
    p = writeF32(p, getFloat(PID_INPUT_AES_GAIN, 1));
    p = writeF32(p, getFloat(PID_INPUT_LINE_GAIN, 0));
    p = writeF32(p, getFloat(PID_INPUT_LINE_GAIN, 1));
    p = writeF32(p, getFloat(PID_INPUT_GAIN_OFFSET, 0));
    crc = static_cast<uint32_t>(::crc32(0L, buf, static_cast<uInt>(p - buf)));
    count = 9;
}

// ---- tcParamFlags ---------------------------------------------------------

tcParamFlags::tcParamFlags()
{
    for (auto &f : m_flags)
        f.store(0, std::memory_order_relaxed);
}

void tcParamFlags::mark(uint16_t id, uint16_t ch)
{
    // Flags are kept per slot, so channel 1 of a shared parameter shares channel 0's flag.
    const int s = paramSlot(id, ch);
    if (s >= 0)
        m_flags[static_cast<std::size_t>(s)].store(1, std::memory_order_relaxed);
}

void tcParamFlags::clear(uint16_t id, uint16_t ch)
{
    const int s = paramSlot(id, ch);
    if (s >= 0)
        m_flags[static_cast<std::size_t>(s)].store(0, std::memory_order_relaxed);
}

bool tcParamFlags::isMarked(uint16_t id, uint16_t ch) const
{
    const int s = paramSlot(id, ch);
    return s >= 0 && m_flags[static_cast<std::size_t>(s)].load(std::memory_order_relaxed) != 0;
}

bool tcParamFlags::take(uint16_t id, uint16_t ch)
{
    const int s = paramSlot(id, ch);
    // Reads and clears the flag in one atomic step, so a concurrent mark is either seen here or
    // left set.
    return s >= 0 && m_flags[static_cast<std::size_t>(s)].exchange(0, std::memory_order_relaxed) != 0;
}

void tcParamFlags::clearAll()
{
    for (auto &f : m_flags)
        f.store(0, std::memory_order_relaxed);
}

bool tcParamFlags::anyMarked() const
{
    for (const auto &f : m_flags)
        if (f.load(std::memory_order_relaxed))
            return true;
    return false;
}
