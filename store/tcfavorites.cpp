/*
 * Manages the favourites tree under one root folder: preset files and sub-folders the user edits,
 * plus installed packages whose top folder names are kept in the settings, joined by semicolons.
 * Edits inside the tree check that names are plain file names and that the parent folder lies
 * under the root. A package is a header whose first four bytes hold the package magic, then
 * records that each carry a 2-byte magic, a 2-byte name length, a 4-byte data length, a relative
 * name and the file's bytes with every bit inverted. packageBytes builds one through appendTree,
 * and unpackPackage reverses it after checking each record's name and target path.
 */
#include "tcfavorites.h"

#include "common/atomicfile.h"
#include "common/byteorder.h"
#include "common/tcinifile.h"
#include "model/tcparammap.h"
#include "presetfile.h"
#include "presetorder.h"
#include "storelog.h"
#include "tcpresetclipboard.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("PRESETS");
const QString kKey = QStringLiteral("packages");

// Absolute and normalised, so prefix comparisons with m_root work for paths given relative or with
// "." and ".." parts.
QString cleanAbs(const QString &path) { return QDir::cleanPath(QDir(path).absolutePath()); }

void putLe16(QByteArray &b, quint16 v)
{
    char w[2];
    putU16(w, v);
    b.append(w, 2);
}

void putLe32(QByteArray &b, quint32 v)
{
    char w[4];
    putU32(w, v);
    b.append(w, 4);
}

// Bitwise NOT of every byte; applying it twice restores the data, so packing and unpacking share
// it.
void invert(QByteArray &b)
{
    for (char &c : b)
        c = char(~c);
}

// One folder's records, then its sub-folders', names relative to `base`.
void appendTree(QByteArray &out, const QString &base, const QString &folder)
{
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo &fi : files) {
        const QString name = fi.fileName();
        if (!name.endsWith(QLatin1String(kPresetExtension)) && name != QLatin1String(kPresetOrderFileName))
            continue;
        QFile f(fi.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly))
            continue; // a file that cannot be opened is left out
        QByteArray data;
        while (!f.atEnd()) {
            QByteArray chunk = f.read(tcFavorites::kChunk);
            if (chunk.isEmpty())
                break;
            data += chunk;
        }
        // The record name is the path relative to the packed folder: base "/a/fav" and file
        // "/a/fav/sub/x.rn38" give "sub/x.rn38", skipping the base and its separator.
        const QByteArray rel = fi.absoluteFilePath().mid(base.size() + 1).toLocal8Bit();
        if (rel.size() >= tcFavorites::kMaxRecordName)
            continue; // an installer would refuse it
        invert(data);
        putLe16(out, tcFavorites::kRecordMagic);
        putLe16(out, quint16(rel.size()));
        putLe32(out, quint32(data.size()));
        out += rel;
        out += data;
    }
    // Sub-folders follow the folder's own files and are walked recursively; linked folders are
    // skipped, so the walk stays inside the tree and cannot loop.
    const QFileInfoList dirs = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo &d : dirs)
        appendTree(out, base, d.absoluteFilePath());
}

} // namespace

tcFavorites::tcFavorites(const QString &root, tcIniFile *settings) : m_root(cleanAbs(root)), m_settings(settings) {}

QStringList tcFavorites::packageNames() const
{
    if (!m_settings)
        return {};
    // An absent or empty value gives no names; empty parts between semicolons are dropped.
    return m_settings->getString(kSection, kKey, QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool tcFavorites::isPackageName(const QString &name) const { return !name.isEmpty() && packageNames().contains(name); }

void tcFavorites::writeRegistry(const QStringList &names)
{
    if (!m_settings)
        return;
    m_settings->setText(kSection, kKey, names.join(QLatin1Char(';')));
    m_settings->save();
}

void tcFavorites::addPackageName(const QString &name)
{
    QStringList names = packageNames();
    if (names.contains(name))
        return;
    names.append(name);
    writeRegistry(names);
}

void tcFavorites::removePackageName(const QString &name)
{
    QStringList names = packageNames();
    names.removeAll(name);
    writeRegistry(names);
}

bool tcFavorites::contains(const QString &path) const
{
    const QString p = cleanAbs(path);
    // Comparing against the root plus "/" keeps a sibling such as "/fav2" from matching the root
    // "/fav".
    return p == m_root || p.startsWith(m_root + QLatin1Char('/'));
}

QString tcFavorites::topComponent(const QString &path) const
{
    const QString p = cleanAbs(path);
    if (!p.startsWith(m_root + QLatin1Char('/')))
        return {};
    // The first component below the root: root "/fav" and path "/fav/Pack/sub/x.rn38" give "Pack";
    // a path outside the root or equal to it gives an empty string.
    return p.mid(m_root.size() + 1).section(QLatin1Char('/'), 0, 0);
}

bool tcFavorites::isProtectedPath(const QString &path) const { return isPackageName(topComponent(path)); }

bool tcFavorites::isPackageTopPath(const QString &path) const
{
    const QString top = topComponent(path);
    return isPackageName(top) && cleanAbs(path) == m_root + QLatin1Char('/') + top;
}

bool tcFavorites::makeFolder(const QString &parentDir, const QString &name) const
{
    if (!isPlainFileName(name) || !contains(parentDir))
        return false;
    QDir parent(parentDir);
    return !parent.exists(name) && parent.mkdir(name);
}

bool tcFavorites::renameFolder(const QString &parentDir, const QString &oldName, const QString &newName) const
{
    if (!isPlainFileName(oldName) || !isPlainFileName(newName) || !contains(parentDir))
        return false;
    QDir parent(parentDir);
    if (parent.exists(newName))
        return false;
    return parent.rename(oldName, newName);
}

bool tcFavorites::removeFolder(const QString &parentDir, const QString &name) const
{
    if (!isPlainFileName(name) || !contains(parentDir))
        return false;
    QDir dir(QDir(parentDir).filePath(name));
    const QFileInfo self(dir.absolutePath());
    // A linked folder is removed as a link, so the files it points to are left alone.
    if (self.isSymLink())
        return QFile::remove(dir.absolutePath());
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden, QDir::NoSort))
        QFile::remove(fi.absoluteFilePath());
    // Linked sub-folders are unlinked; real ones are emptied by recursion before this folder's
    // rmdir.
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort)) {
        if (fi.isSymLink())
            QFile::remove(fi.absoluteFilePath());
        else
            removeFolder(dir.absolutePath(), fi.fileName());
    }
    return QDir(parentDir).rmdir(name);
}

