#include "atomicfile.h"

#include <cstdio>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

bool syncToDisk(QFile &file)
{
#if defined(_WIN32)
    return _commit(file.handle()) == 0;
#elif defined(__APPLE__)
    return ::fsync(file.handle()) == 0;
#else
    return ::fdatasync(file.handle()) == 0;
#endif
}

// Renames `from` over `to` in one step (the old `to`, if any, is replaced). File names go
// to the system unconverted, whatever the program's locale.
bool replaceFile(const QString &from, const QString &to)
{
#if defined(_WIN32)
    return MoveFileExW(reinterpret_cast<LPCWSTR>(from.utf16()), reinterpret_cast<LPCWSTR>(to.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

// Creates a fresh temporary file beside `target` (never an existing one).
bool openTemporary(const QFileInfo &target, QFile &tmp)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = target.absolutePath() + QLatin1String("/.") + target.fileName()
            + QLatin1String(".tmp") + QString::number(QRandomGenerator::global()->generate(), 36);
        tmp.setFileName(name);
        if (tmp.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        if (QFileInfo::exists(name))
            continue; // name taken: try another
        return false;  // folder missing or not writable
    }
    return false;
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QFileInfo target(path);
    // Replace the file a symbolic link points at, not the link.
    if (target.isSymLink())
        target = QFileInfo(target.symLinkTarget());

    QFile tmp;
    if (!openTemporary(target, tmp))
        return false;

#if defined(_WIN32)
    QByteArray data = bytes;
    data.replace("\n", "\r\n");
#else
    const QByteArray &data = bytes;
#endif
    bool ok = tmp.write(data) == data.size() && tmp.flush() && syncToDisk(tmp);
    if (ok && target.exists())
        ok = tmp.setPermissions(QFile::permissions(target.absoluteFilePath()));
    tmp.close();
    ok = ok && tmp.error() == QFileDevice::NoError;

    ok = ok && replaceFile(tmp.fileName(), target.absoluteFilePath());
    if (!ok)
        tmp.remove();
    return ok;
}
