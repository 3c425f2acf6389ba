#include "monitor/schedule.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>

namespace rn38 {

namespace {

constexpr int kPresetCount = 132;
// A take that the processor has not confirmed after this long is reported.
constexpr int kConfirmSeconds = 10;

const std::array<const char *, 7> kDayNames = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

int dayIndex(const QString &name)
{
    for (int i = 0; i < 7; ++i)
        if (name == QLatin1String(kDayNames[i]))
            return i;
    return -1;
}

// "daily", "mon", "mon-fri", "sat,sun", "mon-wed,fri" into a day mask; 0 when bad.
uint8_t parseDays(const QString &text, QString *error)
{
    if (text == QLatin1String("daily"))
        return 0x7f;
    uint8_t mask = 0;
    for (const QString &item : text.split(QLatin1Char(','))) {
        const QStringList ends = item.split(QLatin1Char('-'));
        const int first = dayIndex(ends.value(0));
        const int last = ends.size() == 2 ? dayIndex(ends.value(1)) : first;
        if (ends.size() > 2 || first < 0 || last < 0) {
            *error = QStringLiteral("bad day \"%1\" (daily, mon..sun, a range mon-fri or a list sat,sun)").arg(item);
            return 0;
        }
        // A range may wrap over the week's end: "fri-mon".
        for (int d = first;; d = (d + 1) % 7) {
            mask |= uint8_t(1u << d);
            if (d == last)
                break;
        }
    }
    return mask;
}

// "HH:MM" or "HH:MM:SS" into seconds after midnight; -1 when bad.
int parseTime(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d\\d):(\\d\\d)(?::(\\d\\d))?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return -1;
    const int h = m.captured(1).toInt(), min = m.captured(2).toInt();
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    if (h > 23 || min > 59 || s > 59)
        return -1;
    return h * 3600 + min * 60 + s;
}

qint64 localSeconds(const QDate &date, int seconds)
{
    return QDateTime(date, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch() + seconds;
}

} // namespace

std::optional<ScheduleRule> parseScheduleRule(const QString &text, QString *error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() != 3) {
        *error = QStringLiteral("\"%1\": expected DAYS TIME PRESET, as in \"mon-fri 06:00 3\"").arg(text);
        return std::nullopt;
    }
    ScheduleRule rule;
    rule.text = text.simplified();
    rule.days = parseDays(words[0].toLower(), error);
    if (!rule.days)
        return std::nullopt;
    rule.seconds = parseTime(words[1]);
    if (rule.seconds < 0) {
        *error = QStringLiteral("bad time \"%1\" (HH:MM or HH:MM:SS, 00:00 to 23:59:59)").arg(words[1]);
        return std::nullopt;
    }
    bool ok = false;
    rule.preset = words[2].toInt(&ok);
    if (!ok || rule.preset < 1 || rule.preset > kPresetCount) {
        *error = QStringLiteral("bad preset \"%1\" (1 to %2)").arg(words[2]).arg(kPresetCount);
        return std::nullopt;
    }
    return rule;
}

Schedule::Schedule(std::vector<ScheduleRule> rules, QTimeZone zone) : m_rules(std::move(rules)), m_zone(std::move(zone))
{}

QDateTime Schedule::instantOn(const QDate &date, int seconds) const
{
    const qint64 local = localSeconds(date, seconds);
    // The zone's offsets a day either side bound every offset the local time can have.
    const int before = m_zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(local - 86400, QTimeZone::utc()));
    const int after = m_zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(local + 86400, QTimeZone::utc()));
    qint64 best = -1;
    for (const int offset : {before, after}) {
        const qint64 utc = local - offset;
        if (m_zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc())) == offset
            && (best < 0 || utc < best))
            best = utc; // the earlier of two readings of a repeated hour
    }
    if (best >= 0)
        return QDateTime::fromSecsSinceEpoch(best, QTimeZone::utc());
    // In the gap the clocks jump over: the instant of the jump.
    const QTimeZone::OffsetData change =
        m_zone.nextTransition(QDateTime::fromSecsSinceEpoch(local - std::max(before, after) - 1, QTimeZone::utc()));
    if (change.atUtc.isValid())
        return change.atUtc.toUTC();
    return QDateTime::fromSecsSinceEpoch(local - before, QTimeZone::utc());
}

