// Fuzzes skin archive reading and unpacking. Each input is read through the
// entry reader from memory, then unpacked for real into a scratch folder;
// anything written outside that folder aborts.
#include "gui/archive/skinarchive.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// Walks everything below root, hidden and system entries included, and aborts on any path that is
// not the written input file, the target folder or something inside it, or the "outer" folder
// holding the target; a sibling such as root/outer/x therefore aborts.
void check_nothing_outside(const QString &root, const QString &inside, const QString &input)
{
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (p == input || p == inside || p.startsWith(inside + u'/') || p == root + QStringLiteral("/outer"))
            continue;
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    tcSkinArchiveReader reader(buf);
    if (reader.open() == tcSkinReadStatus::entry) {
        // At most 10000 entries per input, so an archive of many tiny entries cannot stall the
        // run, and each name the reader accepts must pass the check the unpacker relies on.
        for (int i = 0; i < 10000 && reader.next() == tcSkinReadStatus::entry; ++i) {
            if (!is_safe_entry_name(reader.name()))
                std::abort();
            if (reader.skip_data() != tcSkinReadStatus::entry)
                break;
        }
    }

    // One scratch folder for the whole run, made on the first call by the static in scratch() and
    // reused by every input.
    QTemporaryDir &tmp = scratch();
    if (!tmp.isValid())
        return 0;
    const QString root = tmp.path();
    const QString target = root + QStringLiteral("/outer/target");
    const QString input = root + QStringLiteral("/in.skin");
    // The previous input's files are removed first, so only what this input unpacks is walked.
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    {
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(bytes);
    }
    unpack_skin_archive(input, target);
    check_nothing_outside(root, target, input);
    return 0;
}
