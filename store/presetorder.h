// The folder order file "rn38_pset_idx.txt": the display order of the preset files of one
// favourites folder, one file name (with ".rn38", no path) per line. Plain functions used
// by the favourites store and dialogs on the GUI thread. Comparisons are exact and
// case-sensitive; "position" means the first occurrence. Failures are never reported to
// the user: an unreadable order file is the empty list; the write functions return
// whether the file was (re)written.
#pragma once

#include <QString>
#include <QStringList>

inline constexpr const char *kPresetOrderFileName = "rn38_pset_idx.txt";

// The order file's path in `folder`.
QString presetOrderPath(const QString &folder);

// The entries in file order; empty lines are skipped, duplicates kept. Lines that are not
// plain file names (a path such as "../x.rn38") are skipped too: an order file may come
// from a package, and its entries are turned into paths inside `folder`.
QStringList readOrder(const QString &folder);
// Replaces the order file with one line per entry, through a temporary file that is
// renamed over the old one. Entries that are not plain file names are left out.
bool writeOrder(const QString &folder, const QStringList &list);

// Removes every entry equal to `name` and writes the file.
bool orderRemove(const QString &folder, const QString &name);
// Replaces the first entry equal to `oldName`; no such entry: nothing is written.
bool orderRename(const QString &folder, const QString &oldName, const QString &newName);
// Appends `name` unless it is already listed (then nothing is written).
bool orderAdd(const QString &folder, const QString &name);
// Swaps `name` with the entry before it; first entry or absent: nothing is written.
bool orderMoveUp(const QString &folder, const QString &name);
// Swaps `name` with the entry after it; last entry or absent: nothing is written.
bool orderMoveDown(const QString &folder, const QString &name);
