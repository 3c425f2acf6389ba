/*
 * Reads, unpacks and writes the .skin format laid out in the header, and runs the external packer.
 * tcSkinArchiveReader walks entries from one device: open() checks the file header, and each
 * next() must be followed by copy_data() or skip_data() before the next entry header, since they
 * share the device position and m_size. unpack_skin_archive drives the reader, checking every name
 * with is_safe_entry_name and every path with prepare_entry_path before writing through
 * tcAtomicFile. collect_skin_files and write_skin_archive form the reverse path, building an item
 * list and writing header, entry headers, names and data in that order.
 */
#include "skinarchive.h"

#include "common/atomicfile.h"
#include "common/byteorder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <array>
#include <cstring>

namespace {

Q_LOGGING_CATEGORY(lcSkinArchive, "rn38.skin", QtWarningMsg)

constexpr qint64 kCopyBlock = 64 * 1024;

// Reads exactly n bytes unless the device ends first; returns the count read
// or -1 on a read error.
qint64 read_full(QIODevice &dev, char *buf, qint64 n)
{
    qint64 got = 0;
    while (got < n) {
        const qint64 r = dev.read(buf + got, n - got);
        if (r < 0)
            return -1;
        // A short count without error means the device ended; on a sequential device
        // waitForReadyRead(0) only checks without waiting, so a pipe with nothing delivered yet
        // counts as ended.
        if (r == 0) {
            // A sequential device may simply have nothing buffered yet.
            if (!dev.isSequential() || !dev.waitForReadyRead(0))
                break;
            continue;
        }
        got += r;
    }
    return got;
}

// Reads the `size` bytes of entry data left in `in`, passing them to `out` when given;
// `size` drops to 0 once they are all through.
tcSkinReadStatus read_data(QIODevice &in, uint32_t &size, QIODevice *out)
{
    // A 64 KiB block per call; longer data moves in several rounds.
    std::array<char, kCopyBlock> buf;
    qint64 left = size;
    while (left > 0) {
        const qint64 want = std::min<qint64>(left, buf.size());
        const qint64 got = read_full(in, buf.data(), want);
        if (got < 0)
            return tcSkinReadStatus::io_error;
        // Bytes already read are passed on before a short read is reported.
        if (out && got > 0 && out->write(buf.data(), got) != got)
            return tcSkinReadStatus::write_error;
        // got below want means the archive ended inside the data, e.g. d = 100 with 40 bytes left
        // writes those 40 and returns truncated.
        if (got < want)
            return tcSkinReadStatus::truncated;
        left -= got;
    }
    // Only full success clears the caller's size; on any failure it keeps its original length.
    size = 0;
    return tcSkinReadStatus::entry;
}

} // namespace

