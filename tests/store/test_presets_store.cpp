// The favourites store on disk: package build and install, damaged packages, record
// names that try to leave the package folder, the registry and protection, folders and
// file renames.

#include "common/tcinifile.h"
#include "model/tcparammap.h"
#include "store/presetfile.h"
#include "store/presetorder.h"
#include "store/tcfavorites.h"
#include "store/tcpresetclipboard.h"
#include "tests/common/smalldisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Packs a 16-bit value low byte first, so 0xABCD becomes the bytes CD AB. The hand-cut record head
// "\xCD\xAB\x05" in the damaged-package test depends on this order.
QByteArray le16(quint16 v)
{
    QByteArray b;
    b.append(char(v & 0xFF)).append(char(v >> 8));
    return b;
}
// Low half first, through le16, so 0xAAAABBBB becomes BB BB AA AA. This is the magic byte order
// that the built package must start with.
QByteArray le32(quint32 v) { return le16(quint16(v & 0xFFFF)) + le16(quint16(v >> 16)); }
// Flips every bit of each byte. record() stores payloads this way, and install must flip them
// back: the installed sub/b.rn38 is compared with the plain bytes of b.
QByteArray inverted(QByteArray b)
{
    for (char &c : b)
        c = char(~c);
    return b;
}
// A package header is 16 bytes, the four magic bytes and then twelve zeros. A file of only the
// four magic bytes is rejected as NotAPackage.
QByteArray header() { return le32(0xAAAABBBB) + QByteArray(12, '\0'); }
// Record layout: a 2-byte record magic, a 2-byte name length, a 4-byte data length, the name, then
// the inverted data. The head is therefore 8 bytes. For example, record("c.rn38", a) is 8 + 6 + 21
// = 35 bytes, so cutting it to 20 keeps only 6 bytes of data.
QByteArray record(const QByteArray &name, const QByteArray &data)
{
    return le16(0xABCD) + le16(quint16(name.size())) + le32(quint32(data.size())) + name + inverted(data);
}
// Succeeds only when the file opens and every byte is written, so a short write also counts as a
// failure.
bool writeBytes(const QString &path, const QByteArray &b)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
}
// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Every file below `dir`, relative, sorted.
QStringList filesBelow(const QString &dir)
{
    // Hidden is included so that dot files such as the disk filler appear in the listing. Paths
    // come out as "live/deep/Warm.rn38", and sorting makes list comparisons independent of
    // iteration order.
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Each test gets a fresh favourites root at work/presets/favorites and an ini file beside it. ini
// is declared before fav, so it is destroyed after fav, which holds its raw pointer.
struct Store : ::testing::Test
{
    QTemporaryDir tmp;
    QString work, root;
    std::unique_ptr<tcIniFile> ini;
    std::unique_ptr<tcFavorites> fav;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        work = tmp.filePath("work");
        root = work + "/presets/favorites";
        // The root must exist before tcFavorites is built on it.
        ASSERT_TRUE(QDir().mkpath(root));
        ini = std::make_unique<tcIniFile>(work + "/PX7QT.ini");
        fav = std::make_unique<tcFavorites>(root, ini.get());
    }
    // A folder tree of two levels with preset files and order files.
    QString makeTree(const QString &name)
    {
        // Each of the three folder levels gets the same two presets and an order file. notes.txt
        // at the top is the one file a built package must leave out.
        const QString top = tmp.filePath(name);
        QDir().mkpath(top + "/live/deep");
        tcParamMap map;
        map.setFloat(PID_PEQ_1_LIFT, 0, 3.5f, ORIGIN_USER);
        for (const QString &f : {top, top + "/live", top + "/live/deep"}) {
            tcPresetEntry e;
            e.setName("Warm");
            writePresetFile(e, map, f + "/Warm.rn38");
            e.setName("Bright");
            writePresetFile(e, map, f + "/Bright.rn38");
            writeOrder(f, {"Bright.rn38", "Warm.rn38"});
        }
        writeBytes(top + "/notes.txt", "not part of a package");
        return top;
    }
};

} // namespace

