/*
 * Builds the text rows for a settings listing and for a comparison of two presets from tcParamMap
 * values and preset records, then prints them through tcPagePrinter. presetDiffRows and
 * presetViewLines walk the parameter table in firstId/nextId order. settingsLineText and
 * diffLineText turn one row into a fixed-layout line. printSettings and printDifference each open
 * a print job, print one line per row and end the job. A comparison that lacks either map stops
 * after its three record rows.
 */
#include "presetprint.h"

#include "tcpageprinter.h"
#include "model/tcparammap.h"

#include <QTextOption>

namespace {

// Converts with an explicit length, so each byte becomes one character and an embedded NUL does
// not cut the text short.
QString str(const std::string &s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Compares the stored values by the parameter's kind rather than by their formatted text. An id
// with no known kind (kindOf gives -1) counts as equal.
bool differs(const tcParamMap &a, const tcParamMap &b, uint16_t id, uint16_t ch)
{
    switch (tcParamMap::kindOf(id)) {
    case KIND_FLOAT: return float(a.getFloat(id, ch)) != float(b.getFloat(id, ch));
    case KIND_INT: return a.getInt(id, ch) != b.getInt(id, ch);
    case KIND_BOOL: return a.getBool(id, ch) != b.getBool(id, ch);
    default: return false;
    }
}

// Always eight upper-case hex digits with leading zeros; for example 0x1A2B gives "00001A2B".
QString hex8(uint32_t v) { return QString::asprintf("%08X", v); }

} // namespace

// The Name, Num Parameters and CRC rows are always present. The parameter rows need both maps.
std::vector<tcPresetDiffRow> presetDiffRows(const tcPresetSide &a, const tcPresetSide &b)
{
    std::vector<tcPresetDiffRow> rows;
    const QString na = a.record.displayName(), nb = b.record.displayName();
    rows.push_back({QStringLiteral("Name"), {}, na, nb, na != nb});
    rows.push_back({QStringLiteral("Num Parameters"),
                    {},
                    QString::number(a.record.settingsCount),
                    QString::number(b.record.settingsCount),
                    a.record.settingsCount != b.record.settingsCount});
    rows.push_back({QStringLiteral("CRC"),
                    {},
                    hex8(a.record.settingsCrc),
                    hex8(b.record.settingsCrc),
                    a.record.settingsCrc != b.record.settingsCrc});
    if (!a.map || !b.map)
        return rows;
    // Ends when nextId returns PID_END, which nextId also returns for an id it does not find.
    for (uint16_t id = tcParamMap::firstId(); id != PID_END; id = tcParamMap::nextId(id)) {
        const bool single = tcParamMap::isChannelIndependent(id);
        // A channel-independent parameter gets one row with channel "-"; any other gets two rows,
        // "1" and "2", whatever Stereo is set to. The setting name comes from side a only.
        for (uint16_t ch = 0; ch < (single ? 1 : 2); ++ch) {
            rows.push_back({str(a.map->getName(id, ch)), single ? QStringLiteral("-") : QString::number(ch + 1),
                            str(a.map->formatLabel(id, ch)), str(b.map->formatLabel(id, ch)),
                            differs(*a.map, *b.map, id, ch)});
        }
    }
    return rows;
}

std::vector<tcPresetViewLine> presetViewLines(const tcParamMap &map)
{
    std::vector<tcPresetViewLine> lines;
    // With Stereo on (read from channel 0), the second column is left empty for every parameter,
    // not only for the channel-independent ones.
    const bool stereo = map.getBool(PID_STEREO, 0);
    for (uint16_t id = tcParamMap::firstId(); id != PID_END; id = tcParamMap::nextId(id)) {
        const bool one = stereo || tcParamMap::isChannelIndependent(id);
        lines.push_back(
            {str(map.getName(id, 0)), str(map.formatLabel(id, 0)), one ? QString() : str(map.formatLabel(id, 1))});
    }
    return lines;
}

QString settingsLineText(const tcPresetViewLine &line)
{
    // The widths are minimums. A name longer than 25 characters is not cut, so it pushes both
    // value columns to the right on that line.
    return QString::asprintf("    %-25s    %8s    %8s", line.name.toLatin1().constData(),
                             line.ch1.toLatin1().constData(), line.ch2.toLatin1().constData());
}

QString diffLineText(const tcPresetDiffRow &row)
{
    // The marker is either two stars or two spaces, so every line starts at the same width. Tabs
    // separate the fields so that printDifference can split them back into columns.
    return QStringLiteral("%1 %2\t%3\t%4\t%5")
        .arg(row.differs ? QStringLiteral("**") : QStringLiteral("  "), row.setting, row.channel, row.a, row.b);
}

int printSettings(const tcParamMap &map, QWidget *parent, const QString &title)
{
    tcPagePrinter p;
    // -1 whenever beginPrint fails, which covers a cancelled printer choice as well as a painter
    // that could not start. The job name is the title plus the subtitle.
    if (p.beginPrint(title, QStringLiteral("Tavrel RN38"), parent) != 0)
        return -1;
    for (const tcPresetViewLine &line : presetViewLines(map))
        p.printLine(settingsLineText(line));
    p.endPrint();
    return 0;
}

int printPreset(const tcParamMap &map, const QString &title, QWidget *parent)
{
    // The same listing; only the parameter order differs from printSettings.
    return printSettings(map, parent, title);
}

int printDifference(const tcPresetSide &a, const tcPresetSide &b, QWidget *parent)
{
    tcPagePrinter p;
    if (p.beginPrint(QStringLiteral("Differences"), QStringLiteral("Tavrel RN38"), parent) != 0)
        return -1;
    // Tab stops at 30, 37 and 50 character positions from the line start.
    for (const tcPresetDiffRow &row : presetDiffRows(a, b)) {
        const QString text = diffLineText(row);
        const QStringList cols = text.split(QLatin1Char('\t'));
        // Stops the loop once the printer no longer reports printing.
        if (!p.printing())
            break;
        // Columns are drawn one after the other at their tab stops on the same line.
        static constexpr int kStops[] = {0, 30, 37, 50};
        // Differing rows get their own fixed colour; all other rows use the normal text colour.
        const QColor colour = QColor::fromRgba(row.differs ? 0xFFC00000 : tcPagePrinter::kText);
        QString line = cols.value(0);
        for (int c = 1; c < cols.size(); ++c) {
            while (line.size() < kStops[c])
                line += QLatin1Char(' ');
            if (line.size() > kStops[c])
                line += QLatin1Char(' ');
            line += cols[c];
        }
        p.printLine(line, colour);
    }
    p.endPrint();
    return 0;
}
