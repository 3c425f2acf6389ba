/*
 * Reads the monitor's TOML configuration into a MonitorConfig and refuses the whole file at its
 * first error, reporting the file, line and message. parseMonitorConfig parses the text with
 * toml++, reads [alarms] before anything else, then walks the other top-level keys and hands each
 * known section to a Reader method. Reader keeps only the first failure it is given and reports it
 * through error(). The alarm keys form one table of member pointers with ranges, used both for the
 * fleet's limits and for each device's overrides, which start as a copy of the fleet's.
 * loadMonitorConfig feeds a file's bytes to the parser, and parseListenAddress checks the [http]
 * listen value.
 */
#include "monconfig.h"

#include "link/tcdeviceentry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QUrl>

#include <toml++/toml.h>

#include <array>

namespace rn38 {

namespace {

// The alarm keys, shared by [alarms] and [device.NAME]. Adding a limit is adding a row.
struct LimitKey
{
    const char *key;
    // The AlarmLimits member this key writes, through out.*field.
    double AlarmLimits::*field;
    // Inclusive bounds: limit() refuses a value below min or above max.
    double min;
    double max;
};
// Searched linearly by limit() on the exact key spelling; levels range from -64 to 0 dBFS, hold
// times from 0 to a day (86400 s).
constexpr std::array kLimitKeys{
    LimitKey{"silence_dbfs", &AlarmLimits::silenceDbfs, -64.0, 0.0},
    LimitKey{"silence_seconds", &AlarmLimits::silenceSeconds, 0.0, 86400.0},
    LimitKey{"overload_dbfs", &AlarmLimits::overloadDbfs, -64.0, 0.0},
    LimitKey{"overload_seconds", &AlarmLimits::overloadSeconds, 0.0, 86400.0},
    LimitKey{"link_down_seconds", &AlarmLimits::linkDownSeconds, 0.0, 86400.0},
    LimitKey{"input_unlocked_seconds", &AlarmLimits::inputUnlockedSeconds, 0.0, 86400.0},
    LimitKey{"preset_mismatch_seconds", &AlarmLimits::presetMismatchSeconds, 0.0, 86400.0},
    LimitKey{"clear_seconds", &AlarmLimits::clearSeconds, 0.0, 86400.0},
};

// Reads the sections of one file: each method returns false at the first bad value and leaves the
// message in the Reader, where error() returns it.
class Reader
{
public:
    explicit Reader(const QString &file) : m_file(file) {}

    // The line is the one where toml++ says the node begins.
    bool fail(const toml::node &n, const QString &what) { return fail(int(n.source().begin.line), what); }
    bool fail(int line, const QString &what)
    {
        // Only the first failure is recorded; a later fail() call still returns false but leaves
        // the stored error as it was.
        if (!m_failed) {
            m_failed = true;
            m_error = {m_file, line, what};
        }
        // Always false, so callers can write "return fail(...)".
        return false;
    }
    const ConfigError &error() const { return m_error; }

    // Returns null and records "NAME must be a table" when the node is any other kind, e.g. alarms
    // = 3.
    const toml::table *table(const toml::node &n, const QString &name)
    {
        if (const toml::table *t = n.as_table())
            return t;
        fail(n, QStringLiteral("%1 must be a table").arg(name));
        return nullptr;
    }

    // Stops at the first bad key; keys applied before it stay in `out`, but the caller then drops
    // the whole config.
    bool limits(const toml::table &t, const QString &section, AlarmLimits &out)
    {
        for (auto &&[k, v] : t)
            if (!limit(k.str(), v, section, out))
                return false;
        return true;
    }

