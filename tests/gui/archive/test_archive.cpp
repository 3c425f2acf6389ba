// Skin archives: unpacking good and hostile archives, and packing through the
// SkinBundler tool followed by unpacking (round trip).
#include "gui/archive/skinarchive.h"

#include "tests/common/smalldisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The reader expects 16 bytes: 4 magic bytes and 12 filler bytes. The "header cut short" case
// keeps only 10 of them.
QByteArray archive_header(const char *magic = "SKIN")
{
    QByteArray h(magic, 4);
    h.append(12, '\x07'); // ignored by the reader
    return h;
}

// One entry; name_len < 0 means "name plus its zero".
QByteArray archive_entry(const QByteArray &name, const QByteArray &data, int name_len = -1, int data_len = -1)
{
    // By default the name length counts the terminating zero, so "skin.xml" gives 9.
    const int n = name_len < 0 ? int(name.size()) + 1 : name_len;
    // An explicit data_len lets the header claim more bytes than actually follow, as in the 1 <<
    // 30 case.
    const uint32_t d = data_len < 0 ? uint32_t(data.size()) : uint32_t(data_len);
    QByteArray e(8, '\0');
    e[0] = '\x5A'; // ignored
    // The entry header is 8 bytes: byte 0 is filler, byte 1 stays zero, bytes 2–3 hold the name
    // length in little-endian order, and bytes 4–7 hold the data length, also little-endian.
    e[2] = char(n & 0xFF);
    e[3] = char(n >> 8);
    for (int i = 0; i < 4; ++i)
        e[4 + i] = char((d >> (8 * i)) & 0xFF);
    // The zero is appended before cutting to n bytes. So n=3 for "abc" drops the zero, n=0 writes
    // no name, and n=10 for "a.txt\0junk" keeps the bytes after the zero.
    QByteArray padded = name;
    padded.append('\0');
    e += padded.left(n);
    e += data;
    return e;
}

bool write_file(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first, so nested paths such as "outer/keep.txt" can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray read_file(const QString &path)
{
    QFile f(path);
    // A missing file reads as "<missing>", so comparisons fail visibly instead of matching empty
    // contents.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file below dir, relative name -> contents.
std::map<std::string, std::string> tree(const QString &dir)
{
    std::map<std::string, std::string> out;
    // Hidden and system files are included, so a stray dot-file written by an unpack still shows
    // up in comparisons.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out[QDir(dir).relativeFilePath(p).toStdString()] = read_file(p).toStdString();
    }
    return out;
}

struct UnpackCase
{
    const char *what;
    QByteArray bytes;
    tcSkinUnpackStatus status;
    std::map<std::string, std::string> files; // expected inside the target
};

class SkinArchiveTest : public ::testing::Test
{
protected:
    // outer/keep.txt sits beside the target so that any write escaping the target changes a tree
    // the tests compare.
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        // <tmp>/outer/target is unpacked into; <tmp>/outer and <tmp> must stay
        // as they are.
        ASSERT_TRUE(QDir().mkpath(target()));
        ASSERT_TRUE(write_file(m_tmp.filePath("outer/keep.txt"), "keep"));
    }
    QString target() const { return m_tmp.filePath("outer/target"); }
    QString archive_path() const { return m_tmp.filePath("a.skin"); }
    QTemporaryDir m_tmp;
};

} // namespace

