/*
 * Writes and reads the change journal. Journal::append adds time, device, origin and what to the
 * caller's fields, adds user and host only when the caller left them out, turns the object into
 * one compact JSON line and appends it with a single write() to the month file that filePathFor
 * names. readJournal lists the journal folder and skips files that do not match NAME-YYYY-MM.jsonl
 * or carry an invalid device name. It does not open months outside the filter, counts lines it
 * cannot parse and returns the matching entries sorted by time. isJournalDeviceName is checked on
 * both the writing and the reading side, and parseJournalTime turns user text into filter bounds.
 */
#include "journal/journal.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace rn38 {

namespace {

// Applies to the name after trailing padding is removed, so padding never counts toward the limit.
constexpr int kMaxNameLength = 32;

// Removes only trailing spaces and NULs, so a fixed-width name such as "Rack1" padded with blanks
// and zeros becomes "Rack1". A leading blank is kept, and isJournalDeviceName then rejects it.
QString trimmedName(const QString &device)
{
    QString name = device;
    while (!name.isEmpty() && (name.back() == QChar(' ') || name.back() == QChar('\0')))
        name.chop(1);
    return name;
}

QString osUser()
{
    // Uses the effective user's account name. When that lookup fails it falls back to $USER, which
    // may be empty.
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// Writes all of `line` with one write(); a short write is reported, never continued,
// since a second write could land after another process's line.
bool appendLine(const QString &path, const QByteArray &line, QString &error)
{
    const QByteArray native = QFile::encodeName(path);
    // With O_APPEND each write() lands at the end of the file as it is at that moment, which keeps
    // lines from concurrent processes whole. O_CREAT creates the month file on its first entry.
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ssize_t n = -1;
    // At most three attempts, and only while write() fails with EINTR. Any byte count or any other
    // error ends the loop.
    for (int tries = 0; tries < 3; ++tries) { // EINTR before anything was written
        n = ::write(fd, line.constData(), size_t(line.size()));
        if (n >= 0 || errno != EINTR)
            break;
    }
    // Saved here because close() may overwrite errno.
    const int writeErrno = errno;
    ::close(fd);
    // Any partial count counts as failure, the same as an error.
    if (n != ssize_t(line.size())) {
        error = n < 0
                    ? QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(writeErrno)))
                    : QStringLiteral("short write to %1").arg(path);
        return false;
    }
    return true;
}

} // namespace

QString journalOriginName(JournalOrigin o)
{
    switch (o) {
    case JournalOrigin::Panel: return QStringLiteral("panel");
    case JournalOrigin::Ctl: return QStringLiteral("ctl");
    case JournalOrigin::Monitor: return QStringLiteral("monitor");
    case JournalOrigin::Schedule: return QStringLiteral("schedule");
    case JournalOrigin::Processor: return QStringLiteral("processor");
    }
    // Reached only for a value outside the enumerators, which is logged as "panel".
    return QStringLiteral("panel");
}

bool isJournalDeviceName(const QString &device)
{
    // Example: "Main Rack" passes, and so does "a.b-c". ".hidden", "-x" and ".." fail on their
    // first character, "a/b" fails on the slash, and an empty or all-blank name fails the size
    // check.
    const QString name = trimmedName(device);
    if (name.isEmpty() || name.size() > kMaxNameLength)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        const bool lead = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        // Space, '-' and '.' are allowed only after the first character.
        if (!(lead || (i > 0 && (u == ' ' || u == '-' || u == '.'))))
            return false;
    }
    return true;
}

// Validity is tested on the untrimmed argument, because isJournalDeviceName trims it itself.
// m_device keeps the trimmed form that file names and entries use.
Journal::Journal(const QString &workDir, const QString &device, JournalOrigin origin)
    : m_dir(QDir(workDir).filePath(QStringLiteral("journal"))), m_device(trimmedName(device)), m_origin(origin),
      m_valid(isJournalDeviceName(device)), m_clock([] { return QDateTime::currentDateTime(); })
{
    if (!m_valid)
        m_error = QStringLiteral("device name \"%1\" cannot name a journal file").arg(device);
}

QString Journal::filePathFor(const QDateTime &when) const
{
    if (!m_valid)
        return {};
    // The month comes from local time. An entry stamped just after local midnight on the first of
    // a month goes to that month's file even while UTC is still in the previous month.
    return QDir(m_dir).filePath(m_device + when.toLocalTime().toString(QStringLiteral("-yyyy-MM")) + ".jsonl");
}

bool Journal::append(const QString &what, const QJsonObject &fields) { return append(m_origin, what, fields); }

