// The monitor in-process against simulated processors on loopback: one processor's
// faults (refused log-in, garbage between frames, a stalled processor, nobody there)
// leave the others alone; alarms from the programme; reconnects after a dropped link;
// the preset expectation that schedules will feed.
#include "monitor/monitor.h"
#include "monitor/monlog.h"
#include "monitor/monschedule.h"
#include "journal/journal.h"

#include "montestutil.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using rn38::AlarmEvent;
using rn38::AlarmKind;
using rn38::AlarmLimits;
using rn38::DeviceSnapshot;
using rn38::Monitor;
using rn38::MonitorConfig;
using rn38::MonitorObserver;
using rn38::monSetLogQuiet;
using rn38::PresetExpectation;

using montest::waitUntil;

namespace {

// Records every raise and clear.
struct Recorder : MonitorObserver
{
    std::vector<AlarmEvent> events;
    void alarmChanged(const AlarmEvent &e) override { events.push_back(e); }
    int count(const QString &device, AlarmKind k, bool raised) const
    {
        int n = 0;
        for (const auto &e : events)
            n += e.device == device && e.kind == k && e.raised == raised;
        return n;
    }
};

class MonitorFleet : public ::testing::Test
{
protected:
    void SetUp() override { monSetLogQuiet(true); }
    void TearDown() override
    {
        if (monitor)
            monitor->stop();
        monitor.reset();
        monSetLogQuiet(false);
    }

    // Starts a monitor on the devices with `limits` for the whole fleet.
    void startMonitor(const std::vector<std::pair<QString, QString>> &devices, const AlarmLimits &limits,
                      const std::map<QString, uint32_t> &words = {})
    {
        montest::writeDevices(dir.path(), devices, words);
        Monitor::Options o;
        o.workdir = dir.path();
        o.config.alarms = limits;
        o.meterPort = 0;
        monitor = std::make_unique<Monitor>(o);
        monitor->addObserver(&recorder);
        QString error;
        ASSERT_TRUE(monitor->start(&error)) << error.toStdString();
        ASSERT_EQ(monitor->deviceCount(), int(devices.size()));
    }
    DeviceSnapshot get(const QString &name) { return *monitor->snapshot(name); }
    bool up(const QString &name) { return get(name).up; }
    bool raised(const QString &name, AlarmKind k) { return get(name).alarms[std::size_t(k)]; }

    QTemporaryDir dir;
    Recorder recorder;
    std::unique_ptr<Monitor> monitor;
};

} // namespace

TEST_F(MonitorFleet, FaultsStayWithTheirProcessor)
{
    auto good = montest::startSim({"--units", "2", "--address", "127.38.1.1"}, "127.38.1.2");
    auto refusing = montest::startSim({"--refuse-login", "--address", "127.38.1.3"}, "127.38.1.3");
    auto garbling = montest::startSim({"--garbage", "--chunk", "7", "--address", "127.38.1.4"}, "127.38.1.4");
    auto stalling = montest::startSim({"--address", "127.38.1.5"}, "127.38.1.5");
    AlarmLimits limits;
    limits.linkDownSeconds = 1;
    limits.clearSeconds = 0.5;
    startMonitor({{"Good1", "127.38.1.1"},
                  {"Good2", "127.38.1.2"},
                  {"Refuse", "127.38.1.3"},
                  {"Garbage", "127.38.1.4"},
                  {"Stall", "127.38.1.5"},
                  {"Nobody", "127.38.1.6"}},
                 limits);

    ASSERT_TRUE(waitUntil([&] { return up("Good1") && up("Good2") && up("Garbage") && up("Stall"); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return raised("Refuse", AlarmKind::LoginRefused); }, 10000));
    EXPECT_EQ(get("Refuse").state, "Rejected");
    ASSERT_TRUE(waitUntil([&] { return raised("Nobody", AlarmKind::LinkDown); }, 10000));
    ASSERT_TRUE(
        waitUntil([&] { return get("Garbage").meterPackets > 5 && get("Good1").version == "2.7.1234"; }, 10000));

    // The processor stops answering (its socket stays open). The others carry on, and
    // the event loop the whole monitor runs on is never held up meanwhile.
    stalling->signal(SIGSTOP);
    QElapsedTimer clock, sinceLast;
    clock.start();
    sinceLast.start();
    qint64 longestGap = 0;
    auto gapAnd = [&](bool done) {
        longestGap = std::max(longestGap, sinceLast.restart());
        return done;
    };
    const uint64_t before1 = get("Good1").meterPackets, before2 = get("Good2").meterPackets;
    ASSERT_TRUE(waitUntil([&] { return gapAnd(!up("Stall")); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return gapAnd(raised("Stall", AlarmKind::LinkDown)); }, 5000));
    const double seconds = double(clock.elapsed()) / 1000.0;
    EXPECT_LT(longestGap, 1500) << "the event loop was blocked";
    // Ten packets a second each; a good share of them must have been taken meanwhile.
    EXPECT_GT(double(get("Good1").meterPackets - before1), seconds * 2) << seconds;
    EXPECT_GT(double(get("Good2").meterPackets - before2), seconds * 2) << seconds;
    EXPECT_TRUE(up("Good1") && up("Good2") && up("Garbage"));
    EXPECT_FALSE(raised("Good1", AlarmKind::LinkDown));
    EXPECT_EQ(recorder.count("Good1", AlarmKind::LinkDown, true), 0);

    // It answers again: the link comes back by itself, counted as a reconnect.
    stalling->signal(SIGCONT);
    ASSERT_TRUE(waitUntil([&] { return up("Stall") && !raised("Stall", AlarmKind::LinkDown); }, 40000));
    EXPECT_GE(get("Stall").reconnects, 1u);
    EXPECT_EQ(get("Refuse").state, "Rejected");
}