TEST_F(SkinArchiveTest, UnpackCases)
{
    const QByteArray h = archive_header();
    const QByteArray one = archive_entry("skin.xml", "<skin/>");
    // In "data cut short", 8+8+4 keeps the entry header, the 8-byte name "big.png" with its zero,
    // and 4 of the 10 data bytes. In "name cut short", 8+3 keeps 3 of the 11 name bytes. Both
    // expect truncated with the earlier entry kept. Fewer than 8 trailing bytes, by contrast,
    // count as a normal end.
    const UnpackCase cases[] = {
        {"header only", h, tcSkinUnpackStatus::ok, {}},
        {"magic NIKS", archive_header("NIKS") + one, tcSkinUnpackStatus::bad_archive, {}},
        {"header cut short", h.left(10), tcSkinUnpackStatus::bad_archive, {}},
        {"empty file", QByteArray(), tcSkinUnpackStatus::bad_archive, {}},
        {"two entries",
         h + one + archive_entry("knob.png", QByteArray("\x89PNG\0\1", 6)),
         tcSkinUnpackStatus::ok,
         {{"skin.xml", "<skin/>"}, {"knob.png", std::string("\x89PNG\0\1", 6)}}},
        {"entry header cut short ends normally",
         h + one + QByteArray(5, '\0'),
         tcSkinUnpackStatus::ok,
         {{"skin.xml", "<skin/>"}}},
        {"empty data", h + archive_entry("empty.txt", ""), tcSkinUnpackStatus::ok, {{"empty.txt", ""}}},
        {"data cut short",
         h + one + archive_entry("big.png", "0123456789").left(8 + 8 + 4),
         tcSkinUnpackStatus::truncated,
         {{"skin.xml", "<skin/>"}}},
        {"name cut short",
         h + one + archive_entry("abcdef.png", "").left(8 + 3),
         tcSkinUnpackStatus::truncated,
         {{"skin.xml", "<skin/>"}}},
        {"name without its zero", h + archive_entry("abc", "x", 3), tcSkinUnpackStatus::bad_entry, {}},
        {"zero-length name", h + archive_entry("", "x", 0), tcSkinUnpackStatus::bad_entry, {}},
        {"extra bytes after the zero are ignored",
         h + archive_entry(QByteArray("a.txt\0junk", 10), "A", 10),
         tcSkinUnpackStatus::ok,
         {{"a.txt", "A"}}},
        {"sub-folder", h + archive_entry("img/led.png", "L"), tcSkinUnpackStatus::ok, {{"img/led.png", "L"}}},
        {"same name twice: last wins",
         h + archive_entry("a", "1") + archive_entry("a", "22"),
         tcSkinUnpackStatus::ok,
         {{"a", "22"}}},
    };
    for (const UnpackCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty target, so files from an earlier case are not counted.
        QDir(target()).removeRecursively();
        QDir().mkpath(target());
        ASSERT_TRUE(write_file(archive_path(), c.bytes));
        const tcSkinUnpackResult r = unpack_skin_archive(archive_path(), target());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(tree(target()), c.files);
    }

    // A data length that runs past the end is refused before anything is written.
    QByteArray lying = h + one + archive_entry("huge.png", "abc", -1, 1 << 30);
    ASSERT_TRUE(write_file(archive_path(), lying));
    QDir(target()).removeRecursively();
    QDir().mkpath(target());
    EXPECT_EQ(unpack_skin_archive(archive_path(), target()).status, tcSkinUnpackStatus::truncated);
    EXPECT_EQ(tree(target()), (std::map<std::string, std::string>{{"skin.xml", "<skin/>"}}));
}

TEST_F(SkinArchiveTest, NamesThatLeaveTheFolderAreRefusedAndNothingIsWrittenOutside)
{
    // An absolute name pointing inside outer, which would land beside keep.txt if it were
    // accepted.
    const QByteArray abs = (m_tmp.filePath("outer/abs.txt")).toUtf8();
    const QByteArray names[] = {
        "../keep.txt",
        "../evil.txt",
        "../../evil.txt",
        abs,
        "/evil.txt",
        "a/../../evil.txt",
        "a/..",
        "..",
        ".",
        "./x",
        "a//b",
        "a/",
        "..\\evil.txt",
        "sub\\..\\..\\evil.txt",
        "C:evil.txt",
        "line\nbreak",
        QByteArray("a\x7f", 2),
    };
    // Snapshot of the whole temporary tree, used to detect any file that a bad name writes or
    // changes outside the target.
    const auto outside_before = tree(m_tmp.path());
    for (const QByteArray &name : names) {
        SCOPED_TRACE(name.toStdString());
        QDir(target()).removeRecursively();
        QDir().mkpath(target());
        // A good entry first: it stays, the bad one stops the unpack.
        ASSERT_TRUE(write_file(archive_path(), archive_header() + archive_entry("ok.txt", "ok")
                                                   + archive_entry(name, "EVIL") + archive_entry("after", "x")));
        const tcSkinUnpackResult r = unpack_skin_archive(archive_path(), target());
        EXPECT_EQ(r.status, tcSkinUnpackStatus::bad_entry);
        EXPECT_FALSE(r.ok());
        // Only ok.txt may exist: the bad entry stops the unpack, so "after" is never written.
        EXPECT_EQ(tree(target()), (std::map<std::string, std::string>{{"ok.txt", "ok"}}));
        auto outside_now = tree(m_tmp.path());
        // The good entry and the archive are the only allowed differences. a.skin is dropped from
        // both maps because it is rewritten each round.
        outside_now.erase("outer/target/ok.txt");
        outside_now.erase("a.skin");
        auto expected = outside_before;
        expected.erase("a.skin");
        EXPECT_EQ(outside_now, expected);
    }
}

