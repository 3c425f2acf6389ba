// Skin archives (".skin"): reading, unpacking into a folder, writing, and
// running the external packer. Qt Core only, so tools and tests use it
// without widgets. Owned by nobody (free functions and a stack reader);
// any thread, one archive per call.
//
// Layout, little-endian:
//   header  16 bytes: "SKIN" then 12 bytes the reader ignores
//   entry    8 bytes: 2 ignored, u16 name length n, u32 data length d
//            n bytes name (zero-terminated inside the n bytes), d bytes data
// Entries run to the end of the file; a trailing partial entry header is
// the normal end.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QIODevice;

inline constexpr char kSkinArchiveMagic[4] = {'S', 'K', 'I', 'N'};
inline constexpr int kSkinArchiveHeaderSize = 16;
inline constexpr int kSkinEntryHeaderSize = 8;
inline constexpr char kSkinArchiveSuffix[] = ".skin";
inline constexpr char kSkinImagesFolder[] = "skin_images";

// True when an entry name stays inside the folder it is unpacked into:
// relative, '/' between non-empty components, no "." or ".." component,
// no '\\', ':' or control characters. Names like "/etc/x", "../x",
// "a//b", "a/", "C:x" and "a\\b" are refused.
bool is_safe_entry_name(const QByteArray &name);

enum class tcSkinReadStatus {
    entry,       // next() filled an entry; its data follows
    end,         // no complete entry header left: normal end of the archive
    bad_header,  // short file header or no "SKIN"
    bad_name,    // name not terminated inside its length, or not safe
    truncated,   // name or data runs past the end of the archive
    io_error,    // the archive could not be read
    write_error, // copy_data() could not write to its output
};

// Walks the entries of an archive held by a sequential or random-access
// device. The device must stay open while the reader is used.
class tcSkinArchiveReader
{
public:
    explicit tcSkinArchiveReader(QIODevice &dev);

    // Reads and checks the 16-byte header.
    tcSkinReadStatus open();
    // Reads the next entry header and name; on `entry` name()/size() are set.
    // The entry's data must then be taken with copy_data() or skip_data().
    tcSkinReadStatus next();
    const QByteArray &name() const { return m_name; }
    uint32_t size() const { return m_size; }
    // Copies the current entry's data to out in small blocks.
    tcSkinReadStatus copy_data(QIODevice &out);
    tcSkinReadStatus skip_data();

private:
    QIODevice &m_dev;
    QByteArray m_name;
    uint32_t m_size = 0;
    qint64 m_total = -1; // device size when known (random access), else -1
};

enum class tcSkinUnpackStatus {
    ok,
    no_folder,    // destination folder does not exist
    bad_archive,  // cannot open, short header, not "SKIN"
    bad_entry,    // an entry name would leave the folder or is malformed
    truncated,    // an entry's name or data is cut short
    write_failed, // an entry's file could not be created or written
};

struct tcSkinUnpackResult
{
    tcSkinUnpackStatus status = tcSkinUnpackStatus::ok;
    int files = 0; // entries written
    QString entry; // the entry that stopped the unpack, if any
    bool ok() const { return status == tcSkinUnpackStatus::ok; }
};

// Unpacks every entry of `archive` into the existing folder `folder`,
// overwriting files of the same name. Stops at the first bad entry; files
// written before it stay, a partly written file is removed. Never writes
// outside `folder` (refuses unsafe names and paths through symbolic links).
tcSkinUnpackResult unpack_skin_archive(const QString &archive, const QString &folder);

// Removes a folder with everything in it (links are removed, not followed).
bool remove_skin_folder(const QString &folder);

// One file to put into an archive: its name inside the archive and the file
// it is read from.
struct tcSkinPackItem
{
    QByteArray name;
    QString source;
};

// Files of a skin folder (recursively, sorted, links skipped) plus the
// shared images from `images_folder` that its XML files name in a file="..."
// attribute and that the folder itself lacks. Unsafe names are skipped and
// listed in `skipped` when given.
QList<tcSkinPackItem> collect_skin_files(const QString &skin_folder, const QString &images_folder,
                                         QStringList *skipped = nullptr);

// Writes the archive atomically (an existing archive is replaced only when
// the whole new one was written). False on any error.
bool write_skin_archive(const QString &archive, const QList<tcSkinPackItem> &items, QString *error = nullptr);

// The packer tool: "SkinBundler" here (and "SkinBundler.exe" where that is
// the platform's program name). Looks in each folder in turn; returns the
// absolute path of the first one found, else an empty string.
QString find_skin_bundler(const QStringList &folders);

// Runs the packer by absolute path without a shell:
//   -p -d <skin folder> -i <shared images folder> -f <archive>
// with its standard output going to `results_file`. Waits up to timeout_ms
// for it to finish (then kills it). True when it exited normally with 0.
bool run_skin_bundler(const QString &tool, const QString &skin_folder, const QString &images_folder,
                      const QString &archive, const QString &results_file, int timeout_ms = 60000);
