/*
 * Parses the journal command's options into a JournalFilter and reads the matching entries from
 * the working folder with rn38::readJournal. It prints them either as one indented JSON array or
 * as one text line each built by entryText. writeCtlJournal is the writing side that other
 * commands use: it appends one Ctl-origin entry. say flushes after every piece, so text sent to
 * stdout and stderr appears in the order it was written.
 */
#include "ctl/ctljournal.h"

#include "ctl/ctlcommands.h"

#include "journal/journal.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const char kUsage[] = "Usage: rn38ctl journal [--device NAME] [--since TIME] [--until TIME] [--what KIND] [--json]\n"
                      "\n"
                      "Prints the change journal of the working folder (journal/NAME-YYYY-MM.jsonl), oldest first:\n"
                      "every change the program, rn38ctl and rn38-monitor made to a processor or saw it make.\n"
                      "TIME is 2026-12-01, 2026-12-01T06:00[:SS] (local time) or ISO 8601 with an offset; a date\n"
                      "alone in --until means the end of that day. KIND is param, global, take, store, rename,\n"
                      "clear, lock, restore, firmware, link or login. --json prints one JSON array of the entries.\n"
                      "--device may also come before the command.\n";

// The text is converted to the local 8-bit encoding before it is written.
void say(std::FILE *f, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), f);
    std::fflush(f);
}

// One entry as a line of text: time, device, origin, what, its details, user@host.
QString entryText(const QJsonObject &o)
{
    // These keys are already shown in the line's fixed columns, so they are left out of the
    // key=value details.
    static const QStringList kCommon = {"time", "device", "origin", "what", "user", "host"};
    // toVariant().toString() turns numbers and booleans into text, and a missing key gives an
    // empty string.
    auto str = [&](const char *k) { return o.value(QLatin1String(k)).toVariant().toString(); };
    QString detail;
    const QString what = str("what");
    if (what == "param" || what == "global") {
        detail = str("name");
        if (o.contains("channel"))
            detail += ' ' + str("channel");
        // An entry marked hidden shows only ": changed" and never its values. For example,
        // {"name":"X","channel":"A","old":1,"new":2,"undo":true} gives "X A: 1 -> 2 (undo)".
        detail += o.value("hidden").toBool() ? QStringLiteral(": changed")
                                             : QStringLiteral(": %1 -> %2").arg(str("old"), str("new"));
        for (const char *flag : {"undo", "redo"})
            if (o.value(QLatin1String(flag)).toBool())
                detail += QStringLiteral(" (%1)").arg(QLatin1String(flag));
    } else {
        QStringList parts;
        // Every other kind lists all its remaining fields as key=value in the object's iteration
        // order. Arrays and objects are printed as compact JSON so the entry stays on one line.
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (kCommon.contains(it.key()))
                continue;
            const QJsonValue v = it.value();
            const QString text =
                v.isArray()    ? QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact))
                : v.isObject() ? QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact))
                               : v.toVariant().toString();
            parts << it.key() + '=' + text;
        }
        detail = parts.join(' ');
    }
    return QStringLiteral("%1  %2  %3  %4  %5  %6@%7\n")
        .arg(str("time"), str("device"), str("origin"), what, detail, str("user"), str("host"));
}

} // namespace

// device and json arrive from the global options. The command's own --device and --json override
// them, and the last --device wins.
int runJournalCommand(const QString &workdir, const QString &device, bool json, const QStringList &args, std::FILE *out,
                      std::FILE *err)
{
    rn38::JournalFilter filter;
    filter.device = device;
    auto usage = [&](const QString &why) {
        say(err, QStringLiteral("rn38ctl: %1 (see rn38ctl journal --help)\n").arg(why));
        return int(CTL_EXIT_USAGE);
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == "--help" || a == "-h") {
            say(out, QString::fromLatin1(kUsage));
            return CTL_EXIT_OK;
        }
        if (a == "--json") {
            json = true;
            continue;
        }
        // Each of the remaining options takes a value. Any other word is a usage error (exit 2).
        if (a != "--device" && a != "--since" && a != "--until" && a != "--what")
            return usage(QStringLiteral("journal does not take \"%1\"").arg(a));
        if (i + 1 >= args.size())
            return usage(QStringLiteral("%1 needs a value").arg(a));
        const QString v = args[++i];
        if (a == "--device") {
            filter.device = v;
        } else if (a == "--what") {
            filter.what = v;
        } else {
            // The second argument marks the value as an upper bound, which the usage text says
            // makes a bare date in --until mean the end of that day.
            const auto t = rn38::parseJournalTime(v, a == "--until");
            if (!t)
                return usage(QStringLiteral("%1 \"%2\" is not a date or time").arg(a, v));
            (a == "--since" ? filter.since : filter.until) = t;
        }
    }
    // This check runs after the loop, so a device name given in the global options is checked too.
    // An empty name means no device filter.
    if (!filter.device.isEmpty() && !rn38::isJournalDeviceName(filter.device))
        return usage(QStringLiteral("\"%1\" is not a device name").arg(filter.device));

    const rn38::JournalRead r = rn38::readJournal(workdir, filter);
    // Damaged lines are only a warning, and every entry that could be read is still printed.
    if (r.damagedLines > 0)
        say(err, QStringLiteral("rn38ctl: warning: %1 damaged journal lines skipped\n").arg(r.damagedLines));
    if (json) {
        QJsonArray all;
        for (const QJsonObject &o : r.entries)
            all.append(o);
        say(out, QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Indented)));
    } else {
        for (const QJsonObject &o : r.entries)
            say(out, entryText(o));
    }
    // A read error is reported after the entries that were read have been printed, and it makes
    // the exit code 7 (CTL_EXIT_FILE).
    if (!r.error.isEmpty()) {
        say(err, QStringLiteral("rn38ctl: %1\n").arg(r.error));
        return CTL_EXIT_FILE;
    }
    return CTL_EXIT_OK;
}

// A journal that cannot be written never changes the command's result: the entry is dropped with a
// warning on err.
void writeCtlJournal(const QString &workdir, const QString &device, const QString &what, const QJsonObject &fields,
                     std::FILE *err)
{
    rn38::Journal j(workdir, device, rn38::JournalOrigin::Ctl);
    if (!j.append(what, fields))
        say(err, QStringLiteral("rn38ctl: warning: journal not written: %1\n").arg(j.lastError()));
}
