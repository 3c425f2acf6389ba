/*
 * Runs the rn38ctl commands. runCtl reads the global options into a Ctx, picks a command function
 * from a table and hands it the remaining arguments. Each command parses its own options
 * (parseArgs, then helpOrUsage) and usually resolves the target, opens a tcCtlSession whose single
 * deadline covers the whole command, and logs in through connectSession. It then works on the
 * session's mirrored globals, live parameters and preset table and prints text or JSON through
 * printResult. Failures go through fail, which writes to stderr, adds an ok:false object with
 * --json, and returns the exit code; sessionFailure maps session results onto those codes. Changes
 * made to the processor are journalled.
 */
#include "ctlcommands.h"

#include "ctlfiles.h"
#include "ctlhost.h"
#include "ctljournal.h"
#include "ctlparams.h"
#include "ctlsession.h"
#include "ctlterm.h"

#include "common/atomicfile.h"
#include "common/tcinifile.h"
#include "common/loginword.h"
#include "journal/journalentries.h"
#include "link/meteriface.h"
#include "link/tcdeviceentry.h"
#include "link/tcdevicelist.h"
#include "link/tcfiledownloader.h"
#include "link/tclinkstate.h"
#include "link/tctbnheader.h"
#include "store/presetfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

// The prefix of every line written to stderr.
constexpr const char *kProgram = "rn38ctl";
// Deadlines for a whole command when --timeout is not given; deadlineFor turns the seconds into
// milliseconds.
constexpr double kDefaultTimeout = 15;   // seconds: one question to the processor
constexpr double kTransferTimeout = 120; // backup and restore of up to 132 presets
constexpr double kFirmwareTimeout = 900; // a whole firmware image

// ---- Command-line parsing ----------------------------------------------------------

struct OptSpec
{
    // Looked up by exact comparison, so no abbreviation of an option is accepted.
    QString name;      // without "--"
    // A non-empty value name makes the parser take a value (inline or the next argument) and shows
    // the name in the help.
    QString valueName; // empty for a flag
    QString help;
};

// The parser's result: option values keyed by name without dashes, the positionals in order, and
// the first error, at which parsing stopped.
struct ParsedArgs
{
    std::map<QString, QString> values;
    QStringList positionals;
    QString error;
    // A flag is stored with an empty value, so has(), not value(), tells whether it was given.
    bool has(const QString &n) const { return values.count(n) != 0; }
    QString value(const QString &n) const
    {
        const auto it = values.find(n);
        return it == values.end() ? QString() : it->second;
    }
};

bool looksLikeNumber(const QString &s)
{
    // Matches "-5", "-0.2" and "-.5" but not "-x" or "-.x", so set can take negative values
    // without "--".
    static const QRegularExpression re(QStringLiteral("^-(\\d|\\.\\d)"));
    return re.match(s).hasMatch();
}

// Options as --name VALUE, --name=VALUE or -h; "--" ends the options; a negative
// number is a positional argument. With `stopAtCommand` parsing ends at the first
// positional, which with everything after it lands in `positionals`.
ParsedArgs parseArgs(const QStringList &args, const std::vector<OptSpec> &specs, bool stopAtCommand)
{
    ParsedArgs p;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Everything after "--" is positional, even text that starts with a dash.
        if (a == "--") {
            p.positionals << args.mid(i + 1);
            break;
        }
        if (a == "-h") {
            // "-h" is the only short option and means the same as --help.
            p.values["help"] = QString();
        } else if (a.startsWith("--")) {
            // The text is split at its first '=': "--timeout=2.5" gives name "timeout" and value
            // "2.5", and "--a=b=c" gives value "b=c".
            QString name = a.mid(2), value;
            const qsizetype eq = name.indexOf('=');
            const bool inlineValue = eq >= 0;
            if (inlineValue) {
                value = name.mid(eq + 1);
                name = name.left(eq);
            }
            const auto spec =
                std::find_if(specs.begin(), specs.end(), [&](const OptSpec &s) { return s.name == name; });
            if (spec == specs.end()) {
                p.error = QStringLiteral("unknown option --%1").arg(name);
                return p;
            }
            // A flag given as "--json=1" is an error rather than a silently ignored value.
            if (spec->valueName.isEmpty()) {
                if (inlineValue) {
                    p.error = QStringLiteral("--%1 takes no value").arg(name);
                    return p;
                }
            } else if (!inlineValue) {
                if (i + 1 >= args.size()) {
                    p.error = QStringLiteral("--%1 needs a value (%2)").arg(name, spec->valueName);
                    return p;
                }
                // The next argument is taken as the value whatever it looks like, so "--port -1"
                // hands "-1" to the port check.
                value = args[++i];
            }
            // A repeated option overwrites the earlier one: the last value wins.
            p.values[name] = value;
        } else if (a.startsWith('-') && a.size() > 1 && !looksLikeNumber(a)) {
            p.error = QStringLiteral("unknown option %1").arg(a);
            return p;
        } else {
            // For the global options parsing ends at the command word, so the command's own
            // options are left untouched for it to parse.
            if (stopAtCommand) {
                p.positionals << args.mid(i);
                break;
            }
            p.positionals << a;
        }
    }
    return p;
}

QString optionsHelp(const std::vector<OptSpec> &specs)
{
    QString out;
    for (const auto &s : specs) {
        QString left = QStringLiteral("  --") + s.name;
        if (!s.valueName.isEmpty())
            left += ' ' + s.valueName;
        // The option column is padded to 24 characters; a help text holding a line break continues
        // on a line that the text itself indents to match.
        out += left.leftJustified(24) + ' ' + s.help + '\n';
    }
    return out;
}

const std::vector<OptSpec> &helpOnly()
{
    static const std::vector<OptSpec> s = {{"help", "", "Show this help."}};
    return s;
}

// Printed at the end of the main help; the commands return these codes through the CTL_EXIT_
// names.
const char *kExitCodes =
    "Exit codes:\n"
    "  0  success\n"
    "  1  the operation did not succeed or was not confirmed (presets diff and verify: they differ)\n"
    "  2  bad command line\n"
    "  3  the processor cannot be reached, or the link dropped\n"
    "  4  the processor refused the log-in\n"
    "  5  a preset slot is locked\n"
    "  6  unknown device or parameter, or an empty preset slot\n"
    "  7  a file or folder could not be read or written\n"
    "  8  no answer within the time limit\n"
    "  9  interrupted (SIGINT or SIGTERM); nothing half-written is left\n";

const std::vector<OptSpec> &globalSpecs()
{
    // Only these options are recognised before the command word; any other is an unknown option
    // there.
    static const std::vector<OptSpec> s = {
        {"workdir", "DIR",
         "Working folder with maps/, presets/ and PX7QT.ini (default: the current folder);\n"
         "                         file and folder arguments stay relative to the current folder."},
        {"device", "NAME", "Processor by its device name in maps/ (default: the program's current device)."},
        {"host", "ADDR", "Processor by its IPv4 address or host name (looked up, IPv4) instead of a device name."},
        {"port", "N", "Control port (default: DEVICE/port of PX7QT.ini, else 55889)."},
        {"json", "", "Print results as JSON."},
        {"timeout", "S", "Time limit of the whole command in seconds (default depends on the command)."},
        {"remember", "",
         "After a log-in with a typed or RN38_PASSWORD password, remember its word in the device file."},
        {"yes", "", "Do not ask before destructive commands (clear, firmware); only a terminal is asked."},
        {"version", "", "Show the version."},
        {"help", "", "Show this help."},
    };
    return s;
}

QString mainHelp()
{
    // The global option list is generated from globalSpecs, so help and parser cannot disagree
    // about names.
    return QStringLiteral(
               "Usage: rn38ctl [global options] COMMAND [arguments] [options]\n"
               "\n"
               "Controls an RN38 processor from the command line: status, parameters, presets, firmware and meters.\n"
               "Run \"rn38ctl COMMAND --help\" for the options of a command.\n"
               "\n"
               "Global options (before the command):\n")
           + optionsHelp(globalSpecs())
           + QStringLiteral(
               "\n"
               "Commands:\n"
               "  devices                   The devices known in maps/ with their addresses.\n"
               "  status                    Link, version and the active preset (saved or modified).\n"
               "  get PARAM                 A parameter or system value by id or name.\n"
               "  set PARAM VALUE           Change a parameter or system value (in the unit get shows).\n"
               "  params [NAME]             Every parameter and system value: id, name, unit, range, channels.\n"
               "  presets list              The processor's presets.\n"
               "  presets take N|NAME       Take (recall) preset N, or the preset of that name.\n"
               "  presets backup DIR        Every occupied preset into DIR as .rn38 files with a listing.\n"
               "  presets restore DIR       Store a backup folder into the processor and check it.\n"
               "  presets verify DIR        Check a backup folder against the processor.\n"
               "  presets diff N FILE       Compare preset N with a preset file.\n"
               "  presets clear N [M]       Empty presets N to M (asks first on a terminal).\n"
               "  firmware FILE             Download a firmware image (.tbn) into the processor (asks first\n"
               "                            on a terminal).\n"
               "  meters                    The meter readings.\n"
               "  journal                   The change journal (--device, --since, --until, --what).\n"
               "\n"
               "Log-in: the device's remembered password word is sent; the environment variable RN38_PASSWORD,\n"
               "when set, gives the password instead. After a refusal the password is asked for when stdin is a\n"
               "terminal. A password is never taken from the command line.\n"
               "\n")
           + QString::fromLatin1(kExitCodes);
}

// ---- Context and output ------------------------------------------------------------

struct Ctx
{
    // Absolute once runCtl has checked it; path() resolves the program's own files against it,
    // never command arguments.
    QString workdir;
    QString device;
    QString host;
    // Replaced by --port, or else by a valid DEVICE/port from PX7QT.ini, in runCtl.
    uint16_t port = kControlPort;
    bool json = false;
    // Negative means not given: deadlineFor then uses the default of the command.
    double timeout = -1; // seconds; < 0: the command's default
    bool remember = false;
    bool yes = false; // --yes: no confirmation questions
    // Both streams are fields, so every printer and error path writes through the context.
    std::FILE *out = stdout;
    std::FILE *err = stderr;

    QString path(const QString &rel) const { return QDir(workdir).filePath(rel); }
};

void printText(const Ctx &c, const QString &text)
{
    // Converted to the locale's 8-bit encoding; a missing final newline is added so each result
    // ends a line.
    std::fputs(text.toLocal8Bit().constData(), c.out);
    if (!text.endsWith('\n'))
        std::fputc('\n', c.out);
    // Flushing at once keeps stdout and stderr in their real order when both go to the same place.
    std::fflush(c.out);
}

void printJson(const Ctx &c, const QJsonObject &o)
{
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Indented).constData(), c.out);
    std::fflush(c.out);
}

void warn(const Ctx &c, const QString &text)
{
    std::fprintf(c.err, "%s: warning: %s\n", kProgram, text.toLocal8Bit().constData());
    std::fflush(c.err);
}

int fail(const Ctx &c, int code, const QString &text)
{
    // The message always goes to stderr; with --json an ok:false object carrying the exit code
    // also goes to stdout, so a script reading only stdout still sees the failure.
    std::fprintf(c.err, "%s: %s\n", kProgram, text.toLocal8Bit().constData());
    std::fflush(c.err);
    if (c.json)
        printJson(c, QJsonObject{{"ok", false}, {"exit", code}, {"error", text}});
    // Returning the code lets callers write "return fail(...)".
    return code;
}

int usage(const Ctx &c, const QString &text, const QString &command)
{
    // The hint names the command's own help when there is one, else the global help.
    return fail(c, CTL_EXIT_USAGE,
                text
                    + (command.isEmpty() ? QStringLiteral(" (see rn38ctl --help)")
                                         : QStringLiteral(" (see rn38ctl %1 --help)").arg(command)));
}

// The usual start of a command: --help prints `help` and ends it with success; a parse
// error, or arguments that do not `fit`, end it with a usage error (the parser's, else
// `wrong`). Nothing when the command goes on.
std::optional<int> helpOrUsage(const Ctx &c, const ParsedArgs &p, const QString &help, bool fit, const QString &wrong,
                               const QString &command)
{
    // --help is looked at before the parse error, so "set --help" prints the help instead of
    // complaining about missing arguments.
    if (p.has("help")) {
        printText(c, help);
        return CTL_EXIT_OK;
    }
    if (!p.error.isEmpty() || !fit)
        return usage(c, p.error.isEmpty() ? wrong : p.error, command);
    return std::nullopt;
}

// Prints a command's result, as JSON with --json, else as text.
void printResult(const Ctx &c, const QJsonObject &json, const QString &text)
{
    if (c.json)
        printJson(c, json);
    else
        printText(c, text);
}

