// tcIniFile: sectioned text settings kept in an XML file whose root element is INI
// ("PX7QT.ini" for the application, one ".cfg" per known device). The owner (main window,
// device entry) creates it; one thread at a time uses it (the GUI thread in the program).
// The file is read once on creation and written only by save() or the destructor, always
// through a temporary file in the same folder that is renamed over the old one.
#pragma once

#include <map>
#include <string>

#include <QString>
#include <QStringList>

class tcIniFile final
{
public:
    // Largest file read; a larger one is not read at all (defaults apply).
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

    // Reads `fileName` if it can be opened; a missing, unreadable or malformed file gives
    // what could be read before the fault (possibly nothing). Never fails; what was left
    // out is listed by problems().
    explicit tcIniFile(const QString &fileName);
    // Saves pending changes (a failure is ignored: the old file stays as it was).
    ~tcIniFile();

    tcIniFile(const tcIniFile &) = delete;
    tcIniFile &operator=(const tcIniFile &) = delete;

    // `buffer` receives the default, then the stored value if the key exists, each cut to
    // size - 1 bytes and terminated. Nothing is written when size is 0 or less.
    void getText(const QString &section, const QString &key, const char *defaultValue, char *buffer, int size) const;
    // The stored value, or `defaultValue` when the key does not exist.
    QString getString(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    // The value (at most 19 characters) read as a decimal integer; text that does not
    // start with a number gives 0, a missing key the default. Saturates at the int range.
    int getInt(const QString &section, const QString &key, int defaultValue) const;

    // Stores or replaces a value and marks the object dirty. Section and key must be XML
    // names and the section must not contain a colon; other entries are not saved.
    void setText(const QString &section, const QString &key, const QString &value);
    void setInt(const QString &section, const QString &key, int value);

    // Writes the whole file if something changed since the last load or successful save.
    // Returns false only when a needed write failed; the old file is then untouched and
    // the object stays dirty, so a later save() tries again.
    bool save();

    bool isDirty() const { return m_dirty; }
    // Why the last save() failed (empty after a successful one).
    const QString &saveError() const { return m_saveError; }
    // What reading or the last save() left out, one sentence each naming the file: a file
    // too large to read, elements and keys whose names could not be written back.
    const QStringList &problems() const { return m_problems; }
    const QString &fileName() const { return m_fileName; }

    // The file's bytes for the current entries (what save() writes), "\n" line ends.
    // Entries whose section or key is not a name the reader takes back (an XML name; a
    // section without a colon and other than RN38) are left out and listed in `skipped`.
    QByteArray serialize(QStringList *skipped = nullptr) const;

private:
    void load();

    QString m_fileName;
    bool m_dirty = false;
    QStringList m_problems;
    QString m_saveError;
    // "SECTION:key" -> value, UTF-8, ordered by plain byte comparison (the file's order).
    std::map<std::string, std::string> m_entries;
};
