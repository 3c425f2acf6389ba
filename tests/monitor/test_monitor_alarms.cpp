// The alarm machines on a fake clock: tables of level sequences and times.
#include "monitor/monalarms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rn38::AlarmChange;
using rn38::AlarmInputs;
using rn38::AlarmKind;
using rn38::AlarmLimits;
using rn38::AlarmMachine;
using rn38::Condition;
using rn38::DeviceAlarms;

namespace {

// One sample: at `t` ms the outputs are at `db` (both channels) with the link as given.
struct Sample
{
    int64_t t;
    double db;
    bool online = true;
    bool fresh = true;
};

struct LevelCase
{
    const char *name;
    AlarmKind kind;
    std::vector<Sample> samples;
    // Expected changes as "t:+" (raised at t) or "t:-" (cleared at t).
    std::vector<std::string> changes;
};

// Feeds each sample to one DeviceAlarms in order and keeps only the changes of the case's kind,
// written as "t:+" or "t:-" with the sample's time, so a table row compares with one vector
// equality.
std::vector<std::string> run(const LevelCase &c, const AlarmLimits &limits)
{
    DeviceAlarms alarms;
    std::vector<std::string> seen;
    std::vector<AlarmChange> out;
    for (const Sample &s : c.samples) {
        AlarmInputs in;
        in.online = s.online;
        in.metersFresh = s.fresh;
        // Both channels get the same level, so a case cannot depend on which channel is read.
        in.outputDbfs[0] = in.outputDbfs[1] = s.db;
        // Cleared before each evaluate, so the changes matched below belong to this sample's time
        // alone.
        out.clear();
        alarms.evaluate(in, limits, s.t, out);
        for (const AlarmChange &ch : out)
            if (ch.kind == c.kind)
                seen.push_back(std::to_string(s.t) + (ch.raised ? ":+" : ":-"));
    }
    return seen;
}

// Samples every `step` ms from `from` to `to` (inclusive) at `db`.
std::vector<Sample> span(int64_t from, int64_t to, double db, int64_t step = 100, bool online = true, bool fresh = true)
{
    // Inclusive at both ends; from greater than to gives an empty list, and step must be positive
    // or the loop never ends.
    std::vector<Sample> v;
    // span(0, 900, -20) gives ten samples, at 0, 100, …, 900.
    for (int64_t t = from; t <= to; t += step)
        v.push_back({t, db, online, fresh});
    return v;
}

// Joins the spans in the order given; a row's timeline is read from its spans.
std::vector<Sample> cat(std::initializer_list<std::vector<Sample>> parts)
{
    std::vector<Sample> v;
    for (const auto &p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

} // namespace

TEST(MonitorAlarms, LevelSequences)
{
    // Defaults: silence -50 dBFS for 10 s, overload -0.5 dBFS for 3 s, clear after 2 s.
    const AlarmLimits limits;
    // The expected times count from the first sample of a run: silence from 1000 raises at 1000 +
    // 10000 = 11000. After the single -30 at 8100, the -60 run resumes at 8200 and raises at
    // 18200. After the link is lost from 6100 to 8000, the raise comes at 18100, 10 s after the
    // online samples resume at 8100. Overload from 600 raises at 3600, and its clear comes 2 s
    // after the first quiet sample at 3100, so at 5100.
    const std::vector<LevelCase> cases = {
        {"silence raises after exactly its hold",
         AlarmKind::Silence,
         cat({span(0, 900, -20), span(1000, 12000, -60)}),
         {"11000:+"}},
        {"a short burst of programme restarts the hold",
         AlarmKind::Silence,
         cat({span(0, 8000, -60), span(8100, 8100, -30), span(8200, 19000, -60)}),
         {"18200:+"}},
        {"silence clears after the clear hold",
         AlarmKind::Silence,
         cat({span(0, 10000, -60), span(10100, 13000, -20)}),
         {"10000:+", "12100:-"}},
        {"one loud packet does not clear",
         AlarmKind::Silence,
         cat({span(0, 10000, -60), span(10100, 10100, -20), span(10200, 13000, -60)}),
         {"10000:+"}},
        {"at the threshold is not silence", AlarmKind::Silence, span(0, 20000, -50), {}},
        {"a lost link pauses the silence hold",
         AlarmKind::Silence,
         cat({span(0, 6000, -60), span(6100, 8000, -60, 100, false), span(8100, 19000, -60)}),
         {"18100:+"}},
        {"stale meters neither raise nor clear",
         AlarmKind::Silence,
         cat({span(0, 10000, -60), span(10100, 20000, -10, 100, true, false)}),
         {"10000:+"}},
        {"overload raises after 3 s above -0.5",
         AlarmKind::Overload,
         cat({span(0, 500, -3), span(600, 4000, 0)}),
         {"3600:+"}},
        {"overload at -0.5 exactly is no overload", AlarmKind::Overload, span(0, 6000, -0.5), {}},
        {"overload flapping below the hold never raises",
         AlarmKind::Overload,
         cat({span(0, 2500, -0.25), span(2600, 2600, -6), span(2700, 5000, -0.25), span(5100, 5100, -6)}),
         {}},
        {"overload clears after 2 s below",
         AlarmKind::Overload,
         cat({span(0, 3000, 0), span(3100, 6000, -10)}),
         {"3000:+", "5100:-"}},
        {"link down after 5 s offline, clear after 2 s online",
         AlarmKind::LinkDown,
         cat({span(0, 6000, -20, 100, false), span(6100, 9000, -20)}),
         {"5000:+", "8100:-"}},
        {"a reconnect within the hold raises nothing",
         AlarmKind::LinkDown,
         cat({span(0, 3000, -20), span(3100, 7000, -20, 100, false), span(7100, 9000, -20)}),
         {}},
    };
    for (const LevelCase &c : cases)
        EXPECT_EQ(run(c, limits), c.changes) << c.name;
}

TEST(MonitorAlarms, ZeroHoldActsAtOnceAndStatesHold)
{
    AlarmMachine m;
    // With the third and fourth arguments at zero, the first Raise reports Raised at once.
    EXPECT_EQ(m.update(Condition::Raise, 5, 0, 0), AlarmMachine::Change::Raised);
    // A repeated Raise and an Unknown report None and leave the state raised; only a Clear reports
    // Cleared.
    EXPECT_EQ(m.update(Condition::Raise, 6, 0, 0), AlarmMachine::Change::None);
    EXPECT_EQ(m.update(Condition::Unknown, 7, 0, 0), AlarmMachine::Change::None);
    EXPECT_TRUE(m.raised());
    EXPECT_EQ(m.update(Condition::Clear, 8, 0, 0), AlarmMachine::Change::Cleared);
}

// Checks the condition each kind takes from a single set of inputs, with no clock or machine
// involved.
TEST(MonitorAlarms, LoginInputAndPresetConditions)
{
    const AlarmLimits limits;
    struct Case
    {
        const char *name;
        AlarmKind kind;
        AlarmInputs in;
        Condition want;
    };
    // The base of the online rows; each row below copies an earlier one and changes one or two
    // fields.
    AlarmInputs online;
    online.online = true;
    online.metersFresh = true;
    AlarmInputs refused;
    refused.refused = true;
    AlarmInputs unlocked = online;
    unlocked.digitalInput = true;
    unlocked.inputLocked = false;
    AlarmInputs analogUnlocked = unlocked;
    analogUnlocked.digitalInput = false;
    AlarmInputs wrongPreset = online;
    wrongPreset.activePreset = 3;
    wrongPreset.expectedPreset = 12;
    AlarmInputs rightPreset = wrongPreset;
    rightPreset.activePreset = 12;
    // Keeps the wrong preset but goes offline, so only the link decides that the result is
    // Unknown.
    AlarmInputs offlineExpecting = wrongPreset;
    offlineExpecting.online = false;
    const Case cases[] = {
        {"refused log-in raises", AlarmKind::LoginRefused, refused, Condition::Raise},
        {"a log-in clears it", AlarmKind::LoginRefused, online, Condition::Clear},
        {"offline says nothing of the log-in", AlarmKind::LoginRefused, AlarmInputs{}, Condition::Unknown},
        {"digital input unlocked", AlarmKind::InputUnlocked, unlocked, Condition::Raise},
        {"analogue input: the lock does not matter", AlarmKind::InputUnlocked, analogUnlocked, Condition::Clear},
        {"wrong preset", AlarmKind::PresetMismatch, wrongPreset, Condition::Raise},
        {"expected preset", AlarmKind::PresetMismatch, rightPreset, Condition::Clear},
        {"no schedule: never a mismatch", AlarmKind::PresetMismatch, online, Condition::Clear},
        {"offline: the preset is unknown", AlarmKind::PresetMismatch, offlineExpecting, Condition::Unknown},
    };
    // condition is called on the class, with no DeviceAlarms object.
    for (const Case &c : cases)
        EXPECT_EQ(DeviceAlarms::condition(c.kind, c.in, limits), c.want) << c.name;
}