// Eight lowercase hex digits, zero-padded: 0x1a2b gives "00001a2b".
QString hex32(uint32_t v) { return QStringLiteral("%1").arg(v, 8, 16, QChar('0')); }

// Labels come as Latin-1 text padded to a field width; the padding is trimmed for display.
QString trimmedLabel(const std::string &s) { return QString::fromLatin1(s.data(), qsizetype(s.size())).trimmed(); }

// ---- Connecting ------------------------------------------------------------------------

// The processor a command talks to and the files it belongs to.
struct Target
{
    // Owns the entries; `entry` points into this list, so the list must outlive every use of the
    // entry.
    std::unique_ptr<tcDeviceList> devices;
    tcDeviceEntry *entry = nullptr; // null with --host
    QString address;
    // Used in every message about the processor.
    QString label; // "Studio1 (10.0.0.5:55889)"
};

// What a settings or device file left out when it was read (too large, names it cannot
// hold); the command goes on with what was read.
void warnFileProblems(const Ctx &c, const tcIniFile &file)
{
    for (const QString &p : file.problems())
        warn(c, p);
}

std::unique_ptr<tcDeviceList> openDevices(const Ctx &c)
{
    // Device files from maps/, archives under presets/archive, both below the working folder.
    auto devices = std::make_unique<tcDeviceList>(c.path("maps"), c.path("presets/archive"));
    // Problems in every device file are reported, not only in the one that will be used.
    for (int i = 0; i < devices->count(); ++i)
        warnFileProblems(c, devices->entryAt(i)->file());
    return devices;
}

// The device the program has chosen (PX7QT.ini DEVICE/name, as the program reads it).
QString currentDeviceName(const Ctx &c)
{
    const tcIniFile settings(c.path("PX7QT.ini"));
    // Cut to eight characters, as the program reads the name.
    return settings.getString("DEVICE", "name").left(8);
}

// Fills `t` in one of three ways: a dotted IPv4 --host is used as is, another host name is looked
// up within the deadline, otherwise the device named by --device or PX7QT.ini is taken from maps/.
// Returns OK or the exit code already reported.
int resolveTarget(const Ctx &c, Target &t, QDeadlineTimer deadline)
{
    // Giving both is a usage error, so the two routes never mix.
    if (!c.device.isEmpty() && !c.host.isEmpty())
        return usage(c, "give either --device or --host, not both", QString());
    if (!c.host.isEmpty()) {
        if (const auto a = dottedIPv4(c.host)) {
            t.address = *a;
            t.label = QStringLiteral("%1:%2").arg(t.address).arg(c.port);
            return CTL_EXIT_OK;
        }
        // Text that looksLikeAddress accepts but dottedIPv4 rejects, or blank text, is a usage
        // error, not something to look up.
        if (looksLikeAddress(c.host) || c.host.trimmed().isEmpty())
            return usage(c, QStringLiteral("--host %1 is not an IPv4 address").arg(c.host), QString());
        QString address, why;
        // The interrupt test is passed in so that a signal ends the lookup early; each lookup
        // outcome gets its own exit code.
        switch (lookUpIPv4(c.host, deadline, &tcCtlSession::interrupted, &address, &why)) {
        case tcCtlLookup::Ok: break;
        case tcCtlLookup::NotFound:
            return fail(c, CTL_EXIT_UNREACHABLE, QStringLiteral("cannot find host %1 (%2)").arg(c.host, why));
        case tcCtlLookup::Timeout:
            return fail(c, CTL_EXIT_TIMEOUT,
                        QStringLiteral("no answer within the time limit while looking up %1").arg(c.host));
        case tcCtlLookup::Interrupted:
            return fail(c, CTL_EXIT_INTERRUPTED, QStringLiteral("interrupted while looking up %1").arg(c.host));
        }
        t.address = address;
        // The label shows the name as typed (trimmed) together with the address found.
        t.label = QStringLiteral("%1 (%2:%3)").arg(c.host.trimmed(), address).arg(c.port);
        return CTL_EXIT_OK;
    }
    // Only this route opens the device list; with --host t.devices and t.entry stay empty.
    t.devices = openDevices(c);
    QString name = c.device;
    if (name.isEmpty()) {
        name = currentDeviceName(c);
        // Without --device, a missing DEVICE/name in PX7QT.ini is a usage error, not an unknown
        // device.
        if (name.isEmpty())
            return usage(c, "no processor chosen: give --device NAME or --host ADDR", QString());
    }
    const int index = t.devices->indexOf(name);
    if (index < 0)
        return fail(c, CTL_EXIT_NOT_FOUND,
                    QStringLiteral("unknown device \"%1\" (no %2)").arg(name, c.path("maps/" + name + ".cfg")));
    t.entry = t.devices->entryAt(index);
    t.address = t.entry->address();
    t.label = QStringLiteral("%1 (%2:%3)").arg(t.entry->nameText(), t.address).arg(c.port);
    return CTL_EXIT_OK;
}

// Journals a change this command made to the processor of `t`.
void journal(const Ctx &c, const Target &t, const QString &what, const QJsonObject &fields)
{
    // The journal names the device, or the bare address when the processor came from --host.
    writeCtlJournal(c.workdir, t.entry ? t.entry->nameText() : t.address, what, fields, c.err);
}

// Turns a session result into its exit code and message; `during` finishes the sentence, as in "no
// answer from X in time while connecting". Ok gives OK and prints nothing.
int sessionFailure(const Ctx &c, tcCtlResult r, const Target &t, const QString &during)
{
    switch (r) {
    case tcCtlResult::Ok: return CTL_EXIT_OK;
    case tcCtlResult::Unreachable: return fail(c, CTL_EXIT_UNREACHABLE, QStringLiteral("cannot reach %1").arg(t.label));
    case tcCtlResult::Refused:
        return fail(c, CTL_EXIT_REFUSED,
                    QStringLiteral("%1 refused the log-in (set RN38_PASSWORD, or run from a terminal to type the "
                                   "password)")
                        .arg(t.label));
    case tcCtlResult::LinkLost:
        return fail(c, CTL_EXIT_UNREACHABLE, QStringLiteral("the link to %1 dropped %2").arg(t.label, during));
    case tcCtlResult::Timeout:
        return fail(c, CTL_EXIT_TIMEOUT, QStringLiteral("no answer from %1 in time %2").arg(t.label, during));
    case tcCtlResult::Interrupted: return fail(c, CTL_EXIT_INTERRUPTED, QStringLiteral("interrupted %1").arg(during));
    }
    // Reached only by a value outside the enum.
    return CTL_EXIT_FAILED;
}

// The permissions a new folder gets from the process's umask.
QFile::Permissions folderPermissions()
{
    // The umask can only be read by setting it, so it is set to 0 and at once put back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // For example a umask of 022 gives 0755: owner rwx, group and others r-x.
    const mode_t mode = 0777 & ~mask;
    QFile::Permissions p;
    // Qt splits the owner bits into Owner and User flags, so each user bit sets both.
    const std::pair<mode_t, QFile::Permissions> bits[] = {{S_IRUSR, QFile::ReadOwner | QFile::ReadUser},
                                                          {S_IWUSR, QFile::WriteOwner | QFile::WriteUser},
                                                          {S_IXUSR, QFile::ExeOwner | QFile::ExeUser},
                                                          {S_IRGRP, QFile::ReadGroup},
                                                          {S_IWGRP, QFile::WriteGroup},
                                                          {S_IXGRP, QFile::ExeGroup},
                                                          {S_IROTH, QFile::ReadOther},
                                                          {S_IWOTH, QFile::WriteOther},
                                                          {S_IXOTH, QFile::ExeOther}};
    for (const auto &[bit, perm] : bits)
        if (mode & bit)
            p |= perm;
    return p;
}

QDeadlineTimer deadlineFor(const Ctx &c, double fallbackSeconds)
{
    // --timeout, when given, replaces the command's own default.
    const double s = c.timeout >= 0 ? c.timeout : fallbackSeconds;
    // Rounded up, so a tiny timeout still gives at least 1 ms; 15 s gives 15000 ms, counted from
    // this call.
    return QDeadlineTimer(qint64(std::ceil(s * 1000.0)));
}

const std::vector<OptSpec> &yesSpecs()
{
    static const std::vector<OptSpec> s = {{"yes", "", "Do not ask for confirmation."},
                                           {"help", "", "Show this help."}};
    return s;
}

// The processor as the user named it, for questions asked before connecting.
QString targetWords(const Ctx &c)
{
    // Used only for confirmation questions, before anything is resolved, so it repeats what the
    // user gave.
    if (!c.host.isEmpty())
        return c.host;
    // Falls back to the current device from PX7QT.ini, and then to a generic phrase.
    const QString name = c.device.isEmpty() ? currentDeviceName(c) : c.device;
    return name.isEmpty() ? QStringLiteral("the processor") : name;
}

// A destructive step asks first when stdin is a terminal and --yes was not given; the
// answer defaults to No. Nothing (go on) or the exit code.
std::optional<int> confirm(const Ctx &c, bool yes, const QString &question, const QString &nothingDone)
{
    // Only a terminal is asked: with --yes, either as a global or a command option, or with stdin
    // not a terminal, the command goes on without asking.
    if (yes || c.yes || !isTerminal(stdin))
        return std::nullopt;
    // The question has its own deadline, --timeout or 15 s, started at this call.
    switch (askYesNo(question, deadlineFor(c, kDefaultTimeout))) {
    case tcCtlAnswer::Yes: return std::nullopt;
    case tcCtlAnswer::No: return fail(c, CTL_EXIT_FAILED, QStringLiteral("not confirmed; %1").arg(nothingDone));
    case tcCtlAnswer::Timeout:
        return fail(c, CTL_EXIT_TIMEOUT, QStringLiteral("no answer within the time limit; %1").arg(nothingDone));
    case tcCtlAnswer::Interrupted:
        return fail(c, CTL_EXIT_INTERRUPTED, QStringLiteral("interrupted; %1").arg(nothingDone));
    }
    // Reached only by a value outside the enum.
    return CTL_EXIT_FAILED;
}

// Connects, logs in and (with `sync`) waits for the processor's state.
int connectSession(const Ctx &c, Target &t, tcCtlSession &s, bool sync = true)
{
    // The session's deadline also covers the host lookup, so a slow lookup shortens what is left
    // for the processor.
    if (const int rc = resolveTarget(c, t, s.deadline()))
        return rc;
    const tcIniFile settings(c.path("PX7QT.ini"));
    warnFileProblems(c, settings);
    // Reading the files counts against the time limit like every wait.
    if (s.deadline().hasExpired())
        return sessionFailure(c, tcCtlResult::Timeout, t, "while reading the settings and device files");
    tcCtlResult r = s.open(t.address.toStdString(), c.port);
    if (r != tcCtlResult::Ok)
        return sessionFailure(c, r, t, "while connecting");

    // A non-zero DEVICE/forceconnect skips the log-in entirely.
    if (settings.getInt("DEVICE", "forceconnect", 0) == 0) {
        // The password text never stays: only its word is kept.
        uint32_t word = 0xFFFFFFFFu;
        // Set only for words the user supplied (RN38_PASSWORD or typed); only those may be
        // remembered.
        bool typed = false;
        // RN38_PASSWORD wins over the remembered word; a set but empty variable gives word 0.
        if (qEnvironmentVariableIsSet("RN38_PASSWORD")) {
            word = rn38::loginWord(qgetenv("RN38_PASSWORD").toStdString());
            typed = true;
        } else if (t.entry) {
            // Otherwise the device file's remembered word; with --host and no variable the initial
            // value above is sent.
            word = t.entry->rcrc();
        }
        const QString prompt = QStringLiteral("Password for %1: ").arg(t.label);
        // logIn calls this function when it needs another word; a word typed there marks the
        // result as typed.
        r = s.logIn(word, [&]() -> std::optional<uint32_t> {
            bool signalled = false;
            const auto w = promptPasswordWord(prompt, s.deadline(), &signalled);
            // A signal during the prompt is passed on to every session wait, so the whole command
            // ends rather than only the prompt.
            if (signalled)
                tcCtlSession::interruptAll();
            if (w)
                typed = true;
            return w;
        });
        // A log-in that failed because of a signal is reported as interrupted, not as refused.
        if (r != tcCtlResult::Ok && tcCtlSession::interrupted())
            r = tcCtlResult::Interrupted;
        if (r != tcCtlResult::Ok)
            return sessionFailure(c, r, t, "while logging in");
        // The accepted word is written only with --remember, a word the user supplied, a device
        // entry (not --host), and a word that differs from the one already stored.
        if (c.remember && typed && t.entry && t.entry->rcrc() != s.acceptedWord()) {
            if (!t.entry->setRemembered(s.acceptedWord()))
                warn(c, QStringLiteral("could not save %1").arg(t.entry->filePath()));
        }
    }
    // firmware and meters pass false: they need no copy of the processor's state.
    if (sync) {
        r = s.syncState();
        if (r != tcCtlResult::Ok)
            return sessionFailure(c, r, t, "while reading its state");
    }
    return CTL_EXIT_OK;
}

