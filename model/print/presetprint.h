// Settings listings and preset comparisons: the rows shown by the view and difference
// dialogs, and their printouts on tcPagePrinter. Plain functions; GUI thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

#include "store/tcpresetentry.h"

class tcParamMap;

// One side of a comparison: its label, its record and its values.
struct tcPresetSide
{
    QString label;
    tcPresetEntry record;
    const tcParamMap *map = nullptr;
};

struct tcPresetDiffRow
{
    QString setting;
    QString channel; // "1", "2", "-" or empty for the Name / Num Parameters / CRC rows
    QString a;
    QString b;
    bool differs = false;
};

// "Name", "Num Parameters", "CRC", then one row per parameter and channel (one for a
// channel-independent parameter), in parameter-table order.
std::vector<tcPresetDiffRow> presetDiffRows(const tcPresetSide &a, const tcPresetSide &b);

// One line per parameter: name, channel 1 text, channel 2 text (empty with Stereo on or
// for a channel-independent parameter).
struct tcPresetViewLine
{
    QString name;
    QString ch1;
    QString ch2;
};
std::vector<tcPresetViewLine> presetViewLines(const tcParamMap &map);

// "    %-25s    %8s    %8s".
QString settingsLineText(const tcPresetViewLine &line);
// "%s %s\t%s\t%s\t%s" with the "**" marker for a differing row.
QString diffLineText(const tcPresetDiffRow &row);

// The listing of `map` titled `title` with the heading "Tavrel RN38". -1 when the user
// cancelled the printer choice, else 0.
int printSettings(const tcParamMap &map, QWidget *parent, const QString &title);
int printPreset(const tcParamMap &map, const QString &title, QWidget *parent = nullptr);
// The comparison printout titled "Differences".
int printDifference(const tcPresetSide &a, const tcPresetSide &b, QWidget *parent = nullptr);
