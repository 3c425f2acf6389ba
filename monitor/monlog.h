#pragma once
// Log lines of the fleet monitor: one line per event on standard error, opened by the
// syslog priority in angle brackets ("<4>"), which journald turns into the entry's
// priority; the journal adds the time itself. Any thread (one write per line).
// Never pass a password, a log-in word or the HTTP token to these.

#include <QString>

namespace rn38 {

enum class MonitorLogLevel : int { Error = 3, Warning = 4, Notice = 5, Info = 6 };

void monLog(MonitorLogLevel level, const QString &text);
inline void monError(const QString &text) { monLog(MonitorLogLevel::Error, text); }
inline void monWarning(const QString &text) { monLog(MonitorLogLevel::Warning, text); }
inline void monNotice(const QString &text) { monLog(MonitorLogLevel::Notice, text); }
inline void monInfo(const QString &text) { monLog(MonitorLogLevel::Info, text); }

// Silences monLog (tests that provoke warnings on purpose).
void monSetLogQuiet(bool quiet);

} // namespace rn38