    // One alarm key of `section`; an unknown key is an error.
    bool limit(std::string_view key, const toml::node &v, const QString &section, AlarmLimits &out)
    {
        // Keys in the table are distinct, so at most one row matches.
        const LimitKey *row = nullptr;
        for (const LimitKey &r : kLimitKeys)
            if (key == r.key)
                row = &r;
        if (!row)
            return fail(v, QStringLiteral("unknown key \"%1\" in [%2]").arg(qs(key), section));
        // The type test admits only TOML floats and integers; an integer such as silence_seconds =
        // 10 is read as 10.0.
        const std::optional<double> d = v.value<double>();
        if (!d || (!v.is_floating_point() && !v.is_integer()))
            return fail(v, QStringLiteral("%1 must be a number").arg(row->key));
        // Inclusive bounds: overload_dbfs = 0 passes, 0.5 fails with "overload_dbfs must be from
        // -64 to 0".
        if (*d < row->min || *d > row->max)
            return fail(v, QStringLiteral("%1 must be from %2 to %3").arg(row->key).arg(row->min).arg(row->max));
        // Writes through the member pointer, e.g. the silence_dbfs row sets out.silenceDbfs.
        out.*(row->field) = *d;
        return true;
    }

    // [device.NAME]: the alarm keys over the fleet's limits. Further per-device keys
    // (such as a schedule) are read here, beside the limits.
    bool device(const toml::table &t, const QString &name, const AlarmLimits &fleet, DeviceConfig &out)
    {
        // Starting from the fleet's limits means keys not named here keep the [alarms] values;
        // this relies on [alarms] having been read before any device.
        out.limits = fleet;
        for (auto &&[k, v] : t) {
            const std::string_view key = k.str();
            if (key == "schedule") {
                const toml::array *a = v.as_array();
                if (!a)
                    return fail(v, "schedule must be a list of rules such as \"mon-fri 06:00 3\"");
                // Rules are appended in the order written; the first bad rule fails the whole
                // file.
                for (const toml::node &e : *a) {
                    const auto text = e.value<std::string>();
                    if (!text || !e.is_string())
                        return fail(e, "each schedule rule must be a string such as \"mon-fri 06:00 3\"");
                    QString error;
                    const auto rule = parseScheduleRule(QString::fromStdString(*text), &error);
                    if (!rule)
                        return fail(e, QStringLiteral("schedule of [device.%1]: %2").arg(name, error));
                    out.schedule.push_back(*rule);
                }
            } else if (key == "timezone") {
                const auto text = v.value<std::string>();
                // The name must be one QTimeZone knows; an empty or misspelt zone is refused.
                if (!text || !v.is_string() || !QTimeZone(QByteArray::fromStdString(*text)).isValid())
                    return fail(v, "timezone must name a known time zone, such as \"Europe/Berlin\"");
                out.timezone = QString::fromStdString(*text);
            } else if (key == "schedule_mode") {
                const auto text = v.value<std::string>();
                if (!text || !v.is_string() || (*text != "follow" && *text != "enforce"))
                    return fail(v, "schedule_mode must be \"follow\" or \"enforce\"");
                // Every key not handled above goes to limit(), which reports it as unknown in
                // [device.NAME] if it is not an alarm key.
                out.enforce = *text == "enforce";
            } else if (!limit(key, v, "device." + name, out.limits)) {
                return false;
            }
        }
        return true;
    }

