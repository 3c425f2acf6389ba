/*
 * Keeps one processor's settings in its own settings file and mirrors them in fixed-size Latin-1
 * buffers and plain fields. The constructor cuts the name, derives the file path and archive
 * folder from that stored form, creates the folder and reads the address and access values. Each
 * setter updates its field, writes its keys and saves at once, returning the save result;
 * removeFile releases the settings object first, so the entry must not be used afterwards.
 */
#include "tcdeviceentry.h"

#include <cstring>

#include <QDir>
#include <QFile>

#include "common/tcinifile.h"
#include "devlog.h"

Q_LOGGING_CATEGORY(lcLinkDev, "rn38.link.devices", QtWarningMsg)

namespace {
const char kDevice[] = "Device";
const char kAccess[] = "Access";

// Copies at most capacity bytes but zero-fills capacity + 1, so dst must hold capacity + 1 bytes
// and always ends in a terminator; capacity 8 with "Workshop12" stores "Workshop".
void copyCut(char *dst, int capacity, const QByteArray &src)
{
    const int n = std::min<int>(capacity, int(src.size()));
    std::memset(dst, 0, size_t(capacity) + 1);
    std::memcpy(dst, src.constData(), size_t(n));
}
} // namespace

bool tcDeviceEntry::isValidName(const QString &name)
{
    // The 40-character limit applies before cutting: a valid 20-character name passes here and is
    // cut to 8 later.
    if (name.isEmpty() || name.size() > 40)
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ' || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

QString tcDeviceEntry::cutName(const QString &name) { return name.left(kNameLen); }

tcDeviceEntry::tcDeviceEntry(const QString &mapsDir, const QString &archiveRoot, const QString &name)
{
    Q_ASSERT(isValidName(name));
    // The file name and the archive folder both come from the cut Latin-1 form, so two names with
    // the same first 8 characters share one file and folder.
    copyCut(m_name, kNameLen, cutName(name).toLatin1());
    const QString stored = QString::fromLatin1(m_name);
    m_filePath = QDir(mapsDir).filePath(stored + QStringLiteral(".cfg"));
    m_archiveDir = QDir(archiveRoot).filePath(stored);
    if (!QDir().mkpath(m_archiveDir))
        qCWarning(lcLinkDev) << "cannot create archive folder" << m_archiveDir;

    m_file = std::make_unique<tcIniFile>(m_filePath);
    copyCut(m_ipAddress, kAddressLen, m_file->getString(kDevice, "IPAddr", "0.0.0.0").toLatin1());
    m_ucrc = uint32_t(m_file->getInt(kAccess, "ucrc", 0));
    m_rcrc = uint32_t(m_file->getInt(kAccess, "rcrc", 0));
    m_uflg = uint32_t(m_file->getInt(kAccess, "uflg", 0));
    m_ulck = m_file->getInt(kAccess, "ulck", 0) != 0;
}

tcDeviceEntry::~tcDeviceEntry() = default;

bool tcDeviceEntry::setAccess(uint32_t ucrc, uint32_t uflg, bool ulck)
{
    m_ucrc = ucrc;
    m_uflg = uflg;
    m_ulck = ulck;
    m_file->setInt(kAccess, "ucrc", int(ucrc));
    m_file->setInt(kAccess, "uflg", int(uflg));
    m_file->setInt(kAccess, "ulck", ulck ? 1 : 0);
    return m_file->save();
}

bool tcDeviceEntry::setLock(bool ulck)
{
    m_ulck = ulck;
    m_file->setInt(kAccess, "ulck", ulck ? 1 : 0);
    return m_file->save();
}

bool tcDeviceEntry::setRemembered(uint32_t word)
{
    m_rcrc = word;
    m_file->setInt(kAccess, "rcrc", int(word));
    return m_file->save();
}

bool tcDeviceEntry::setAddress(const QString &address)
{
    copyCut(m_ipAddress, kAddressLen, address.toLatin1());
    m_file->setText(kDevice, "IPAddr", QString::fromLatin1(m_ipAddress));
    return m_file->save();
}

bool tcDeviceEntry::removeFile()
{
    // Drop the settings object first: its destructor would write the file again.
    m_file.reset();
    const bool ok = !QFile::exists(m_filePath) || QFile::remove(m_filePath);
    if (!ok)
        qCWarning(lcLinkDev) << "cannot delete device file" << m_filePath;
    return ok;
}