bool is_safe_entry_name(const QByteArray &name)
{
    if (name.isEmpty() || name.startsWith('/'))
        return false;
    // Splitting on '/' yields an empty part for a leading, trailing or doubled slash, so "a/" and
    // "a//b" fail here; "a/b.png" gives "a" and "b.png" and passes.
    for (const QByteArray &part : name.split('/')) {
        if (part.isEmpty() || part == "." || part == "..")
            return false;
        for (char c : part) {
            const auto u = uint8_t(c);
            // Bytes 0x80 and up pass, so UTF-8 names with non-ASCII letters are accepted; NUL is
            // below 0x20 and refused.
            if (u < 0x20 || u == 0x7F || c == '\\' || c == ':')
                return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Reader

tcSkinArchiveReader::tcSkinArchiveReader(QIODevice &dev) : m_dev(dev) {}

tcSkinReadStatus tcSkinArchiveReader::open()
{
    std::array<char, kSkinArchiveHeaderSize> head{};
    const qint64 got = read_full(m_dev, head.data(), head.size());
    if (got < 0)
        return tcSkinReadStatus::io_error;
    // A file shorter than 16 bytes is a bad header rather than an empty archive; the 12 bytes
    // after the magic are not checked.
    if (got < kSkinArchiveHeaderSize || std::memcmp(head.data(), kSkinArchiveMagic, 4) != 0)
        return tcSkinReadStatus::bad_header;
    // Only a random-access device gives a total, which next() uses to reject data lengths beyond
    // the file.
    m_total = m_dev.isSequential() ? -1 : m_dev.size();
    return tcSkinReadStatus::entry;
}

tcSkinReadStatus tcSkinArchiveReader::next()
{
    // Cleared first so name() and size() are empty after every non-entry result.
    m_name.clear();
    m_size = 0;
    std::array<char, kSkinEntryHeaderSize> head{};
    const qint64 got = read_full(m_dev, head.data(), head.size());
    if (got < 0)
        return tcSkinReadStatus::io_error;
    // Fewer than 8 bytes, zero at a clean end of file included, is the normal end.
    if (got < kSkinEntryHeaderSize)
        return tcSkinReadStatus::end;
    const uint16_t name_len = getU16(head.data() + 2);
    const uint32_t data_len = getU32(head.data() + 4);

    // name_len is at most 65535, bounding this buffer; a name_len of 0 leaves no room for the zero
    // and ends in bad_name.
    QByteArray raw(name_len, Qt::Uninitialized);
    const qint64 name_got = read_full(m_dev, raw.data(), name_len);
    if (name_got < 0)
        return tcSkinReadStatus::io_error;
    if (name_got < name_len)
        return tcSkinReadStatus::truncated;
    // The name stops at its first zero and later bytes inside the n are dropped, e.g. n = 8
    // holding "a.png" and three zeros gives "a.png".
    const qsizetype zero = raw.indexOf('\0');
    if (zero < 0)
        return tcSkinReadStatus::bad_name;
    raw.truncate(zero);
    if (!is_safe_entry_name(raw))
        return tcSkinReadStatus::bad_name;
    // Refuse data that cannot be there before anything is written.
    if (m_total >= 0 && m_dev.pos() + qint64(data_len) > m_total)
        return tcSkinReadStatus::truncated;
    m_name = raw;
    m_size = data_len;
    return tcSkinReadStatus::entry;
}

tcSkinReadStatus tcSkinArchiveReader::copy_data(QIODevice &out) { return read_data(m_dev, m_size, &out); }

tcSkinReadStatus tcSkinArchiveReader::skip_data()
{
    // A random-access device jumps over the data by seeking, after checking it fits in the file; a
    // sequential one reads and drops it in blocks.
    if (!m_dev.isSequential()) {
        if (m_dev.pos() + qint64(m_size) > m_dev.size())
            return tcSkinReadStatus::truncated;
        if (!m_dev.seek(m_dev.pos() + m_size))
            return tcSkinReadStatus::io_error;
        m_size = 0;
        return tcSkinReadStatus::entry;
    }
    return read_data(m_dev, m_size, nullptr);
}

// ---------------------------------------------------------------------------
// Unpack

namespace {

// Makes the parent folders of `name` below `root`, refusing any existing
// component that is a link or not a folder. Returns the file's path or an
// empty string.
QString prepare_entry_path(const QString &root, const QString &name, bool *refused)
{
    *refused = false;
    const QStringList parts = name.split(u'/');
    QString path = root;
    // Every component but the last must be a folder, made when missing; each prefix is checked as
    // it is built, so an existing link anywhere on the path stops the entry instead of being
    // followed.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += u'/' + parts[i];
        const QFileInfo fi(path);
        if (fi.isSymLink()) {
            *refused = true;
            return {};
        }
        if (fi.exists()) {
            // An existing non-folder component returns empty without setting refused, which the
            // caller reports as write_failed.
            if (!fi.isDir())
                return {};
            continue;
        }
        if (!QDir().mkdir(path))
            return {};
    }
    path += u'/' + parts.last();
    const QFileInfo target(path);
    if (target.isSymLink()) {
        *refused = true;
        return {};
    }
    // A folder at the file's own path fails the same way; an existing regular file is allowed and
    // later replaced.
    if (target.exists() && !target.isFile())
        return {};
    return path;
}

} // namespace

tcSkinUnpackResult unpack_skin_archive(const QString &archive, const QString &folder)
{
    tcSkinUnpackResult res;
    const QFileInfo dir_info(folder);
    if (!dir_info.isDir()) {
        res.status = tcSkinUnpackStatus::no_folder;
        return res;
    }
    // The canonical path resolves links in the destination itself, so folder may be reached
    // through a link while paths below it may not.
    const QString root = dir_info.canonicalFilePath();

    QFile in(archive);
    if (!in.open(QIODevice::ReadOnly)) {
        res.status = tcSkinUnpackStatus::bad_archive;
        return res;
    }
    tcSkinArchiveReader reader(in);
    if (reader.open() != tcSkinReadStatus::entry) {
        res.status = tcSkinUnpackStatus::bad_archive;
        return res;
    }

    for (;;) {
        const tcSkinReadStatus st = reader.next();
        // The end returns with status still ok and files counting the entries written.
        if (st == tcSkinReadStatus::end)
            return res;
        if (st != tcSkinReadStatus::entry) {
            // Every other non-entry status, io_error included, is reported as truncated.
            res.status =
                st == tcSkinReadStatus::bad_name ? tcSkinUnpackStatus::bad_entry : tcSkinUnpackStatus::truncated;
            qCWarning(lcSkinArchive, "skin archive %s: bad entry after %d files", qPrintable(archive), res.files);
            return res;
        }
        const QString name = QString::fromUtf8(reader.name());
        // Set before writing so a failure leaves the offending name in the result; cleared after a
        // successful commit.
        res.entry = name;
        bool refused = false;
        const QString path = prepare_entry_path(root, name, &refused);
        if (path.isEmpty()) {
            res.status = refused ? tcSkinUnpackStatus::bad_entry : tcSkinUnpackStatus::write_failed;
            qCWarning(lcSkinArchive, "skin archive %s: cannot write entry \"%s\"", qPrintable(archive),
                      qPrintable(name));
            return res;
        }
        // A file of the same name is replaced only by a complete entry.
        tcAtomicFile out(path);
        if (!out.open()) {
            res.status = tcSkinUnpackStatus::write_failed;
            return res;
        }
        const tcSkinReadStatus copied = reader.copy_data(out.device());
        // On any failure the function returns without commit.
        if (copied != tcSkinReadStatus::entry) {
            res.status = copied == tcSkinReadStatus::write_error ? tcSkinUnpackStatus::write_failed
                                                                 : tcSkinUnpackStatus::truncated;
            return res;
        }
        if (!out.commit()) {
            res.status = tcSkinUnpackStatus::write_failed;
            return res;
        }
        ++res.files;
        res.entry.clear();
    }
}

bool remove_skin_folder(const QString &folder)
{
    QDir dir(folder);
    // A missing folder counts as already removed.
    if (!dir.exists())
        return true;
    return dir.removeRecursively();
}

// ---------------------------------------------------------------------------
// Pack

QList<tcSkinPackItem> collect_skin_files(const QString &skin_folder, const QString &images_folder, QStringList *skipped)
{
    QList<tcSkinPackItem> items;
    const QDir root(skin_folder);
    // NoSymLinks keeps linked files and folders out; names are paths relative to the skin folder,
    // e.g. "sub/a.png".
    QDirIterator it(skin_folder, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray name = root.relativeFilePath(path).toUtf8();
        if (!is_safe_entry_name(name)) {
            if (skipped)
                skipped->append(QString::fromUtf8(name));
            continue;
        }
        items.append({name, path});
    }
    // Sorted by byte-wise name so the same folder gives the same entry order.
    std::sort(items.begin(), items.end(),
              [](const tcSkinPackItem &a, const tcSkinPackItem &b) { return a.name < b.name; });

    if (images_folder.isEmpty())
        return items;
    // Shared images: every file="..." value of the skin's XML files that the
    // folder itself lacks but the shared folder holds.
    static const QRegularExpression file_attr(QStringLiteral(R"re((?<![\w-])file\s*=\s*(?:"([^"]*)"|'([^']*)'))re"));
    QSet<QByteArray> have;
    for (const tcSkinPackItem &item : items)
        have.insert(item.name);
    QList<tcSkinPackItem> shared;
    for (const tcSkinPackItem &item : std::as_const(items)) {
        if (!item.name.endsWith(".xml"))
            continue;
        QFile f(item.source);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        // Group 1 holds a double-quoted value and group 2 a single-quoted one; the lookbehind
        // keeps names merely ending in file, such as data-file, from matching.
        for (auto m = file_attr.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            const QString value = match.captured(1).isNull() ? match.captured(2) : match.captured(1);
            const QByteArray name = value.toUtf8();
            // have holds the folder's names and every shared image already added, so an image
            // named by several XML files is packed once.
            if (name.isEmpty() || have.contains(name))
                continue;
            if (!is_safe_entry_name(name)) {
                if (skipped)
                    skipped->append(value);
                continue;
            }
            // The value is looked up below images_folder as written, so file="icons/x.png" reads
            // images_folder/icons/x.png and becomes entry "icons/x.png".
            const QFileInfo src(QDir(images_folder).filePath(value));
            if (!src.isFile() || src.isSymLink())
                continue;
            have.insert(name);
            shared.append({name, src.absoluteFilePath()});
        }
    }
    // Shared images follow the sorted folder files, in the order the XML files name them.
    items += shared;
    return items;
}

bool write_skin_archive(const QString &archive, const QList<tcSkinPackItem> &items, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // The old archive stays until the new one is complete on disk.
    tcAtomicFile out(archive);
    if (!out.open())
        return fail(out.errorString());

    std::array<char, kSkinArchiveHeaderSize> head{};
    std::memcpy(head.data(), kSkinArchiveMagic, 4);
    putU32(head.data() + 4, 1); // format version, informational
    // Entry count at bytes 8 to 11; the reader ignores it like the version.
    putU32(head.data() + 8, uint32_t(items.size()));
    if (!out.write(head.data(), head.size()))
        return fail(out.errorString());

    std::array<char, kCopyBlock> buf;
    for (const tcSkinPackItem &item : items) {
        if (!is_safe_entry_name(item.name))
            return fail(QStringLiteral("unsafe entry name %1").arg(QString::fromUtf8(item.name)));
        // The stored length includes the zero, so names up to 65534 bytes fit the 16-bit field.
        if (item.name.size() + 1 > 0xFFFF)
            return fail(QStringLiteral("entry name too long"));
        QFile src(item.source);
        if (!src.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(item.source));
        const qint64 size = src.size();
        // The data length field is 32-bit, so larger files are refused.
        if (size > qint64(UINT32_MAX))
            return fail(QStringLiteral("%1 is too large").arg(item.source));

        std::array<char, kSkinEntryHeaderSize> eh{};
        putU16(eh.data() + 2, uint16_t(item.name.size() + 1));
        putU32(eh.data() + 4, uint32_t(size));
        if (!out.write(eh.data(), eh.size())
            || !out.write(item.name.constData(), item.name.size() + 1)) // with its zero
            return fail(out.errorString());

        qint64 copied = 0;
        // The copy is bounded by the size taken at opening: a file that shrank leaves copied short
        // and fails, one that grew is cut at the stored length.
        while (copied < size) {
            const qint64 got = src.read(buf.data(), std::min<qint64>(buf.size(), size - copied));
            if (got <= 0)
                break;
            if (!out.write(buf.data(), got))
                return fail(out.errorString());
            copied += got;
        }
        if (copied != size)
            return fail(QStringLiteral("%1 changed while packing").arg(item.source));
    }
    if (!out.commit())
        return fail(out.errorString());
    return true;
}

// ---------------------------------------------------------------------------
// The packer tool

QString find_skin_bundler(const QStringList &folders)
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("SkinBundler.exe");
#else
    const QString name = QStringLiteral("SkinBundler");
#endif
    for (const QString &folder : folders) {
        // Empty entries are skipped so they do not make the search look in the current folder.
        if (folder.isEmpty())
            continue;
        const QFileInfo fi(QDir(folder).filePath(name));
        if (fi.isFile() && fi.isExecutable())
            return fi.absoluteFilePath();
    }
    return {};
}

bool run_skin_bundler(const QString &tool, const QString &skin_folder, const QString &images_folder,
                      const QString &archive, const QString &results_file, int timeout_ms)
{
    // Only an absolute path is run, so the program started does not depend on the current folder
    // or a search path.
    if (tool.isEmpty() || !QFileInfo(tool).isAbsolute())
        return false;
    QProcess proc;
    proc.setProgram(tool);
    proc.setArguments({QStringLiteral("-p"), QStringLiteral("-d"), QFileInfo(skin_folder).absoluteFilePath(),
                       QStringLiteral("-i"), QFileInfo(images_folder).absoluteFilePath(), QStringLiteral("-f"),
                       QFileInfo(archive).absoluteFilePath()});
    // Standard error is discarded; standard output stays buffered for the report written below.
    proc.setStandardErrorFile(QProcess::nullDevice());
    proc.start();
    if (!proc.waitForStarted(10000)) {
        qCWarning(lcSkinArchive, "cannot start %s", qPrintable(tool));
        return false;
    }
    // After a timeout the tool is killed and given up to 2 s to exit; ok stays false.
    bool ok = proc.waitForFinished(timeout_ms);
    if (!ok) {
        proc.kill();
        proc.waitForFinished(2000);
        qCWarning(lcSkinArchive, "%s did not finish in time", qPrintable(tool));
    }
    // Success needs a normal exit with code 0; a crash fails whatever its code.
    ok = ok && proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
    // The tool's report (a few lines per file) is kept like every file the program writes;
    // a report that cannot be written does not undo a packed archive.
    if (!results_file.isEmpty() && !writeFileAtomically(results_file, proc.readAllStandardOutput(), tcLineEnds::Binary))
        qCWarning(lcSkinArchive, "cannot write %s", qPrintable(results_file));
    return ok;
}
