// Schedules: the rule parser, the rule in force and the next takes across midnight,
// week ends and both daylight-saving changes, and the runner's catch-up, follow and
// enforce decisions, all on a fake clock.
#include "monitor/schedule.h"

#include <gtest/gtest.h>

#include <vector>

using rn38::Schedule;
using rn38::ScheduleRule;
using rn38::ScheduleRunner;
using rn38::ScheduleStep;

namespace {

const QTimeZone kBerlin("Europe/Berlin");

Schedule makeSchedule(const std::vector<const char *> &lines, const QTimeZone &zone = kBerlin)
{
    std::vector<ScheduleRule> rules;
    for (const char *line : lines) {
        QString error;
        auto rule = rn38::parseScheduleRule(QString::fromUtf8(line), &error);
        EXPECT_TRUE(rule) << line << ": " << error.toStdString();
        if (rule)
            rules.push_back(*rule);
    }
    return Schedule(std::move(rules), zone);
}

// Local Berlin time "2026-12-14 06:00:00" as an instant.
QDateTime at(const char *local)
{
    QDateTime t = QDateTime::fromString(QString::fromUtf8(local), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QDateTime(t.date(), t.time(), kBerlin);
}

QDateTime utc(const char *text)
{
    QDateTime t = QDateTime::fromString(QString::fromUtf8(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    t.setTimeZone(QTimeZone::utc());
    return t;
}

const std::vector<const char *> kDaypart = {"mon-fri 06:00 3", "mon-fri 10:00:30 12", "sat,sun 00:00 7",
                                            "daily 22:00 5"};

} // namespace

TEST(ScheduleRule, ParsesGoodLinesAndNamesWhatIsWrongWithBadOnes)
{
    struct Case
    {
        const char *line;
        uint8_t days;
        int seconds;
        int preset;
        const char *error;
    };
    const Case cases[] = {
        {"mon-fri 06:00 3", 0x1f, 6 * 3600, 3, nullptr},
        {"mon-fri 10:00:30 12", 0x1f, 10 * 3600 + 30, 12, nullptr},
        {"sat,sun 00:00 7", 0x60, 0, 7, nullptr},
        {"daily 22:00 5", 0x7f, 22 * 3600, 5, nullptr},
        {"  wed   23:59:59  132 ", 0x04, 86399, 132, nullptr},
        {"fri-mon 12:00 1", 0x71, 12 * 3600, 1, nullptr},
        {"mon-wed,sat 07:15 2", 0x27, 7 * 3600 + 900, 2, nullptr},
        {"Mon 07:00 2", 0x01, 7 * 3600, 2, nullptr},
        {"weekdays 06:00 3", 0, 0, 0, "bad day"},
        {"mon-xyz 06:00 3", 0, 0, 0, "bad day"},
        {"mon--fri 06:00 3", 0, 0, 0, "bad day"},
        {"mon 6:00 3", 0, 0, 0, "bad time"},
        {"mon 24:00 3", 0, 0, 0, "bad time"},
        {"mon 12:60 3", 0, 0, 0, "bad time"},
        {"mon 12:00:61 3", 0, 0, 0, "bad time"},
        {"mon 06:00 0", 0, 0, 0, "bad preset"},
        {"mon 06:00 133", 0, 0, 0, "bad preset"},
        {"mon 06:00 x", 0, 0, 0, "bad preset"},
        {"mon 06:00", 0, 0, 0, "expected DAYS TIME PRESET"},
        {"", 0, 0, 0, "expected DAYS TIME PRESET"},
        {"mon 06:00 3 extra", 0, 0, 0, "expected DAYS TIME PRESET"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        QString error;
        const auto rule = rn38::parseScheduleRule(QString::fromUtf8(c.line), &error);
        if (!c.error) {
            ASSERT_TRUE(rule) << error.toStdString();
            EXPECT_EQ(rule->days, c.days);
            EXPECT_EQ(rule->seconds, c.seconds);
            EXPECT_EQ(rule->preset, c.preset);
        } else {
            EXPECT_FALSE(rule);
            EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
        }
    }
}

TEST(Schedule, RuleInForceAcrossMidnightAndWeekEnds)
{
    const Schedule s = makeSchedule(kDaypart);
    struct Case
    {
        const char *now;
        int preset;
        const char *firedAt;
    };
    const Case cases[] = {
        {"2026-12-11 23:30:00", 5, "2026-12-11 22:00:00"}, // Friday night
        {"2026-12-12 00:00:00", 7, "2026-12-12 00:00:00"}, // Saturday, on the second
        {"2026-12-12 10:00:30", 7, "2026-12-12 00:00:00"}, // no weekday rule on Saturday
        {"2026-12-14 05:59:59", 5, "2026-12-13 22:00:00"}, // Monday before the first rule
        {"2026-12-14 06:00:00", 3, "2026-12-14 06:00:00"},
        {"2026-12-14 10:00:29", 3, "2026-12-14 06:00:00"},
        {"2026-12-14 10:00:30", 12, "2026-12-14 10:00:30"},
        {"2026-12-31 23:59:59", 5, "2026-12-31 22:00:00"}, // across the year's end
        {"2027-01-01 00:00:01", 5, "2026-12-31 22:00:00"}, // a Friday
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now);
        const rn38::ScheduleFiring f = s.inForce(at(c.now));
        ASSERT_TRUE(f.valid());
        EXPECT_EQ(s.rules()[f.rule].preset, c.preset);
        EXPECT_EQ(f.at, at(c.firedAt));
    }
}

TEST(Schedule, NextTakesInOrderOverAWeekEnd)
{
    const Schedule s = makeSchedule(kDaypart);
    const auto next = s.next(at("2026-12-11 21:00:00"), 10);
    const std::vector<std::pair<const char *, int>> want = {
        {"2026-12-11 22:00:00", 5}, {"2026-12-12 00:00:00", 7}, {"2026-12-12 22:00:00", 5},  {"2026-12-13 00:00:00", 7},
        {"2026-12-13 22:00:00", 5}, {"2026-12-14 06:00:00", 3}, {"2026-12-14 10:00:30", 12}, {"2026-12-14 22:00:00", 5},
        {"2026-12-15 06:00:00", 3}, {"2026-12-15 10:00:30", 12}};
    ASSERT_EQ(next.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(next[i].at, at(want[i].first)) << i;
        EXPECT_EQ(s.rules()[next[i].rule].preset, want[i].second) << i;
    }
    EXPECT_TRUE(makeSchedule({}).next(at("2026-12-11 21:00:00"), 10).empty());
}

TEST(Schedule, DaylightSavingChanges)
{
    // Berlin: 2026-03-29 02:00 CET becomes 03:00 CEST; 2026-10-25 03:00 CEST becomes 02:00 CET.
    const Schedule s = makeSchedule({"daily 02:30 9", "daily 04:00 1"});
    // 02:30 does not exist on 29 March: it fires at the change, 01:00 UTC.
    EXPECT_EQ(s.instantOn(QDate(2026, 3, 29), 2 * 3600 + 1800), utc("2026-03-29 01:00:00"));
    // 02:30 happens twice on 25 October: it fires the first time, 00:30 UTC (CEST).
    EXPECT_EQ(s.instantOn(QDate(2026, 10, 25), 2 * 3600 + 1800), utc("2026-10-25 00:30:00"));
    // Ordinary days either side.
    EXPECT_EQ(s.instantOn(QDate(2026, 3, 28), 2 * 3600 + 1800), utc("2026-03-28 01:30:00"));
    EXPECT_EQ(s.instantOn(QDate(2026, 10, 26), 2 * 3600 + 1800), utc("2026-10-26 01:30:00"));

    // Each day still fires each rule exactly once.
    for (const QDate day : {QDate(2026, 3, 29), QDate(2026, 10, 25)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        const QDateTime start(day, QTime(0, 0), kBerlin);
        const auto fired = s.next(start, 4);
        int sameDay = 0;
        for (const auto &f : fired)
            sameDay += f.at.toTimeZone(kBerlin).date() == day;
        EXPECT_EQ(sameDay, 2);
    }

    // The runner takes 9 once through the repeated hour.
    ScheduleRunner r(s, ScheduleRunner::Mode::Enforce);
    int active = 2, takes = 0;
    for (QDateTime t = utc("2026-10-24 23:00:00"); t < utc("2026-10-25 03:00:00"); t = t.addSecs(60)) {
        const ScheduleStep step = r.tick(t, true, active);
        if (step.take) {
            ++takes;
            active = step.take;
        }
    }
    EXPECT_EQ(takes, 2); // 1 at the start (in force since 04:00 the day before), then 9
    EXPECT_EQ(active, 9);
}

namespace {

// A processor on the fake clock: takes what the runner asks for unless told otherwise.
struct FakeUnit
{
    bool online = true;
    int active = 1;
    std::vector<std::pair<QDateTime, int>> takes;
    std::vector<QString> mismatches;

    ScheduleStep look(ScheduleRunner &r, const QDateTime &now)
    {
        const ScheduleStep step = r.tick(now, online, online ? active : -1);
        if (step.take) {
            takes.push_back({now, step.take});
            active = step.take;
        }
        if (step.mismatch)
            mismatches.push_back(step.reason);
        return step;
    }
};

} // namespace

TEST(ScheduleRunner, AFullDayOfDaypartingTakesEachRuleOnceOnTime)
{
    ScheduleRunner r(makeSchedule(kDaypart), ScheduleRunner::Mode::Follow);
    FakeUnit unit;
    unit.active = 5; // already running the rule in force at midnight
    for (QDateTime t = at("2026-12-14 00:00:00"); t < at("2026-12-15 00:00:00"); t = t.addSecs(15))
        unit.look(r, t);
    const std::vector<std::pair<QDateTime, int>> want = {
        {at("2026-12-14 06:00:00"), 3}, {at("2026-12-14 10:00:30"), 12}, {at("2026-12-14 22:00:00"), 5}};
    ASSERT_EQ(unit.takes.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(unit.takes[i].second, want[i].second);
        EXPECT_GE(unit.takes[i].first, want[i].first);
        EXPECT_LT(unit.takes[i].first.secsTo(want[i].first), 15);
    }
    EXPECT_TRUE(unit.mismatches.empty());
}

TEST(ScheduleRunner, CatchesUpOnceAtStartAfterAGapAndAfterSleep)
{
    ScheduleRunner r(makeSchedule(kDaypart), ScheduleRunner::Mode::Follow);
    FakeUnit unit;
    unit.active = 7;
    // Start at 09:00 Monday: 3 is in force, the processor runs 7. One take, not one per check.
    for (QDateTime t = at("2026-12-14 09:00:00"); t < at("2026-12-14 09:50:00"); t = t.addSecs(1))
        unit.look(r, t);
    ASSERT_EQ(unit.takes.size(), 1u);
    EXPECT_EQ(unit.takes[0].second, 3);

    // The link is down while 10:00:30 passes; on the way back up 12 is taken once.
    unit.online = false;
    for (QDateTime t = at("2026-12-14 09:50:00"); t < at("2026-12-14 10:20:00"); t = t.addSecs(5))
        unit.look(r, t);
    EXPECT_EQ(unit.takes.size(), 1u);
    unit.online = true;
    for (QDateTime t = at("2026-12-14 10:20:00"); t < at("2026-12-14 10:30:00"); t = t.addSecs(5))
        unit.look(r, t);
    ASSERT_EQ(unit.takes.size(), 2u);
    EXPECT_EQ(unit.takes[1], std::make_pair(at("2026-12-14 10:20:00"), 12));

    // The machine sleeps from 10:30 to 23:10: the clock jumps and 5 is taken on waking.
    unit.look(r, at("2026-12-14 23:10:00"));
    unit.look(r, at("2026-12-14 23:10:01"));
    ASSERT_EQ(unit.takes.size(), 3u);
    EXPECT_EQ(unit.takes[2].second, 5);
    EXPECT_TRUE(unit.mismatches.empty());
}

TEST(ScheduleRunner, FollowLeavesAHandTakeUntilTheNextRuleEnforcePutsItBack)
{
    for (const auto mode : {ScheduleRunner::Mode::Follow, ScheduleRunner::Mode::Enforce}) {
        const bool enforce = mode == ScheduleRunner::Mode::Enforce;
        SCOPED_TRACE(enforce ? "enforce" : "follow");
        ScheduleRunner r(makeSchedule(kDaypart), mode);
        FakeUnit unit;
        unit.active = 3;
        unit.look(r, at("2026-12-14 07:00:00")); // 3 is in force and running
        EXPECT_TRUE(unit.takes.empty());

        unit.active = 20; // an operator takes 20 at 07:00:10
        const ScheduleStep step = unit.look(r, at("2026-12-14 07:00:10"));
        for (QDateTime t = at("2026-12-14 07:00:11"); t < at("2026-12-14 07:10:00"); t = t.addSecs(1))
            unit.look(r, t);
        if (enforce) {
            ASSERT_EQ(unit.takes.size(), 1u);
            EXPECT_EQ(unit.takes[0].second, 3);
            EXPECT_TRUE(step.enforced);
            EXPECT_TRUE(unit.mismatches.empty());
        } else {
            EXPECT_TRUE(unit.takes.empty());
            EXPECT_EQ(unit.active, 20);
            ASSERT_FALSE(unit.mismatches.empty());
            EXPECT_TRUE(unit.mismatches.back().contains(QLatin1String("by hand")));
            // A link drop does not undo the operator's choice ...
            unit.online = false;
            unit.look(r, at("2026-12-14 07:10:00"));
            unit.online = true;
            unit.look(r, at("2026-12-14 07:10:05"));
            EXPECT_TRUE(unit.takes.empty());
            // ... but a processor that comes back running something else gets the schedule again.
            unit.online = false;
            unit.look(r, at("2026-12-14 07:20:00"));
            unit.online = true;
            unit.active = 1;
            unit.look(r, at("2026-12-14 07:20:05"));
            ASSERT_EQ(unit.takes.size(), 1u);
            EXPECT_EQ(unit.takes[0].second, 3);
        }
        // The next rule applies whatever happened before.
        unit.active = 20;
        unit.look(r, at("2026-12-14 10:00:31"));
        EXPECT_EQ(unit.takes.back().second, 12);
    }
}

TEST(ScheduleRunner, AFailedOrUnconfirmedTakeIsAMismatchWithItsReasonNotARetry)
{
    ScheduleRunner r(makeSchedule(kDaypart), ScheduleRunner::Mode::Enforce);
    ScheduleStep step = r.tick(at("2026-12-14 06:00:00"), true, 7);
    EXPECT_EQ(step.take, 3);
    r.takeFailed(QStringLiteral("empty slot"));
    for (int i = 1; i < 30; ++i) {
        step = r.tick(at("2026-12-14 06:00:00").addSecs(i), true, 7);
        EXPECT_EQ(step.take, 0);
        EXPECT_TRUE(step.mismatch);
        EXPECT_TRUE(step.reason.contains(QLatin1String("empty slot"))) << step.reason.toStdString();
    }

    // A take the processor never confirms is reported after a while, and not repeated.
    step = r.tick(at("2026-12-14 10:00:30"), true, 7);
    EXPECT_EQ(step.take, 12);
    step = r.tick(at("2026-12-14 10:00:35"), true, 7);
    EXPECT_FALSE(step.mismatch);
    EXPECT_EQ(step.take, 0);
    step = r.tick(at("2026-12-14 10:00:45"), true, 7);
    EXPECT_TRUE(step.mismatch);
    EXPECT_EQ(step.take, 0);
    EXPECT_TRUE(step.reason.contains(QLatin1String("did not report")));
}
