#include "monalarms.h"

#include <algorithm>
#include <cmath>

tcAlarmMachine::Change tcAlarmMachine::update(tcCondition c, int64_t nowMs, int64_t raiseHoldMs, int64_t clearHoldMs)
{
    const tcCondition towards = m_raised ? tcCondition::Clear : tcCondition::Raise;
    if (c != towards) {
        m_pendingSince = -1;
        return Change::None;
    }
    if (m_pendingSince < 0)
        m_pendingSince = nowMs;
    if (nowMs - m_pendingSince < (m_raised ? clearHoldMs : raiseHoldMs))
        return Change::None;
    m_raised = !m_raised;
    m_pendingSince = -1;
    return m_raised ? Change::Raised : Change::Cleared;
}

tcCondition tcDeviceAlarms::condition(tcAlarmKind k, const tcAlarmInputs &in, const tcAlarmLimits &limits)
{
    const bool levelsKnown = in.online && in.metersFresh;
    const double loudest = std::max(in.outputDbfs[0], in.outputDbfs[1]);
    switch (k) {
    case tcAlarmKind::Silence:
        if (!levelsKnown)
            return tcCondition::Unknown;
        return loudest < limits.silenceDbfs ? tcCondition::Raise : tcCondition::Clear;
    case tcAlarmKind::Overload:
        if (!levelsKnown)
            return tcCondition::Unknown;
        return loudest > limits.overloadDbfs ? tcCondition::Raise : tcCondition::Clear;
    case tcAlarmKind::LinkDown: return in.online ? tcCondition::Clear : tcCondition::Raise;
    case tcAlarmKind::LoginRefused:
        if (in.refused)
            return tcCondition::Raise;
        return in.online ? tcCondition::Clear : tcCondition::Unknown;
    case tcAlarmKind::InputUnlocked:
        if (!levelsKnown)
            return tcCondition::Unknown;
        return in.digitalInput && !in.inputLocked ? tcCondition::Raise : tcCondition::Clear;
    case tcAlarmKind::PresetMismatch:
        if (!in.expectedPreset)
            return tcCondition::Clear;
        if (!in.online)
            return tcCondition::Unknown;
        return in.activePreset != *in.expectedPreset ? tcCondition::Raise : tcCondition::Clear;
    }
    return tcCondition::Unknown;
}

void tcDeviceAlarms::evaluate(const tcAlarmInputs &in, const tcAlarmLimits &limits, int64_t nowMs,
                              std::vector<tcAlarmChange> &out)
{
    auto ms = [](double s) { return int64_t(std::llround(s * 1000.0)); };
    const std::array<double, kAlarmKinds> raiseHold{limits.silenceSeconds,       limits.overloadSeconds,
                                                    limits.linkDownSeconds,      0.0,
                                                    limits.inputUnlockedSeconds, limits.presetMismatchSeconds};
    for (std::size_t i = 0; i < kAlarmKinds; ++i) {
        const auto kind = tcAlarmKind(i);
        // A refused log-in clears as soon as a log-in is accepted.
        const double clearHold = kind == tcAlarmKind::LoginRefused ? 0.0 : limits.clearSeconds;
        const auto change = m_machines[i].update(condition(kind, in, limits), nowMs, ms(raiseHold[i]), ms(clearHold));
        if (change != tcAlarmMachine::Change::None)
            out.push_back({kind, change == tcAlarmMachine::Change::Raised});
    }
}

std::array<bool, kAlarmKinds> tcDeviceAlarms::raisedAll() const
{
    std::array<bool, kAlarmKinds> r{};
    for (std::size_t i = 0; i < kAlarmKinds; ++i)
        r[i] = m_machines[i].raised();
    return r;
}
