/*
 * Holds the device entries loaded from the maps folder and the index of the current one, -1 when
 * there is none. The constructor scans the folder once in name order. add appends after checking
 * the name and a case-insensitive clash on its cut form. remove deletes the file, drops the entry
 * and shifts the current index so it keeps pointing at the same entry.
 */
#include "tcdevicelist.h"

#include <QDir>
#include <QFileInfo>

tcDeviceList::tcDeviceList(const QString &mapsDir, const QString &archiveRoot)
    : m_mapsDir(mapsDir), m_archiveRoot(archiveRoot)
{
    const QFileInfoList files = QDir(mapsDir).entryInfoList({QStringLiteral("*.cfg")}, QDir::Files, QDir::Name);
    for (const QFileInfo &fi : files) {
        // A base name that is not a stored device name would make the entry read and
        // write some other file (or folder); such files were not made by this program.
        const QString name = fi.completeBaseName();
        // The file-name comparison rejects a suffix in another case, such as "Stage.CFG", because
        // the entry would open "Stage.cfg" instead.
        if (!tcDeviceEntry::isValidName(name) || name.size() > tcDeviceEntry::kNameLen
            || fi.fileName() != name + QStringLiteral(".cfg"))
            continue;
        m_entries.push_back(std::make_unique<tcDeviceEntry>(mapsDir, archiveRoot, name));
    }
}

tcDeviceList::~tcDeviceList() = default;

tcDeviceEntry *tcDeviceList::entryAt(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_entries[size_t(index)].get();
}

QString tcDeviceList::nameAt(int index) const
{
    const tcDeviceEntry *e = entryAt(index);
    return e ? e->nameText() : QString();
}

void tcDeviceList::setCurrent(int index) { m_current = (index >= 0 && index < count()) ? index : -1; }

int tcDeviceList::selectByName(const QString &name)
{
    m_current = -1;
    for (int i = 0; i < count(); ++i) {
        // Unlike indexOf, this match is case-sensitive.
        if (nameAt(i) == name) {
            m_current = i;
            break;
        }
    }
    return m_current;
}

int tcDeviceList::indexOf(const QString &name) const
{
    for (int i = 0; i < count(); ++i)
        if (nameAt(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

tcDeviceList::AddResult tcDeviceList::add(const QString &name, const QString &address, int *indexOut)
{
    if (!tcDeviceEntry::isValidName(name))
        return AddResult::InvalidName;
    // The check uses the cut form: with "Stage Left" stored as "Stage Le", adding "stage lex" is a
    // Duplicate.
    if (indexOf(tcDeviceEntry::cutName(name)) >= 0)
        return AddResult::Duplicate;
    auto entry = std::make_unique<tcDeviceEntry>(m_mapsDir, m_archiveRoot, name);
    entry->setAddress(address);
    m_entries.push_back(std::move(entry));
    if (indexOut)
        *indexOut = count() - 1;
    return AddResult::Added;
}

bool tcDeviceList::remove(int index)
{
    tcDeviceEntry *e = entryAt(index);
    if (!e)
        return false;
    const bool ok = e->removeFile();
    m_entries.erase(m_entries.begin() + index);
    // Example: with current 3, removing 1 makes it 2, removing 3 makes it -1 and removing 5 leaves
    // it at 3.
    if (m_current == index)
        m_current = -1;
    else if (m_current > index)
        --m_current;
    return ok;
}
