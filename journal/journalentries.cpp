/*
 * Builds the journal fields for parameter and system-value changes. It passes each raw value
 * through a per-thread tcParamMap or tcGlobalMap that serves only to format labels.
 * describeSentFrame maps outgoing frames to the preset and firmware commands worth journalling.
 * Secret system values return before any value is formatted.
 */
#include "journal/journalentries.h"

#include "link/msgcodec.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"

#include <memory>

namespace rn38 {

namespace {

// Fixed-width Latin-1 names arrive padded, and the trim removes the padding.
QString trimmed(const std::string &s) { return QString::fromLatin1(s.data(), qsizetype(s.size())).trimmed(); }

// A map that only formats values; one per thread, never shared.
tcParamMap &scratchParams()
{
    // setRaw changes the map's state, so each thread gets its own map and concurrent formatting
    // cannot race.
    thread_local auto map = std::make_unique<tcParamMap>();
    return *map;
}

tcGlobalMap &scratchGlobals()
{
    thread_local auto map = std::make_unique<tcGlobalMap>();
    return *map;
}

QString paramLabel(uint16_t id, uint16_t ch, int32_t raw)
{
    // The value is written before it is formatted, so a value left over from an earlier call never
    // shows.
    tcParamMap &m = scratchParams();
    m.setRaw(id, ch, raw, ORIGIN_USER);
    return trimmed(m.formatLabel(id, ch));
}

QString lockName(uint8_t lock)
{
    // 0 reads as unlocked and 2 as factory. Every other value reads as locked.
    return lock == 0 ? QStringLiteral("unlocked") : lock == 2 ? QStringLiteral("factory") : QStringLiteral("locked");
}

} // namespace

QJsonObject journalParamFields(uint16_t id, uint16_t ch, int32_t oldRaw, int32_t newRaw)
{
    QJsonObject o{{"id", id},
                  {"name", trimmed(scratchParams().getName(id, ch))},
                  {"old", paramLabel(id, ch, oldRaw)},
                  {"old_raw", oldRaw},
                  {"new", paramLabel(id, ch, newRaw)},
                  {"new_raw", newRaw}};
    if (!tcParamMap::isChannelIndependent(id))
        o.insert(QStringLiteral("channel"), ch == 0 ? QStringLiteral("A") : QStringLiteral("B"));
    return o;
}

bool isSecretGlobal(uint16_t id) { return id == GID_PASSWORD || id == GID_UCRC || id == GID_RCRC; }

// An id with no global index is never journalled.
bool isJournalledGlobal(uint16_t id) { return globalIndex(id) >= 0 && !isNavigationGlobal(id) && id != GID_ACT_PRST; }

QJsonObject journalGlobalFields(uint16_t id, int32_t oldValue, int32_t newValue)
{
    QJsonObject o{{"id", id}, {"name", QString::fromLatin1(globalName(id)).trimmed()}};
    // Returns before the values reach the scratch map, so a secret value is never formatted or
    // stored.
    if (isSecretGlobal(id)) {
        o.insert(QStringLiteral("hidden"), true);
        return o;
    }
    tcGlobalMap &g = scratchGlobals();
    // Old and new share one map, so each formatGlobal must follow its own setInt.
    g.setInt(id, oldValue, ORIGIN_USER);
    o.insert(QStringLiteral("old"), QString::fromStdString(g.formatGlobal(id)).trimmed());
    o.insert(QStringLiteral("old_raw"), oldValue);
    g.setInt(id, newValue, ORIGIN_USER);
    o.insert(QStringLiteral("new"), QString::fromStdString(g.formatGlobal(id)).trimmed());
    o.insert(QStringLiteral("new_raw"), newValue);
    return o;
}

std::optional<JournalCommand> describeSentFrame(std::span<const uint8_t> f)
{
    const auto code = tcMsgCode(frameCode(f));
    const uint8_t *p = f.data();
    switch (code) {
    case tcMsgCode::PRESET_TAKE:
        // Each case checks that the frame is long enough for the bytes it reads and that the slot
        // is in range. Otherwise it yields nullopt. Slot indexes start at 0, so a slot byte of 0
        // is journalled as preset 1.
        if (f.size() >= 7 && p[6] < kPresetSlots)
            return JournalCommand{QStringLiteral("take"), {{"preset", p[6] + 1}}};
        break;
    case tcMsgCode::PRESET_NAME:
        if (f.size() >= 15 && p[6] < kPresetSlots) {
            const std::string_view name = nameField(p + 7);
            return JournalCommand{
                QStringLiteral("rename"),
                {{"preset", p[6] + 1}, {"name", QString::fromLatin1(name.data(), qsizetype(name.size()))}}};
        }
        break;
    case tcMsgCode::PRESET_CLEAR:
        if (f.size() >= 10 && getU16(p + 6) < kPresetSlots)
            return JournalCommand{QStringLiteral("clear"), {{"preset", getU16(p + 6) + 1}, {"count", getU16(p + 8)}}};
        break;
    case tcMsgCode::PRESET_LOCK:
        if (f.size() >= 8 && p[6] < kPresetSlots)
            return JournalCommand{QStringLiteral("lock"), {{"preset", p[6] + 1}, {"lock", lockName(p[7])}}};
        break;
    case tcMsgCode::PARAM_VALUES:
        // Only the final part, where part equals partCount, counts as the store. A store sent in
        // several parts is journalled once.
        if (const auto v = decodeParamValues(f); v && v->presetIndex < kPresetSlots && v->part == v->partCount)
            return JournalCommand{QStringLiteral("store"), {{"preset", v->presetIndex + 1}}};
        break;
    case tcMsgCode::FLASH_BLOCK:
        // Only the block whose number equals a nonzero count ends the download, so earlier blocks
        // are not journalled.
        if (const auto b = decodeFlashBlock(f); b && b->count > 0 && b->number == b->count)
            return JournalCommand{QStringLiteral("firmware"), {{"blocks", b->count}}};
        break;
    default: break;
    }
    return std::nullopt;
}

} // namespace rn38
