// tcDeviceList: the processors the program knows, one device file each in the maps folder,
// and the current one (the link always goes to it). Owned by the main window; GUI thread.
#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "tcdeviceentry.h"

class tcDeviceList final
{
public:
    // Reads every "<name>.cfg" in `mapsDir` (by file name order) whose base name is a
    // stored device name (see tcDeviceEntry::isValidName, at most 8 characters); other
    // files are left alone. Archive folders go below `archiveRoot`.
    tcDeviceList(const QString &mapsDir, const QString &archiveRoot);
    ~tcDeviceList();

    int count() const { return int(m_entries.size()); }
    // Null when `index` is out of range.
    tcDeviceEntry *entryAt(int index) const;
    QString nameAt(int index) const;
    // Null when `current` is -1 or out of range.
    tcDeviceEntry *currentEntry() const { return entryAt(m_current); }
    int current() const { return m_current; }
    // -1 or a valid index; anything else is taken as -1.
    void setCurrent(int index);

    // The first entry whose name equals `name` becomes current; -1 if none. Returns it.
    int selectByName(const QString &name);
    // Index of the entry called `name` (compared without case, as file names may be), or -1.
    int indexOf(const QString &name) const;

    enum class AddResult { Added, InvalidName, Duplicate };
    // Creates an entry for `name` (cut to 8) with `address` (cut to 15), saves its device
    // file and appends it. A name that is not valid or whose stored form is already taken
    // is refused and nothing is created.
    AddResult add(const QString &name, const QString &address, int *indexOut = nullptr);
    // Deletes the entry and its device file (the archive folder stays). The current index
    // follows its entry; it becomes -1 when the current entry is removed.
    bool remove(int index);

    const QString &mapsDir() const { return m_mapsDir; }
    const QString &archiveRoot() const { return m_archiveRoot; }

private:
    QString m_mapsDir;
    QString m_archiveRoot;
    std::vector<std::unique_ptr<tcDeviceEntry>> m_entries;
    int m_current = -1;
};
