/*
 * Maps command-line text onto processor parameters. findTarget and similarNames resolve a name or
 * a numeric id against the per-channel catalogue and the global (system) table. describeTarget and
 * parseValue use each parameter's kind, limits and labels to explain a value and to convert text
 * into one, clamping it into range. The rest supports preset backups and comparisons: safe file
 * names for presets, the tab-separated backup listing that formatListing writes and parseListing
 * reads back, and the per-channel differences between two preset maps.
 */
#include "ctlparams.h"

#include "model/catalogue.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "store/presetfile.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

QString latin1(const std::string &s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Lower case, blanks collapsed and trimmed: the form names are compared in.
QString fold(const QString &s) { return s.simplified().toLower(); }

QString globalText(uint16_t id) { return QString::fromLatin1(globalName(id)).trimmed(); }

// Words are matched after folding, so "ON", " Yes " and "In" all give true. Any other word gives
// nullopt rather than false.
std::optional<bool> switchWord(const QString &text)
{
    const QString t = fold(text);
    static const QStringList on = {"on", "in", "true", "yes", "1"};
    static const QStringList off = {"off", "out", "false", "no", "0"};
    if (on.contains(t))
        return true;
    if (off.contains(t))
        return false;
    return std::nullopt;
}

// A number with an optional unit: "-40", "4k", "4 kHz", "12.5dB".
std::optional<double> numberWithUnit(const QString &text)
{
    // Group 1 is the number (sign, decimals, exponent) and group 2 an optional unit of letters or
    // %. Blanks are allowed around both.
    static const QRegularExpression re(
        QStringLiteral("^\\s*([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)\\s*([a-zA-Z%]*)\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    double v = m.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    const QString unit = m.captured(2).toLower();
    // Only k/kHz and s/sec scale the value: "4 kHz" gives 4000 and "1.5s" gives 1500. The other
    // listed units are taken as already in the held unit, and any unlisted unit, such as "4 MHz",
    // refuses the text instead of being ignored.
    if (unit == "k" || unit == "khz")
        v *= 1000.0;
    else if (unit == "s" || unit == "sec")
        v *= 1000.0; // time parameters are held in milliseconds
    else if (!(unit.isEmpty() || unit == "hz" || unit == "db" || unit == "fs" || unit == "dbfs" || unit == "ms"
               || unit == "%" || unit == "oct"))
        return std::nullopt;
    return v;
}

// Gives the display unit for a value table. None, Count and any table not listed give an empty
// string.
QString unitOf(tcTableId table)
{
    switch (table) {
    case tcTableId::Offset:
    case tcTableId::LineGain:
    case tcTableId::Level:
    case tcTableId::Depth: return QStringLiteral("dB");
    case tcTableId::Threshold: return QStringLiteral("dBFS");
    case tcTableId::ExpRatio:
    case tcTableId::CompRatio: return QStringLiteral("ratio");
    case tcTableId::Time: return QStringLiteral("ms");
    case tcTableId::Bandwidth: return QStringLiteral("oct");
    case tcTableId::Percent: return QStringLiteral("%");
    case tcTableId::Frequency: return QStringLiteral("Hz");
    case tcTableId::None:
    case tcTableId::Count: break;
    }
    return QString();
}

// DELAY: milliseconds for the user, tenths of a millisecond on the wire; the panel's knobs
// reach 10 s, and below 6 ms the processor shows OFF.
constexpr double kDelayTenthsPerMs = 10.0;
// parseValue clamps DELAY to this value, and describeTarget shows it as the upper bound.
constexpr double kDelayMaxMs = 10000.0;

// Levenshtein distance of two short texts.
int editDistance(const QString &a, const QString &b)
{
    // Keeps a single row of the dynamic-programming table: row[j] is the distance from the first i
    // characters of a to the first j of b, and diagonal holds the previous row's row[j-1]. For
    // example, "gain" against "gian" gives 2.
    std::vector<int> row(std::size_t(b.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int up = row[std::size_t(j)];
            row[std::size_t(j)] =
                std::min({up + 1, row[std::size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row.back();
}

} // namespace

// Lists every catalogue parameter first and then every global. similarNames ranks in this order,
// so on equal scores parameters come before globals.
QList<tcCtlTarget> allTargets()
{
    QList<tcCtlTarget> out;
    for (const auto &row : kCatalogue)
        out << tcCtlTarget{false, row.id};
    for (const auto &row : kGlobalTable)
        out << tcCtlTarget{true, row.id};
    return out;
}

tcCtlTargetInfo describeTarget(const tcCtlTarget &t)
{
    tcCtlTargetInfo info;
    // Any kind other than float, int or bool is shown as "?".
    const int kind = t.global ? tcGlobalMap::kindOf(t.id) : tcParamMap::kindOf(t.id);
    info.kind = kind == KIND_FLOAT ? "float" : kind == KIND_INT ? "int" : kind == KIND_BOOL ? "bool" : "?";
    if (t.global) {
        info.channels = QStringLiteral("system");
        if (t.id == GID_DELAY) {
            info.unit = QStringLiteral("ms");
            info.range = QStringLiteral("0 .. %1 in 0.1 ms steps (below 6 ms: OFF)").arg(kDelayMaxMs);
        } else if (t.id == GID_UCRC || t.id == GID_RCRC) {
            info.range = QStringLiteral("hidden (a log-in word)");
        } else if (t.id == GID_SAMPRATE) {
            info.range = QStringLiteral("0 (44.1 kHz), 1 (48 kHz)");
        } else {
            info.range = kind == KIND_BOOL ? QStringLiteral("on/off") : QStringLiteral("whole number");
        }
        return info;
    }
    // A per-channel id missing from the catalogue gets only its kind, with empty channels, unit
    // and range.
    const tcCatalogueRow *row = catalogueRow(t.id);
    if (!row)
        return info;
    info.channels = row->channelIndependent ? QStringLiteral("shared") : QStringLiteral("A, B");
    if (kind == KIND_BOOL) {
        info.range = QStringLiteral("on/off");
    } else if (kind == KIND_INT && row->labels) {
        QStringList names;
        // Lists the labels from minValue to maxValue and stops at the end of the label array. With
        // minimum 1, maximum 3 and four labels, it lists labels 1, 2 and 3.
        for (std::size_t i = std::size_t(row->minValue); i <= std::size_t(row->maxValue) && i < row->labelCount; ++i)
            names << QString::fromLatin1(row->labels[i]).trimmed();
        info.range = names.join(", ");
    } else {
        info.unit = unitOf(row->table);
        info.range = QStringLiteral("%1 .. %2").arg(double(row->minValue)).arg(double(row->maxValue));
    }
    return info;
}

// Text that parses as a number is an id. It is tried as a per-channel parameter first (unless
// globalOnly) and then as a global, so an id known to both resolves to the parameter, and ids
// above 0xFFFF are refused. Other text is compared in folded form, per-channel names before global
// names.
std::optional<tcCtlTarget> findTarget(const QString &text, bool globalOnly)
{
    bool isNumber = false;
    const uint id = text.trimmed().toUInt(&isNumber);
    if (isNumber) {
        if (id > 0xFFFF)
            return std::nullopt;
        if (!globalOnly && tcParamMap::kindOf(uint16_t(id)) > 0)
            return tcCtlTarget{false, uint16_t(id)};
        if (tcGlobalMap::kindOf(uint16_t(id)) > 0)
            return tcCtlTarget{true, uint16_t(id)};
        return std::nullopt;
    }
    const QString want = fold(text);
    if (want.isEmpty())
        return std::nullopt;
    if (!globalOnly)
        for (const auto &row : kCatalogue)
            if (fold(QString::fromLatin1(row.name)) == want)
                return tcCtlTarget{false, row.id};
    for (const auto &row : kGlobalTable)
        if (fold(QString::fromLatin1(row.name)) == want)
            return tcCtlTarget{true, row.id};
    return std::nullopt;
}

QStringList similarNames(const QString &text, int max)
{
    const QString want = fold(text);
    if (want.isEmpty() || max <= 0)
        return {};
    // A name that contains the text ranks 0; others by their distance, when it is small
    // against the length of what was typed.
    const int allowed = std::max(2, int(want.size()) / 3);
    std::vector<std::pair<int, QString>> ranked;
    for (const tcCtlTarget &t : allTargets()) {
        const QString name = targetName(t);
        const QString folded = fold(name);
        // A name containing the folded text scores 0, ahead of any near miss by edit distance.
        const int score = folded.contains(want) ? 0 : editDistance(want, folded);
        if (score <= allowed)
            ranked.emplace_back(score, name);
    }
    // stable_sort keeps allTargets' order among names with equal scores.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList out;
    for (const auto &[score, name] : ranked) {
        if (out.size() >= max)
            break;
        out << name;
    }
    return out;
}

QString targetName(const tcCtlTarget &t)
{
    if (t.global)
        return globalText(t.id);
    for (const auto &row : kCatalogue)
        if (row.id == t.id)
            return QString::fromLatin1(row.name);
    // An id missing from the catalogue gets a placeholder name instead of an empty one.
    return QStringLiteral("????????");
}

// Converts text by the target's kind. requested holds what was asked for, shown and number the
// value that is used after clamping, and clamped records whether the two differ. DELAY is in
// milliseconds with number in tenths, other globals take any whole number from INT32_MIN to
// UINT32_MAX unclamped, and per-channel values are limited by the default map's entry.
std::optional<tcCtlValue> parseValue(const tcCtlTarget &t, const QString &text, QString *error)
{
    auto fail = [&](const QString &why) -> std::optional<tcCtlValue> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const int kind = t.global ? tcGlobalMap::kindOf(t.id) : tcParamMap::kindOf(t.id);
    tcCtlValue v;
    if (kind == KIND_BOOL) {
        const auto b = switchWord(text);
        if (!b)
            return fail(QStringLiteral("\"%1\" is not a switch value (on/off, in/out, 1/0)").arg(text));
        v.number = v.requested = v.shown = *b ? 1 : 0;
        v.maximum = 1;
        return v;
    }
    // For example, "12.34ms" is shown as 12.3 with number 123. "off" gives 0. "20 s" becomes
    // 20000, is clamped to 10000 (number 100000) and is marked clamped.
    if (t.global && t.id == GID_DELAY) {
        double ms = 0;
        if (fold(text) != "off") {
            const auto n = numberWithUnit(text);
            if (!n)
                return fail(
                    QStringLiteral("\"%1\" is not a delay in milliseconds (\"12\", \"12.5ms\", \"off\")").arg(text));
            ms = *n;
        }
        v.requested = ms;
        v.minimum = 0;
        v.maximum = kDelayMaxMs;
        v.shown = std::round(std::clamp(ms, v.minimum, v.maximum) * kDelayTenthsPerMs) / kDelayTenthsPerMs;
        v.clamped = ms < v.minimum || ms > v.maximum;
        v.number = std::round(v.shown * kDelayTenthsPerMs);
        return v;
    }
    if (t.global) {
        if (kind != KIND_INT)
            return fail(QStringLiteral("unknown system value %1").arg(t.id));
        bool ok = false;
        const qlonglong n = text.trimmed().toLongLong(&ok);
        // The range admits both signed and unsigned 32-bit values.
        if (!ok || n < INT32_MIN || n > UINT32_MAX)
            return fail(QStringLiteral("\"%1\" is not a whole number").arg(text));
        v.number = v.requested = v.shown = double(n);
        v.minimum = INT32_MIN;
        v.maximum = UINT32_MAX;
        return v;
    }
    // A default parameter map supplies only the entry's limits and labels here.
    const tcParamMap defaults;
    if (kind == KIND_INT) {
        const MAP_INT *e = defaults.intEntry(t.id, 0);
        if (!e)
            return fail(QStringLiteral("unknown parameter %1").arg(t.id));
        v.minimum = e->minValue;
        v.maximum = e->maxValue;
        bool ok = false;
        const qlonglong n = text.trimmed().toLongLong(&ok);
        // A whole number is used as it is. Otherwise the text is matched against the labels in
        // folded form, and if several match, the last index wins; a match at index 2 requests 2
        // before the clamp.
        if (ok) {
            v.requested = double(n);
        } else {
            int found = -1;
            for (std::size_t i = 0; e->labels && i < e->labelCount; ++i)
                if (fold(QString::fromLatin1(e->labels[i])) == fold(text))
                    found = int(i);
            if (found < 0) {
                QStringList names;
                for (uint32_t i = e->minValue; e->labels && i <= e->maxValue && i < e->labelCount; ++i)
                    names << QString::fromLatin1(e->labels[i]).trimmed();
                return fail(QStringLiteral("\"%1\" is not a value of %2 (%3)")
                                .arg(text, targetName(t),
                                     names.isEmpty() ? QStringLiteral("a whole number") : names.join(", ")));
            }
            v.requested = found;
        }
        // For example, requesting 150 with a maximum of 100 gives number 100 and clamped true.
        v.number = v.shown = std::clamp(v.requested, v.minimum, v.maximum);
        v.clamped = v.number != v.requested;
        return v;
    }
    const MAP_FLOAT *e = defaults.floatEntry(t.id, 0);
    if (!e)
        return fail(QStringLiteral("unknown parameter %1").arg(t.id));
    const auto n = numberWithUnit(text);
    if (!n)
        return fail(QStringLiteral("\"%1\" is not a number").arg(text));
    v.minimum = e->minValue;
    v.maximum = e->maxValue;
    v.requested = *n;
    v.number = v.shown = std::clamp(v.requested, v.minimum, v.maximum);
    v.clamped = v.number != v.requested;
    return v;
}

// Keeps ASCII letters, digits, space, '-', '_' and '.', replaces every other character with '_',
// then strips leading and trailing dots and spaces. "../Live: A" becomes "_Live_ A", and a name
// left empty becomes "preset".
QString safePresetBaseName(const QString &presetName)
{
    QString out;
    for (const QChar c : presetName) {
        const ushort u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' '
                          || u == '-' || u == '_' || u == '.';
        out += keep ? c : QChar('_');
    }
    out = out.trimmed();
    while (out.startsWith('.') || out.startsWith(' '))
        out.remove(0, 1);
    while (out.endsWith('.') || out.endsWith(' '))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("preset") : out;
}

// Names are compared with taken case-insensitively, and the chosen name is added to it, so
// repeated calls in one run give distinct names: base "Live" gives "Live" plus the extension, then
// "Live-2", then "Live-3".
QString uniquePresetFileName(const QString &base, QStringList &taken)
{
    auto isTaken = [&](const QString &name) { return taken.contains(name, Qt::CaseInsensitive); };
    QString name = base + QLatin1String(kPresetExtension);
    for (int n = 2; isTaken(name); ++n)
        name = QStringLiteral("%1-%2%3").arg(base).arg(n).arg(QLatin1String(kPresetExtension));
    taken << name;
    return name;
}

// Writes a header line, each non-empty comment line prefixed with "# ", a column header, and one
// tab-separated row per preset. Both CRCs are written as eight hex digits, in the form
// parseListing reads back.
QByteArray formatListing(const QList<tcCtlListingRow> &rows, const QString &comment)
{
    QByteArray out = "# rn38ctl preset backup\n";
    for (const QString &line : comment.split('\n', Qt::SkipEmptyParts))
        out += "# " + line.toUtf8() + '\n';
    out += "# number\tlock\tsettings_crc\tinput_crc\tfile\n";
    for (const auto &r : rows)
        out += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                   .arg(r.number)
                   .arg(r.lock)
                   .arg(QStringLiteral("%1").arg(r.settingsCrc, 8, 16, QChar('0')))
                   .arg(QStringLiteral("%1").arg(r.inputCrc, 8, 16, QChar('0')))
                   .arg(r.file)
                   .toUtf8();
    return out;
}

std::optional<QList<tcCtlListingRow>> parseListing(const QByteArray &text, QString *error)
{
    QList<tcCtlListingRow> rows;
    int lineNo = 0;
    // Lines are counted from 1 for the error text. Carriage returns are removed so CRLF files read
    // the same, and blank lines and lines starting with '#' are skipped.
    for (const QByteArray &raw : text.split('\n')) {
        ++lineNo;
        const QString line = QString::fromUtf8(raw).remove('\r');
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const QStringList f = line.split('\t');
        bool ok[4] = {};
        tcCtlListingRow r;
        if (f.size() == 5) {
            r.number = f[0].toInt(&ok[0]);
            r.lock = f[1].toInt(&ok[1]);
            r.settingsCrc = f[2].toUInt(&ok[2], 16);
            r.inputCrc = f[3].toUInt(&ok[3], 16);
            r.file = f[4];
        }
        // A row needs exactly five fields, numbers that parse, a preset from 1 to 132, a lock from
        // 0 to 2 and a plain file name. The first bad line fails the whole listing.
        if (f.size() != 5 || !ok[0] || !ok[1] || !ok[2] || !ok[3] || r.number < 1 || r.number > 132 || r.lock < 0
            || r.lock > 2 || !isPlainFileName(r.file)) {
            if (error)
                *error = QStringLiteral("line %1 is not a listing row").arg(lineNo);
            return std::nullopt;
        }
        // A preset number that appears twice fails the listing rather than letting one row replace
        // the other.
        for (const auto &earlier : rows) {
            if (earlier.number == r.number) {
                if (error)
                    *error = QStringLiteral("line %1 names preset %2 a second time").arg(lineNo).arg(r.number);
                return std::nullopt;
            }
        }
        rows << r;
    }
    return rows;
}

QList<tcCtlValueDiff> diffPresetMaps(const tcParamMap &first, const tcParamMap &second)
{
    QList<tcCtlValueDiff> out;
    // Walks every id in the map's own order. Channel-independent ids are compared once and
    // reported with channel -1, and the others for channels 0 and 1. The name comes from the first
    // map, and each side's value text from its own map, trimmed.
    for (uint16_t id = tcParamMap::firstId(); id != PID_END; id = tcParamMap::nextId(id)) {
        const bool shared = tcParamMap::isChannelIndependent(id);
        for (uint16_t ch = 0; ch < (shared ? 1 : 2); ++ch) {
            if (first.getRaw(id, ch) == second.getRaw(id, ch))
                continue;
            out << tcCtlValueDiff{id, shared ? -1 : int(ch), QString::fromStdString(first.getName(id, ch)),
                                  latin1(first.formatLabel(id, ch)).trimmed(),
                                  latin1(second.formatLabel(id, ch)).trimmed()};
        }
    }
    return out;
}

QString diffWhere(const tcCtlValueDiff &d)
{
    // For example, a diff for "X" on channel 1 gives "X B", and on channel -1 gives "X" alone.
    return d.channel < 0 ? d.name : QStringLiteral("%1 %2").arg(d.name, d.channel == 0 ? "A" : "B");
}