std::optional<QString> tcFavorites::savePreset(const QString &folder, const QString &name, const tcParamMap &map) const
{
    if (!contains(folder))
        return std::nullopt;
    const std::optional<QString> path = presetFilePath(folder, name);
    if (!path)
        return std::nullopt;
    // The record is built fresh: only its name and the map's CRCs and counts are set before
    // writing.
    tcPresetEntry record;
    record.setDisplayName(name);
    computeSettingsCrc(map, record.settingsCrc, record.settingsCount);
    computeInputCrc(map, record.inputCrc, record.inputCount);
    if (!writePresetFile(record, map, *path))
        return std::nullopt;
    return path;
}

int tcFavorites::pasteIntoFolder(const QString &folder, const tcPresetClipboard &clip) const
{
    if (!contains(folder))
        return 0;
    int written = 0;
    for (int k = 0; k < clip.count(); ++k) {
        const auto &item = clip.at(k);
        const QString name = item.entry.displayName();
        const std::optional<QString> path = presetFilePath(folder, name);
        if (!path) {
            qCWarning(lcStore) << "preset name not usable as a file name:" << name;
            continue;
        }
        if (!writePresetFile(item.entry, *item.map, *path))
            continue;
        // The order file lists names with the extension; orderAdd ignores a name already listed,
        // so pasting over an existing preset adds no duplicate.
        orderAdd(folder, name + QLatin1String(kPresetExtension));
        ++written;
    }
    return written;
}

tcFavorites::RenameResult tcFavorites::renamePresetFile(const QString &folder, const QString &oldFile,
                                                        const QString &newName) const
{
    if (!contains(folder) || !isPlainFileName(oldFile))
        return RenameResult::Failed;
    const std::optional<QString> newPath = presetFilePath(folder, newName);
    if (!newPath)
        return RenameResult::Failed;
    if (QFileInfo::exists(*newPath))
        return RenameResult::Exists;
    const QString oldPath = QDir(folder).filePath(oldFile);
    if (!QFile::rename(oldPath, *newPath))
        return RenameResult::Failed;
    tcPresetEntry record;
    tcParamMap map;
    // After the move, the file's header still holds the old name, so the file is read back and
    // rewritten with the new one; a failed read leaves the moved file as it is.
    if (readPresetFile(record, map, *newPath) == PRESET_OK) {
        record.setDisplayName(newName);
        writePresetFile(record, map, *newPath);
    }
    // The order entry takes the final file name with its extension, as presetFilePath built it.
    orderRename(folder, oldFile, QFileInfo(*newPath).fileName());
    return RenameResult::Ok;
}

std::optional<QString> tcFavorites::packageFolderName(const QString &pkgFile) const
{
    // The file name up to its first dot: "Jazz.v2.bin" gives "Jazz"; a name starting with a dot
    // gives an empty base, which isPlainFileName refuses.
    const QString base = QFileInfo(pkgFile).fileName().section(QLatin1Char('.'), 0, 0);
    if (!isPlainFileName(base))
        return std::nullopt;
    QDir root(m_root);
    for (int n = 1; n <= 9; ++n) {
        // Tries "Jazz", then "Jazz (2)" up to "Jazz (9)"; a name is free only when it is neither
        // registered nor present on disk, and after nine tries the install is refused.
        const QString candidate = n == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n);
        if (!isPackageName(candidate) && !root.exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

bool tcFavorites::isSafeRecordName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(name))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    // Any ".." component is refused outright, even one that cleanPath would fold away, such as
    // "a/../b".
    for (const QString &p : name.split(QLatin1Char('/')))
        if (p == QLatin1String(".."))
            return false;
    // What is left must name a file strictly inside the folder ("sub/." does not).
    const QString clean = QDir::cleanPath(name);
    if (clean.isEmpty() || clean == QLatin1String(".") || clean.startsWith(QLatin1String("../")))
        return false;
    // A colon names a drive or a stream on some systems: refused everywhere, so a
    // package installs the same wherever it is opened.
    return !name.contains(QLatin1Char(':'));
}