std::vector<ScheduleFiring> Schedule::firingsBetween(const QDate &from, const QDate &to) const
{
    std::vector<ScheduleFiring> out;
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        const int weekday = d.dayOfWeek() - 1; // Monday 0
        for (int i = 0; i < int(m_rules.size()); ++i)
            if (m_rules[i].days & (1u << weekday))
                out.push_back({instantOn(d, m_rules[i].seconds), i});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ScheduleFiring &a, const ScheduleFiring &b) { return a.at < b.at; });
    return out;
}

ScheduleFiring Schedule::inForce(const QDateTime &now) const
{
    const QDate today = now.toTimeZone(m_zone).date();
    const std::vector<ScheduleFiring> all = firingsBetween(today.addDays(-8), today.addDays(1));
    ScheduleFiring found;
    // Two rules at the same instant: the one written last wins.
    for (const ScheduleFiring &f : all)
        if (f.at <= now)
            found = f;
    return found;
}

std::vector<ScheduleFiring> Schedule::next(const QDateTime &now, int count) const
{
    std::vector<ScheduleFiring> out;
    if (m_rules.empty() || count <= 0)
        return out;
    QDate day = now.toTimeZone(m_zone).date().addDays(-1);
    // Every rule fires at least once a week, so a few weeks always suffice.
    for (int week = 0; week < 60 && int(out.size()) < count; ++week, day = day.addDays(7)) {
        for (const ScheduleFiring &f : firingsBetween(day, day.addDays(6)))
            if (f.at > now && int(out.size()) < count)
                out.push_back(f);
    }
    return out;
}

ScheduleRunner::ScheduleRunner(Schedule schedule, Mode mode) : m_schedule(std::move(schedule)), m_mode(mode) {}

int ScheduleRunner::scheduledPreset() const
{
    return m_current.valid() ? m_schedule.rules()[m_current.rule].preset : 0;
}

void ScheduleRunner::takeFailed(const QString &reason) { m_failure = reason; }

ScheduleStep ScheduleRunner::tick(const QDateTime &now, bool online, int active)
{
    const bool cameUp = online && !m_online;
    m_online = online;
    // The firing in force changes only at the next firing or when the clock goes back.
    ScheduleFiring f = m_current;
    if (!m_current.valid() || now < m_current.at || !m_nextAt.isValid() || now >= m_nextAt) {
        f = m_schedule.inForce(now);
        const std::vector<ScheduleFiring> next = m_schedule.next(now, 1);
        m_nextAt = next.empty() ? QDateTime() : next.front().at;
    }
    if (!f.valid()) {
        m_current = {};
        return {};
    }
    if (!(f == m_current)) {
        // A new rule's time came (or the first look, or the clock jumped after a sleep).
        m_current = f;
        m_applied = false;
        m_attempted = false;
        m_failure.clear();
        m_byHand = 0;
    }
    if (!online || active < 0)
        return {}; // nothing known to compare; the link's own alarm says why
    const int wanted = scheduledPreset();
    if (active == wanted) {
        m_applied = true;
        m_attempted = false;
        m_byHand = 0;
        return {};
    }
    // Back after a drop and the processor runs something nobody chose here (it restarted,
    // say): apply the firing again, once. A preset chosen by hand before the drop stays.
    if (cameUp && m_applied && active != m_byHand) {
        m_applied = false;
        m_attempted = false;
        m_failure.clear();
    }

    ScheduleStep step;
    step.mismatch = true;
    if (!m_failure.isEmpty()) {
        step.reason =
            QStringLiteral("preset %1 scheduled (%2): %3").arg(wanted).arg(m_schedule.rules()[f.rule].text, m_failure);
        return step;
    }
    if (m_applied && m_mode == Mode::Follow) {
        m_byHand = active;
        step.reason = QStringLiteral("preset %1 taken by hand; the schedule asks for %2 until its next rule")
                          .arg(active)
                          .arg(wanted);
        return step;
    }
    if (!m_attempted) {
        m_attempted = true;
        m_attemptAt = now;
        step.take = wanted;
        step.enforced = m_applied; // put back after someone changed it
        step.mismatch = false;
        return step;
    }
    if (m_attemptAt.secsTo(now) >= kConfirmSeconds) {
        step.reason = QStringLiteral("the processor did not report preset %1 active after the take").arg(wanted);
        return step;
    }
    step.mismatch = false; // waiting for the processor to confirm
    return step;
}

} // namespace rn38
