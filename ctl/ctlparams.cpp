#include "ctlparams.h"

#include "model/catalogue.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "store/presetfile.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Lower case, blanks collapsed and trimmed: the form names are compared in.
QString fold(const QString &s) { return s.simplified().toLower(); }

QString globalText(uint16_t id) { return QString::fromLatin1(globalName(id)).trimmed(); }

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
    if (unit == "k" || unit == "khz")
        v *= 1000.0;
    else if (unit == "s" || unit == "sec")
        v *= 1000.0;  // time parameters are held in milliseconds
    else if (!(unit.isEmpty() || unit == "hz" || unit == "db" || unit == "fs" || unit == "dbfs" || unit == "ms"
               || unit == "%" || unit == "oct"))
        return std::nullopt;
    return v;
}

} // namespace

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
    QStringList out;
    if (want.isEmpty())
        return out;
    auto consider = [&](const QString &name) {
        if (out.size() < max && fold(name).contains(want))
            out << name;
    };
    for (const auto &row : kCatalogue)
        consider(QString::fromLatin1(row.name));
    for (const auto &row : kGlobalTable)
        consider(globalText(row.id));
    return out;
}

QString targetName(const tcCtlTarget &t)
{
    if (t.global)
        return globalText(t.id);
    for (const auto &row : kCatalogue)
        if (row.id == t.id)
            return QString::fromLatin1(row.name);
    return QStringLiteral("????????");
}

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
        v.number = v.requested = *b ? 1 : 0;
        v.maximum = 1;
        return v;
    }
    if (t.global) {
        if (kind != KIND_INT)
            return fail(QStringLiteral("unknown system value %1").arg(t.id));
        bool ok = false;
        const qlonglong n = text.trimmed().toLongLong(&ok);
        if (!ok || n < INT32_MIN || n > UINT32_MAX)
            return fail(QStringLiteral("\"%1\" is not a whole number").arg(text));
        v.number = v.requested = double(n);
        v.minimum = INT32_MIN;
        v.maximum = UINT32_MAX;
        return v;
    }
    const tcParamMap defaults;
    if (kind == KIND_INT) {
        const MAP_INT *e = defaults.intEntry(t.id, 0);
        if (!e)
            return fail(QStringLiteral("unknown parameter %1").arg(t.id));
        v.minimum = e->minValue;
        v.maximum = e->maxValue;
        bool ok = false;
        const qlonglong n = text.trimmed().toLongLong(&ok);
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
                                .arg(text, targetName(t), names.isEmpty() ? QStringLiteral("a whole number")
                                                                          : names.join(", ")));
            }
            v.requested = found;
        }
        v.number = std::clamp(v.requested, v.minimum, v.maximum);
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
    v.number = std::clamp(v.requested, v.minimum, v.maximum);
    v.clamped = v.number != v.requested;
    return v;
}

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

QString uniquePresetFileName(const QString &base, QStringList &taken)
{
    auto isTaken = [&](const QString &name) { return taken.contains(name, Qt::CaseInsensitive); };
    QString name = base + QLatin1String(kPresetExtension);
    for (int n = 2; isTaken(name); ++n)
        name = QStringLiteral("%1-%2%3").arg(base).arg(n).arg(QLatin1String(kPresetExtension));
    taken << name;
    return name;
}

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
        if (f.size() != 5 || !ok[0] || !ok[1] || !ok[2] || !ok[3] || r.number < 1 || r.number > 132 || r.lock < 0
            || r.lock > 2 || !isPlainFileName(r.file)) {
            if (error)
                *error = QStringLiteral("line %1 is not a listing row").arg(lineNo);
            return std::nullopt;
        }
        rows << r;
    }
    return rows;
}