tcFavorites::InstallResult tcFavorites::unpackPackage(const QString &pkgFile, const QString &folderName) const
{
    if (!isPlainFileName(folderName))
        return InstallResult::Failed;
    QDir root(m_root);
    // mkdir fails when the folder already exists, so a package never installs into an existing
    // folder.
    if (!root.mkdir(folderName))
        return InstallResult::Failed;
    const QString target = cleanAbs(root.filePath(folderName));

    QFile in(pkgFile);
    if (!in.open(QIODevice::ReadOnly))
        return InstallResult::Failed;
    const QByteArray header = in.read(kPackageHeaderSize);
    // Only the first four header bytes are checked; the rest of the header is skipped.
    if (header.size() < kPackageHeaderSize || getU32(header.constData()) != kPackageMagic)
        return InstallResult::NotAPackage;

    while (!in.atEnd()) {
        const QByteArray head = in.read(kRecordHeadSize);
        if (head.size() < kRecordHeadSize || getU16(head.constData()) != kRecordMagic)
            return InstallResult::Failed;
        const int nameLength = getU16(head.constData() + 2);
        const quint32 dataLength = getU32(head.constData() + 4);
        if (nameLength >= kMaxRecordName)
            return InstallResult::Failed;
        const QByteArray rawName = in.read(nameLength);
        if (rawName.size() < nameLength || rawName.contains('\0'))
            return InstallResult::Failed;
        const QString name = QString::fromLocal8Bit(rawName);
        if (!isSafeRecordName(name)) {
            qCWarning(lcStore) << "package record name refused:" << name;
            return InstallResult::Failed;
        }
        const QString path = QDir::cleanPath(target + QLatin1Char('/') + name);
        // After cleaning, the path must still lie strictly inside the new folder: "sub/x.rn38"
        // passes, while a name that resolves to the folder itself or above it fails.
        if (!path.startsWith(target + QLatin1Char('/')))
            return InstallResult::Failed;
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return InstallResult::Failed;
        // The new tree holds only folders made here; a parent that resolves elsewhere
        // is refused all the same.
        const QString parent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
        const QString top = QFileInfo(target).canonicalFilePath();
        // Both sides are canonical, so a parent reached through a link is compared by where it
        // really is.
        if (parent != top && !parent.startsWith(top + QLatin1Char('/')))
            return InstallResult::Failed;
        QByteArray data;
        quint32 left = dataLength;
        while (left > 0) {
            // Data is read in pieces of at most kChunk bytes, so a large declared length is held
            // only as far as the file really supplies it.
            const QByteArray chunk = in.read(qint64(std::min<quint32>(left, kChunk)));
            if (chunk.isEmpty())
                break;
            data += chunk;
            left -= quint32(chunk.size());
        }
        if (left > 0)
            return InstallResult::Failed; // the package ends inside the record
        invert(data);
        // A record whose path is already a folder, or that cannot be written, fails the install;
        // earlier records stay written.
        if (QFileInfo(path).isDir() || !writeFileAtomically(path, data, tcLineEnds::Binary))
            return InstallResult::Failed;
    }
    return InstallResult::Ok;
}

tcFavorites::InstallResult tcFavorites::installPackage(const QString &pkgFile, QString *folderOut)
{
    const std::optional<QString> folder = packageFolderName(pkgFile);
    if (!folder)
        return InstallResult::Failed;
    if (folderOut)
        *folderOut = *folder;
    const InstallResult r = unpackPackage(pkgFile, *folder);
    // Only a complete install is registered as a package, which makes its tree protected.
    if (r == InstallResult::Ok)
        addPackageName(*folder);
    return r;
}

QByteArray tcFavorites::packageBytes(const QString &folderPath)
{
    QByteArray out(kPackageHeaderSize, '\0');
    // The folder is both base and start, so record names are relative to it and the folder's own
    // name is not stored.
    appendTree(out, cleanAbs(folderPath), cleanAbs(folderPath));
    QByteArray magic;
    putLe32(magic, kPackageMagic);
    out.replace(0, 4, magic);
    return out;
}

int tcFavorites::buildPackage(const QString &pkgPath, const QString &folderPath) const
{
    // A package is binary: written whole through a temporary file, without line-end
    // conversion; the old package stays unless the new one is complete on disk.
    QString error;
    if (!writeFileAtomically(pkgPath, packageBytes(folderPath), tcLineEnds::Binary, &error)) {
        qCWarning(lcStore) << "package not built:" << error;
        return -1;
    }
    return 0;
}