TEST_F(SkinArchiveTest, LinksInsideTheTargetAreNotFollowed)
{
    const QString outside = m_tmp.filePath("outer");
    // img links to outer and skin.xml links to keep.txt. Writing through either link would reach
    // outside the target, so both names are expected to be refused.
    ASSERT_TRUE(QFile::link(outside, target() + "/img"));
    ASSERT_TRUE(QFile::link(m_tmp.filePath("outer/keep.txt"), target() + "/skin.xml"));
    for (const QByteArray &name : {QByteArray("img/keep.txt"), QByteArray("img/new.txt"), QByteArray("skin.xml")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(write_file(archive_path(), archive_header() + archive_entry(name, "EVIL")));
        EXPECT_EQ(unpack_skin_archive(archive_path(), target()).status, tcSkinUnpackStatus::bad_entry);
        EXPECT_EQ(read_file(m_tmp.filePath("outer/keep.txt")), "keep");
        EXPECT_FALSE(QFileInfo::exists(m_tmp.filePath("outer/new.txt")));
    }

    // Removing the folder removes the links, not what they point at.
    EXPECT_TRUE(remove_skin_folder(target()));
    EXPECT_FALSE(QFileInfo::exists(target()));
    EXPECT_EQ(read_file(m_tmp.filePath("outer/keep.txt")), "keep");
}

TEST_F(SkinArchiveTest, MissingFolderOrArchive)
{
    ASSERT_TRUE(write_file(archive_path(), archive_header()));
    // A missing target gives no_folder and must not be created by the call; a missing archive
    // gives bad_archive.
    EXPECT_EQ(unpack_skin_archive(archive_path(), m_tmp.filePath("nope")).status, tcSkinUnpackStatus::no_folder);
    EXPECT_FALSE(QFileInfo::exists(m_tmp.filePath("nope")));
    EXPECT_EQ(unpack_skin_archive(m_tmp.filePath("nope.skin"), target()).status, tcSkinUnpackStatus::bad_archive);
}

// A skins tree as the program keeps it: <root>/skins/<name>, shared images
// in <root>/skin_images.
class SkinBundlerTest : public SkinArchiveTest
{
protected:
    void SetUp() override
    {
        SkinArchiveTest::SetUp();
        // The packer is looked up in the build's binary folder; without it, every bundler test
        // fails here.
        m_tool = find_skin_bundler({QStringLiteral(RN38_BIN_DIR)});
        ASSERT_FALSE(m_tool.isEmpty()) << "SkinBundler not built in " RN38_BIN_DIR;
        // skin.xml names own.png, shared.png and, through the entity in parts/inc.xml,
        // shared2.bmp, with double quotes, single quotes and spaces around "=". The images folder
        // also holds a different own.png and an unused.png, neither of which should be packed.
        ASSERT_TRUE(write_file(skin() + "/skin.xml", "<!DOCTYPE skin [<!ENTITY inc SYSTEM \"parts/inc.xml\">]>\n"
                                                     "<skin><image id=\"a\" file=\"own.png\"/>\n"
                                                     "<image id='b' file='shared.png' sections=\"6\"/>&inc;</skin>\n"));
        ASSERT_TRUE(write_file(skin() + "/parts/inc.xml", "<image id=\"c\" file = \"shared2.bmp\"/>"));
        ASSERT_TRUE(write_file(skin() + "/own.png", QByteArray("OWN\0\xff", 5)));
        ASSERT_TRUE(write_file(images() + "/shared.png", "SHARED"));
        ASSERT_TRUE(write_file(images() + "/shared2.bmp", "SHARED2"));
        ASSERT_TRUE(write_file(images() + "/own.png", "NOT THIS ONE"));
        ASSERT_TRUE(write_file(images() + "/unused.png", "UNUSED"));
    }
    QString skin() const { return m_tmp.filePath("root/skins/demo"); }
    QString images() const { return m_tmp.filePath("root/skin_images"); }
    QString packed() const { return m_tmp.filePath("root/skins/demo.skin"); }
    QString m_tool;
};

TEST_F(SkinBundlerTest, PackThenUnpackRoundTrip)
{
    const QString results = m_tmp.filePath("skin_bundler_results.txt");
    ASSERT_TRUE(run_skin_bundler(m_tool, skin(), images(), packed(), results, 20000));
    EXPECT_TRUE(read_file(results).contains("shared.png"));

    const QString out = m_tmp.filePath("root/skins/demo_copy");
    ASSERT_TRUE(QDir().mkpath(out));
    const tcSkinUnpackResult r = unpack_skin_archive(packed(), out);
    ASSERT_TRUE(r.ok()) << int(r.status);
    // The expected tree is the skin folder, including parts/inc.xml and its own own.png, plus the
    // two shared images. unused.png is absent, and r.files must equal the number of files.
    auto expected = tree(skin());
    expected["shared.png"] = "SHARED";
    expected["shared2.bmp"] = "SHARED2";
    EXPECT_EQ(tree(out), expected);
    EXPECT_EQ(r.files, int(expected.size()));
}

TEST_F(SkinBundlerTest, FailuresGiveNonZeroAndKeepTheOldArchive)
{
    // "OLD" stands in as an existing archive, which every failed run below must leave untouched.
    ASSERT_TRUE(write_file(packed(), "OLD"));
    // No such skin folder.
    EXPECT_FALSE(run_skin_bundler(m_tool, m_tmp.filePath("root/skins/none"), images(), packed(), {}, 20000));
    EXPECT_EQ(read_file(packed()), "OLD");
    // A folder without "skin.xml".
    ASSERT_TRUE(QFile::remove(skin() + "/skin.xml"));
    EXPECT_FALSE(run_skin_bundler(m_tool, skin(), images(), packed(), {}, 20000));
    EXPECT_EQ(read_file(packed()), "OLD");
    // The tool is only started by an absolute path.
    EXPECT_FALSE(run_skin_bundler(QStringLiteral("SkinBundler"), skin(), images(), packed(), {}, 20000));
}

// A skins folder on a really full disk: the packer fails with a nonzero exit and the old
// archive stays whole; an unpack that runs out of space keeps the old file of that name.
TEST_F(SkinBundlerTest, FullDiskFailsAndKeepsTheOldArchive)
{
    const QString disk = m_tmp.filePath("disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    testfiles::SmallDisk small(disk, 1024);
    // The test is skipped, not failed, where SmallDisk cannot mount its small volume.
    if (!small.mounted())
        GTEST_SKIP() << small.why();
    const QString archive = disk + "/demo.skin";
    ASSERT_TRUE(write_file(archive, "OLD ARCHIVE"));
    ASSERT_TRUE(write_file(disk + "/unpacked/big.png", "OLD IMAGE"));
    // The 256 KiB image is far larger than the 8192 bytes left after fill, so writing the archive
    // runs out of space part way.
    ASSERT_TRUE(write_file(skin() + "/big.png", QByteArray(256 * 1024, 'B')));
    // A little room left: the archive is cut short part way, as a full disk does.
    ASSERT_TRUE(small.fill(8192));

    const QString results = m_tmp.filePath("skin_bundler_results.txt");
    EXPECT_FALSE(run_skin_bundler(m_tool, skin(), images(), archive, results, 20000));
    EXPECT_EQ(read_file(archive), "OLD ARCHIVE");
    EXPECT_TRUE(read_file(results).contains("Failed")) << read_file(results).toStdString();

    // The same archive, packed elsewhere, unpacked onto the full disk.
    const QString elsewhere = m_tmp.filePath("demo.skin");
    // Packed outside the small disk, so this run succeeds and only the unpack meets the full disk.
    ASSERT_TRUE(run_skin_bundler(m_tool, skin(), images(), elsewhere, {}, 20000));
    const tcSkinUnpackResult r = unpack_skin_archive(elsewhere, disk + "/unpacked");
    EXPECT_EQ(r.status, tcSkinUnpackStatus::write_failed);
    EXPECT_EQ(read_file(disk + "/unpacked/big.png"), "OLD IMAGE");
    // Only the filler and the old archive remain in the disk's root, so the failed pack left no
    // partial or temporary file beside the archive.
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), (QStringList{".filler", "demo.skin"}));
}
