// The settings file: format, lookups, malformed input and the save paths.
#include "common/tcinifile.h"

#include "tests/common/testfiles.h"

#include <csignal>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

const QString kData = QStringLiteral(RN38_TEST_DATA "/settings/");

using testfiles::readAll;
using testfiles::writeAll;

class SettingsFile : public ::testing::Test
{
protected:
    // Failing here stops the test before any case runs against a folder that does not exist.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // The default name matters: the oversized-file case expects the reported problem to name
    // PX7QT.ini, and no folder.
    QString path(const QString &name = QStringLiteral("PX7QT.ini")) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// Both levels are sorted: sections (DEVICE, OPTIONS, OPTIONSX, SKIN) and the keys inside each one
// (forceconnect before name, CONTROL before ONLINE), whatever order the setters ran in.
TEST_F(SettingsFile, WritesSectionsAndKeysSortedByCharacterCode)
{
    {
        tcIniFile ini(path());
        ini.setText("SKIN", "name", "default");
        ini.setInt("OPTIONS", "ONLINE", 1);
        ini.setText("DEVICE", "name", "????????");
        ini.setInt("DEVICE", "forceconnect", 0);
        // Upper case sorts before lower case, and "OPTIONS" before "OPTIONSX".
        ini.setText("OPTIONSX", "a", "x");
        ini.setText("OPTIONS", "CONTROL", "0");
        ASSERT_TRUE(ini.save());
    }
    // Each section is one element with one attribute per line, indented four spaces, and its own
    // closing "/>" line.
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                "<INI>\n"
                                "<DEVICE\n    forceconnect=\"0\"\n    name=\"????????\"\n/>\n"
                                "<OPTIONS\n    CONTROL=\"0\"\n    ONLINE=\"1\"\n/>\n"
                                "<OPTIONSX\n    a=\"x\"\n/>\n"
                                "<SKIN\n    name=\"default\"\n/>\n"
                                "</INI>\n";
    EXPECT_EQ(readAll(path()), expected);
}

TEST_F(SettingsFile, ReadsTheWrittenShapeAndWritesItBackByteForByte)
{
    const QByteArray original = readAll(kData + "two_sections.ini");
    writeAll(path(), original);
    tcIniFile ini(path());
    EXPECT_EQ(ini.getString("DEVICE", "name", "x"), "????????");
    EXPECT_EQ(ini.getInt("OPTIONS", "ONLINE", 0), 1);
    EXPECT_FALSE(ini.isDirty());
    // This byte-for-byte check only holds because the fixture is already in the sorted, indented
    // shape that save writes.
    EXPECT_EQ(ini.serialize(), original);
}

TEST_F(SettingsFile, AwkwardValuesSurviveASaveAndReload)
{
    // The values cover quotes, ampersands and angle brackets, a value that already looks escaped
    // and must come back literally, tab, newline and CR, edge spaces, the empty string, non-ASCII
    // text and semicolons.
    const QString values[] = {
        "say \"hi\"",
        "a & b",
        "<tag>",
        "&amp; stays literal",
        "\"&<>\"",
        "tab\there",
        "two\nlines",
        "cr\rlf\r\n",
        "  spaces  ",
        "",
        QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                          "e \xe2\x82\xac"),
        "semi;colon;list",
    };
    {
        // No save here: the destructor at the end of the block writes the pending values.
        tcIniFile ini(path());
        // The width-2, zero-padded arg gives keys k00 to k11.
        int i = 0;
        for (const QString &v : values)
            ini.setText("VALUES", QString("k%1").arg(i++, 2, 10, QChar('0')), v);
    }
    tcIniFile back(path());
    int i = 0;
    for (const QString &v : values) {
        SCOPED_TRACE(i);
        // The "<missing>" default tells an absent key apart from the stored empty value.
        EXPECT_EQ(back.getString("VALUES", QString("k%1").arg(i++, 2, 10, QChar('0')), "<missing>"), v);
    }
}

TEST_F(SettingsFile, ControlCharactersNeverMakeTheFileUnreadable)
{
    {
        tcIniFile ini(path());
        // Characters 0x01 and 0x1f are stored with the text, but the test expects them dropped,
        // leaving "xy", and the next section is still read.
        ini.setText("A", "bad", QString("x") + QChar(0x01) + "y" + QChar(0x1f));
        ini.setText("B", "after", "still here");
    }
    tcIniFile back(path());
    EXPECT_EQ(back.getString("A", "bad"), "xy");
    EXPECT_EQ(back.getString("B", "after"), "still here");
}

