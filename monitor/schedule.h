#pragma once
// Dayparting: a processor's schedule of preset takes by day and local time, the
// rule in force at an instant and the takes to come, and the runner that
// decides, tick by tick, when the monitor takes a preset. Pure logic on Qt Core:
// the clock is the caller's, so a whole day runs in a test in milliseconds.
// Owner: the monitor, one Schedule and one ScheduleRunner per processor. One thread.

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <vector>

namespace rn38 {

// One line of a schedule: "mon-fri 06:00 3", "sat,sun 00:00:30 7", "daily 22:00 5".
struct ScheduleRule
{
    uint8_t days = 0; // bit 0 Monday .. bit 6 Sunday
    int seconds = 0;  // local time of day, seconds after midnight
    int preset = 0;   // 1..132
    QString text;     // the line as written
};

// Reads one rule; nullopt with `error` saying what is wrong with it.
std::optional<ScheduleRule> parseScheduleRule(const QString &text, QString *error);

// When a rule fires: the instant, and the rule (an index into Schedule::rules()).
struct ScheduleFiring
{
    QDateTime at; // UTC
    int rule = -1;
    bool valid() const { return rule >= 0; }
    bool operator==(const ScheduleFiring &o) const { return rule == o.rule && at == o.at; }
};

class Schedule
{
public:
    Schedule() = default;
    Schedule(std::vector<ScheduleRule> rules, QTimeZone zone);

    const std::vector<ScheduleRule> &rules() const { return m_rules; }
    const QTimeZone &zone() const { return m_zone; }
    bool empty() const { return m_rules.empty(); }

    // The latest firing at or before `now` (invalid when no rule fired within the last
    // eight days, which only an empty schedule gives).
    ScheduleFiring inForce(const QDateTime &now) const;
    // The next `count` firings after `now`, in time order.
    std::vector<ScheduleFiring> next(const QDateTime &now, int count) const;

    // The instant a rule's local time happens on `date`: a time that does not exist
    // that day (clocks go forward) happens at the change; one that happens twice
    // (clocks go back) happens the first time.
    QDateTime instantOn(const QDate &date, int seconds) const;

private:
    // Firings of every rule on local dates [from, to], in time order.
    std::vector<ScheduleFiring> firingsBetween(const QDate &from, const QDate &to) const;

    std::vector<ScheduleRule> m_rules;
    QTimeZone m_zone;
};

// What the runner wants done after a tick.
struct ScheduleStep
{
    int take = 0;          // a preset to take now (1..132), 0 for none
    bool enforced = false; // the take puts back a preset someone changed (enforce mode)
    // The processor does not run the scheduled preset: `mismatch` with the reason, or
    // clear when it does (or when nothing is scheduled).
    bool mismatch = false;
    QString reason;
};

// Decides when to take the scheduled preset. Catch-up: a firing that has not been
// applied yet (start, the time passed while the link was down or the machine slept)
// is applied once when the link is up. After it was applied, someone else's take wins
// until the next rule ("follow", reported as a mismatch) or is put back ("enforce").
class ScheduleRunner
{
public:
    enum class Mode { Follow, Enforce };

    ScheduleRunner(Schedule schedule, Mode mode);

    const Schedule &schedule() const { return m_schedule; }
    Mode mode() const { return m_mode; }

    // One look at the processor: `online` when logged in, `active` the preset it reports
    // active (0 none, negative not known yet). Cheap; call it every second and on changes.
    ScheduleStep tick(const QDateTime &now, bool online, int active);
    // The take that tick() asked for failed: `reason` ("empty slot", "take refused",
    // "locked out"). The firing is not tried again; the mismatch carries the reason.
    void takeFailed(const QString &reason);

    // The firing in force at the last tick (invalid before the first rule).
    const ScheduleFiring &current() const { return m_current; }
    int scheduledPreset() const;

private:
    Schedule m_schedule;
    Mode m_mode;
    ScheduleFiring m_current;
    QDateTime m_nextAt;       // when the firing after m_current comes
    bool m_applied = false;   // the processor reported the current firing's preset
    bool m_attempted = false; // a take for the current firing was asked for
    QDateTime m_attemptAt;    // when it was asked for
    QString m_failure;        // why the current firing could not be applied
    bool m_online = false;    // at the last tick
    int m_byHand = 0;         // a preset someone took after the firing was applied
};

} // namespace rn38