TEST_F(MonitorFleet, SilenceAndOverloadFromTheProgramme)
{
    auto silent = montest::startSim({"--silence-after", "0.5", "--address", "127.38.2.1"}, "127.38.2.1");
    auto loud = montest::startSim({"--overload-after", "0.5", "--address", "127.38.2.2"}, "127.38.2.2");
    AlarmLimits limits;
    limits.silenceSeconds = 1;
    limits.overloadSeconds = 1;
    limits.linkDownSeconds = 1;
    startMonitor({{"Silent", "127.38.2.1"}, {"Loud", "127.38.2.2"}}, limits);

    ASSERT_TRUE(waitUntil([&] { return raised("Silent", AlarmKind::Silence); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return raised("Loud", AlarmKind::Overload); }, 15000));
    EXPECT_FALSE(raised("Silent", AlarmKind::Overload));
    EXPECT_FALSE(raised("Loud", AlarmKind::Silence));
    const DeviceSnapshot s = get("Silent");
    ASSERT_TRUE(s.levelsKnown);
    EXPECT_EQ(s.levels.outputDbfs[0], -63.75);
    EXPECT_EQ(get("Loud").levels.outputDbfs[1], 0.0);

    // The processor goes away: link_down follows; the silence stays raised (nothing is
    // known of the programme now, so nothing clears).
    silent->stop();
    ASSERT_TRUE(waitUntil([&] { return raised("Silent", AlarmKind::LinkDown); }, 10000));
    EXPECT_TRUE(raised("Silent", AlarmKind::Silence));
    EXPECT_EQ(recorder.count("Silent", AlarmKind::Silence, false), 0);
}

TEST_F(MonitorFleet, DroppedLinkReconnectsWithinTheHold)
{
    // The processor closes the link after four messages, as when another client takes it.
    auto dropping = montest::startSim({"--drop-after", "4", "--address", "127.38.3.1"}, "127.38.3.1");
    startMonitor({{"Drop", "127.38.3.1"}}, AlarmLimits{});
    ASSERT_TRUE(waitUntil([&] { return get("Drop").reconnects >= 2 && up("Drop"); }, 30000));
    EXPECT_EQ(recorder.count("Drop", AlarmKind::LinkDown, true), 0);
}

// A refused word is tried again with the backoff: once the processor takes it, the
// link comes up and the alarm clears without a restart of the monitor.
TEST_F(MonitorFleet, ARefusedLogInIsTriedAgainUntilAccepted)
{
    auto refusing = montest::startSim({"--refuse-login", "--address", "127.38.3.3"}, "127.38.3.3", false);
    AlarmLimits limits;
    limits.clearSeconds = 0.5;
    startMonitor({{"Word", "127.38.3.3"}}, limits);
    ASSERT_TRUE(waitUntil([&] { return raised("Word", AlarmKind::LoginRefused); }, 10000));
    EXPECT_EQ(get("Word").state, "Rejected");
    // The processor keeps the refused link open: the monitor closes it and tries again.
    auto refusals = [&] {
        const std::string &out = refusing->output();
        int n = 0;
        for (std::size_t at = out.find("login rejected"); at != std::string::npos;
             at = out.find("login rejected", at + 1))
            ++n;
        return n;
    };
    ASSERT_TRUE(waitUntil([&] { return refusals() >= 2; }, 10000)) << refusing->output();
    EXPECT_EQ(get("Word").state, "Rejected");
    refusing->stop();
    auto accepting = montest::startSim({"--address", "127.38.3.3"}, "127.38.3.3");
    ASSERT_TRUE(waitUntil([&] { return up("Word") && !raised("Word", AlarmKind::LoginRefused); }, 20000));
    EXPECT_EQ(get("Word").state, "Online");
}

