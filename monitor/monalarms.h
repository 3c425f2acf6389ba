#pragma once
// Alarms of one processor: six state machines, each with a raise condition, a clear
// condition and hold times, so that an alarm neither flaps nor misses a lasting fault.
// Pure: time comes in as milliseconds of a monotonic clock the caller owns (a fake one
// in tests). Owner: the monitor's device record; its thread only.

#include "monconfig.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace rn38 {

enum class AlarmKind : uint8_t { Silence, Overload, LinkDown, LoginRefused, InputUnlocked, PresetMismatch };
inline constexpr std::size_t kAlarmKinds = 6;
inline constexpr std::array<const char *, kAlarmKinds> kAlarmNames{
    "silence", "overload", "link_down", "login_refused", "input_unlocked", "preset_mismatch"};
inline const char *alarmName(AlarmKind k) { return kAlarmNames[std::size_t(k)]; }

// What the inputs say at one moment.
enum class Condition : uint8_t {
    Unknown, // nothing known (no link, no meters): pending holds start over, the state stays
    Raise,   // the raise condition holds
    Clear,   // the clear condition holds
};

class AlarmMachine
{
public:
    enum class Change : uint8_t { None, Raised, Cleared };

    // Raises after Raise held for `raiseHoldMs` without a break, clears after Clear held
    // for `clearHoldMs`. A hold of 0 acts at the first sample.
    Change update(Condition c, int64_t nowMs, int64_t raiseHoldMs, int64_t clearHoldMs);
    bool raised() const { return m_raised; }

private:
    bool m_raised = false;
    int64_t m_pendingSince = -1; // start of the unbroken run towards the other state
};

// Everything the six conditions are made of, as the device record knows it now.
struct AlarmInputs
{
    bool online = false;      // logged in
    bool refused = false;     // the last log-in was refused
    bool metersFresh = false; // a meter packet arrived lately
    double outputDbfs[2] = {-64.0, -64.0};
    bool digitalInput = false;         // the digital (AES) input is selected
    bool inputLocked = true;           // the digital input is locked
    int activePreset = 0;              // 1..132, 0 none or unknown
    std::optional<int> expectedPreset; // what a schedule asks for, when one does
};

struct AlarmChange
{
    AlarmKind kind;
    bool raised;
};

class DeviceAlarms
{
public:
    // Updates every machine from `in` and appends each raise and clear to `out`.
    void evaluate(const AlarmInputs &in, const AlarmLimits &limits, int64_t nowMs, std::vector<AlarmChange> &out);
    bool raised(AlarmKind k) const { return m_machines[std::size_t(k)].raised(); }
    std::array<bool, kAlarmKinds> raisedAll() const;

    // The condition of each alarm for `in` (what evaluate() feeds the machines).
    static Condition condition(AlarmKind k, const AlarmInputs &in, const AlarmLimits &limits);

private:
    std::array<AlarmMachine, kAlarmKinds> m_machines{};
};

} // namespace rn38