// The size counts the terminator. Size 9 gives the first 8 characters, "ABCDEFGH". Size 5 cuts the
// default to "0123". Size 1 gives "". A null default gives "".
TEST_F(SettingsFile, GetTextCutsDefaultAndValueToTheBuffer)
{
    tcIniFile ini(path());
    ini.setText("DEVICE", "name", "ABCDEFGHIJKL");
    char buf[16];

    ini.getText("DEVICE", "name", "", buf, 9);
    EXPECT_STREQ(buf, "ABCDEFGH");
    ini.getText("DEVICE", "missing", "0123456789", buf, 5);
    EXPECT_STREQ(buf, "0123");
    ini.getText("DEVICE", "name", "zz", buf, 1);
    EXPECT_STREQ(buf, "");
    ini.getText("DEVICE", "missing", nullptr, buf, sizeof buf);
    EXPECT_STREQ(buf, "");

    buf[0] = 'Q';
    // With size 0 nothing at all is written, not even the terminator.
    ini.getText("DEVICE", "name", "x", buf, 0); // no room at all: untouched
    EXPECT_EQ(buf[0], 'Q');
}

// Stored text that is empty or not a number gives 0, not the default; only an absent key or
// section gives the default.
TEST_F(SettingsFile, GetIntReadsLeadingDecimalOnly)
{
    struct Case
    {
        const char *stored;
        int def;
        int expected;
    };
    // Leading spaces and a sign are accepted, and parsing stops at the first non-digit. "0x10"
    // stops at the x and gives 0. Out-of-range values clamp to the int limits.
    const Case cases[] = {
        {"abc", 5, 0},
        {"42", 0, 42},
        {"  -17xyz", 0, -17},
        {"+8", 0, 8},
        {"", 9, 0},
        {"0x10", 0, 0},
        {"99999999999", 0, 2147483647},
        {"-99999999999", 0, -2147483647 - 1},
        // Only the first 19 characters are looked at.
        {"0000000000000000001234", 0, 1},
    };
    tcIniFile ini(path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        ini.setText("N", "v", c.stored);
        EXPECT_EQ(ini.getInt("N", "v", c.def), c.expected);
    }
    // A missing key and a missing section both fall back to the given default.
    EXPECT_EQ(ini.getInt("N", "missing", -3), -3);
    EXPECT_EQ(ini.getInt("MISSING", "v", 2), 2);
}

TEST_F(SettingsFile, ElementNamedRN38AddsNothing)
{
    // Per this test, an element named RN38 yields no keys of its own, while the OPTIONS section
    // from the same file is still read.
    tcIniFile ini(kData + "rn38_element.ini");
    EXPECT_EQ(ini.getString("RN38", "version", "none"), "none");
    EXPECT_EQ(ini.getString("RN38", "OPTIONS", "none"), "none");
    EXPECT_EQ(ini.getInt("RN38", "ONLINE", 5), 5);
    EXPECT_EQ(ini.getInt("OPTIONS", "ONLINE", 0), 1);
}

TEST_F(SettingsFile, EntitiesDuplicatesAndNesting)
{
    tcIniFile ini(kData + "entities_nesting.ini");
    // The later element of the same section replaces the earlier value.
    EXPECT_EQ(ini.getString("DEVICE", "name"), "LATER");
    // Nested elements are expected as separate sections, OUTER and INNER, each with its own keys.
    EXPECT_EQ(ini.getInt("DEVICE", "forceconnect", 0), 1);
    EXPECT_EQ(ini.getInt("OUTER", "a", 0), 1);
    EXPECT_EQ(ini.getInt("INNER", "b", 0), 2);

    // The five predefined entities and the numeric reference &#65; are decoded.
    writeAll(path(), "<INI><S v=\"&quot;A&amp;B&lt;&gt;&apos;&#65;\"/></INI>");
    tcIniFile e(path());
    EXPECT_EQ(e.getString("S", "v"), "\"A&B<>'A");
}