TEST_F(Store, BuildThenInstallTwiceMakesRockAndRock2AndRegistersBoth)
{
    const QString tree = makeTree("src");
    const QString pkg = tmp.filePath("rock.pkg");
    // buildPackage reports success as 0.
    ASSERT_EQ(fav->buildPackage(pkg, tree), 0);
    const QByteArray bytes = readBytes(pkg);
    ASSERT_GE(bytes.size(), 16);
    EXPECT_EQ(bytes.left(16), header()) << "magic BB BB AA AA and twelve zero bytes";

    QString folder;
    // The folder name comes from the package's base name, "rock".
    ASSERT_EQ(fav->installPackage(pkg, &folder), tcFavorites::InstallResult::Ok);
    EXPECT_EQ(folder, "rock");
    // "rock" is now taken, so the same package goes to the first free numbered name.
    ASSERT_EQ(fav->installPackage(pkg, &folder), tcFavorites::InstallResult::Ok);
    EXPECT_EQ(folder, "rock (2)");
    EXPECT_EQ(fav->packageNames(), (QStringList{"rock", "rock (2)"}));
    // The registry keeps the names in install order, joined by semicolons, in the PRESETS section
    // of the ini file.
    EXPECT_EQ(ini->getString("PRESETS", "packages"), "rock;rock (2)");

    QStringList expected = filesBelow(tree);
    // Every file of the source tree except notes.txt must arrive in each copy, byte for byte.
    expected.removeAll("notes.txt");
    for (const QString &f : {QString("rock"), QString("rock (2)")}) {
        EXPECT_EQ(filesBelow(root + "/" + f), expected) << f.toStdString();
        for (const QString &rel : expected)
            EXPECT_EQ(readBytes(root + "/" + f + "/" + rel), readBytes(tree + "/" + rel)) << rel.toStdString();
    }
    // Protection covers the whole subtree of a package, while only its top folder counts as the
    // package top.
    EXPECT_TRUE(fav->isProtectedPath(root + "/rock/live/deep"));
    EXPECT_TRUE(fav->isPackageTopPath(root + "/rock"));
    EXPECT_FALSE(fav->isPackageTopPath(root + "/rock/live"));
    // "rockier" starts with the same letters as "rock" but is not protected, so the check works on
    // whole path components.
    EXPECT_FALSE(fav->isProtectedPath(root + "/rockier"));

    // Deleting the package folder removes everything; unregistering keeps the other.
    ASSERT_TRUE(fav->removeFolder(root, "rock"));
    fav->removePackageName("rock");
    EXPECT_FALSE(QFileInfo::exists(root + "/rock"));
    EXPECT_EQ(fav->packageNames(), QStringList{"rock (2)"});
}