namespace {
struct FixedExpectation : PresetExpectation
{
    std::optional<int> preset;
    std::optional<int> expectedPreset(const QString &, const QDateTime &) override { return preset; }
};
} // namespace

TEST_F(MonitorFleet, PresetMismatchFollowsTheExpectation)
{
    auto sim = montest::startSim({"--full-table", "--address", "127.38.3.2"}, "127.38.3.2");
    AlarmLimits limits;
    limits.presetMismatchSeconds = 0.5;
    limits.clearSeconds = 0.5;
    FixedExpectation expect;
    expect.preset = 5;
    startMonitor({{"Sched", "127.38.3.2"}}, limits);
    monitor->setPresetExpectation(&expect);
    ASSERT_TRUE(waitUntil([&] { return get("Sched").activePreset != 0; }, 15000));
    ASSERT_NE(get("Sched").activePreset, 5);
    ASSERT_TRUE(waitUntil([&] { return raised("Sched", AlarmKind::PresetMismatch); }, 5000));

    ASSERT_TRUE(monitor->link("Sched")->takePreset(4)); // slot index 4 is preset 5
    ASSERT_TRUE(waitUntil([&] { return !raised("Sched", AlarmKind::PresetMismatch); }, 5000));
    EXPECT_EQ(get("Sched").activePreset, 5);
    EXPECT_TRUE(waitUntil([&] { return get("Sched").presetModified == 0; }, 5000));
}

// A schedule in the monitor: the rule in force is taken once when the link comes up, the
// take is journalled with origin "schedule", and an empty slot is a mismatch with its reason.
TEST_F(MonitorFleet, ScheduleTakesTheRuleInForceOnceAndJournalsIt)
{
    auto sim = montest::startSim({"--units", "2", "--address", "127.38.7.1"}, "127.38.7.2");
    AlarmLimits limits;
    limits.presetMismatchSeconds = 0.5;
    limits.clearSeconds = 0.5;
    startMonitor({{"Sched", "127.38.7.1"}, {"Empty", "127.38.7.2"}}, limits);
    MonitorConfig config;
    // Rules in force all day, whatever the time the test runs at.
    const QString sched = QStringLiteral("daily 00:00 %1");
    const auto rule = [&](int preset) { return *rn38::parseScheduleRule(sched.arg(preset), nullptr); };
    ASSERT_TRUE(waitUntil([&] { return monitor->link("Sched")->online() && monitor->link("Empty")->online(); }, 15000));
    // A used slot of one processor and an empty one of the other, other than the active ones.
    int used = 0, empty = 0;
    for (int i = 131; i >= 0 && (!used || !empty); --i) {
        if (!used && monitor->link("Sched")->table().row(i).used && i + 1 != get("Sched").activePreset)
            used = i + 1;
        if (!empty && !monitor->link("Empty")->table().row(i).used)
            empty = i + 1;
    }
    ASSERT_TRUE(used && empty);
    config.devices["Sched"].schedule = {rule(used)};
    config.devices["Empty"].schedule = {rule(empty)};
    rn38::MonScheduler scheduler(*monitor, config, dir.path());
    monitor->setPresetExpectation(&scheduler);
    for (int i = 0; i < 5; ++i)
        scheduler.tick();
    ASSERT_TRUE(waitUntil([&] { return get("Sched").activePreset == used; }, 5000));
    for (int i = 0; i < 5; ++i)
        scheduler.tick();
    ASSERT_TRUE(waitUntil([&] { return raised("Empty", AlarmKind::PresetMismatch); }, 5000));
    EXPECT_FALSE(raised("Sched", AlarmKind::PresetMismatch));
    EXPECT_TRUE(scheduler.mismatchReason("Empty").contains(QStringLiteral("empty slot")))
        << scheduler.mismatchReason("Empty").toStdString();

    const rn38::JournalRead read = rn38::readJournal(dir.path(), {});
    ASSERT_EQ(read.entries.size(), 2u); // one take each, however often the scheduler looked
    for (const QJsonObject &e : read.entries) {
        EXPECT_EQ(e.value("origin").toString(), "schedule");
        EXPECT_EQ(e.value("what").toString(), "take");
    }
    const QJsonObject &first =
        read.entries[0].value("device").toString() == "Sched" ? read.entries[0] : read.entries[1];
    EXPECT_EQ(first.value("preset").toInt(), used);
    EXPECT_FALSE(first.contains("failed"));
}
