#pragma once
// The change journal: one JSON object a line in journal/NAME-YYYY-MM.jsonl of the working
// folder, one file per device and local month, only ever appended to. Any number of
// processes may write one device's journal at once: each line goes out in a single
// write() on a descriptor opened with O_APPEND, so lines never interleave.
// rn38::Journal is owned by whoever writes (panel history, rn38ctl command, monitor);
// not thread safe, one thread per object. readJournal() is a free function.

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace rn38 {

// Who made a change. Processor: it arrived from the processor without our asking
// (its front panel, another client).
enum class JournalOrigin { Panel, Ctl, Monitor, Schedule, Processor };
QString journalOriginName(JournalOrigin o);

// A device name usable as a journal file name: 1..32 characters of letters, digits,
// space, '_', '-' and '.', starting with a letter, digit or '_' (so never a path,
// "..", or a hidden file). Trailing blanks of padded device names are ignored.
bool isJournalDeviceName(const QString &device);

class Journal
{
public:
    using Clock = std::function<QDateTime()>;

    // Writes below `workDir`/journal for `device` (see isJournalDeviceName; a device that
    // fails it gets no journal: append() refuses).
    Journal(const QString &workDir, const QString &device, JournalOrigin origin);

    // Appends one entry: `fields` plus time (ISO 8601 with offset), device, origin, what,
    // user and host; fields given by the caller win except those five. False (and
    // lastError()) when the name was refused or the line could not be written whole.
    bool append(const QString &what, const QJsonObject &fields = {});
    // The same with another origin for this entry only.
    bool append(JournalOrigin origin, const QString &what, const QJsonObject &fields = {});

    const QString &device() const { return m_device; }
    bool valid() const { return m_valid; }
    QString lastError() const { return m_error; }
    // File of the month of `when` (local time); empty for a refused name.
    QString filePathFor(const QDateTime &when) const;
    // For tests: the clock that stamps entries (default: now, local time).
    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    QString m_dir;
    QString m_device;
    JournalOrigin m_origin;
    bool m_valid = false;
    QString m_error;
    Clock m_clock;
};

struct JournalFilter
{
    QString device;                 // empty: every device
    std::optional<QDateTime> since; // inclusive
    std::optional<QDateTime> until; // inclusive
    QString what;                   // empty: every kind
};

struct JournalRead
{
    std::vector<QJsonObject> entries; // oldest first (stable for equal times)
    int damagedLines = 0;             // lines that are not a JSON object with a time
    QString error;                    // a refused device name or an unreadable file
};

// Reads every journal file below `workDir`/journal that the filter can match.
JournalRead readJournal(const QString &workDir, const JournalFilter &filter);

// "2026-12-01", "2026-12-01T06:00", "2026-12-01T06:00:30" (local time) or ISO 8601 with
// an offset or Z; nullopt for anything else. A date alone means its first moment, or
// with `endOfDay` its last millisecond (for an inclusive "until").
std::optional<QDateTime> parseJournalTime(const QString &text, bool endOfDay = false);

} // namespace rn38