    // Keys absent from [notify] keep the defaults NotifyConfig starts with.
    bool notify(const toml::table &t, NotifyConfig &out)
    {
        for (auto &&[k, v] : t) {
            const std::string_view key = k.str();
            if (key == "command") {
                const toml::array *a = v.as_array();
                // An empty list is refused here, so args.first() below always has the program.
                if (!a || a->empty())
                    return fail(v, "command must be a list of strings: the program, then its arguments");
                QStringList args;
                for (const toml::node &e : *a) {
                    const auto s = e.value<std::string>();
                    if (!s || !e.is_string())
                        return fail(e, "command must be a list of strings: the program, then its arguments");
                    args << QString::fromStdString(*s);
                }
                // Only the program must be absolute; the arguments are stored as written.
                if (!QFileInfo(args.first()).isAbsolute())
                    return fail(v, "the command's program must be an absolute path");
                out.command = args;
            } else if (key == "webhook") {
                const auto s = v.value<std::string>();
                // StrictMode makes QUrl refuse malformed text instead of correcting it; the URL is
                // built even when s is empty so one test below covers every case.
                const QUrl url(s ? QString::fromStdString(*s) : QString(), QUrl::StrictMode);
                if (!s || !v.is_string() || !url.isValid() || (url.scheme() != "http" && url.scheme() != "https")
                    || url.host().isEmpty())
                    return fail(v, "webhook must be an http:// or https:// URL");
                out.webhook = url.toString();
            } else if (key == "webhook_retries") {
                const auto n = v.value<int64_t>();
                // 0 to 20 inclusive; a float such as 3.0 is refused by the is_integer test.
                if (!n || !v.is_integer() || *n < 0 || *n > 20)
                    return fail(v, "webhook_retries must be a whole number from 0 to 20");
                out.webhookRetries = int(*n);
            } else if (key == "webhook_timeout_seconds") {
                const auto d = v.value<double>();
                if (!d || (!v.is_floating_point() && !v.is_integer()) || *d < 0.1 || *d > 120)
                    return fail(v, "webhook_timeout_seconds must be from 0.1 to 120");
                out.webhookTimeoutSeconds = *d;
            } else {
                return fail(v, QStringLiteral("unknown key \"%1\" in [notify]").arg(qs(key)));
            }
        }
        return true;
    }

    bool http(const toml::table &t, HttpConfig &out)
    {
        for (auto &&[k, v] : t) {
            const std::string_view key = k.str();
            // Read once for both string keys; s is empty when the node is not a string.
            const auto s = v.value<std::string>();
            if (key == "listen") {
                QHostAddress a;
                quint16 p = 0;
                // Only the syntax is checked here; the parsed address and port are dropped and the
                // text is stored as written.
                if (!s || !v.is_string() || !parseListenAddress(QString::fromStdString(*s), a, p))
                    return fail(v, "listen must be \"ADDRESS:PORT\"");
                out.listen = QString::fromStdString(*s);
            } else if (key == "token_file") {
                if (!s || !v.is_string() || s->empty())
                    return fail(v, "token_file must be a file name");
                const QString name = QString::fromStdString(*s);
                // A relative name is taken against the configuration file's directory, e.g.
                // "token" beside /etc/rn38/monitor.toml becomes /etc/rn38/token.
                out.tokenFile =
                    QFileInfo(name).isAbsolute() ? name : QFileInfo(m_file).absoluteDir().absoluteFilePath(name);
            } else {
                return fail(v, QStringLiteral("unknown key \"%1\" in [http]").arg(qs(key)));
            }
        }
        return true;
    }