TEST_F(SettingsFile, MalformedOrTruncatedFileKeepsWhatWasReadBefore)
{
    tcIniFile mid(kData + "malformed_mid.ini");
    EXPECT_EQ(mid.getString("DEVICE", "name"), "KEEP");
    // Keys read before the broken point stay, and nothing after it is read. Loading a damaged file
    // still leaves the object clean.
    EXPECT_EQ(mid.getInt("OPTIONS", "ONLINE", 7), 7); // its start tag never completed
    EXPECT_EQ(mid.getString("SKIN", "name", "default"), "default");
    EXPECT_FALSE(mid.isDirty());

    tcIniFile cut(kData + "truncated.ini");
    EXPECT_EQ(cut.getString("DEVICE", "name", "default"), "default");

    // The explicit length 12 keeps the leading NUL byte, which a C-string constructor would stop
    // at.
    writeAll(path("garbage.ini"), QByteArray("\x00\xff\xfe garbage", 12));
    tcIniFile garbage(path("garbage.ini"));
    EXPECT_EQ(garbage.getInt("OPTIONS", "ONLINE", 3), 3);
}

TEST_F(SettingsFile, ParsesAcrossReadChunks)
{
    // Well over one 1000-byte read, with values straddling the chunk edges.
    QByteArray big = "<?xml version=\"1.0\"?>\n<INI>\n<BIG\n";
    // 300 lines of about 30 bytes each make roughly 9 KB, many times one read chunk.
    for (int i = 0; i < 300; ++i)
        big += "    k" + QByteArray::number(1000 + i) + "=\"value number " + QByteArray::number(i) + "\"\n";
    big += "/>\n</INI>\n";
    writeAll(path(), big);
    tcIniFile ini(path());
    // ASSERT stops at the first mismatch instead of reporting up to 300 failures.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(ini.getString("BIG", QString("k%1").arg(1000 + i)), QString("value number %1").arg(i));
}