// ---- Presets: shared pieces --------------------------------------------------------------

// 1..132 from the text, or 0.
int presetNumber(const QString &text)
{
    // "0", "133", "x" and "" all give 0, so 0 doubles as "not a preset number".
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= 1 && n <= int(kPresetSlots) ? n : 0;
}

enum class ActiveState { Saved, Modified, Unknown };

// Saved when the live settings' CRC equals the one the active slot lists; the input CRC is
// compared too when input settings follow presets. An out-of-range index or an empty slot gives
// Unknown.
ActiveState activeState(tcCtlSession &s, int index)
{
    if (index < 0 || index >= int(kPresetSlots))
        return ActiveState::Unknown;
    const tcPresetEntry row = s.table().row(index);
    if (!row.isOccupied())
        return ActiveState::Unknown;
    uint32_t crc = 0, count = 0;
    // Only the CRC is used; the count is filled but not looked at.
    s.live().settingsCrc(crc, count);
    if (crc != row.settingsCrc)
        return ActiveState::Modified;
    if (s.globals().getBool(GID_INFOLLOW)) {
        s.live().inputCrc(crc, count);
        if (crc != row.inputCrc)
            return ActiveState::Modified;
    }
    return ActiveState::Saved;
}

const char *activeStateText(ActiveState a)
{
    switch (a) {
    case ActiveState::Saved: return "saved";
    case ActiveState::Modified: return "modified";
    case ActiveState::Unknown: return "unknown";
    }
    return "unknown";
}

// 0 gives no text, 2 "factory", any other value "locked".
const char *lockText(uint8_t lock) { return lock == 0 ? "" : lock == 2 ? "factory" : "locked"; }

// ---- devices ------------------------------------------------------------------------------

int cmdDevices(const Ctx &c, const QStringList &)
{
    // Works only on the local files; no processor is contacted.
    const auto devices = openDevices(c);
    const QString current = currentDeviceName(c);
    QJsonArray list;
    QString text;
    bool anyCurrent = false;
    for (int i = 0; i < devices->count(); ++i) {
        tcDeviceEntry *e = devices->entryAt(i);
        // The current device is matched ignoring case; an empty name in PX7QT.ini matches nothing.
        const bool isCurrent = !current.isEmpty() && e->nameText().compare(current, Qt::CaseInsensitive) == 0;
        anyCurrent = anyCurrent || isCurrent;
        list.append(QJsonObject{{"name", e->nameText()},
                                {"address", e->address()},
                                {"current", isCurrent},
                                {"password_remembered", e->rcrc() != 0}});
        // A negative width left-justifies: names padded to 8 characters, addresses to 15.
        text += QStringLiteral("%1 %2 %3%4\n")
                    .arg(isCurrent ? '*' : ' ')
                    .arg(e->nameText(), -8)
                    .arg(e->address(), -15)
                    .arg(e->rcrc() != 0 ? QStringLiteral("  password remembered") : QString());
    }
    // The header and the footer are added only when there is at least one device.
    if (!text.isEmpty())
        text = QStringLiteral("  %1 %2\n").arg(QStringLiteral("Name"), -8).arg(QStringLiteral("Address")) + text
               + (anyCurrent ? QStringLiteral("* the current device (PX7QT.ini)\n")
                             : QStringLiteral("no current device chosen\n"));
    printResult(c, QJsonObject{{"ok", true}, {"devices", list}},
                text.isEmpty() ? QStringLiteral("no devices in %1").arg(c.path("maps")) : text);
    return CTL_EXIT_OK;
}

// ---- status -------------------------------------------------------------------------------

int cmdStatus(const Ctx &c, const QStringList &)
{
    Target t;
    tcCtlSession s(deadlineFor(c, kDefaultTimeout));
    if (const int rc = connectSession(c, t, s))
        return rc;
    // Waits for an answer to a later question, so the version reply sent before it has arrived
    // when it is read below.
    if (const tcCtlResult r = s.barrier(); r != tcCtlResult::Ok)
        return sessionFailure(c, r, t, "while asking its version");
    const tcVersionInfo v = s.version();
    // Zero-based; every display adds 1.
    const int active = s.globals().getInt(GID_ACT_PRST);
    const ActiveState state = activeState(s, active);
    const tcPresetEntry row = s.table().row(active);
    const bool follow = s.globals().getBool(GID_INFOLLOW);
    const QString versionText = QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.build);
    const QStringList texts = {QString::fromLatin1(v.text1), QString::fromLatin1(v.text2),
                               QString::fromLatin1(v.text3)};
    if (c.json) {
        QJsonObject activeObj{{"number", active + 1}, {"state", activeStateText(state)}};
        if (row.isOccupied())
            activeObj["name"] = row.displayName();
        printJson(c, QJsonObject{{"ok", true},
                                 {"processor", t.label},
                                 {"address", t.address},
                                 {"port", c.port},
                                 {"link", "online"},
                                 {"version", versionText},
                                 {"version_texts", QJsonArray::fromStringList(texts)},
                                 {"active_preset", activeObj},
                                 {"input_follows_preset", follow}});
        return CTL_EXIT_OK;
    }
    QString text;
    text += QStringLiteral("processor:      %1\n").arg(t.label);
    text += QStringLiteral("link:           online\n");
    QStringList shown;
    // Empty version texts are left out; the others are joined with " / ".
    for (const QString &x : texts)
        if (!x.isEmpty())
            shown << x;
    text += QStringLiteral("version:        %1%2\n")
                .arg(versionText, shown.isEmpty() ? QString() : "  " + shown.join(" / "));
    // The name and saved/modified state are shown only for an occupied slot.
    if (row.isOccupied())
        text += QStringLiteral("active preset:  %1 \"%2\" (%3)\n")
                    .arg(active + 1)
                    .arg(row.displayName(), activeStateText(state));
    else
        text += QStringLiteral("active preset:  %1 (unknown)\n").arg(active + 1);
    text += QStringLiteral("input follows preset: %1\n").arg(follow ? "yes" : "no");
    printText(c, text);
    return CTL_EXIT_OK;
}

// ---- get / set ------------------------------------------------------------------------------

const std::vector<OptSpec> &paramSpecs()
{
    static const std::vector<OptSpec> s = {
        {"channel", "A|B", "Only this channel (default: both)."},
        {"global", "", "PARAM is a system value (its id space differs from the parameters')."},
        {"help", "", "Show this help."},
    };
    return s;
}

// The login words are credentials: never shown, never set from here.
bool isSecretGlobal(const tcCtlTarget &t) { return t.global && (t.id == GID_UCRC || t.id == GID_RCRC); }

QString kindName(int kind) { return kind == KIND_FLOAT ? "float" : kind == KIND_INT ? "int" : "bool"; }

// The channels a get or set covers: one for shared parameters and system values.
std::vector<uint16_t> channelsOf(const tcCtlTarget &t, int only)
{
    // Shared parameters and system values hold one value, kept at channel 0; --channel is ignored
    // for them.
    if (t.global || tcParamMap::isChannelIndependent(t.id))
        return {0};
    if (only >= 0)
        return {uint16_t(only)};
    // No --channel means both channels.
    return {0, 1};
}

// `get`'s answer, or with `stored` set's: what the processor now holds, in the unit set
// takes back ("stored DELAY (system 5002): 12.0mS").
void reportTarget(const Ctx &c, tcCtlSession &s, const tcCtlTarget &t, int only, bool stored = false)
{
    const QString name = targetName(t);
    const QString lead = stored ? QStringLiteral("stored ") : QString();
    if (t.global) {
        const int kind = tcGlobalMap::kindOf(t.id);
        const bool secret = isSecretGlobal(t);
        // A hidden value still shows its name and id, and JSON leaves out "value" altogether.
        const QString label = secret ? QStringLiteral("(hidden)") : trimmedLabel(s.globals().formatGlobal(t.id));
        if (c.json) {
            QJsonObject o{{"ok", true},   {"global", true},         {"id", t.id},
                          {"name", name}, {"kind", kindName(kind)}, {"label", label}};
            if (!secret)
                o["value"] = kind == KIND_BOOL ? QJsonValue(s.globals().getBool(t.id))
                                               : QJsonValue(qint64(s.globals().getInt(t.id)));
            if (t.id == GID_DELAY)
                o["unit"] = "ms";
            printJson(c, o);
        } else {
            printText(c, QStringLiteral("%1%2 (system %3): %4").arg(lead, name).arg(t.id).arg(label));
        }
        return;
    }
    const int kind = tcParamMap::kindOf(t.id);
    const bool shared = tcParamMap::isChannelIndependent(t.id);
    QJsonArray channels;
    QString text;
    for (uint16_t ch : channelsOf(t, only)) {
        // The processor's own label for the value, in the unit set accepts.
        const QString label = trimmedLabel(s.live().formatLabel(t.id, ch));
        QJsonValue value;
        if (kind == KIND_FLOAT)
            value = double(s.live().getFloat(t.id, ch));
        else if (kind == KIND_INT)
            value = s.live().getInt(t.id, ch);
        else
            value = s.live().getBool(t.id, ch);
        QJsonObject o{{"value", value}, {"label", label}};
        // Only per-channel parameters carry a "channel" field.
        if (!shared)
            o["channel"] = ch == 0 ? "A" : "B";
        channels.append(o);
        text +=
            shared ? QStringLiteral("%1%2 (%3): %4\n").arg(lead, name).arg(t.id).arg(label)
                   : QStringLiteral("%1%2 (%3) %4: %5\n").arg(lead, name).arg(t.id).arg(ch == 0 ? 'A' : 'B').arg(label);
    }
    if (c.json) {
        QJsonObject o{{"ok", true},       {"global", false},     {"id", t.id}, {"name", name}, {"kind", kindName(kind)},
                      {"shared", shared}, {"channels", channels}};
        if (const QString unit = describeTarget(t).unit; !unit.isEmpty())
            o["unit"] = unit;
        // The range comes from the channel-0 entry of a freshly built map, so it shows the table's
        // limits; a switch has neither entry and gets no range.
        const tcParamMap defaults;
        if (const MAP_FLOAT *e = defaults.floatEntry(t.id, 0)) {
            o["min"] = double(e->minValue);
            o["max"] = double(e->maxValue);
        } else if (const MAP_INT *i = defaults.intEntry(t.id, 0)) {
            o["min"] = qint64(i->minValue);
            o["max"] = qint64(i->maxValue);
        }
        printJson(c, o);
    } else {
        printText(c, text);
    }
}

// Shared front half of get and set: the target and the channel option.
int readTarget(const Ctx &c, const ParsedArgs &p, const QString &command, tcCtlTarget &t, int &channel)
{
    const QString text = p.positionals.value(0);
    // --global switches to the system-value id space, where the same number names something else.
    const auto found = findTarget(text, p.has("global"));
    if (!found) {
        // The suggestions are only added when similarNames finds some.
        const QStringList near = similarNames(text);
        return fail(
            c, CTL_EXIT_NOT_FOUND,
            QStringLiteral("unknown parameter \"%1\"%2")
                .arg(text, near.isEmpty() ? QString() : QStringLiteral(" (did you mean: %1?)").arg(near.join(", "))));
    }
    t = *found;
    channel = -1;
    if (p.has("channel")) {
        // Spaces and case are ignored: " a " selects channel A.
        const QString ch = p.value("channel").trimmed().toUpper();
        if (ch == "A")
            channel = 0;
        else if (ch == "B")
            channel = 1;
        else
            return usage(c, QStringLiteral("--channel must be A or B, not \"%1\"").arg(p.value("channel")), command);
    }
    return CTL_EXIT_OK;
}

int cmdGet(const Ctx &c, const QStringList &args)
{
    const ParsedArgs p = parseArgs(args, paramSpecs(), false);
    // A parse error is reported before --help is looked at, so "get --help --bogus" gives the
    // usage error.
    if (!p.error.isEmpty())
        return usage(c, p.error, "get");
    if (const auto rc = helpOrUsage(c, p,
                                    "Usage: rn38ctl get PARAM [--channel A|B] [--global]\n\n"
                                    "Shows a parameter (by id, 8003, or name, \"Comp 1 Thresh\") or a system value "
                                    "(\"DELAY\",\n--global 5002) as the processor holds it now.\n\nOptions:\n"
                                        + optionsHelp(paramSpecs()),
                                    p.positionals.size() == 1, "get takes one PARAM", "get"))
        return *rc;
    tcCtlTarget t;
    int channel = -1;
    // The target is resolved before connecting, so an unknown name costs no connection.
    if (const int rc = readTarget(c, p, "get", t, channel))
        return rc;
    Target target;
    tcCtlSession s(deadlineFor(c, kDefaultTimeout));
    if (const int rc = connectSession(c, target, s))
        return rc;
    reportTarget(c, s, t, channel);
    return CTL_EXIT_OK;
}