bool Journal::append(JournalOrigin origin, const QString &what, const QJsonObject &fields)
{
    if (!m_valid)
        return false;
    // The clock is read once, so the stamped time and the month of the chosen file always agree.
    const QDateTime now = m_clock();
    QJsonObject o = fields;
    // Converting to a fixed offset makes the text carry an explicit "+hh:mm", so readers compare
    // moments correctly across offset changes.
    o.insert(QStringLiteral("time"), now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("device"), m_device);
    o.insert(QStringLiteral("origin"), journalOriginName(origin));
    o.insert(QStringLiteral("what"), what);
    // Only user and host may come from the caller. The other four keys above always overwrite the
    // caller's values.
    if (!o.contains(QStringLiteral("user")))
        o.insert(QStringLiteral("user"), osUser());
    if (!o.contains(QStringLiteral("host")))
        o.insert(QStringLiteral("host"), QSysInfo::machineHostName());
    QByteArray line = QJsonDocument(o).toJson(QJsonDocument::Compact);
    line.append('\n');
    // Called on every append. It succeeds when the folder already exists, and it recreates the
    // folder if it was removed.
    if (!QDir().mkpath(m_dir)) {
        m_error = QStringLiteral("cannot create %1").arg(m_dir);
        return false;
    }
    // On failure appendLine fills m_error. A later success does not clear it, so lastError() holds
    // the most recent failure.
    return appendLine(filePathFor(now), line, m_error);
}

std::optional<QDateTime> parseJournalTime(const QString &text, bool endOfDay)
{
    const QString t = text.trimmed();
    // Only the exact YYYY-MM-DD form takes this path. QDate then rejects impossible dates such as
    // month 13.
    static const QRegularExpression dateOnly(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (dateOnly.match(t).hasMatch()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            return std::nullopt;
        if (endOfDay)
            return QDateTime(d.addDays(1), QTime(0, 0)).addMSecs(-1);
        return QDateTime(d, QTime(0, 0));
    }
    // Every other form, with or without an offset, is left to Qt's ISO parser.
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

JournalRead readJournal(const QString &workDir, const JournalFilter &filter)
{
    JournalRead r;
    const QDir dir(QDir(workDir).filePath(QStringLiteral("journal")));
    // An unusable device filter returns no entries at all, instead of reading every device.
    if (!filter.device.isEmpty() && !isJournalDeviceName(filter.device)) {
        r.error = QStringLiteral("device name \"%1\" cannot name a journal file").arg(filter.device);
        return r;
    }
    // The leading group is greedy but anchored by the digit groups. "Rack-2-YYYY-MM.jsonl"
    // captures "Rack-2".
    static const QRegularExpression monthFile(QStringLiteral("^(.+)-(\\d{4})-(\\d{2})\\.jsonl$"));
    const QStringList files = dir.entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name);
    const QString device = trimmedName(filter.device);
    std::vector<std::pair<QDateTime, QJsonObject>> found;
    for (const QString &name : files) {
        const QRegularExpressionMatch m = monthFile.match(name);
        if (!m.hasMatch() || !isJournalDeviceName(m.captured(1)))
            continue;
        // Device names match regardless of case.
        if (!device.isEmpty() && m.captured(1).compare(device, Qt::CaseInsensitive) != 0)
            continue;
        // Months wholly outside the range are not opened (a day of slack for offsets).
        const QDate first(m.captured(2).toInt(), m.captured(3).toInt(), 1);
        if (!first.isValid())
            continue;
        // A month is skipped when its last day plus one spare day is still before the since date.
        // The spare day covers entries whose offset places them across the month boundary.
        if (filter.since && first.addMonths(1).addDays(1) < filter.since->date())
            continue;
        if (filter.until && first.addDays(-1) > filter.until->date())
            continue;
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            // Only the last unreadable file is named. Reading goes on with the other files.
            r.error = QStringLiteral("cannot read %1").arg(f.fileName());
            continue;
        }
        while (!f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            if (line.isEmpty())
                continue;
            QJsonParseError err;
            const QJsonDocument doc = QJsonDocument::fromJson(line, &err);
            const QDateTime when =
                doc.isObject()
                    ? QDateTime::fromString(doc.object().value(QStringLiteral("time")).toString(), Qt::ISODateWithMs)
                    : QDateTime();
            // Counts lines that fail to parse, are not objects, or lack a parsable time.
            if (err.error != QJsonParseError::NoError || !when.isValid()) {
                ++r.damagedLines;
                continue;
            }
            const QJsonObject o = doc.object();
            if (filter.since && when < *filter.since)
                continue;
            if (filter.until && when > *filter.until)
                continue;
            if (!filter.what.isEmpty() && o.value(QStringLiteral("what")).toString() != filter.what)
                continue;
            found.emplace_back(when, o);
        }
    }
    // Files are read in name order and lines in file order. The stable sort keeps that order for
    // entries with equal times.
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    r.entries.reserve(found.size());
    for (auto &e : found)
        r.entries.push_back(std::move(e.second));
    return r;
}

} // namespace rn38
