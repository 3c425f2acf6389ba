#pragma once
// rn38ctl's side of the change journal: the "journal" command that prints it, and the
// entries the other commands write (origin ctl). Main thread.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdio>

// Runs "rn38ctl journal [--device NAME] [--since TIME] [--until TIME] [--what KIND] [--json]"
// on `workdir`/journal. `device` and `json` are the global options' values. Returns the
// exit code (0, 2 usage, 7 unreadable journal).
int runJournalCommand(const QString &workdir, const QString &device, bool json, const QStringList &args, std::FILE *out,
                      std::FILE *err);

// Appends one entry for `device` (a device name, or the address given with --host);
// a failure is a warning on `err`, never the command's failure.
void writeCtlJournal(const QString &workdir, const QString &device, const QString &what, const QJsonObject &fields,
                     std::FILE *err);