int cmdSet(const Ctx &c, const QStringList &args)
{
    const ParsedArgs p = parseArgs(args, paramSpecs(), false);
    if (!p.error.isEmpty())
        return usage(c, p.error, "set");
    if (const auto rc = helpOrUsage(
            c, p,
            "Usage: rn38ctl set PARAM VALUE [--channel A|B] [--global]\n\n"
            "Changes a parameter or system value. Values are in the unit that get shows and params lists\n"
            "(dB, Hz, ms, ratio, percent; \"4k\" is 4000; DELAY in milliseconds, \"off\" for none) and land on\n"
            "the nearest step of the value table, as a knob would; prints what was stored.\n"
            "Switches take on/off, in/out or 1/0; lists take their label (\"LINE\", \"Flat\") or index.\n"
            "A value outside the range is clamped, with a warning. Without --channel both channels change;\n"
            "with Stereo on, the processor links the channels anyway. Negative values need no \"--\".\n"
            "\nOptions:\n"
                + optionsHelp(paramSpecs()),
            p.positionals.size() == 2, "set takes PARAM and VALUE", "set"))
        return *rc;
    tcCtlTarget t;
    int channel = -1;
    if (const int rc = readTarget(c, p, "set", t, channel))
        return rc;
    // Refused before connecting, so no log-in is needed to learn it.
    if (isSecretGlobal(t))
        return usage(c, QStringLiteral("%1 holds a log-in word and is not set from here").arg(targetName(t)), "set");
    QString why;
    const auto value = parseValue(t, p.positionals[1], &why);
    // Nothing is sent when the text cannot be read as a value; parseValue's reason becomes the
    // usage message.
    if (!value)
        return usage(c, why, "set");
    // The clamp warning comes before connecting; a unit of "ratio" or none is left out of it.
    if (value->clamped) {
        const QString unit = describeTarget(t).unit;
        warn(c, QStringLiteral("%1 is outside %2..%3%4 for %5; clamped to %6")
                    .arg(value->requested)
                    .arg(value->minimum)
                    .arg(value->maximum)
                    .arg(unit.isEmpty() || unit == "ratio" ? QString() : ' ' + unit)
                    .arg(targetName(t))
                    .arg(value->shown));
    }

    Target target;
    tcCtlSession s(deadlineFor(c, kDefaultTimeout));
    if (const int rc = connectSession(c, target, s))
        return rc;
    tcMsgFrame frame;
    // Old values are read before the local change so the journal can record old and new; the
    // processor's values were mirrored by connectSession's sync.
    const int32_t oldGlobal = s.globals().getInt(t.id);
    std::array<int32_t, 2> oldRaw{};
    for (uint16_t ch : channelsOf(t, channel))
        oldRaw[ch] = s.live().getRaw(t.id, ch);
    if (t.global) {
        if (tcGlobalMap::kindOf(t.id) == KIND_BOOL)
            s.globals().setBool(t.id, value->number != 0, ORIGIN_USER);
        else
            s.globals().setInt(t.id, int32_t(int64_t(value->number)), ORIGIN_USER);
        // The frame is built from the mirrored map after the local change, so it carries the value
        // as stored there, holding only this id.
        tcGlobalValuesBuilder b;
        b.addFromMap(t.id, s.globals());
        frame = b.frame();
    } else {
        const int kind = tcParamMap::kindOf(t.id);
        for (uint16_t ch : channelsOf(t, channel)) {
            if (kind == KIND_FLOAT)
                s.live().setFloat(t.id, ch, float(value->number), ORIGIN_USER);
            else if (kind == KIND_INT)
                s.live().setInt(t.id, ch, int32_t(value->number), ORIGIN_USER);
            else
                s.live().setBool(t.id, ch, value->number != 0, ORIGIN_USER);
        }
        tcParamValuesBuilder b(kLivePresetIndex, 1, 1);
        // Only this id's values go into the frame, for the channels just changed.
        b.addFromMap(t.id, s.live());
        frame = b.frame();
    }
    if (!s.send(frame))
        return sessionFailure(c, tcCtlResult::LinkLost, target, "while sending the value");
    // The processor has taken the value once it answers a later question.
    if (const tcCtlResult r = s.barrier(); r != tcCtlResult::Ok)
        return sessionFailure(c, r, target, "after sending the value");
    if (t.global) {
        // System values are always journalled, even when unchanged.
        journal(c, target, "global", rn38::journalGlobalFields(t.id, oldGlobal, s.globals().getInt(t.id)));
    } else {
        // Only channels whose raw value really changed are journalled, so setting the value
        // already held writes no parameter entry.
        for (uint16_t ch : channelsOf(t, channel))
            if (oldRaw[ch] != s.live().getRaw(t.id, ch))
                journal(c, target, "param", rn38::journalParamFields(t.id, ch, oldRaw[ch], s.live().getRaw(t.id, ch)));
    }
    // Read back after the barrier, so the report shows what the processor took, including any
    // stepping of the value.
    reportTarget(c, s, t, channel, true);
    return CTL_EXIT_OK;
}

// ---- params -----------------------------------------------------------------------------

int cmdParams(const Ctx &c, const QStringList &args)
{
    // Works from the built-in tables only; no processor is contacted.
    const ParsedArgs p = parseArgs(args, helpOnly(), false);
    if (const auto rc =
            helpOrUsage(c, p,
                        "Usage: rn38ctl params [NAME]\n\n"
                        "Lists every parameter and system value with its id, name, kind, unit, range and channels\n"
                        "(A, B: one value per channel; shared: one for both; system: a system value). With NAME, only\n"
                        "those whose name contains it. Needs no processor.\n",
                        p.positionals.size() <= 1, "params takes at most one NAME", "params"))
        return *rc;
    QList<tcCtlTarget> targets;
    if (p.positionals.isEmpty()) {
        targets = allTargets();
    } else {
        const QString text = p.positionals[0];
        // An exact id or name among the parameters wins; only otherwise is every name searched,
        // system values included.
        if (const auto exact = findTarget(text, false)) {
            targets << *exact;
        } else {
            // Whitespace is collapsed and case ignored: "comp  1 THRESH" and "thresh" both find
            // "Comp 1 Thresh"; text of only spaces matches nothing.
            const QString want = text.simplified().toLower();
            for (const tcCtlTarget &t : allTargets())
                if (!want.isEmpty() && targetName(t).simplified().toLower().contains(want))
                    targets << t;
        }
        if (targets.isEmpty()) {
            const QStringList near = similarNames(text);
            return fail(c, CTL_EXIT_NOT_FOUND,
                        QStringLiteral("unknown parameter \"%1\"%2")
                            .arg(text, near.isEmpty() ? QString()
                                                      : QStringLiteral(" (did you mean: %1?)").arg(near.join(", "))));
        }
    }
    QJsonArray list;
    // The header uses the same widths as the rows below it.
    QString text = QStringLiteral("%1  %2 %3 %4 %5 %6\n")
                       .arg(QStringLiteral("Id"), 5)
                       .arg(QStringLiteral("Name"), -19)
                       .arg(QStringLiteral("Kind"), -5)
                       .arg(QStringLiteral("Unit"), -5)
                       .arg(QStringLiteral("Channels"), -8)
                       .arg(QStringLiteral("Range"));
    for (const tcCtlTarget &t : targets) {
        const tcCtlTargetInfo info = describeTarget(t);
        const QString name = targetName(t);
        list.append(QJsonObject{{"id", t.id},
                                {"name", name},
                                {"global", t.global},
                                {"kind", info.kind},
                                {"unit", info.unit},
                                {"range", info.range},
                                {"channels", info.channels}});
        text += QStringLiteral("%1  %2 %3 %4 %5 %6\n")
                    .arg(t.id, 5)
                    .arg(name, -19)
                    .arg(info.kind, -5)
                    .arg(info.unit, -5)
                    .arg(info.channels, -8)
                    .arg(info.range);
    }
    printResult(c, QJsonObject{{"ok", true}, {"params", list}}, text);
    return CTL_EXIT_OK;
}

// ---- presets --------------------------------------------------------------------------------

int presetsList(const Ctx &c, const QStringList &args)
{
    static const std::vector<OptSpec> specs = {{"all", "", "Also show the empty slots."},
                                               {"help", "", "Show this help."}};
    const ParsedArgs p = parseArgs(args, specs, false);
    // Arguments and parse errors are refused before --help is looked at.
    if (!p.error.isEmpty() || !p.positionals.isEmpty())
        return usage(c, p.error.isEmpty() ? "presets list takes no arguments" : p.error, "presets list");
    if (p.has("help")) {
        printText(c, "Usage: rn38ctl presets list [--all]\n\nThe processor's presets: number, name, lock, the two "
                     "content CRCs; * marks the active preset.\n\nOptions:\n"
                         + optionsHelp(specs));
        return CTL_EXIT_OK;
    }
    Target t;
    tcCtlSession s(deadlineFor(c, kDefaultTimeout));
    if (const int rc = connectSession(c, t, s))
        return rc;
    // A copy of the table as received during sync.
    const auto rows = s.table().snapshot();
    const int active = s.globals().getInt(GID_ACT_PRST);
    QJsonArray list;
    QString text = QStringLiteral("  No  Name      Lock     Settings  Input\n");
    for (int i = 0; i < int(rows.size()); ++i) {
        const tcPresetEntry &e = rows[std::size_t(i)];
        // Empty slots are skipped unless --all; the JSON list holds exactly the rows the text
        // shows.
        if (!e.isOccupied() && !p.has("all"))
            continue;
        QJsonObject o{{"number", i + 1}, {"used", e.isOccupied()}};
        if (e.isOccupied()) {
            o["name"] = e.displayName();
            // JSON says "none" where the text column stays blank.
            o["lock"] = e.lock == 0 ? "none" : lockText(e.lock);
            o["settings_crc"] = hex32(e.settingsCrc);
            o["input_crc"] = hex32(e.inputCrc);
            // Both sides are zero-based here.
            o["active"] = i == active;
            text += QStringLiteral("%1%2  %3  %4 %5  %6\n")
                        .arg(i == active ? '*' : ' ')
                        .arg(i + 1, 3)
                        .arg(e.displayName(), -8)
                        .arg(QString::fromLatin1(lockText(e.lock)), -8)
                        .arg(hex32(e.settingsCrc), hex32(e.inputCrc));
        } else {
            text += QStringLiteral(" %1  (empty)\n").arg(i + 1, 3);
        }
        list.append(o);
    }
    printResult(c, QJsonObject{{"ok", true}, {"active_preset", active + 1}, {"presets", list}}, text);
    return CTL_EXIT_OK;
}

