/*
 * Turns one device's current inputs into raise and clear events for six alarms. evaluate() derives
 * each alarm's Condition with condition(), turns the hold seconds into milliseconds and feeds one
 * AlarmMachine per kind. A machine flips only after the condition pointing at its other state has
 * held without a break for the hold time. Any other sample, Unknown included, restarts that run.
 */
#include "monalarms.h"

#include <algorithm>
#include <cmath>

namespace rn38 {

AlarmMachine::Change AlarmMachine::update(Condition c, int64_t nowMs, int64_t raiseHoldMs, int64_t clearHoldMs)
{
    // Only this condition can move the machine; the one matching the current state counts as a
    // break.
    const Condition towards = m_raised ? Condition::Clear : Condition::Raise;
    if (c != towards) {
        m_pendingSince = -1;
        return Change::None;
    }
    if (m_pendingSince < 0)
        m_pendingSince = nowMs;
    // Example: raise hold 3000, Raise samples at 10000 and 13000; the run starts at 10000, and
    // 3000 is not below 3000, so it raises at 13000.
    if (nowMs - m_pendingSince < (m_raised ? clearHoldMs : raiseHoldMs))
        return Change::None;
    m_raised = !m_raised;
    m_pendingSince = -1;
    return m_raised ? Change::Raised : Change::Cleared;
}

Condition DeviceAlarms::condition(AlarmKind k, const AlarmInputs &in, const AlarmLimits &limits)
{
    const bool levelsKnown = in.online && in.metersFresh;
    // Silence needs both channels below the limit; one channel over the limit is enough for
    // Overload.
    const double loudest = std::max(in.outputDbfs[0], in.outputDbfs[1]);
    switch (k) {
    case AlarmKind::Silence:
        if (!levelsKnown)
            return Condition::Unknown;
        return loudest < limits.silenceDbfs ? Condition::Raise : Condition::Clear;
    case AlarmKind::Overload:
        if (!levelsKnown)
            return Condition::Unknown;
        return loudest > limits.overloadDbfs ? Condition::Raise : Condition::Clear;
    case AlarmKind::LinkDown: return in.online ? Condition::Clear : Condition::Raise;
    case AlarmKind::LoginRefused:
        if (in.refused)
            return Condition::Raise;
        // Offline without a refusal gives Unknown, so the alarm keeps its state until a log-in is
        // accepted.
        return in.online ? Condition::Clear : Condition::Unknown;
    case AlarmKind::InputUnlocked:
        if (!levelsKnown)
            return Condition::Unknown;
        return in.digitalInput && !in.inputLocked ? Condition::Raise : Condition::Clear;
    case AlarmKind::PresetMismatch:
        if (!in.expectedPreset)
            return Condition::Clear;
        if (!in.online)
            return Condition::Unknown;
        return in.activePreset != *in.expectedPreset ? Condition::Raise : Condition::Clear;
    }
    return Condition::Unknown;
}

void DeviceAlarms::evaluate(const AlarmInputs &in, const AlarmLimits &limits, int64_t nowMs,
                            std::vector<AlarmChange> &out)
{
    auto ms = [](double s) { return int64_t(std::llround(s * 1000.0)); };
    // The order must follow AlarmKind; LoginRefused raises at its first refused sample.
    const std::array<double, kAlarmKinds> raiseHold{limits.silenceSeconds,       limits.overloadSeconds,
                                                    limits.linkDownSeconds,      0.0,
                                                    limits.inputUnlockedSeconds, limits.presetMismatchSeconds};
    for (std::size_t i = 0; i < kAlarmKinds; ++i) {
        const auto kind = AlarmKind(i);
        // A refused log-in clears as soon as a log-in is accepted.
        const double clearHold = kind == AlarmKind::LoginRefused ? 0.0 : limits.clearSeconds;
        const auto change = m_machines[i].update(condition(kind, in, limits), nowMs, ms(raiseHold[i]), ms(clearHold));
        if (change != AlarmMachine::Change::None)
            out.push_back({kind, change == AlarmMachine::Change::Raised});
    }
}

std::array<bool, kAlarmKinds> DeviceAlarms::raisedAll() const
{
    std::array<bool, kAlarmKinds> r{};
    for (std::size_t i = 0; i < kAlarmKinds; ++i)
        r[i] = m_machines[i].raised();
    return r;
}

} // namespace rn38
