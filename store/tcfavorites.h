// tcFavorites: the favourites store on disk (presets/favorites), its package registry
// (settings "PRESETS"/"packages") and preset packages (".pkg"). Every path it writes lies
// inside the favourites folder; names from outside (typed by the user, from the
// processor, from a package) are checked before they become paths.
// Owned by the presets dialog or the main window for one operation; GUI thread only.
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

class tcIniFile;
class tcParamMap;
class tcPresetClipboard;

class tcFavorites final
{
public:
    static constexpr quint32 kPackageMagic = 0xAAAABBBB;
    static constexpr quint16 kRecordMagic = 0xABCD;
    static constexpr int kPackageHeaderSize = 16;
    static constexpr int kRecordHeadSize = 8;
    static constexpr int kMaxRecordName = 1024; // names of this length or more are refused
    static constexpr int kChunk = 1024;

    enum class InstallResult { Ok, NotAPackage, Failed };

    // `root` is the favourites folder; `settings` holds the registry (may be null: no
    // packages are then known, and registering does nothing).
    tcFavorites(const QString &root, tcIniFile *settings);

    const QString &root() const { return m_root; }

    // ---- Package registry -------------------------------------------------------
    QStringList packageNames() const;
    bool isPackageName(const QString &name) const;
    // Appends `name` unless present; the settings file is written.
    void addPackageName(const QString &name);
    // Removes every entry equal to `name`; the settings file is written.
    void removePackageName(const QString &name);

    // ---- Paths --------------------------------------------------------------------
    // True for `path` equal to the root or below it (after cleaning).
    bool contains(const QString &path) const;
    // The first folder name of `path` below the root; empty for the root or outside.
    QString topComponent(const QString &path) const;
    // Below a registered package's top folder (the top folder included).
    bool isProtectedPath(const QString &path) const;
    // Exactly a registered package's top folder.
    bool isPackageTopPath(const QString &path) const;

    // ---- Folders and files ----------------------------------------------------
    // Creates folder `name` inside `parentDir`; false when the name is not a plain
    // name, the parent lies outside the store, or creation fails.
    bool makeFolder(const QString &parentDir, const QString &name) const;
    // Renames folder `oldName` of `parentDir` to `newName` (plain names only).
    bool renameFolder(const QString &parentDir, const QString &oldName, const QString &newName) const;
    // Deletes folder `name` of `parentDir`: its files, then its sub-folders by the same
    // rule, then itself. Symbolic links are removed, never followed. False when the
    // folder itself could not be removed (what was deleted stays deleted).
    bool removeFolder(const QString &parentDir, const QString &name) const;
    // Writes `map` as `name`.rn38 into `folder` with a fresh record of that name; the
    // file's path, or nullopt when the name is not plain or the write failed.
    std::optional<QString> savePreset(const QString &folder, const QString &name, const tcParamMap &map) const;
    // Writes every clipboard item into `folder` (name + ".rn38") and appends it to the
    // order file. Items whose name is not a plain file name are skipped. Returns the
    // number of files written.
    int pasteIntoFolder(const QString &folder, const tcPresetClipboard &clip) const;

    enum class RenameResult { Ok, Exists, Failed };
    // Renames preset file `oldFile` (a file name in `folder`) to `newName`.rn38, rewrites
    // its header name and renames its order entry.
    RenameResult renamePresetFile(const QString &folder, const QString &oldFile, const QString &newName) const;

    // ---- Packages ---------------------------------------------------------------
    // The first free folder name for a package file: its base name (up to the first
    // "."), then "<base> (2)" … "<base> (9)"; nullopt when all are taken or the base
    // name is empty.
    std::optional<QString> packageFolderName(const QString &pkgFile) const;
    // Creates root/`folderName` and unpacks the package into it. Files written before a
    // failure stay on disk. Record names that are absolute, contain "..", a backslash or
    // a control character, or would otherwise leave the new folder fail the unpack.
    InstallResult unpackPackage(const QString &pkgFile, const QString &folderName) const;
    // packageFolderName, unpackPackage, and on success addPackageName. The folder used
    // goes to `folderOut` when given.
    InstallResult installPackage(const QString &pkgFile, QString *folderOut = nullptr);
    // Writes the package of `folderPath` (the whole tree of preset and order files) to
    // `pkgPath`. 0 on success, -1 when the package file could not be written.
    int buildPackage(const QString &pkgPath, const QString &folderPath) const;

    // Package bytes of a folder tree (what buildPackage writes).
    static QByteArray packageBytes(const QString &folderPath);
    // True for a record name that names a file strictly inside the package folder: not
    // absolute, no ".." component, no backslash or control character.
    static bool isSafeRecordName(const QString &name);

private:
    void writeRegistry(const QStringList &names);

    QString m_root;
    tcIniFile *m_settings;
};