// Every writer of the store on a really full disk reports the failure and leaves the old
// file as it was, with no temporary file beside it; a read-only file is never replaced.
TEST_F(Store, FullDiskOrReadOnlyFileKeepsEveryOldFile)
{
    const QString disk = tmp.filePath("disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    // The sources are built in the temporary folder, not on the small disk, so only the writer
    // under test needs space there.
    const QString tree = makeTree("rock"); // the sources stay off the small disk
    tcParamMap map;
    QStringList longOrder;
    // About 400 entries of roughly 25 bytes each give the order writer thousands of bytes to
    // write, far more than a filled disk has left.
    for (int i = 0; i < 400; ++i)
        longOrder << QString("preset number %1.rn38").arg(i);
    struct Case
    {
        const char *file;
        std::function<bool(const QString &path)> write;
    };
    const Case cases[] = {
        {"Warm.rn38",
         [&](const QString &path) {
             tcPresetEntry e;
             e.setName("Warm");
             return writePresetFile(e, map, path);
         }},
        {"rn38_pset_idx.txt", [&](const QString &path) { return writeOrder(QFileInfo(path).path(), longOrder); }},
        {"rock.pkg", [&](const QString &path) { return fav->buildPackage(path, tree) == 0; }},
        {"PX7QT.ini",
         [&](const QString &path) {
             tcIniFile settings(path);
             settings.setText("DEVICE", "name", "CHANGED");
             return settings.save();
         }},
    };
    // For every writer the target holds "OLD" before the call, the call must report failure, and
    // the file must still hold "OLD" afterwards.
    auto expectAllKept = [&](const char *how) {
        for (const Case &c : cases) {
            const QString path = disk + "/" + c.file;
            ASSERT_TRUE(writeBytes(path, "OLD"));
            EXPECT_FALSE(c.write(path)) << how << ": " << c.file;
            EXPECT_EQ(readBytes(path), "OLD") << how << ": " << c.file;
        }
    };

    // Read-only files: the folder is writable, so only the writer's own check keeps them.
    for (const Case &c : cases) {
        ASSERT_TRUE(writeBytes(disk + "/" + c.file, "OLD"));
        ASSERT_TRUE(QFile::setPermissions(disk + "/" + c.file, QFile::ReadOwner | QFile::ReadGroup));
    }
    expectAllKept("read-only");
    // The files are removed before the small disk is mounted over the same path.
    for (const Case &c : cases)
        QFile::remove(disk + "/" + c.file);

    testfiles::SmallDisk small(disk, 1024);
    // Mounting may be impossible where the tests run; the test then skips and shows the reason.
    if (!small.mounted())
        GTEST_SKIP() << small.why();
    for (const Case &c : cases)
        ASSERT_TRUE(writeBytes(disk + "/" + c.file, "OLD"));
    // fill() takes the remaining space and leaves a .filler file, so every writer now runs out of
    // room.
    ASSERT_TRUE(small.fill());
    expectAllKept("full disk");
    // Only the filler and the four original files may remain; a temporary file left by any writer
    // would show up here.
    QStringList expected{".filler"};
    for (const Case &c : cases)
        expected << c.file;
    expected.sort();
    EXPECT_EQ(filesBelow(disk), expected);
}

TEST_F(Store, PackageFolderNamesTakeTheBaseNameAndStopAfterNine)
{
    // The folder name is the file name up to its first dot.
    EXPECT_EQ(fav->packageFolderName("/x/a.b.pkg").value_or("-"), "a");
    EXPECT_FALSE(fav->packageFolderName("/x/.pkg")) << "an empty base name would mean the favourites folder";
    // "jazz" and "jazz (2)" to "jazz (8)" exist as folders, and "jazz (9)" is only registered.
    // Every name up to nine is therefore taken one way or the other, and no name is offered.
    QDir(root).mkdir("jazz");
    for (int n = 2; n <= 8; ++n)
        QDir(root).mkdir(QString("jazz (%1)").arg(n));
    fav->addPackageName("jazz (9)");
    EXPECT_FALSE(fav->packageFolderName("/x/jazz.pkg"));
}

TEST_F(Store, DamagedPackagesKeepWhatWasWrittenAndRegisterNothing)
{
    const QByteArray a = "RN38 PRESET FILE:A: \n", b = "RN38 PRESET FILE:B: \n";
    struct Case
    {
        const char *what;
        QByteArray bytes;
        tcFavorites::InstallResult result;
        QStringList files;
    };
    // Two good records come first, one in a subfolder, so each damaged third record shows what an
    // install keeps after a failure.
    const QByteArray two = header() + record("a.rn38", a) + record("sub/b.rn38", b);
    QByteArray badMagic = record("c.rn38", a);
    // Zeroing the low byte turns the record magic from 0xABCD into 0xAB00.
    badMagic[0] = 0x00;
    // The head claims a 50-byte name but only 3 bytes follow.
    QByteArray shortName = le16(0xABCD) + le16(50) + le32(0) + "abc";
    const Case cases[] = {
        {"third record's magic", two + badMagic, tcFavorites::InstallResult::Failed, {"a.rn38", "sub/b.rn38"}},
        {"third record cut in its head",
         two + QByteArray("\xCD\xAB\x05", 3),
         tcFavorites::InstallResult::Failed,
         {"a.rn38", "sub/b.rn38"}},
        {"third record's name cut", two + shortName, tcFavorites::InstallResult::Failed, {"a.rn38", "sub/b.rn38"}},
        {"third record's data cut",
         two + record("c.rn38", a).left(20),
         tcFavorites::InstallResult::Failed,
         {"a.rn38", "sub/b.rn38"}},
        {"name of 1024 bytes",
         two + record(QByteArray(1024, 'n'), a),
         tcFavorites::InstallResult::Failed,
         {"a.rn38", "sub/b.rn38"}},
        {"bad header",
         le32(0x12345678) + QByteArray(12, '\0') + record("a.rn38", a),
         tcFavorites::InstallResult::NotAPackage,
         {}},
        {"short header", QByteArray("\xBB\xBB\xAA\xAA", 4), tcFavorites::InstallResult::NotAPackage, {}},
        {"header only", header(), tcFavorites::InstallResult::Ok, {}},
    };
    // The counter gives p1.pkg, p2.pkg and so on, so the first case installs into folder "p1".
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString pkg = tmp.filePath(QString("p%1.pkg").arg(++n));
        ASSERT_TRUE(writeBytes(pkg, c.bytes));
        QString folder;
        EXPECT_EQ(fav->installPackage(pkg, &folder), c.result);
        // This check runs for every case, including failures.
        EXPECT_TRUE(QFileInfo(root + "/" + folder).isDir()) << "the folder stays, possibly empty";
        EXPECT_EQ(filesBelow(root + "/" + folder), c.files);
        // Only an install that reports Ok registers its folder as a package.
        EXPECT_EQ(fav->isPackageName(folder), c.result == tcFavorites::InstallResult::Ok);
    }
    // The subfolder record from the first case was written with its data inverted back to the
    // plain bytes.
    EXPECT_EQ(readBytes(root + "/p1/sub/b.rn38"), b);
}

