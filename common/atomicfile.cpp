#include "atomicfile.h"

#include <cstdio>

#include <QFileInfo>
#include <QRandomGenerator>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

bool syncToDisk(QFile &file)
{
#if defined(_WIN32)
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// Makes a finished rename durable: the folder's entry is synced too. Best effort, as
// some file systems refuse to sync a folder; the rename itself has already succeeded.
void syncFolder(const QString &folder)
{
#if !defined(_WIN32)
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

// Renames `from` over `to` in one step (the old `to`, if any, is replaced). File names go
// to the system unconverted, whatever the program's locale.
bool replaceFile(const QString &from, const QString &to)
{
#if defined(_WIN32)
    return MoveFileExW(reinterpret_cast<LPCWSTR>(from.utf16()), reinterpret_cast<LPCWSTR>(to.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
           != 0;
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

// A file the user made read-only stays as it is, whoever runs the program (permission
// bits bind root only through this check).
bool isReadOnly(const QFileInfo &target)
{
    constexpr auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return !target.isWritable() || !(target.permissions() & anyWrite);
}

} // namespace

tcAtomicFile::tcAtomicFile(const QString &path)
{
    QFileInfo target(path);
    // Replace the file a symbolic link points at, not the link.
    if (target.isSymLink())
        target = QFileInfo(target.symLinkTarget());
    m_target = target.absoluteFilePath();
}

tcAtomicFile::~tcAtomicFile()
{
    if (!m_committed && !m_tmp.fileName().isEmpty()) {
        m_tmp.close();
        m_tmp.remove();
    }
}

bool tcAtomicFile::fail(const QString &why)
{
    if (!m_failed)
        m_error = why;
    m_failed = true;
    return false;
}

bool tcAtomicFile::open()
{
    const QFileInfo target(m_target);
    if (target.isDir())
        return fail(QStringLiteral("%1 is a folder").arg(m_target));
    if (target.exists() && isReadOnly(target))
        return fail(QStringLiteral("%1 is read-only").arg(m_target));
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = target.absolutePath() + QLatin1String("/.") + target.fileName() + QLatin1String(".tmp")
                             + QString::number(QRandomGenerator::global()->generate(), 36);
        m_tmp.setFileName(name);
        if (m_tmp.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return true;
        if (!QFileInfo::exists(name))
            break; // folder missing or not writable
    }
    m_tmp.setFileName(QString());
    return fail(QStringLiteral("cannot create a file in %1").arg(target.absolutePath()));
}

bool tcAtomicFile::write(const char *data, qint64 size)
{
    if (m_failed || !m_tmp.isOpen())
        return fail(QStringLiteral("cannot write %1").arg(m_target));
    if (size > 0 && m_tmp.write(data, size) != size)
        return fail(QStringLiteral("cannot write %1: %2").arg(m_target, m_tmp.errorString()));
    return true;
}

bool tcAtomicFile::commit()
{
    if (m_failed || !m_tmp.isOpen())
        return fail(QStringLiteral("cannot write %1").arg(m_target));
    // Writes made through device() report here.
    if (m_tmp.error() != QFileDevice::NoError)
        return fail(QStringLiteral("cannot write %1: %2").arg(m_target, m_tmp.errorString()));
    if (!m_tmp.flush() || !syncToDisk(m_tmp))
        return fail(QStringLiteral("cannot write %1 to disk").arg(m_target));
    const QFileInfo target(m_target);
    if (target.exists() && !m_tmp.setPermissions(target.permissions()))
        return fail(QStringLiteral("cannot keep the permissions of %1").arg(m_target));
    m_tmp.close();
    if (m_tmp.error() != QFileDevice::NoError)
        return fail(QStringLiteral("cannot write %1: %2").arg(m_target, m_tmp.errorString()));
    if (!replaceFile(m_tmp.fileName(), m_target))
        return fail(QStringLiteral("cannot replace %1").arg(m_target));
    m_committed = true;
    syncFolder(target.absolutePath());
    return true;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, tcLineEnds lineEnds, QString *error)
{
    tcAtomicFile out(path);
#if defined(_WIN32)
    QByteArray data = bytes;
    if (lineEnds == tcLineEnds::Text)
        data.replace("\n", "\r\n");
#else
    Q_UNUSED(lineEnds);
    const QByteArray &data = bytes;
#endif
    const bool ok = out.open() && out.write(data) && out.commit();
    if (!ok && error)
        *error = out.errorString();
    return ok;
}
