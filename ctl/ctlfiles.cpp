/*
 * Opens a named file without blocking, uses fstat on that same descriptor to confirm it is a
 * regular file within a size limit, and can read it whole. readRegularFile is the reading form of
 * that check.
 */
#include "ctlfiles.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<qint64> checkRegularFile(const QString &path, qint64 maxBytes, QString *error, QByteArray *contents)
{
    auto fail = [&](const QString &why) -> std::optional<qint64> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // O_NONBLOCK: opening a FIFO without a writer, or a device, never waits here.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    QFile file;
    // From here on QFile owns fd through AutoCloseHandle, so every later return closes it in
    // QFile's destructor. Only this failed hand-over closes it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(QStringLiteral("cannot read %1").arg(path));
    }
    struct stat st
    {};
    // The test runs on the open descriptor rather than the path, so the type and size checked
    // belong to the file that is then read.
    if (::fstat(fd, &st) != 0)
        return fail(QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("%1 is not a regular file").arg(path));
    if (st.st_size > maxBytes)
        return fail(
            QStringLiteral("%1 is too large (%2 bytes; at most %3)").arg(path).arg(qint64(st.st_size)).arg(maxBytes));
    if (contents) {
        // A regular file never blocks; it is read whole, but never beyond the limit.
        *contents = file.read(maxBytes + 1);
        if (contents->size() > maxBytes)
            return fail(QStringLiteral("%1 is too large (at most %2 bytes)").arg(path).arg(maxBytes));
        if (file.error() != QFileDevice::NoError)
            return fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    return qint64(st.st_size);
}

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes, QString *error)
{
    QByteArray data;
    if (!checkRegularFile(path, maxBytes, error, &data))
        return std::nullopt;
    return data;
}
