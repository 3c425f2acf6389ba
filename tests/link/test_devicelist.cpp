// Device list and device files in a scratch maps folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/tcinifile.h"
#include "link/tcdevicelist.h"

namespace {

// Members are built in declaration order, so tmp exists before maps and archive take paths inside
// it; only maps is created here, and the archive folders come from the device list.
struct DeviceDirs
{
    QTemporaryDir tmp;
    QString maps = tmp.filePath("maps");
    QString archive = tmp.filePath("presets/archive");
    DeviceDirs() { QDir().mkpath(maps); }

    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile f(QDir(maps).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// A device file as the list reads it: rcrc "-1" comes back as 0xFFFFFFFF, ucrc 305419896 as
// 0x12345678, and ulck 7 counts as locked.
const QByteArray kDevFile = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<INI>\n"
                            "<Access\n    rcrc=\"-1\"\n    ucrc=\"305419896\"\n    uflg=\"3\"\n    ulck=\"7\"\n/>\n"
                            "<Device\n    IPAddr=\"10.0.0.38\"\n/>\n</INI>\n";

// The table shows the rules: letters, digits, spaces and underscores pass; empty names, path
// separators, dots, brackets, caret, backtick and non-ASCII bytes fail; 40 characters pass and 41
// fail.
TEST(DeviceName, Validation)
{
    struct Case
    {
        const char *name;
        bool valid;
    } cases[] = {
        {"Studio A", true},
        {"rn_38", true},
        {"X", true},
        {"", false},
        {"a\\b", false},
        {"../x", false},
        {"a/b", false},
        {"..", false},
        {"[x]", false},
        {"^caret", false},
        {"a`b", false},
        {"dev.cfg", false},
        {"ab\xc3\xa9", false},
        {"0123456789012345678901234567890123456789", true},
        {"01234567890123456789012345678901234567890", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tcDeviceEntry::isValidName(QString::fromUtf8(c.name)), c.valid) << c.name;
}

TEST(DeviceList, ScanReadsValidDeviceFilesOnly)
{
    DeviceDirs d;
    d.writeFile("studio.cfg", kDevFile);
    // A file cut short still gives an entry, with whatever was read before the cut.
    d.writeFile("garbage.cfg", "<INI><Device IPAddr=\"1.2.3.4\""); // cut off: what was read stays
    d.writeFile("broken.cfg", "\x01\x02 not xml at all");
    d.writeFile("longername.cfg", kDevFile); // would make an entry reading "longerna.cfg"
    d.writeFile("a-b.cfg", kDevFile);        // not a device name
    d.writeFile("notes.txt", kDevFile);

    tcDeviceList list(d.maps, d.archive);
    // Only broken, garbage and studio survive: longername's stem exceeds the 8 stored characters,
    // a-b is not a valid name, and notes.txt lacks the .cfg suffix.
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.nameAt(0), "broken");
    EXPECT_EQ(list.nameAt(1), "garbage");
    EXPECT_EQ(list.nameAt(2), "studio");
    // A scan selects nothing, so current() is -1 and currentEntry() null.
    EXPECT_EQ(list.current(), -1);
    EXPECT_EQ(list.currentEntry(), nullptr);

    const tcDeviceEntry *broken = list.entryAt(0);
    EXPECT_STREQ(broken->ipAddress(), "0.0.0.0");
    EXPECT_EQ(broken->rcrc(), 0u);
    EXPECT_FALSE(broken->ulck());

    // selectByName returns the index and makes that entry current.
    EXPECT_EQ(list.selectByName("studio"), 2);
    const tcDeviceEntry *e = list.currentEntry();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->ipAddress(), "10.0.0.38");
    EXPECT_EQ(e->rcrc(), 0xFFFFFFFFu);
    EXPECT_EQ(e->ucrc(), 0x12345678u);
    EXPECT_EQ(e->uflg(), 3u);
    EXPECT_TRUE(e->ulck());
    // Scanning creates an archive folder for each listed device and none for a skipped file.
    EXPECT_TRUE(QDir(d.archive + "/studio").exists());
    EXPECT_FALSE(QDir(d.archive + "/longerna").exists());

    EXPECT_EQ(list.selectByName("Studio"), -1); // names compare exactly
    EXPECT_EQ(list.entryAt(3), nullptr);
    EXPECT_EQ(list.entryAt(-1), nullptr);
}

// add cuts the name to 8 characters ("Studio1234" becomes "Studio12") and the address at the
// colon, drops ":55889", and writes the file at once.
TEST(DeviceList, AddCutsNameAndAddressAndSavesAtOnce)
{
    DeviceDirs d;
    int index = -1;
    {
        tcDeviceList list(d.maps, d.archive);
        ASSERT_EQ(list.add("Studio1234", "192.168.100.200:55889", &index), tcDeviceList::AddResult::Added);
        EXPECT_EQ(index, 0);
        EXPECT_EQ(list.nameAt(0), "Studio12");
        EXPECT_STREQ(list.entryAt(0)->ipAddress(), "192.168.100.200");
        EXPECT_TRUE(QFile::exists(d.maps + "/Studio12.cfg"));
        EXPECT_TRUE(QDir(d.archive + "/Studio12").exists());

        // Same stored name (also in another case: one file on case-blind file systems).
        EXPECT_EQ(list.add("Studio12xyz", "1.1.1.1"), tcDeviceList::AddResult::Duplicate);
        // Duplicates are found after cutting and without regard to case, even though selectByName
        // compares exactly.
        EXPECT_EQ(list.add("studio12", "1.1.1.1"), tcDeviceList::AddResult::Duplicate);
        // Invalid names are refused before anything is written, so count and directory still show
        // one device.
        for (const char *bad : {"../x", "a\\b", "", "x/y"})
            EXPECT_EQ(list.add(bad, "1.1.1.1"), tcDeviceList::AddResult::InvalidName) << bad;
        EXPECT_EQ(list.count(), 1);
        EXPECT_EQ(QDir(d.maps).entryList(QDir::Files), QStringList{"Studio12.cfg"});
    }
    // The "?" default tells a missing key apart from a stored address.
    tcIniFile reread(d.maps + "/Studio12.cfg");
    EXPECT_EQ(reread.getString("Device", "IPAddr", "?"), "192.168.100.200");
}

TEST(DeviceList, SettersWriteTheDeviceFileAtOnce)
{
    DeviceDirs d;
    tcDeviceList list(d.maps, d.archive);
    ASSERT_EQ(list.add("desk", "10.1.1.1"), tcDeviceList::AddResult::Added);
    tcDeviceEntry *e = list.entryAt(0);
    // The arguments map to ucrc, uflg and the lock, as the reread shows; setLock(false) later
    // overrides the lock given here.
    EXPECT_TRUE(e->setAccess(0xDEADBEEF, 0x80000001u, true));
    EXPECT_TRUE(e->setRemembered(0xFFFFFFFF));
    EXPECT_TRUE(e->setAddress("10.2.2.2"));
    EXPECT_TRUE(e->setLock(false));

    // A second list reads the file while the first is still alive: nothing waits for a close.
    tcDeviceList again(d.maps, d.archive);
    ASSERT_EQ(again.count(), 1);
    const tcDeviceEntry *r = again.entryAt(0);
    EXPECT_EQ(r->ucrc(), 0xDEADBEEFu);
    EXPECT_EQ(r->uflg(), 0x80000001u);
    EXPECT_EQ(r->rcrc(), 0xFFFFFFFFu);
    EXPECT_FALSE(r->ulck());
    EXPECT_STREQ(r->ipAddress(), "10.2.2.2");
}

// remove deletes only the .cfg file; the archive folder and its contents stay.
TEST(DeviceList, RemoveDeletesFileKeepsArchiveAndFollowsCurrent)
{
    DeviceDirs d;
    tcDeviceList list(d.maps, d.archive);
    for (const char *n : {"one", "two", "three"})
        ASSERT_EQ(list.add(n, "10.0.0.1"), tcDeviceList::AddResult::Added);
    // An extra file in the archive folder shows that removal leaves the folder's contents alone.
    QFile marker(d.archive + "/one/keep.rn38");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();

    list.setCurrent(2);
    ASSERT_TRUE(list.remove(0));
    EXPECT_FALSE(QFile::exists(d.maps + "/one.cfg"));
    EXPECT_TRUE(QFile::exists(d.archive + "/one/keep.rn38"));
    // Removing an entry before the current one moves the selection down by one, from 2 to 1, so it
    // still names "three".
    EXPECT_EQ(list.current(), 1);
    EXPECT_EQ(list.currentEntry()->nameText(), "three");

    ASSERT_TRUE(list.remove(1));
    // Removing the current entry clears the selection; an index out of range returns false and
    // changes nothing.
    EXPECT_EQ(list.current(), -1);
    EXPECT_EQ(list.currentEntry(), nullptr);
    EXPECT_FALSE(list.remove(5));
    EXPECT_EQ(list.count(), 1);

    // A fresh scan confirms that only "two" is left on disk.
    tcDeviceList again(d.maps, d.archive);
    ASSERT_EQ(again.count(), 1);
    EXPECT_EQ(again.nameAt(0), "two");
}

} // namespace
