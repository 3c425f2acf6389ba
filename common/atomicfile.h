// Whole-file replacement that never leaves a truncated or half-written file behind: the
// bytes go to a temporary file in the same folder; every write, the flush, the sync to
// disk and the close are checked, and only then is the temporary file renamed over the
// target. Every file the program, rn38ctl and SkinBundler write goes through here.
// Any thread; callers must not write the same path from two threads at once.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// One replacement in progress. Nothing reaches `path` before commit(); destroying the
// object without a successful commit() removes the temporary file.
class tcAtomicFile final
{
public:
    explicit tcAtomicFile(const QString &path);
    ~tcAtomicFile();

    tcAtomicFile(const tcAtomicFile &) = delete;
    tcAtomicFile &operator=(const tcAtomicFile &) = delete;

    // Creates the temporary file. Fails when the folder is missing or not writable, or
    // when the target exists and is read-only (a read-only file is never replaced).
    bool open();
    // Appends bytes unbuffered. After the first failure every later write and the
    // commit fail too.
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // The temporary file, for code that writes to a QIODevice; its write errors are seen
    // by commit() like those of write().
    QIODevice &device() { return m_tmp; }
    // Flushes, syncs to disk, closes and renames over the target, checking each step.
    // On false the target is as it was and the temporary file is gone.
    bool commit();
    // Why open() or commit() failed, for messages.
    const QString &errorString() const { return m_error; }

private:
    bool fail(const QString &why);

    QString m_target;
    QFile m_tmp;
    bool m_failed = false;
    bool m_committed = false;
    QString m_error;
};

enum class tcLineEnds { Text, Binary };

// Replaces the file at `path` with `bytes`. Text: "\n" line ends, converted to the
// platform's text line end; Binary: written as given. Returns false when any step fails;
// the old file (if any) is then untouched and no temporary file is left.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, tcLineEnds lineEnds = tcLineEnds::Text,
                         QString *error = nullptr);
