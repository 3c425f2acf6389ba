/*
 * Keeps the folder's order file as a list of plain file names: every edit reads the whole list,
 * changes it in memory and writes it back through writeOrder, which replaces the file atomically.
 * A missing or unopenable file reads as an empty list, and entries that are not plain file names
 * are dropped, so paths built from them stay inside the folder. Rename, add and the moves return
 * false without writing when there is nothing to change; otherwise the result is whether the write
 * succeeded.
 */
#include "presetorder.h"

#include <QDir>
#include <QFile>

#include "common/atomicfile.h"
#include "presetfile.h"

QString presetOrderPath(const QString &folder) { return QDir(folder).filePath(QLatin1String(kPresetOrderFileName)); }

QStringList readOrder(const QString &folder)
{
    QStringList list;
    QFile file(presetOrderPath(folder));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return list;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // A file written with CR LF line ends elsewhere reads the same.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        const QString entry = QString::fromUtf8(line);
        if (!entry.isEmpty() && isPlainFileName(entry))
            list.append(entry);
    }
    return list;
}

bool writeOrder(const QString &folder, const QStringList &list)
{
    QByteArray bytes;
    for (const QString &entry : list) {
        if (!isPlainFileName(entry))
            continue;
        bytes += entry.toUtf8();
        bytes += '\n';
    }
    return writeFileAtomically(presetOrderPath(folder), bytes);
}

bool orderRemove(const QString &folder, const QString &name)
{
    QStringList list = readOrder(folder);
    list.removeAll(name);
    return writeOrder(folder, list);
}

bool orderRename(const QString &folder, const QString &oldName, const QString &newName)
{
    QStringList list = readOrder(folder);
    const qsizetype at = list.indexOf(oldName);
    if (at < 0)
        return false;
    list[at] = newName;
    return writeOrder(folder, list);
}

bool orderAdd(const QString &folder, const QString &name)
{
    QStringList list = readOrder(folder);
    if (list.contains(name))
        return false;
    list.append(name);
    return writeOrder(folder, list);
}

bool orderMoveUp(const QString &folder, const QString &name)
{
    QStringList list = readOrder(folder);
    const qsizetype at = list.indexOf(name);
    // Position 0 is the first entry and -1 an absent one; both leave the list as it is.
    if (at <= 0)
        return false;
    list.swapItemsAt(at, at - 1);
    return writeOrder(folder, list);
}

bool orderMoveDown(const QString &folder, const QString &name)
{
    QStringList list = readOrder(folder);
    const qsizetype at = list.indexOf(name);
    // In a three-entry list only positions 0 and 1 can move down.
    if (at < 0 || at >= list.size() - 1)
        return false;
    list.swapItemsAt(at, at + 1);
    return writeOrder(folder, list);
}
