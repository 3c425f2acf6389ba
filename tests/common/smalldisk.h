// A really full file system for tests: a tmpfs of a given size mounted over a folder in a
// private mount namespace of the test process (each CTest case runs in its own process,
// and the mount is never seen outside it). Needs root; elsewhere the test skips with the
// reason. Header only; the test's main thread (child processes it starts inherit the mount).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <sched.h>
#include <sys/mount.h>

namespace testfiles {

class SmallDisk
{
public:
    // Mounts a tmpfs of `kib` KiB at the existing, empty folder `path`.
    SmallDisk(const QString &path, int kib) : m_path(path)
    {
        const QByteArray where = QFile::encodeName(path);
        const QByteArray options = "size=" + QByteArray::number(kib) + "k";
        if (::unshare(CLONE_NEWNS) != 0)
            m_why = QStringLiteral("no private mount namespace (unshare: %1)")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
        else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            m_why =
                QStringLiteral("mounts cannot be made private: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        else if (::mount("rn38test", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
            m_why = QStringLiteral("cannot mount a tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        else
            m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    // Why there is no small disk, for the skip message.
    std::string why() const { return "needs root to mount a small tmpfs: " + m_why.toStdString(); }

    // Fills the disk with the file `name` until a write fails, then gives `leaveBytes`
    // back, so that a writer gets that far and then runs out of space. True on success.
    bool fill(qint64 leaveBytes = 0, const QString &name = QStringLiteral(".filler")) const
    {
        QFile f(m_path + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'F');
        for (int i = 0; i < 1 << 20; ++i) // bounded; a 1 MB disk fills after 256 blocks
            if (f.write(block) != block.size())
                break;
        const qint64 size = f.size();
        f.close();
        return leaveBytes <= 0 || QFile::resize(f.fileName(), std::max<qint64>(0, size - leaveBytes));
    }

private:
    QString m_path;
    QString m_why;
    bool m_mounted = false;
};

} // namespace testfiles
