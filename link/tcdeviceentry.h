// tcDeviceEntry: one known processor with its device file "maps/<name>.cfg" and its
// preset archive folder. Owned by tcDeviceList; used on the GUI thread only.
// Every setter writes its keys and saves the device file at once.
#pragma once

#include <cstdint>
#include <memory>

#include <QString>

class tcIniFile;

class tcDeviceEntry final
{
public:
    static constexpr int kNameLen = 8;
    static constexpr int kAddressLen = 15;

    // True for 1 to 40 characters of A-Z, a-z, 0-9, space and underscore: nothing that
    // could name another folder, a parent folder or a path separator.
    static bool isValidName(const QString &name);
    // The stored form of a valid name: its first 8 characters.
    static QString cutName(const QString &name);

    // Opens (or starts) "<mapsDir>/<name>.cfg", creates "<archiveRoot>/<name>" if missing
    // and reads the values. `name` must be valid (see isValidName); it is cut to 8.
    tcDeviceEntry(const QString &mapsDir, const QString &archiveRoot, const QString &name);
    ~tcDeviceEntry();

    tcDeviceEntry(const tcDeviceEntry &) = delete;
    tcDeviceEntry &operator=(const tcDeviceEntry &) = delete;

    const char *name() const { return m_name; }
    QString nameText() const { return QString::fromLatin1(m_name); }
    const char *ipAddress() const { return m_ipAddress; }
    QString address() const { return QString::fromLatin1(m_ipAddress); }
    QString filePath() const { return m_filePath; }
    const QString &archiveDir() const { return m_archiveDir; }
    tcIniFile &file() { return *m_file; }

    uint32_t uflg() const { return m_uflg; }
    uint32_t ucrc() const { return m_ucrc; }
    uint32_t rcrc() const { return m_rcrc; }
    bool ulck() const { return m_ulck; }

    // Access/ucrc, Access/uflg, Access/ulck.
    bool setAccess(uint32_t ucrc, uint32_t uflg, bool ulck);
    // Access/ulck.
    bool setLock(bool ulck);
    // Access/rcrc: the remembered log-in password word.
    bool setRemembered(uint32_t word);
    // Device/IPAddr; the text is cut to 15 characters.
    bool setAddress(const QString &address);

    // Deletes the device file (the archive folder stays). The entry is not usable after.
    bool removeFile();

private:
    char m_name[kNameLen + 1] = {};
    char m_ipAddress[kAddressLen + 1] = {};
    QString m_filePath;
    QString m_archiveDir;
    std::unique_ptr<tcIniFile> m_file;
    uint32_t m_uflg = 0;
    uint32_t m_ucrc = 0;
    uint32_t m_rcrc = 0;
    bool m_ulck = false;
};