TEST_F(Store, RecordNamesThatLeaveThePackageFolderFailTheInstallAndWriteNothingOutside)
{
    const QByteArray data = "RN38 PRESET FILE:EVIL: \n";
    // These names cover parent steps, absolute paths, backslashes, an empty name, an embedded NUL,
    // a name that is only a parent step, and drive-style or inner colons.
    const QByteArray names[] = {"../evil.rn38",
                                "../../evil.rn38",
                                "sub/../../evil.rn38",
                                "/tmp/evil.rn38",
                                QByteArray("/") + tmp.filePath("abs.rn38").toUtf8(),
                                "sub\\..\\..\\evil.rn38",
                                "",
                                QByteArray("a\0b", 3),
                                "..",
                                "sub/..",
                                "c:evil.rn38",
                                "sub/a:b.rn38"};
    // A snapshot of the whole temporary tree, so any file written outside the new folders would
    // show up in the comparison below.
    const QStringList before = filesBelow(tmp.path());
    int n = 0;
    for (const QByteArray &name : names) {
        SCOPED_TRACE(name.toStdString());
        // Packages sit in work, and each installs into a favourites folder named t1, t2 and so on.
        const QString pkg = work + QString("/t%1.pkg").arg(++n);
        // A good record precedes the bad one, so the install has already written ok.rn38 when it
        // reaches the unsafe name.
        ASSERT_TRUE(writeBytes(pkg, header() + record("ok.rn38", data) + record(name, data)));
        QString folder;
        EXPECT_EQ(fav->installPackage(pkg, &folder), tcFavorites::InstallResult::Failed);
        EXPECT_FALSE(fav->isPackageName(folder));
        EXPECT_EQ(filesBelow(root + "/" + folder), QStringList{"ok.rn38"});
        // The package is deleted so it does not appear in the later listing of the tree.
        QFile::remove(pkg);
    }
    QStringList after = filesBelow(tmp.path());
    // Only the new t folders may differ from the snapshot.
    after.erase(std::remove_if(after.begin(), after.end(),
                               [](const QString &f) { return f.startsWith("work/presets/favorites/t"); }),
                after.end());
    EXPECT_EQ(after, before) << "nothing written outside the new folders";
    // Nested subfolders, a leading "./", a doubled slash, and ".." inside a longer component are
    // still accepted as record names.
    for (const char *ok : {"sub/deeper/ok.rn38", "./x.rn38", "a//b.rn38", "x..y.rn38"})
        EXPECT_TRUE(tcFavorites::isSafeRecordName(ok)) << ok;
}