int presetsTake(const Ctx &c, const QStringList &args)
{
    const ParsedArgs p = parseArgs(args, helpOnly(), false);
    // "12" is a number; "12a" or "Talk" is a name. A number out of range (for example "200") fails
    // the fit test, so a preset whose name is all digits cannot be taken by name.
    const QString which = p.positionals.value(0).trimmed();
    bool isNumber = false;
    which.toInt(&isNumber);
    if (const auto rc =
            helpOrUsage(c, p,
                        "Usage: rn38ctl presets take N|NAME\n\nTakes (recalls) preset N (1..132), or the "
                        "preset named NAME (case ignored), on the\nprocessor and waits until it reports it "
                        "as the active preset. A name that several presets carry\nis refused: give the "
                        "number.\n",
                        p.positionals.size() == 1 && !which.isEmpty() && (!isNumber || presetNumber(which) != 0),
                        "presets take needs a preset number 1..132 or a preset name", "presets take"))
        return *rc;
    Target t;
    tcCtlSession s(deadlineFor(c, kDefaultTimeout));
    if (const int rc = connectSession(c, t, s))
        return rc;
    // -1 until a name is matched below.
    int index = isNumber ? presetNumber(which) - 1 : -1;
    if (!isNumber) {
        QStringList matches;
        const auto rows = s.table().snapshot();
        // Every occupied slot is compared, trimmed and ignoring case; index ends on the last match
        // but is used only when there is exactly one.
        for (int i = 0; i < int(rows.size()); ++i)
            if (rows[std::size_t(i)].isOccupied()
                && rows[std::size_t(i)].displayName().trimmed().compare(which, Qt::CaseInsensitive) == 0) {
                matches << QString::number(i + 1);
                index = i;
            }
        if (matches.isEmpty())
            return fail(c, CTL_EXIT_NOT_FOUND, QStringLiteral("no preset is named \"%1\"").arg(which));
        if (matches.size() > 1)
            return usage(
                c, QStringLiteral("presets %1 are all named \"%2\"; give the number").arg(matches.join(", "), which),
                "presets take");
    }
    const tcPresetEntry row = s.table().row(index);
    // A number given for an empty slot is refused before anything is sent.
    if (!row.isOccupied())
        return fail(c, CTL_EXIT_NOT_FOUND, QStringLiteral("preset %1 is empty").arg(index + 1));
    auto f = buildPresetTake(uint8_t(index));
    if (!s.send(f))
        return sessionFailure(c, tcCtlResult::LinkLost, t, "while taking the preset");
    // Waits until the mirrored active-preset value equals the chosen index.
    const tcCtlResult r = s.waitUntil([&] { return s.globals().getInt(GID_ACT_PRST) == index; });
    // A timeout here gives exit code FAILED with its own message, not the usual TIMEOUT: the
    // processor answered but did not switch.
    if (r == tcCtlResult::Timeout)
        return fail(c, CTL_EXIT_FAILED,
                    QStringLiteral("%1 did not report preset %2 as active in time").arg(t.label).arg(index + 1));
    if (r != tcCtlResult::Ok)
        return sessionFailure(c, r, t, "while taking the preset");
    // The new values come before or with the active-preset number; one more round trip
    // makes sure they are all in before the check below.
    if (const tcCtlResult b = s.barrier(); b != tcCtlResult::Ok)
        return sessionFailure(c, b, t, "after taking the preset");
    // The state is judged after the barrier, from the values the take brought in.
    const ActiveState state = activeState(s, index);
    journal(c, t, "take", QJsonObject{{"preset", index + 1}, {"name", row.displayName()}});
    printResult(
        c,
        QJsonObject{
            {"ok", true}, {"number", index + 1}, {"name", row.displayName()}, {"state", activeStateText(state)}},
        QStringLiteral("took preset %1 \"%2\" (%3)").arg(index + 1).arg(row.displayName(), activeStateText(state)));
    return CTL_EXIT_OK;
}

int presetsClear(const Ctx &c, const QStringList &args)
{
    const ParsedArgs p = parseArgs(args, yesSpecs(), false);
    // Invalid numbers become 0; with one number last equals first. "clear 5" is 5 to 5, while
    // "clear 7 3" and "clear 3 200" fail the fit test.
    const int first = presetNumber(p.positionals.value(0));
    const int last = p.positionals.size() > 1 ? presetNumber(p.positionals[1]) : first;
    if (const auto rc =
            helpOrUsage(c, p,
                        "Usage: rn38ctl presets clear N [M] [--yes]\n\nEmpties preset N, or presets N to M. "
                        "Refused when any of them is locked.\nOn a terminal it asks first (default No) "
                        "unless --yes is given.\n\nOptions:\n"
                            + optionsHelp(yesSpecs()),
                        !p.positionals.isEmpty() && p.positionals.size() <= 2 && first != 0 && last >= first,
                        "presets clear needs N [M] with 1 <= N <= M <= 132", "presets clear"))
        return *rc;
    // Asked before connecting, so a No leaves the processor untouched.
    if (const auto rc = confirm(
            c, p.has("yes"),
            first == last ? QStringLiteral("Empty preset %1 on %2?").arg(first).arg(targetWords(c))
                          : QStringLiteral("Empty presets %1 to %2 on %3?").arg(first).arg(last).arg(targetWords(c)),
            "nothing was cleared"))
        return *rc;
    Target t;
    tcCtlSession s(deadlineFor(c, kDefaultTimeout));
    if (const int rc = connectSession(c, t, s))
        return rc;
    QStringList locked;
    // Any locked slot in the range refuses the whole clear, and every locked one is named.
    for (int n = first; n <= last; ++n)
        if (s.table().row(n - 1).isLocked())
            locked << QString::number(n);
    if (!locked.isEmpty())
        return fail(c, CTL_EXIT_LOCKED,
                    QStringLiteral("locked presets: %1; nothing was cleared").arg(locked.join(", ")));
    // Zero-based start and a count: presets 3 to 5 give index 2, count 3.
    auto f = buildPresetClear(uint16_t(first - 1), uint16_t(last - first + 1));
    if (!s.send(f))
        return sessionFailure(c, tcCtlResult::LinkLost, t, "while clearing");
    // Done when every slot of the range shows empty in the mirrored table.
    const tcCtlResult r = s.waitUntil([&] {
        for (int n = first; n <= last; ++n)
            if (s.table().row(n - 1).isOccupied())
                return false;
        return true;
    });
    if (r != tcCtlResult::Ok)
        return sessionFailure(c, r, t, "while clearing");
    // One journal entry for the whole range.
    journal(c, t, "clear", QJsonObject{{"preset", first}, {"count", last - first + 1}});
    printResult(c, QJsonObject{{"ok", true}, {"first", first}, {"last", last}},
                first == last ? QStringLiteral("cleared preset %1").arg(first)
                              : QStringLiteral("cleared presets %1 to %2").arg(first).arg(last));
    return CTL_EXIT_OK;
}

