#pragma once
// Builders of the change journal's per-kind fields: a parameter or system value from
// its old to its new value (as display labels and raw numbers), and the preset and
// firmware commands read back from the frames a program sends. Pure functions, any
// thread. Secret system values (password and log-in words) never carry their values.

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace rn38 {

// Fields of a parameter change: id, name, channel ("A"/"B"; absent for the ids both
// channels share), old, old_raw, new, new_raw (label and control-side number).
QJsonObject journalParamFields(uint16_t id, uint16_t ch, int32_t oldRaw, int32_t newRaw);

// Fields of a system-value change: id, name, old, old_raw, new, new_raw; for a secret
// item only id, name and "hidden": true.
QJsonObject journalGlobalFields(uint16_t id, int32_t oldValue, int32_t newValue);

// The front-panel password (1000) and the log-in words (1008, 1009).
bool isSecretGlobal(uint16_t id);
// System values whose changes are journalled: all but the front-panel navigation items
// and the active preset (a take or store says that).
bool isJournalledGlobal(uint16_t id);

struct JournalCommand
{
    QString what;       // "take", "store", "rename", "clear", "lock", "firmware"
    QJsonObject fields; // preset numbers count from 1
};

// The preset or firmware command a sent frame carries: PRESET_TAKE, PRESET_NAME,
// PRESET_CLEAR, PRESET_LOCK, the last part of PARAM_VALUES into a preset slot (a store)
// and the last FLASH_BLOCK of a download. nullopt for every other frame.
std::optional<JournalCommand> describeSentFrame(std::span<const uint8_t> frame);

} // namespace rn38

#include "link/msgcodec.h"

#include <functional>

namespace rn38 {

// A sender that shows every frame to `observe` and then hands it to `inner`, both on the
// sending thread. Shown first, so that nothing the processor answers can be seen before
// the command itself; with no inner sender a frame is neither shown nor sent. The inner
// sender is looked up at each send, so the transport may come and go.
class ObservedSender final : public tcMsgSender
{
public:
    using InnerFn = std::function<tcMsgSender *()>;
    using ObserveFn = std::function<void(std::span<const uint8_t> frame)>;
    ObservedSender(InnerFn inner, ObserveFn observe) : m_inner(std::move(inner)), m_observe(std::move(observe)) {}
    int send(const uint8_t *bytes, int count) override
    {
        tcMsgSender *s = m_inner ? m_inner() : nullptr;
        if (!s)
            return -1;
        if (m_observe)
            m_observe(std::span<const uint8_t>(bytes, std::size_t(count)));
        return s->send(bytes, count);
    }

private:
    InnerFn m_inner;
    ObserveFn m_observe;
};

} // namespace rn38