    // Copies the UTF-8 view by size, so the view needs no terminating NUL.
    static QString qs(std::string_view v) { return QString::fromUtf8(v.data(), qsizetype(v.size())); }

private:
    // Used in every error and as the base for a relative token_file.
    QString m_file;
    bool m_failed = false;
    ConfigError m_error;
};

} // namespace

// A device without a [device.NAME] table gets the fleet's [alarms] limits; the reference lives as
// long as the config.
const AlarmLimits &MonitorConfig::limitsFor(const QString &device) const
{
    const auto it = devices.find(device);
    return it != devices.end() ? it->second.limits : alarms;
}

QString ConfigError::text() const
{
    if (line > 0)
        return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(what);
    return QStringLiteral("%1: %2").arg(file, what);
}

ConfigResult parseMonitorConfig(std::string_view text, const QString &fileName)
{
    ConfigResult result;
    toml::table root;
    // toml++ reports syntax errors by exception; it ends here.
    try {
        // The file name is handed to toml++ as the source path of the parse.
        root = toml::parse(text, fileName.toStdString());
    } catch (const toml::parse_error &e) {
        // The parse error's own line and description become the ConfigError.
        result.error = {fileName, int(e.source().begin.line), QString::fromStdString(std::string(e.description()))};
        return result;
    }

    Reader r(fileName);
    MonitorConfig c;
    c.file = fileName;
    // [alarms] first: the device overrides start from the fleet's limits, whatever the order.
    if (const toml::node *a = root.get("alarms")) {
        const toml::table *t = r.table(*a, "alarms");
        if (!t || !r.limits(*t, "alarms", c.alarms)) {
            result.error = r.error();
            return result;
        }
    }
    bool ok = true;
    // Walks the root's keys; once a section fails, ok is false and the loop stops.
    for (auto &&[k, v] : root) {
        if (!ok)
            break;
        const std::string_view key = k.str();
        // Already read above.
        if (key == "alarms")
            continue;
        if (key == "notify") {
            const toml::table *t = r.table(v, "notify");
            ok = t && r.notify(*t, c.notify);
        } else if (key == "http") {
            const toml::table *t = r.table(v, "http");
            ok = t && r.http(*t, c.http);
        } else if (key == "device") {
            const toml::table *t = r.table(v, "device");
            ok = t != nullptr;
            // When t is null the iterator is default-built, but ok is then false, so the body
            // never runs.
            for (auto it = t ? t->begin() : toml::table::const_iterator{}; ok && t && it != t->end(); ++it) {
                const QString name = Reader::qs(it->first.str());
                // A name must pass tcDeviceEntry's check and be no longer than kNameLen
                // characters.
                if (!tcDeviceEntry::isValidName(name) || name.size() > tcDeviceEntry::kNameLen) {
                    ok = r.fail(it->second, QStringLiteral("\"%1\" is not a device name (1 to 8 letters, digits, "
                                                           "spaces or underscores)")
                                                .arg(name));
                    break;
                }
                // Each device must be a table; device.NAME = 1 is refused here.
                const toml::table *d = r.table(it->second, "device." + name);
                // A fresh DeviceConfig per device; device() copies c.alarms, already final, into
                // it.
                DeviceConfig dc;
                ok = d && r.device(*d, name, c.alarms, dc);
                // Only a fully read device is stored; names are keys of one TOML table, so each
                // appears once.
                if (ok)
                    c.devices[name] = dc;
            }
        } else {
            // Any other top-level key, table or value, is an error.
            ok = r.fail(v, QStringLiteral("unknown section or key \"%1\"").arg(Reader::qs(key)));
        }
    }
    // On failure the partly built config is dropped and only the first error is returned.
    if (!ok) {
        result.error = r.error();
        return result;
    }
    result.config = std::move(c);
    return result;
}

ConfigResult loadMonitorConfig(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ConfigResult r;
        r.error = {path, 0, QStringLiteral("cannot read: %1").arg(f.errorString())};
        return r;
    }
    const QByteArray bytes = f.readAll();
    // The bytes are viewed, not copied; the array outlives the parse call.
    return parseMonitorConfig(std::string_view(bytes.constData(), std::size_t(bytes.size())), path);
}

bool parseListenAddress(const QString &text, QHostAddress &address, quint16 &port)
{
    // The last colon splits host from port, so an IPv6 host must be bracketed: "[::1]:9538" gives
    // host ::1 and port 9538.
    const int colon = text.lastIndexOf(':');
    // No colon, or one at the start as in ":9538", leaves no host.
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    // Brackets are stripped; an unbracketed host that still holds a colon, such as a bare IPv6
    // address, is refused.
    if (host.startsWith('[') && host.endsWith(']'))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(':'))
        return false;
    bool ok = false;
    // toUInt fails on empty or non-numeric text, and 65536 or more is out of range.
    const uint p = text.mid(colon + 1).toUInt(&ok);
    // setAddress accepts an IP address literal, not a host name.
    if (!ok || p > 65535 || !address.setAddress(host))
        return false;
    // The port is written only when every check has passed.
    port = quint16(p);
    return true;
}

} // namespace rn38