TEST_F(Store, UserNamesNeverLeaveTheTree)
{
    const QString outside = tmp.filePath("outside");
    QDir().mkpath(outside);
    EXPECT_FALSE(fav->makeFolder(root, "../escape"));
    EXPECT_FALSE(fav->makeFolder(root, ".."));
    // The parent itself must lie inside the favourites tree, not only the new name.
    EXPECT_FALSE(fav->makeFolder(outside, "x")) << "parent outside the favourites";
    EXPECT_TRUE(fav->makeFolder(root, "Live 1"));
    EXPECT_FALSE(fav->renameFolder(root, "Live 1", "../moved"));
    EXPECT_FALSE(fav->removeFolder(root, ".."));
    EXPECT_FALSE(fav->savePreset(root, "../x", tcParamMap()));
    EXPECT_FALSE(fav->savePreset(outside, "x", tcParamMap()));

    // A processor name with a slash is skipped when pasted into a folder.
    tcPresetClipboard clip;
    tcPresetEntry e;
    e.setName("a/../..x");
    clip.add(e, tcParamMap());
    e.setName("Good");
    clip.add(e, tcParamMap());
    // The return value counts the presets pasted: the entry with a slash in its name is skipped,
    // so it is 1.
    EXPECT_EQ(fav->pasteIntoFolder(root + "/Live 1", clip), 1);
    // Pasting also creates the order file, listing only the pasted preset.
    EXPECT_EQ(filesBelow(root + "/Live 1"), (QStringList{"Good.rn38", "rn38_pset_idx.txt"}));
    EXPECT_EQ(readOrder(root + "/Live 1"), QStringList{"Good.rn38"});
    EXPECT_TRUE(filesBelow(outside).isEmpty());
}

TEST_F(Store, RemoveFolderDeletesTheTreeButNeverFollowsLinks)
{
    const QString outside = tmp.filePath("keep");
    QDir().mkpath(outside);
    writeBytes(outside + "/precious.rn38", "x");
    QDir().mkpath(root + "/A/B");
    writeBytes(root + "/A/one.rn38", "1");
    writeBytes(root + "/A/B/two.rn38", "2");
    // A link inside the tree points to a folder outside it. Removal must delete the link itself,
    // not what it points to.
    ASSERT_TRUE(QFile::link(outside, root + "/A/B/link"));
    ASSERT_TRUE(fav->removeFolder(root, "A"));
    EXPECT_FALSE(QFileInfo::exists(root + "/A"));
    EXPECT_TRUE(QFileInfo::exists(outside + "/precious.rn38"));
}

TEST_F(Store, RenamingAFileRewritesItsHeaderAndOrderAndRefusesAnExistingName)
{
    const QString dir = root + "/Live";
    QDir().mkpath(dir);
    tcPresetEntry e;
    e.setName("Old");
    tcParamMap map;
    writePresetFile(e, map, dir + "/Old.rn38");
    writePresetFile(e, map, dir + "/Other.rn38");
    writeOrder(dir, {"Other.rn38", "Old.rn38"});
    // A target name whose file already exists is refused, and the old file stays where it was.
    EXPECT_EQ(fav->renamePresetFile(dir, "Old.rn38", "Other"), tcFavorites::RenameResult::Exists);
    EXPECT_TRUE(QFileInfo::exists(dir + "/Old.rn38"));
    ASSERT_EQ(fav->renamePresetFile(dir, "Old.rn38", "Brand New Name"), tcFavorites::RenameResult::Ok);
    tcPresetEntry read;
    tcParamMap m2;
    ASSERT_EQ(readPresetFile(read, m2, dir + "/Brand New Name.rn38"), PRESET_OK);
    // The header name is cut to eight characters, so "Brand New Name" is stored as "Brand Ne".
    EXPECT_EQ(read.nameString(), "Brand Ne");
    // The renamed entry keeps its place in the order, second after "Other.rn38".
    EXPECT_EQ(readOrder(dir), (QStringList{"Other.rn38", "Brand New Name.rn38"}));
}