int presetsBackup(const Ctx &c, const QStringList &args)
{
    const ParsedArgs p = parseArgs(args, helpOnly(), false);
    if (const auto rc = helpOrUsage(
            c, p,
            "Usage: rn38ctl presets backup DIR\n\n"
            "Fetches every occupied preset and writes it as a preset file named after the preset (unsafe\n"
            "characters become '_', duplicates get -2, -3, ...) plus the listing \"rn38_backup.txt\" with\n"
            "numbers, locks and CRCs. DIR must not exist yet or be empty. Everything is written into a hidden\n"
            "folder beside DIR that is renamed to DIR only when complete: a failed backup leaves no DIR.\n",
            p.positionals.size() == 1, "presets backup takes one DIR", "presets backup"))
        return *rc;
    // Resolved against the current folder, not --workdir, as the help for --workdir says.
    const QFileInfo dest(QDir::current().absoluteFilePath(p.positionals[0]));
    // An existing file, or a folder that is not empty, is refused before connecting.
    if (dest.exists() && (!dest.isDir() || !QDir(dest.absoluteFilePath()).isEmpty()))
        return fail(c, CTL_EXIT_FILE,
                    QStringLiteral("%1 exists and is not an empty folder").arg(dest.absoluteFilePath()));
    // Creates the parent folder; DIR itself is created only by the final rename.
    if (!QDir().mkpath(dest.absolutePath()))
        return fail(c, CTL_EXIT_FILE, QStringLiteral("cannot create %1").arg(dest.absolutePath()));

    Target t;
    tcCtlSession s(deadlineFor(c, kTransferTimeout));
    if (const int rc = connectSession(c, t, s))
        return rc;

    // A hidden folder in the same parent, so the final rename stays on one file system;
    // QTemporaryDir deletes it on every early return, which is how a failed backup leaves no DIR.
    QTemporaryDir tmp(QDir(dest.absolutePath()).filePath(QStringLiteral(".%1.rn38ctl-XXXXXX").arg(dest.fileName())));
    if (!tmp.isValid())
        return fail(c, CTL_EXIT_FILE, QStringLiteral("cannot create a folder in %1").arg(dest.absolutePath()));

    const auto rows = s.table().snapshot();
    // The number of occupied slots drives the percentage.
    int occupied = 0;
    for (const auto &e : rows)
        occupied += e.isOccupied() ? 1 : 0;
    tcCtlProgress progress(c.out, c.json);
    QList<tcCtlListingRow> listing;
    // Seeded with the listing's name so that no preset file can take it.
    QStringList taken = {QString::fromLatin1(kBackupListingName)};
    QJsonArray saved;
    for (int i = 0; i < int(rows.size()); ++i) {
        const tcPresetEntry &row = rows[std::size_t(i)];
        if (!row.isOccupied())
            continue;
        // Done so far over the total: 3 of 12 gives 25%; max(1, …) keeps the division defined when
        // no slot is occupied.
        progress.percent(int(listing.size()) * 100 / std::max(1, occupied), QStringLiteral("preset %1").arg(i + 1));
        tcParamMap map;
        if (const tcCtlResult r = s.fetchPreset(i, map); r != tcCtlResult::Ok) {
            // The progress display is ended before the error so the error starts a line of its
            // own.
            progress.finish();
            return sessionFailure(c, r, t, QStringLiteral("while fetching preset %1; nothing was written").arg(i + 1));
        }
        // The file's record starts from init() with only the name copied; the slot's lock is kept
        // in the listing instead.
        tcPresetEntry record;
        record.init();
        std::copy(std::begin(row.name), std::end(row.name), std::begin(record.name));
        const QByteArray bytes = formatPresetFile(record, map);
        // The CRCs of the values as the file holds them: what a restore will store.
        tcPresetEntry reread;
        tcParamMap check;
        readPresetData(reread, check, bytes);
        // A mismatch only warns; the listing records the CRCs of the file's values.
        if (reread.settingsCrc != row.settingsCrc)
            warn(c, QStringLiteral("preset %1 \"%2\": the processor lists CRC %3, its values give %4")
                        .arg(i + 1)
                        .arg(row.displayName(), hex32(row.settingsCrc), hex32(reread.settingsCrc)));
        // An unsafe character becomes '_' and a repeated name gets -2, -3, … through `taken`.
        const QString file = uniquePresetFileName(safePresetBaseName(row.displayName()), taken);
        if (!writeFileAtomically(QDir(tmp.path()).filePath(file), bytes))
            return fail(c, CTL_EXIT_FILE, QStringLiteral("cannot write %1; nothing was kept").arg(file));
        // The listing row holds the slot number, its lock, the CRCs of the file's values and the
        // file name.
        listing << tcCtlListingRow{i + 1, row.lock, reread.settingsCrc, reread.inputCrc, file};
        saved.append(QJsonObject{{"number", i + 1},
                                 {"name", row.displayName()},
                                 {"file", file},
                                 {"settings_crc", hex32(reread.settingsCrc)}});
    }
    progress.percent(100, QStringLiteral("%1 presets").arg(listing.size()));
    progress.finish();
    // The listing's comment records the processor and the UTC time of the backup.
    const QString comment = QStringLiteral("processor: %1\ncreated: %2")
                                .arg(t.label, QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    if (!writeFileAtomically(QDir(tmp.path()).filePath(kBackupListingName), formatListing(listing, comment)))
        return fail(c, CTL_EXIT_FILE, "cannot write the listing; nothing was kept");
    // A temporary folder is private; the backup is made like any folder, by the umask.
    if (!QFile::setPermissions(tmp.path(), folderPermissions()))
        return fail(c, CTL_EXIT_FILE, QStringLiteral("cannot set the permissions of %1").arg(tmp.path()));
    // The finished folder takes DIR's place in one rename (an empty DIR goes first).
    if (dest.exists() && !QDir().rmdir(dest.absoluteFilePath()))
        return fail(c, CTL_EXIT_FILE,
                    QStringLiteral("cannot replace the empty folder %1").arg(dest.absoluteFilePath()));
    // The rename is the only step that makes DIR appear, so a backup is either whole or absent.
    if (!QDir().rename(tmp.path(), dest.absoluteFilePath()))
        return fail(c, CTL_EXIT_FILE, QStringLiteral("cannot rename the backup to %1").arg(dest.absoluteFilePath()));
    // After the rename the folder belongs to the user and must not be deleted.
    tmp.setAutoRemove(false);
    printResult(c, QJsonObject{{"ok", true}, {"folder", dest.absoluteFilePath()}, {"presets", saved}},
                QStringLiteral("backed up %1 presets into %2").arg(listing.size()).arg(dest.absoluteFilePath()));
    return CTL_EXIT_OK;
}

// A preset file named on the command line or in a backup listing: a regular file, read
// whole, then parsed.
int readPresetArgument(const Ctx &c, const QString &path, tcPresetEntry &record, tcParamMap &map)
{
    QString why;
    // Only a regular file up to kCtlMaxSmallFile bytes is read; why explains a refusal.
    auto data = readRegularFile(path, kCtlMaxSmallFile, &why);
    if (!data)
        return fail(c, CTL_EXIT_FILE, why);
    // CRLF line ends become LF first, so a file saved with either reads the same.
    data->replace("\r\n", "\n");
    if (const int rc = readPresetData(record, map, *data); rc != PRESET_OK)
        return fail(c, CTL_EXIT_FILE, QStringLiteral("%1: %2").arg(path, presetResultText(rc)));
    return CTL_EXIT_OK;
}

// One preset of a backup folder.
struct BackupItem
{
    tcCtlListingRow row;
    tcPresetEntry record;            // name and CRCs of the file's values
    std::unique_ptr<tcParamMap> map; // the file's values
};

// Reads a backup folder whole (listing and every preset file) before anything is sent.
// `purpose` ends the message of an empty listing ("nothing to restore").
int readBackup(const Ctx &c, const QDir &dir, std::vector<BackupItem> &items, const QString &purpose)
{
    // The listing and every file it names are read and parsed before connecting, so a bad backup
    // fails before anything is sent.
    const QString listPath = dir.filePath(kBackupListingName);
    QString why;
    const auto text = readRegularFile(listPath, kCtlMaxSmallFile, &why);
    if (!text)
        return fail(c, CTL_EXIT_FILE, why);
    const auto rows = parseListing(*text, &why);
    if (!rows)
        return fail(c, CTL_EXIT_FILE, QStringLiteral("%1: %2").arg(listPath, why));
    if (rows->isEmpty())
        return fail(c, CTL_EXIT_FAILED, QStringLiteral("%1 lists no presets: nothing to %2").arg(listPath, purpose));
    for (const auto &r : *rows) {
        const auto path = presetFilePath(dir.absolutePath(), r.file);
        // An empty result from presetFilePath ends the command with a file error naming the listed
        // file.
        if (!path)
            return fail(c, CTL_EXIT_FILE, QStringLiteral("cannot read %1").arg(dir.filePath(r.file)));
        BackupItem it{r, {}, std::make_unique<tcParamMap>()};
        if (const int rc = readPresetArgument(c, *path, it.record, *it.map))
            return rc;
        // A changed file only warns; from here on the file's own values and CRCs are what is
        // stored or compared.
        if (it.record.settingsCrc != r.settingsCrc)
            warn(c, QStringLiteral("%1 has changed since the backup (CRC %2, listed %3)")
                        .arg(r.file, hex32(it.record.settingsCrc), hex32(r.settingsCrc)));
        items.push_back(std::move(it));
    }
    return CTL_EXIT_OK;
}

// Fetches preset `item.row.number` back from the processor and compares it with the file:
// every value, the CRCs of the fetched values and the CRCs and name the processor lists.
// Each difference is one text ("preset 3 \"Talk\": Comp 1 Thresh A is -40.0 FS, the file
// has -45.5 FS"); Ok with none when they agree.
tcCtlResult checkAgainstUnit(tcCtlSession &s, const BackupItem &item, QStringList &differences)
{
    // Listing numbers are 1-based, table rows 0-based.
    const int index = item.row.number - 1;
    const QString which = QStringLiteral("preset %1 \"%2\"").arg(item.row.number).arg(item.record.displayName());
    const tcPresetEntry row = s.table().row(index);
    // An empty slot is one difference, not an error, and nothing is fetched for it.
    if (!row.isOccupied()) {
        differences << QStringLiteral("%1: the slot is empty on the processor").arg(which);
        return tcCtlResult::Ok;
    }
    tcParamMap unit;
    if (const tcCtlResult r = s.fetchPreset(index, unit); r != tcCtlResult::Ok)
        return r;
    // The processor's value comes first, the file's second, matching the message.
    for (const tcCtlValueDiff &d : diffPresetMaps(unit, *item.map))
        differences << QStringLiteral("%1: %2 is %3, the file has %4").arg(which, diffWhere(d), d.first, d.second);
    tcPresetEntry fetched;
    // Three checks: the values themselves, CRCs recomputed from the fetched values, and the CRCs
    // the processor lists. One bad value can therefore show up at more than one of them.
    computeSettingsCrc(unit, fetched.settingsCrc, fetched.settingsCount);
    computeInputCrc(unit, fetched.inputCrc, fetched.inputCount);
    if (fetched.settingsCrc != item.record.settingsCrc || fetched.inputCrc != item.record.inputCrc)
        differences << QStringLiteral("%1: its values give CRCs %2/%3, the file's %4/%5")
                           .arg(which, hex32(fetched.settingsCrc), hex32(fetched.inputCrc),
                                hex32(item.record.settingsCrc), hex32(item.record.inputCrc));
    if (row.settingsCrc != item.record.settingsCrc || row.inputCrc != item.record.inputCrc)
        differences << QStringLiteral("%1: the processor lists CRCs %2/%3, the file's are %4/%5")
                           .arg(which, hex32(row.settingsCrc), hex32(row.inputCrc), hex32(item.record.settingsCrc),
                                hex32(item.record.inputCrc));
    // The raw names are compared; the message shows the processor's display name.
    if (row.nameString() != item.record.nameString())
        differences << QStringLiteral("%1: named \"%2\" on the processor").arg(which, row.displayName());
    return tcCtlResult::Ok;
}

int presetsRestore(const Ctx &c, const QStringList &args)
{
    static const std::vector<OptSpec> specs = {
        {"force", "", "Overwrite locked slots too (factory-locked ones only with FACTORY/TECH set)."},
        {"help", "", "Show this help."}};
    const ParsedArgs p = parseArgs(args, specs, false);
    if (const auto rc = helpOrUsage(
            c, p,
            "Usage: rn38ctl presets restore DIR [--force]\n\n"
            "Stores every preset of a backup folder (its listing \"rn38_backup.txt\") into the slot it came\n"
            "from, with the lock it had. Slots not in the listing stay as they are. Skipped, and reported:\n"
            "slots whose content already equals the file (same name and CRCs), and factory-locked slots\n"
            "unless FACTORY/TECH is set in PX7QT.ini. Nothing is sent when another destination slot is\n"
            "locked, unless --force is given. Afterwards every stored preset is fetched back and compared\n"
            "with its file, value by value; any difference fails the restore (exit code 1), naming the\n"
            "preset and the parameter. A listing without presets, or naming a slot twice, is refused.\n"
            "\nOptions:\n"
                + optionsHelp(specs),
            p.positionals.size() == 1, "presets restore takes one DIR", "presets restore"))
        return *rc;
    const QDir dir(QDir::current().absoluteFilePath(p.positionals[0]));
    std::vector<BackupItem> items;
    if (const int rc = readBackup(c, dir, items, "restore"))
        return rc;

    Target t;
    tcCtlSession s(deadlineFor(c, kTransferTimeout));
    if (const int rc = connectSession(c, t, s))
        return rc;
    const tcIniFile settings(c.path("PX7QT.ini"));
    // FACTORY/TECH in PX7QT.ini allows factory-locked slots to be written.
    const bool tech = settings.getInt("FACTORY", "TECH", 0) != 0;
    const bool force = p.has("force");
    QStringList locked, equal, factory;
    std::vector<const BackupItem *> toStore;
    // Each item falls into the first case that fits: already equal (skipped even when locked),
    // factory-locked without TECH (skipped with a warning), otherwise stored. Locked slots without
    // --force are also collected, which refuses the whole restore. A factory-locked slot with TECH
    // still needs --force.
    for (const auto &it : items) {
        const tcPresetEntry now = s.table().row(it.row.number - 1);
        const QString number = QString::number(it.row.number);
        if (now.isOccupied() && now.settingsCrc == it.record.settingsCrc && now.inputCrc == it.record.inputCrc
            && now.nameString() == it.record.nameString()) {
            equal << number;
            continue;
        }
        if (now.isLocked() && now.lock == 2 && !tech) {
            factory << number;
            continue;
        }
        if (now.isLocked() && !force)
            locked << number;
        toStore.push_back(&it);
    }
    // Refused before any frame is sent, naming every locked slot.
    if (!locked.isEmpty())
        return fail(c, CTL_EXIT_LOCKED,
                    QStringLiteral("locked presets: %1; nothing was restored (--force overwrites them)")
                        .arg(locked.join(", ")));
    if (!factory.isEmpty())
        warn(c, QStringLiteral("factory-locked presets skipped (their content differs from the backup): %1")
                    .arg(factory.join(", ")));

    tcCtlProgress progress(c.out, c.json);
    int done = 0;
    for (const BackupItem *it : toStore) {
        const int index = it->row.number - 1;
        // The percentage counts presets already stored before this one.
        progress.percent(done * 100 / int(toStore.size()), QStringLiteral("preset %1").arg(it->row.number));
        // Checked against the live table at send time; an unlock goes first, and the stored entry
        // then brings back the lock from the listing.
        if (s.table().row(index).isLocked()) {
            auto unlock = buildPresetLock(uint8_t(index), 0);
            if (!s.send(unlock))
                return sessionFailure(c, tcCtlResult::LinkLost, t,
                                      QStringLiteral("while unlocking preset %1").arg(it->row.number));
        }
        // Name and CRCs come from the file; used and lock are set explicitly so the slot ends up
        // as listed.
        tcPresetEntry entry = it->record;
        entry.used = 1;
        entry.lock = uint8_t(it->row.lock);
        if (const tcCtlResult r = s.storePreset(index, *it->map, entry); r != tcCtlResult::Ok) {
            progress.finish();
            // The message tells how many presets were stored before the failure.
            return sessionFailure(c, r, t,
                                  QStringLiteral("while storing preset %1 (%2 of %3 stored)")
                                      .arg(it->row.number)
                                      .arg(done)
                                      .arg(toStore.size()));
        }
        ++done;
    }
    progress.percent(100, QStringLiteral("%1 presets").arg(done));
    progress.finish();
    // Makes sure the processor has dealt with every store before anything is fetched back.
    if (const tcCtlResult r = s.barrier(); r != tcCtlResult::Ok)
        return sessionFailure(c, r, t, "after storing the presets");

    // The processor's row echoes the CRCs sent with it: only values fetched back show what
    // it really stored.
    QStringList differences;
    QJsonArray restored;
    // Only stored presets are fetched back; skipped ones are not checked again.
    for (const BackupItem *it : toStore) {
        const qsizetype before = differences.size();
        if (const tcCtlResult r = checkAgainstUnit(s, *it, differences); r != tcCtlResult::Ok)
            return sessionFailure(c, r, t, QStringLiteral("while checking preset %1").arg(it->row.number));
        restored.append(QJsonObject{{"number", it->row.number},
                                    {"name", it->record.displayName()},
                                    {"settings_crc", hex32(it->record.settingsCrc)},
                                    {"verified", differences.size() == before}});
    }
    // The journal is written before the outcome is known, with a "verified" flag per preset, so a
    // failed check is journalled too.
    journal(c, t, "restore", QJsonObject{{"folder", dir.absolutePath()}, {"presets", restored}});
    if (!differences.isEmpty())
        return fail(
            c, CTL_EXIT_FAILED,
            QStringLiteral("the processor holds other values than the backup:\n  %1").arg(differences.join("\n  ")));
    auto numbers = [](const QStringList &l) { return QJsonArray::fromStringList(l); };
    // "nothing stored" when every preset was skipped.
    QString text = done == 0 ? QStringLiteral("nothing stored from %1").arg(dir.absolutePath())
                             : QStringLiteral("restored %1 presets from %2, each checked against its file")
                                   .arg(done)
                                   .arg(dir.absolutePath());
    if (!equal.isEmpty())
        text += QStringLiteral("\nskipped (already equal): %1").arg(equal.join(", "));
    if (!factory.isEmpty())
        text += QStringLiteral("\nskipped (factory-locked): %1").arg(factory.join(", "));
    printResult(c,
                QJsonObject{{"ok", true},
                            {"presets", restored},
                            {"skipped_equal", numbers(equal)},
                            {"skipped_factory", numbers(factory)}},
                text);
    return CTL_EXIT_OK;
}

int presetsVerify(const Ctx &c, const QStringList &args)
{
    // Reads only: every listed preset is fetched, including those a restore would skip.
    const ParsedArgs p = parseArgs(args, helpOnly(), false);
    if (const auto rc = helpOrUsage(
            c, p,
            "Usage: rn38ctl presets verify DIR\n\n"
            "Checks a backup folder against the processor: every preset of its listing is fetched from its\n"
            "slot and compared with its file, value by value, with the CRCs and with the name. Exit code 0\n"
            "when all agree, 1 on any difference (each one is named).\n",
            p.positionals.size() == 1, "presets verify takes one DIR", "presets verify"))
        return *rc;
    const QDir dir(QDir::current().absoluteFilePath(p.positionals[0]));
    std::vector<BackupItem> items;
    if (const int rc = readBackup(c, dir, items, "verify"))
        return rc;
    Target t;
    tcCtlSession s(deadlineFor(c, kTransferTimeout));
    if (const int rc = connectSession(c, t, s))
        return rc;
    tcCtlProgress progress(c.out, c.json);
    QStringList differences;
    QJsonArray checked;
    int n = 0;
    for (const auto &it : items) {
        // The percentage counts presets already checked before this one.
        progress.percent(n++ * 100 / int(items.size()), QStringLiteral("preset %1").arg(it.row.number));
        const qsizetype before = differences.size();
        if (const tcCtlResult r = checkAgainstUnit(s, it, differences); r != tcCtlResult::Ok) {
            progress.finish();
            return sessionFailure(c, r, t, QStringLiteral("while fetching preset %1").arg(it.row.number));
        }
        checked.append(QJsonObject{
            {"number", it.row.number}, {"name", it.record.displayName()}, {"same", differences.size() == before}});
    }
    progress.percent(100, QStringLiteral("%1 presets").arg(items.size()));
    progress.finish();
    // "ok" stays true with differences; the exit code and "same" tell the outcome.
    const bool same = differences.isEmpty();
    printResult(
        c,
        QJsonObject{{"ok", true},
                    {"same", same},
                    {"presets", checked},
                    {"differences", QJsonArray::fromStringList(differences)}},
        same ? QStringLiteral("the processor holds all %1 presets of %2").arg(items.size()).arg(dir.absolutePath())
             : differences.join('\n'));
    return same ? CTL_EXIT_OK : CTL_EXIT_FAILED;
}

int presetsDiff(const Ctx &c, const QStringList &args)
{
    const ParsedArgs p = parseArgs(args, helpOnly(), false);
    if (const auto rc = helpOrUsage(c, p,
                                    "Usage: rn38ctl presets diff N FILE\n\nCompares preset N of the processor with a "
                                    "preset file, parameter by parameter.\nExit code 0 when they are the same, 1 when "
                                    "they differ.\n",
                                    p.positionals.size() == 2 && presetNumber(p.positionals[0]) != 0,
                                    "presets diff needs a preset number 1..132 and a FILE", "presets diff"))
        return *rc;
    const int index = presetNumber(p.positionals[0]) - 1;
    // Resolved against the current folder, and read before connecting, so a bad file costs no
    // connection.
    const QString path = QDir::current().absoluteFilePath(p.positionals[1]);
    tcPresetEntry fileRecord;
    tcParamMap fileMap;
    if (const int rc = readPresetArgument(c, path, fileRecord, fileMap))
        return rc;

    Target t;
    tcCtlSession s(deadlineFor(c, kDefaultTimeout));
    if (const int rc = connectSession(c, t, s))
        return rc;
    const tcPresetEntry row = s.table().row(index);
    if (!row.isOccupied())
        return fail(c, CTL_EXIT_NOT_FOUND, QStringLiteral("preset %1 is empty").arg(index + 1));
    tcParamMap procMap;
    if (const tcCtlResult r = s.fetchPreset(index, procMap); r != tcCtlResult::Ok)
        return sessionFailure(c, r, t, QStringLiteral("while fetching preset %1").arg(index + 1));

    QJsonArray diffs;
    QString text;
    // The processor's value first, the file's second, as in the text line below.
    for (const tcCtlValueDiff &d : diffPresetMaps(procMap, fileMap)) {
        QJsonObject o{{"id", d.id}, {"name", d.name}, {"processor", d.first}, {"file", d.second}};
        if (d.channel >= 0)
            o["channel"] = d.channel == 0 ? "A" : "B";
        diffs.append(o);
        text +=
            QStringLiteral("%1: %2 (preset %3) | %4 (file)\n").arg(diffWhere(d), d.first).arg(index + 1).arg(d.second);
    }
    const bool same = diffs.isEmpty();
    printResult(c,
                QJsonObject{{"ok", true},
                            {"same", same},
                            {"number", index + 1},
                            {"name", row.displayName()},
                            {"file", path},
                            {"differences", diffs}},
                same
                    ? QStringLiteral("preset %1 \"%2\" and %3 are the same").arg(index + 1).arg(row.displayName(), path)
                    : text);
    return same ? CTL_EXIT_OK : CTL_EXIT_FAILED;
}

int cmdPresets(const Ctx &c, const QStringList &args)
{
    // The first argument picks the subcommand; the rest is parsed by the subcommand.
    const QString sub = args.value(0);
    const QStringList rest = args.mid(1);
    if (sub == "list")
        return presetsList(c, rest);
    if (sub == "take")
        return presetsTake(c, rest);
    if (sub == "backup")
        return presetsBackup(c, rest);
    if (sub == "restore")
        return presetsRestore(c, rest);
    if (sub == "diff")
        return presetsDiff(c, rest);
    if (sub == "verify")
        return presetsVerify(c, rest);
    if (sub == "clear")
        return presetsClear(c, rest);
    // Without a subcommand the list is printed as a usage error; with --help or -h it counts as
    // success.
    if (sub.isEmpty() || sub == "--help" || sub == "-h") {
        printText(c, "Usage: rn38ctl presets list|take|backup|restore|verify|diff|clear ...\n\n"
                     "  list [--all]            the processor's presets\n"
                     "  take N|NAME             take preset N, or the preset of that name\n"
                     "  backup DIR              every occupied preset into DIR\n"
                     "  restore DIR [--force]   a backup folder back into the processor\n"
                     "  diff N FILE             preset N against a preset file\n"
                     "  clear N [M] [--yes]     empty presets N to M\n"
                     "  verify DIR              a backup folder checked against the processor\n");
        return sub.isEmpty() ? CTL_EXIT_USAGE : CTL_EXIT_OK;
    }
    return usage(c, QStringLiteral("unknown presets command \"%1\"").arg(sub), "presets");
}

// ---- firmware -----------------------------------------------------------------------------

int cmdFirmware(const Ctx &c, const QStringList &args)
{
    const ParsedArgs p = parseArgs(args, yesSpecs(), false);
    if (const auto rc = helpOrUsage(
            c, p,
            "Usage: rn38ctl firmware FILE [--yes]\n\n"
            "Checks the image's header (signature \"TAVREL RN38 UPGRADE\"), shows it and, on a terminal, asks\n"
            "before going on (default No; --yes does not ask). Then sends the whole file in blocks of 1024\n"
            "bytes, each acknowledged by the processor, and waits for the end of the flash write. A block\n"
            "must be answered within 10 s and the flash write must end within 30 s, else the download ends\n"
            "with exit code 8. Shows a progress bar on a terminal, plain lines otherwise.\n\nOptions:\n"
                + optionsHelp(yesSpecs()),
            p.positionals.size() == 1, "firmware takes one FILE", "firmware"))
        return *rc;
    const QString path = QDir::current().absoluteFilePath(p.positionals[0]);
    QString why;
    // The downloader reads the file block by block; it must be a plain file.
    if (!checkRegularFile(path, std::numeric_limits<qint64>::max(), &why))
        return fail(c, CTL_EXIT_FILE, why);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(c, CTL_EXIT_FILE, QStringLiteral("cannot read %1").arg(path));
    // Only the header is read here; the file is closed again and the downloader opens it by path.
    const tcTbnHeader header = parseTbnHeader(file);
    file.close();
    // A file too short for a header is refused separately from one whose signature is wrong.
    if (!header.complete)
        return fail(c, CTL_EXIT_FILE, QStringLiteral("%1 does not appear to be an RN38 file").arg(path));
    if (!header.signatureOk())
        return fail(c, CTL_EXIT_FILE,
                    QStringLiteral("%1 does not appear to be an RN38 file (signature wanted: %2, found: %3)")
                        .arg(path, QString::fromLatin1(tcTbnHeader::kWantedSignature.data()), header.signature));
    tcCtlProgress progress(c.out, c.json);
    // The header is shown before the question so the user sees what is to be confirmed.
    progress.line(QStringLiteral("%1\nAP Version: %2\nDSP Version: %3\nBuild Date: %4")
                      .arg(header.signature, header.apVersion, header.dspVersion, header.buildDate));
    if (const auto rc = confirm(c, p.has("yes"),
                                QStringLiteral("Download %1 into %2?").arg(QFileInfo(path).fileName(), targetWords(c)),
                                "nothing was sent"))
        return *rc;

    Target t;
    tcCtlSession s(deadlineFor(c, kFirmwareTimeout));
    // false: the download needs no copy of the processor's state.
    if (const int rc = connectSession(c, t, s, false))
        return rc;
    tcFileDownloader::Settings settings;
    // Each block becomes a flash frame sent through the session; send's result is handed back to
    // the downloader.
    tcFileDownloader dl(path, settings, [&s](uint16_t block, uint16_t count, std::span<const uint8_t> data) {
        auto f = buildFlashBlock(block, count, data);
        return s.send(f);
    });
    bool ok = false;
    bool finished = false;
    QString message;
    // The session is the context object, so these connections cannot outlive it.
    QObject::connect(&dl, &tcFileDownloader::sig_percent, &s, [&](int percent) {
        progress.percent(percent, QStringLiteral("block %1/%2").arg(dl.block()).arg(dl.blockCount()));
    });
    QObject::connect(&dl, &tcFileDownloader::sig_label, &s, [&](const QString &text) { progress.line(text); });
    // Records the outcome and ends runUntilQuit.
    QObject::connect(&dl, &tcFileDownloader::sig_finished, &s, [&](bool success, const QString &text) {
        ok = success;
        finished = true;
        message = text;
        s.quitWait();
    });
    // Ticks the downloader once a second; its own reply limits are counted on these ticks.
    QTimer tick;
    tick.setInterval(1000);
    QObject::connect(&tick, &QTimer::timeout, &dl, &tcFileDownloader::slot_timer);
    // Replies to flash frames go to the downloader only while it is published; unpublishing
    // afterwards keeps late replies away from it.
    s.flashRoute().publish(&dl);
    tick.start();
    dl.start();
    // sig_finished may already have come from within dl.start(), in which case the loop is not run
    // at all.
    const tcCtlResult r = finished ? tcCtlResult::Ok : s.runUntilQuit();
    tick.stop();
    s.flashRoute().unpublish();
    progress.finish();
    // Not finished means the session ended the wait (deadline, dropped link or signal); the
    // download is cancelled and reported with the block reached.
    if (!finished) {
        dl.cancel();
        return sessionFailure(
            c, r, t, QStringLiteral("during the download (block %1 of %2)").arg(dl.block()).arg(dl.blockCount()));
    }
    // Every finished download is journalled, successful or not.
    journal(c, t, "firmware",
            QJsonObject{
                {"file", QFileInfo(path).fileName()}, {"blocks", dl.blockCount()}, {"ok", ok}, {"message", message}});
    // The downloader's own reply limits ran out: the processor stopped answering.
    const QString status = dl.statusText();
    // The status text is compared with the two no-reply messages to tell the processor falling
    // silent (TIMEOUT) from other failures (FAILED).
    if (!ok && (status == dl.message(settings.msgNoReply) || status == dl.message(settings.msgFlashNoReply)))
        return fail(c, CTL_EXIT_TIMEOUT,
                    QStringLiteral("no answer from %1 within the time limit (block %2 of %3): %4")
                        .arg(t.label)
                        .arg(dl.block())
                        .arg(dl.blockCount())
                        .arg(status.simplified()));
    if (!ok)
        return fail(c, CTL_EXIT_FAILED, QStringLiteral("download failed: %1").arg(message));
    printResult(c, QJsonObject{{"ok", true}, {"blocks", dl.blockCount()}, {"bytes", dl.size()}, {"message", message}},
                QStringLiteral("download complete: %1").arg(message));
    return CTL_EXIT_OK;
}

// ---- meters -------------------------------------------------------------------------------

// Meter bytes: 255 is 0 dB and each step down is a quarter dB. Levels are dB below full
// scale; gain reductions are the gain the stage applies (0 dB: no reduction, -6: 6 dB less).
double meterDb(uint8_t b) { return (int(b) - 255) / 4.0; }

// Packet offsets of what the panel's meter bridge and lamps show.
constexpr std::size_t kMeterInA = 20, kMeterInB = 22, kMeterInOver = 24, kMeterExp = 26, kMeterDes = 28,
                      kMeterLimiter = 30, kMeterBandGr = 32, kMeterBandAgcGr = 38, kMeterOutL = 44, kMeterOutR = 46,
                      kMeterAesLocked = 548, kMeterRate = 549;

// One reading under the panel's names: INPUT L/R (dBFS, with the over lamps), EXP / DES
// (gain reduction of the expander and the de-esser, channels A and B), LIMITER (gain
// reduction), OUTPUT L/R (dBFS), the band gain reductions of the compressor and the
// multiband limiter (dynamics and AGC sets, bands 1-3 per channel), AES INPUT LOCKED and
// the sample rate lamps.
QJsonObject meterReading(const METERIFACE::Packet &pk, double seconds)
{
    // Each set is six bytes: bands 1-3 of A, then bands 1-3 of B, so band 2 of B in the dynamics
    // set is byte 32 + 3 + 1 = 36.
    auto bands = [&](std::size_t first) {
        QJsonObject o;
        for (int ch = 0; ch < 2; ++ch) {
            QJsonArray a;
            for (std::size_t b = 0; b < 3; ++b)
                a.append(meterDb(pk[first + std::size_t(ch) * 3 + b]));
            o[ch == 0 ? "A" : "B"] = a;
        }
        return o;
    };
    // Rate byte 0 is 44.1 kHz, 1 is 48 kHz; any other value gives JSON null and no rate in the
    // text.
    const bool rate48 = pk[kMeterRate] == 1;
    return QJsonObject{
        {"time", seconds},
        {"input_dbfs", QJsonObject{{"L", meterDb(pk[kMeterInA])}, {"R", meterDb(pk[kMeterInB])}}},
        {"input_over", QJsonObject{{"L", (pk[kMeterInOver] & 1) != 0}, {"R", (pk[kMeterInOver] & 2) != 0}}},
        {"exp_gr_db", QJsonObject{{"A", meterDb(pk[kMeterExp])}, {"B", meterDb(pk[kMeterExp + 1])}}},
        {"des_gr_db", QJsonObject{{"A", meterDb(pk[kMeterDes])}, {"B", meterDb(pk[kMeterDes + 1])}}},
        {"limiter_gr_db", meterDb(pk[kMeterLimiter])},
        {"output_dbfs", QJsonObject{{"L", meterDb(pk[kMeterOutL])}, {"R", meterDb(pk[kMeterOutR])}}},
        {"band_gr_db", bands(kMeterBandGr)},
        {"band_agc_gr_db", bands(kMeterBandAgcGr)},
        {"aes_input_locked", pk[kMeterAesLocked] != 0},
        {"sample_rate", pk[kMeterRate] == 0 ? QJsonValue("44.1 kHz")
                        : rate48            ? QJsonValue("48 kHz")
                                            : QJsonValue()}};
}

// The text line is built from the JSON object, so text and JSON always show the same values, in dB
// with two decimals.
QString meterText(const QJsonObject &o)
{
    auto db = [](const QJsonValue &v) { return QString::number(v.toDouble(), 'f', 2); };
    auto pair = [&](const QString &key, const char *a, const char *b) {
        const QJsonObject x = o[key].toObject();
        return QStringLiteral("%1 %2 %3 %4").arg(a, db(x[a]), b, db(x[b]));
    };
    auto bands = [&](const QString &key) {
        const QJsonObject x = o[key].toObject();
        QStringList parts;
        for (const char *ch : {"A", "B"}) {
            QStringList v;
            for (const QJsonValue &b : x[ch].toArray())
                v << db(b);
            parts << QStringLiteral("%1 %2").arg(ch, v.join(' '));
        }
        return parts.join("  ");
    };
    const QJsonObject over = o["input_over"].toObject();
    QStringList overs;
    for (const char *ch : {"L", "R"})
        if (over[ch].toBool())
            overs << ch;
    const QString rate = o["sample_rate"].toString();
    // Each arg call fills the lowest placeholders left: the time fills %1, the input pair and over
    // lamps %2 and %3, the next six values %4 to %9, and the AES lamp and rate %10 and %11.
    return QStringLiteral("%1s  INPUT %2 dBFS%3  EXP/DES: EXP %4  DES %5 GR dB  LIMITER %6 GR dB  OUTPUT %7 dBFS  "
                          "BAND GR dB %8  BAND AGC GR dB %9  AES INPUT LOCKED %10%11")
        .arg(o["time"].toDouble(), 0, 'f', 1)
        .arg(pair("input_dbfs", "L", "R"),
             overs.isEmpty() ? QString() : QStringLiteral(" OVER %1").arg(overs.join(' ')))
        .arg(pair("exp_gr_db", "A", "B"), pair("des_gr_db", "A", "B"), db(o["limiter_gr_db"]),
             pair("output_dbfs", "L", "R"), bands("band_gr_db"), bands("band_agc_gr_db"))
        .arg(o["aes_input_locked"].toBool() ? "on" : "off",
             rate.isEmpty() ? QString() : QStringLiteral("  %1").arg(rate));
}

int cmdMeters(const Ctx &c, const QStringList &args)
{
    static const std::vector<OptSpec> specs = {
        {"seconds", "S", "How long to read (default 1); one reading per second."},
        {"meter-port", "N", "Local UDP port for the readings (default: the first free of 60001..60010)."},
        {"help", "", "Show this help."}};
    const ParsedArgs p = parseArgs(args, specs, false);
    if (const auto rc =
            helpOrUsage(c, p,
                        "Usage: rn38ctl meters [--seconds S] [--meter-port N]\n\n"
                        "Starts the processor's meter stream and prints one reading per second, one line each, under\n"
                        "the names of the panel's meters: INPUT L/R and OUTPUT L/R in dBFS (with the input's OVER\n"
                        "lamps), the gain reduction in dB of EXP/DES (expander and de-esser, channels A and B) and of\n"
                        "the LIMITER, the band gain reductions of the compressor and multiband limiter (dynamics and\n"
                        "AGC, bands 1-3 of A and B), the AES INPUT LOCKED lamp and the sample rate. Gain reduction is\n"
                        "the gain applied: 0 dB is none, -6 dB is 6 dB less. With --json each reading is one JSON\n"
                        "object on its own line, written as it arrives.\n\nOptions:\n"
                            + optionsHelp(specs),
                        p.positionals.isEmpty(), "meters takes no arguments", "meters"))
        return *rc;
    bool ok = true;
    // Default one second; the range is above 0 up to 86400 s, and NaN is refused by the !(seconds
    // > 0) test.
    const double seconds = p.has("seconds") ? p.value("seconds").toDouble(&ok) : 1.0;
    if (!ok || !(seconds > 0) || seconds > 86400)
        return usage(c, "--seconds must be a number above 0", "meters");
    // Without --meter-port the default range of local ports is searched; with it only that one
    // port is tried.
    tcMeterPorts ports;
    if (p.has("meter-port")) {
        const uint n = p.value("meter-port").toUInt(&ok);
        if (!ok || n == 0 || n > 65535)
            return usage(c, "--meter-port must be a port number", "meters");
        ports.first = uint16_t(n);
        ports.count = 1;
    }
    Target t;
    // The deadline covers the whole reading time plus the usual time for a question.
    tcCtlSession s(deadlineFor(c, seconds + kDefaultTimeout));
    if (const int rc = connectSession(c, t, s, false))
        return rc;
    METERIFACE meter(nullptr, nullptr, ports);
    // Port 0 means no local port could be bound, reported as a file error.
    if (meter.port() == 0)
        return fail(c, CTL_EXIT_FILE, "no free UDP port for the meter readings");
    meter.setProcessorAddress(s.processorAddress());
    // The stream number goes into the start frame along with the local port.
    const uint8_t stream = meter.nextStreamNumber();
    auto start = buildMeterStart(meter.port(), stream);
    if (!s.send(start))
        return sessionFailure(c, tcCtlResult::LinkLost, t, "while starting the meters");

    int readings = 0;
    QDeadlineTimer end(qint64(seconds * 1000.0));
    const QDateTime started = QDateTime::currentDateTimeUtc();
    METERIFACE::Packet packet{};
    bool fresh = false;
    QTimer poll, report, stop;
    poll.setInterval(100);
    // Keeps only the newest packet every 100 ms; `fresh` marks one that has not been printed yet.
    QObject::connect(&poll, &QTimer::timeout, &s, [&] {
        if (meter.takeLatest(packet.data()))
            fresh = true;
    });
    // A reading is printed only when a new packet has arrived since the last one, so a stalled
    // stream prints nothing rather than repeating old values.
    auto emitReading = [&] {
        if (meter.takeLatest(packet.data()))
            fresh = true;
        if (!fresh)
            return;
        fresh = false;
        const QJsonObject o = meterReading(packet, started.msecsTo(QDateTime::currentDateTimeUtc()) / 1000.0);
        ++readings;
        printText(c, c.json ? QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) : meterText(o));
    };
    report.setInterval(1000);
    // The last 200 ms are left to the stop timer: with --seconds 3 this timer prints at 1 s and 2
    // s, and the stop at 3 s prints the last reading, not a duplicate.
    QObject::connect(&report, &QTimer::timeout, &s, [&] {
        if (end.remainingTime() > 200)
            emitReading();
    });
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, &s, [&] {
        emitReading();
        // The final reading is printed before the wait ends.
        s.quitWait();
    });
    poll.start();
    report.start();
    stop.start(int(seconds * 1000.0));
    const tcCtlResult r = s.runUntilQuit();
    if (r != tcCtlResult::Ok)
        return sessionFailure(c, r, t, "while reading the meters");
    // A session that ran its time without a single packet ends with TIMEOUT and a hint about the
    // UDP port.
    if (readings == 0)
        return fail(
            c, CTL_EXIT_TIMEOUT,
            QStringLiteral("no meter readings arrived on UDP port %1 (is a firewall in the way?)").arg(meter.port()));
    return CTL_EXIT_OK;
}

} // namespace