// An element whose name holds a colon cannot be written back (keys are split at their
// first colon); it is skipped and reported, and every other setting survives a save and a
// start after it. Names given to setText that the file cannot hold are left out the same way.
TEST_F(SettingsFile, NamesThatCannotBeWrittenBackAreSkippedAndReported)
{
    const struct
    {
        const char *what;
        QByteArray element;
        // This is a substring the single reported problem must contain.
        const char *reported;
    } cases[] = {
        {"leading colon", "<:x a=\"1\"/>", ":x"},
        {"inner colon", "<PRE:SETS packages=\"evil\"/>", "PRE:SETS"},
        {"trailing colon", "<DEVICE: name=\"EVIL\"/>", "DEVICE:"},
        {"colon only", "<: a=\"1\"/>", ":"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The bad element comes first, so every valid section after it shows whether parsing went
        // on past the skip.
        writeAll(path(), "<?xml version=\"1.0\"?>\n<INI>\n" + c.element
                             + "\n<DEVICE name=\"Studio1\"/>\n<OPTIONS ONLINE=\"1\"/>\n"
                               "<PRESETS packages=\"rock\"/>\n<SKIN name=\"dark\" file=\"1\"/>\n</INI>\n");
        {
            tcIniFile ini(path());
            ASSERT_EQ(ini.problems().size(), 1);
            EXPECT_TRUE(ini.problems().front().contains(QString::fromLatin1(c.reported)))
                << ini.problems().front().toStdString();
            // The change makes the object dirty, so save really rewrites the file and drops the
            // bad element.
            ini.setInt("OPTIONS", "CONTROL", 2);
            ASSERT_TRUE(ini.save());
        }
        tcIniFile back(path());
        // A clean reload shows the rewritten file no longer holds the unwritable name.
        EXPECT_TRUE(back.problems().isEmpty());
        EXPECT_EQ(back.getString("DEVICE", "name"), "Studio1");
        EXPECT_EQ(back.getInt("OPTIONS", "ONLINE", 0), 1);
        EXPECT_EQ(back.getInt("OPTIONS", "CONTROL", 0), 2);
        EXPECT_EQ(back.getString("PRESETS", "packages"), "rock");
        EXPECT_EQ(back.getString("SKIN", "name"), "dark");
    }

    tcIniFile ini(path("set.ini"));
    ini.setText("DEVICE", "name", "KEEP");
    // The rejected names are: empty section or key, a leading colon, the section RN38, spaces,
    // text shaped like extra attributes, a leading digit, a slash, and angle brackets.
    const std::pair<const char *, const char *> bad[] = {
        {"", "k"},    {"S", ""},          {":S", "k"},  {"RN38", "k"}, {"two words", "k"},
        {"S", "k y"}, {"S", "a=\"1\" b"}, {"1ST", "k"}, {"S/", "k"},   {"S", "<k>"},
    };
    for (const auto &[section, key] : bad)
        ini.setText(section, key, "v");
    // Rejected names do not make save fail; they only add problems, and the file keeps just
    // DEVICE.
    ASSERT_TRUE(ini.save());
    EXPECT_FALSE(ini.problems().isEmpty());
    tcIniFile back(path("set.ini"));
    EXPECT_EQ(back.getString("DEVICE", "name"), "KEEP");
    EXPECT_EQ(back.serialize().toStdString(), "<?xml version=\"1.0\" encoding=\"UTF-8\" "
                                              "standalone=\"yes\"?>\n<INI>\n<DEVICE\n    name=\"KEEP\"\n/>\n</INI>\n");
}

// A settings file above the size limit is not read: defaults apply and the reason is
// given. Just under it, one long value is read whole.
TEST_F(SettingsFile, OversizedFileIsRefusedWithDefaults)
{
    const QByteArray head = "<INI><DEVICE name=\"BIG\" junk=\"";
    const QByteArray tail = "\"/></INI>";
    // head + fill + tail is exactly kMaxFileSize, so the first file is one byte over the limit and
    // the second one is exactly at it.
    const qint64 fill = tcIniFile::kMaxFileSize - head.size() - tail.size();
    writeAll(path(), head + QByteArray(fill + 1, 'x') + tail);
    {
        tcIniFile ini(path());
        EXPECT_EQ(ini.getString("DEVICE", "name", "????????"), "????????");
        ASSERT_EQ(ini.problems().size(), 1);
        EXPECT_EQ(ini.problems().front(), "PX7QT.ini is larger than 4 MB: not read, defaults apply");
    }
    writeAll(path(), head + QByteArray(fill, 'x') + tail);
    tcIniFile ini(path());
    EXPECT_TRUE(ini.problems().isEmpty());
    EXPECT_EQ(ini.getString("DEVICE", "name"), "BIG");
    // The whole fill-byte value comes back, so a value this long is not cut.
    EXPECT_EQ(ini.getString("DEVICE", "junk").size(), fill);
}

// A settings file the user made read-only is left alone, even for root.
TEST_F(SettingsFile, ReadOnlyFileIsNotReplaced)
{
    const QByteArray original = readAll(kData + "two_sections.ini");
    writeAll(path(), original);
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    tcIniFile ini(path());
    ini.setText("DEVICE", "name", "CHANGED");
    // Save fails but the object stays dirty and the file keeps its old bytes. The error text says
    // why.
    EXPECT_FALSE(ini.save());
    EXPECT_TRUE(ini.isDirty());
    EXPECT_EQ(readAll(path()), original);
    EXPECT_TRUE(ini.saveError().contains("read-only")) << ini.saveError().toStdString();
}

TEST_F(SettingsFile, MissingFileGivesDefaultsAndFirstSaveCreatesIt)
{
    tcIniFile ini(path());
    EXPECT_EQ(ini.getString("SKIN", "name", "default"), "default");
    // With no changes, save succeeds without creating the file.
    EXPECT_TRUE(ini.save()); // nothing to write
    EXPECT_FALSE(QFileInfo::exists(path()));
    ini.setInt("OPTIONS", "ONLINE", 0);
    EXPECT_TRUE(ini.save());
    EXPECT_TRUE(QFileInfo::exists(path()));
}

TEST_F(SettingsFile, SaveWritesOnlyWhenSomethingChanged)
{
    writeAll(path(), readAll(kData + "two_sections.ini"));
    tcIniFile ini(path());
    const QByteArray marker = "not touched";
    // The file is replaced behind the object's back. The marker can only survive if a clean save
    // writes nothing.
    writeAll(path(), marker);

    EXPECT_TRUE(ini.save());
    EXPECT_EQ(readAll(path()), marker);

    ini.setText("DEVICE", "name", "NEW");
    EXPECT_TRUE(ini.isDirty());
    EXPECT_TRUE(ini.save());
    // A successful save clears the dirty flag, so the next save writes nothing and the marker
    // written after it stays.
    EXPECT_FALSE(ini.isDirty());
    writeAll(path(), marker);
    EXPECT_TRUE(ini.save());
    EXPECT_EQ(readAll(path()), marker);
}

TEST_F(SettingsFile, DestructionSavesPendingChanges)
{
    // A device file may carry any device name, so the path need not be ASCII.
    const QString file = path(QString::fromUtf8("Ger\xc3\xa4t \xe2\x84\x96"
                                                "1.cfg"));
    {
        // No save call; the destructor must write the change.
        tcIniFile ini(file);
        ini.setText("SKIN", "name", "dark");
    }
    tcIniFile back(file);
    EXPECT_EQ(back.getString("SKIN", "name"), "dark");
}

TEST_F(SettingsFile, FailedSaveReportsItKeepsTheOldFileAndRetriesLater)
{
    const QString sub = m_dir.filePath("gone");
    ASSERT_TRUE(QDir().mkpath(sub));
    const QString file = sub + "/PX7QT.ini";
    writeAll(file, readAll(kData + "two_sections.ini"));

    tcIniFile ini(file);
    ini.setText("DEVICE", "name", "CHANGED");
    // The folder is removed after loading, so the save has no folder to write into.
    ASSERT_TRUE(QDir(sub).removeRecursively()); // the folder disappears under us
    EXPECT_FALSE(ini.save());
    // Staying dirty is what makes the later save retry the change.
    EXPECT_TRUE(ini.isDirty());

    ASSERT_TRUE(QDir().mkpath(sub)); // folder back: the next save writes the change
    EXPECT_TRUE(ini.save());
    tcIniFile back(file);
    EXPECT_EQ(back.getString("DEVICE", "name"), "CHANGED");
}

TEST_F(SettingsFile, FullDiskDuringSaveLeavesTheOldFileIntact)
{
    const QByteArray original = readAll(kData + "two_sections.ini");
    writeAll(path(), original);
    tcIniFile ini(path());
    // 200 keys with 40-character values make several kilobytes, far past the 64-byte limit set
    // below.
    for (int i = 0; i < 200; ++i)
        ini.setText("FILL", QString("k%1").arg(i), QString(40, QChar('x')));

    // A file size limit makes every write past 64 bytes fail as a full disk would.
    struct rlimit old
    {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ's default action ends the process. Ignoring it makes an oversized write fail with an
    // error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = ini.save();
    // The limit and the handler are restored before any check, so test output is not bound by the
    // 64-byte cap.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_TRUE(ini.isDirty());
    EXPECT_EQ(readAll(path()), original);
    // No half-written temporary file is left beside it.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"PX7QT.ini"});
}

TEST_F(SettingsFile, SaveKeepsPermissionsAndWritesThroughALink)
{
    const QString real = path("real.ini");
    writeAll(real, readAll(kData + "two_sections.ini"));
    const auto perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(real, perms));
    const auto before = QFile::permissions(real);
    // On Unix QFile::link makes a symbolic link. The save must keep the link, write to its target
    // and keep the target's permissions.
    ASSERT_TRUE(QFile::link(real, path("link.ini")));
    {
        tcIniFile ini(path("link.ini"));
        ini.setText("DEVICE", "name", "LINKED");
        ASSERT_TRUE(ini.save());
    }
    EXPECT_TRUE(QFileInfo(path("link.ini")).isSymLink());
    EXPECT_EQ(QFile::permissions(real), before);
    tcIniFile back(real);
    EXPECT_EQ(back.getString("DEVICE", "name"), "LINKED");
    // Only real.ini and link.ini remain, so no temporary file is left.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

TEST_F(SettingsFile, ReadOnlyFolderLeavesTheOldFileIntact)
{
    // Root passes permission checks, so the read-only folder would not block the save.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root; the full-disk case covers this path";
    const QByteArray original = readAll(kData + "two_sections.ini");
    writeAll(path(), original);
    tcIniFile ini(path());
    ini.setText("DEVICE", "name", "CHANGED");
    // Without write permission on the folder, no new file can be created in it.
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_FALSE(ini.save());
    // Write permission is restored so that QTemporaryDir can delete the folder afterwards.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readAll(path()), original);
}

} // namespace