// ---- Entry ----------------------------------------------------------------------------------

int runCtl(const QStringList &args)
{
    // The working folder defaults to the current folder until --workdir is read.
    Ctx c;
    c.workdir = QDir::currentPath();
    // Stops at the command word, so only options before it count as global.
    const ParsedArgs g = parseArgs(args, globalSpecs(), true);
    if (!g.error.isEmpty())
        return usage(c, g.error, QString());
    // Set before --version and --help but after the parse, so a bad global option is never
    // reported as JSON.
    c.json = g.has("json");
    if (g.has("version")) {
        // --version wins over --help when both are given.
        printText(c, QStringLiteral("rn38ctl %1").arg(RN38_VERSION));
        return CTL_EXIT_OK;
    }
    if (g.has("help")) {
        printText(c, mainHelp());
        return CTL_EXIT_OK;
    }
    if (g.positionals.isEmpty())
        return usage(c, "no command given", QString());
    if (g.has("workdir")) {
        // Made absolute and checked before any file in it is read.
        c.workdir = QDir(g.value("workdir")).absolutePath();
        if (!QFileInfo(c.workdir).isDir())
            return fail(c, CTL_EXIT_FILE, QStringLiteral("no folder %1").arg(c.workdir));
    }
    c.device = g.value("device");
    c.host = g.value("host");
    c.remember = g.has("remember");
    c.yes = g.has("yes");
    bool ok = true;
    // --port wins; otherwise DEVICE/port from PX7QT.ini, read from the working folder set above; a
    // value out of range there, such as 70000, leaves kControlPort.
    if (g.has("port")) {
        const uint port = g.value("port").toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            return usage(c, "--port must be 1..65535", QString());
        c.port = uint16_t(port);
    } else {
        // The program's own choice, as it reads it (a value out of range is left alone).
        const int port = tcIniFile(c.path("PX7QT.ini")).getInt("DEVICE", "port", kControlPort);
        if (port > 0 && port <= 65535)
            c.port = uint16_t(port);
    }
    if (g.has("timeout")) {
        c.timeout = g.value("timeout").toDouble(&ok);
        // The same range as --seconds: above 0 up to 86400 s, NaN refused.
        if (!ok || !(c.timeout > 0) || c.timeout > 86400)
            return usage(c, "--timeout must be a number of seconds above 0", QString());
    }

    const QString command = g.positionals[0];
    const QStringList rest = g.positionals.mid(1);
    using Fn = int (*)(const Ctx &, const QStringList &);
    // The journal entry is a capture-free lambda, so it converts to the same function pointer type
    // as the others.
    static const std::map<QString, Fn> commands = {{"devices", &cmdDevices},
                                                   {"status", &cmdStatus},
                                                   {"get", &cmdGet},
                                                   {"set", &cmdSet},
                                                   {"presets", &cmdPresets},
                                                   {"firmware", &cmdFirmware},
                                                   {"meters", &cmdMeters},
                                                   {"params", &cmdParams},
                                                   {"journal", [](const Ctx &c, const QStringList &a) {
                                                        return runJournalCommand(c.workdir, c.device, c.json, a, c.out,
                                                                                 c.err);
                                                    }}};
    const auto it = commands.find(command);
    if (it == commands.end())
        return usage(c, QStringLiteral("unknown command \"%1\"").arg(command), QString());
    // Commands without a processor still honour --help in their own way.
    if ((command == "devices" || command == "status") && !rest.isEmpty()) {
        if (rest == QStringList{"--help"} || rest == QStringList{"-h"}) {
            printText(c,
                      command == "devices"
                          ? QStringLiteral("Usage: rn38ctl devices\n\nThe devices known in maps/ (* the current one) "
                                           "with their addresses. Never contacts a processor.\n")
                          : QStringLiteral("Usage: rn38ctl status\n\nConnects, logs in and shows the link, the "
                                           "processor's version and the active preset: saved when the live\n"
                                           "settings match it (settings CRC, and input CRC too when input "
                                           "settings follow presets), else modified.\n"));
            return CTL_EXIT_OK;
        }
        return usage(c, QStringLiteral("%1 takes no arguments").arg(command), command);
    }
    // Every other command parses its own arguments.
    return it->second(c, rest);
}
