// The change journal: one whole line per entry even with two writing processes, the
// monthly files, reading with filters, refused device names, the entry builders and
// rn38ctl's journal command.
#include "journal/journal.h"
#include "journal/journalentries.h"

#include "ctl/ctlcommands.h"
#include "ctl/ctljournal.h"
#include "link/msgcodec.h"
#include "model/tcglobalmap.h"

#include "../common/testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using rn38::Journal;
using rn38::JournalOrigin;

// Parses an ISO 8601 date-time with its offset or Z. A malformed string gives an invalid
// QDateTime.
QDateTime at(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// A journal whose clock reads the given times in turn.
struct ClockedJournal
{
    Journal journal;
    QDateTime now;
    ClockedJournal(const QString &dir, const QString &device, JournalOrigin o = JournalOrigin::Panel)
        : journal(dir, device, o)
    {
        journal.setClock([this] { return now; });
    }
    bool write(const char *when, const QString &what, QJsonObject fields = {})
    {
        now = at(when);
        return journal.append(what, fields);
    }
};

// The piece after the final newline is empty and is dropped, so a file of N complete lines yields
// N entries.
QList<QByteArray> linesOf(const QString &path)
{
    QList<QByteArray> out = testfiles::readAll(path).split('\n');
    if (!out.isEmpty() && out.back().isEmpty())
        out.pop_back();
    return out;
}

} // namespace

TEST(Journal, EntryCarriesTheCommonFieldsAndGoesToTheMonthsFile)
{
    QTemporaryDir dir;
    // The trailing space in the device name is trimmed: both the file name and the device field
    // read Studio1.
    ClockedJournal j(dir.path(), QStringLiteral("Studio1 "), JournalOrigin::Monitor);
    // The caller's time field is replaced by the journal's own clock time.
    ASSERT_TRUE(j.write("2026-12-15T12:00:00+01:00", "take", {{"preset", 3}, {"time", "forged"}}));
    ASSERT_TRUE(j.write("2027-01-15T12:00:00+01:00", "link", {{"state", "up"}}));
    // One file a month, named after the device and the month (in local time).
    const QString dec = j.journal.filePathFor(at("2026-12-15T12:00:00+01:00"));
    const QString jan = j.journal.filePathFor(at("2027-01-15T12:00:00+01:00"));
    EXPECT_TRUE(dec.endsWith(QStringLiteral("journal/Studio1-2026-12.jsonl"))) << dec.toStdString();
    EXPECT_TRUE(jan.endsWith(QStringLiteral("journal/Studio1-2027-01.jsonl"))) << jan.toStdString();
    ASSERT_EQ(linesOf(jan).size(), 1);
    const QList<QByteArray> all = linesOf(dec);
    ASSERT_EQ(all.size(), 1);
    const QJsonObject o = QJsonDocument::fromJson(all[0]).object();
    EXPECT_EQ(o["device"].toString(), QStringLiteral("Studio1"));
    EXPECT_EQ(o["origin"].toString(), QStringLiteral("monitor"));
    EXPECT_EQ(o["what"].toString(), QStringLiteral("take"));
    EXPECT_EQ(o["preset"].toInt(), 3);
    EXPECT_FALSE(o["user"].toString().isEmpty());
    EXPECT_TRUE(o.contains("host"));
    // The time is ours, with its offset, and reads back as the same moment.
    EXPECT_EQ(QDateTime::fromString(o["time"].toString(), Qt::ISODateWithMs), at("2026-12-15T12:00:00+01:00"));
    EXPECT_NE(o["time"].toString(), QStringLiteral("forged"));
    // Another origin for one entry only.
    ASSERT_TRUE(j.journal.append(JournalOrigin::Schedule, "take", {{"preset", 5}}));
    // The clock still reads the January time. Both new entries therefore land in January after the
    // link entry and read back as entries 2 and 3 in append order. The one-off Schedule origin
    // does not change the journal's Monitor origin.
    ASSERT_TRUE(j.journal.append("link"));
    const rn38::JournalRead r = rn38::readJournal(dir.path(), {});
    ASSERT_EQ(r.entries.size(), 4u);
    EXPECT_EQ(r.entries[2]["origin"].toString(), QStringLiteral("schedule"));
    EXPECT_EQ(r.entries[3]["origin"].toString(), QStringLiteral("monitor"));
}

TEST(Journal, DeviceNamesThatWouldNameAnotherPathAreRefused)
{
    struct Case
    {
        const char *name;
        bool ok;
    };
    // Trailing spaces, dots and inner spaces are accepted. Empty, all-space, leading space,
    // leading dot or dash, separators, control characters, non-ASCII and the 33-character name are
    // refused.
    const Case cases[] = {
        {"Studio1", true},
        {"Studio 1", true},
        {"DEMO    ", true},
        {"127.0.0.1", true},
        {"Air_2-b", true},
        {"", false},
        {"   ", false},
        {"..", false},
        {".hidden", false},
        {"../maps/x", false},
        {"a/b", false},
        {"a\\b", false},
        {" lead", false},
        {"-rf", false},
        {"x\ny", false},
        {"Ärger", false},
        {"abcdefghijklmnopqrstuvwxyz0123456", false},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(rn38::isJournalDeviceName(name), c.ok) << c.name;
        Journal j(dir.path(), name, JournalOrigin::Ctl);
        // A refused name makes append return false. The directory checks below show it also writes
        // nothing.
        EXPECT_EQ(j.append("link"), c.ok) << c.name;
    }
    // Nothing landed outside journal/ and nothing hidden inside it.
    QDir top(dir.path());
    EXPECT_EQ(top.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"journal"});
    for (const QString &f :
         QDir(top.filePath("journal")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        EXPECT_FALSE(f.startsWith('.')) << f.toStdString();
    // A device filter that leaves the journal folder yields an error rather than entries.
    const rn38::JournalRead r = rn38::readJournal(dir.path(), {QStringLiteral("../x"), {}, {}, {}});
    EXPECT_FALSE(r.error.isEmpty());
}

// Two processes append to one file at once: every line is whole and each writer's
// lines keep their order.
TEST(Journal, TwoProcessesWritingAtOnceNeverInterleave)
{
    QTemporaryDir dir;
    constexpr int kLines = 400;
    // 400 lines per writer, each padded with 3000 characters, are appended to one file from two
    // processes.
    const QString padding(3000, QChar('x')); // long lines make a torn write likely
    pid_t pids[2] = {-1, -1};
    for (int w = 0; w < 2; ++w) {
        pids[w] = ::fork();
        ASSERT_GE(pids[w], 0);
        if (pids[w] == 0) {
            Journal j(dir.path(), QStringLiteral("Shared"), w == 0 ? JournalOrigin::Ctl : JournalOrigin::Monitor);
            bool ok = true;
            for (int i = 0; i < kLines && ok; ++i)
                ok = j.append("param", {{"writer", w}, {"seq", i}, {"pad", padding}});
            ::_exit(ok ? 0 : 1);
        }
    }
    for (pid_t pid : pids) {
        int status = -1;
        QElapsedTimer t;
        t.start();
        // Polls every 10 ms for up to 60 s. A hung child is killed, and its exit status then fails
        // the assertion.
        while (::waitpid(pid, &status, WNOHANG) == 0 && t.elapsed() < 60000)
            ::usleep(10000);
        if (t.elapsed() >= 60000) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const rn38::JournalRead r = rn38::readJournal(dir.path(), {QStringLiteral("Shared"), {}, {}, {}});
    EXPECT_EQ(r.damagedLines, 0);
    ASSERT_EQ(r.entries.size(), size_t(2 * kLines));
    int next[2] = {0, 0};
    QStringList files = QDir(dir.filePath("journal")).entryList(QDir::Files);
    ASSERT_GE(files.size(), 1);
    QList<QByteArray> lines;
    // The file names end in year and month, so QDir's default name order is also time order. This
    // keeps each writer's sequence intact if the run crosses a month boundary.
    for (const QString &f : files)
        lines += linesOf(QDir(dir.filePath("journal")).filePath(f));
    for (const QByteArray &line : lines) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        ASSERT_EQ(o["pad"].toString().size(), padding.size());
        const int w = o["writer"].toInt();
        // Each writer's seq values must appear as 0, 1, 2, … in file order. A torn or reordered
        // line breaks the count.
        EXPECT_EQ(o["seq"].toInt(), next[w]++);
    }
    EXPECT_EQ(next[0], kLines);
    EXPECT_EQ(next[1], kLines);
}

class JournalRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClockedJournal a(dir.path(), QStringLiteral("Air"));
        ClockedJournal b(dir.path(), QStringLiteral("Prod"), JournalOrigin::Ctl);
        // Air uses the default Panel origin and Prod uses Ctl. Together they write five entries
        // spread over November 2026, December 2026 and January 2027, all in UTC.
        ASSERT_TRUE(a.write("2026-11-30T22:00:00Z", "take", {{"preset", 1}}));
        ASSERT_TRUE(b.write("2026-12-01T05:00:00Z", "param", {{"id", 8003}}));
        ASSERT_TRUE(a.write("2026-12-01T06:00:00Z", "param", {{"id", 8004}}));
        ASSERT_TRUE(a.write("2026-12-02T10:30:00Z", "take", {{"preset", 12}}));
        ASSERT_TRUE(b.write("2027-01-05T00:00:00Z", "link", {{"state", "down"}}));
        // A torn line and a line without a time are skipped and counted.
        QFile f(a.journal.filePathFor(at("2026-12-02T10:30:00Z")));
        ASSERT_TRUE(f.open(QIODevice::Append));
        // The first line is cut off mid-key and the second has no time. readJournal skips both and
        // counts them as two damaged lines.
        f.write("{\"time\":\"2026-12-03T00:00:00Z\",\"wha\n{\"what\":\"take\"}\n");
    }
    // Maps each entry to its preset, otherwise its id, otherwise -1, as for the link entry.
    std::vector<int> ids(const rn38::JournalFilter &f)
    {
        std::vector<int> out;
        for (const QJsonObject &o : rn38::readJournal(dir.path(), f).entries)
            out.push_back(o.contains("preset") ? o["preset"].toInt() : o.contains("id") ? o["id"].toInt() : -1);
        return out;
    }
    QTemporaryDir dir;
};

TEST_F(JournalRead, FiltersByDeviceTimeAndKindOldestFirst)
{
    struct Case
    {
        const char *label;
        rn38::JournalFilter filter;
        std::vector<int> expected;
    };
    // The filter fields are device, since, until and what. Results interleave both devices oldest
    // first, so Prod's 8003 at 05:00 falls between Air's entries.
    const Case cases[] = {
        {"everything", {}, {1, 8003, 8004, 12, -1}},
        {"one device, any case", {QStringLiteral("air"), {}, {}, {}}, {1, 8004, 12}},
        {"since is inclusive", {{}, at("2026-12-01T06:00:00Z"), {}, {}}, {8004, 12, -1}},
        {"until is inclusive", {{}, {}, at("2026-12-01T06:00:00Z"), {}}, {1, 8003, 8004}},
        {"a window across months",
         {{}, at("2026-11-30T00:00:00Z"), at("2026-12-31T00:00:00Z"), {}},
         {1, 8003, 8004, 12}},
        {"by kind", {{}, {}, {}, QStringLiteral("take")}, {1, 12}},
        {"all at once", {QStringLiteral("Air"), at("2026-12-01T00:00:00Z"), {}, QStringLiteral("take")}, {12}},
        {"nothing", {QStringLiteral("Other"), {}, {}, {}}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(c.filter), c.expected) << c.label;
    EXPECT_EQ(rn38::readJournal(dir.path(), {}).damagedLines, 2);
}

TEST_F(JournalRead, CtlCommandPrintsTextAndOneJsonArray)
{
    // The command writes to stdio streams. Standard output is captured through a temporary file
    // and read back after rewinding; standard error is discarded.
    auto run = [&](const QString &device, bool json, const QStringList &args, QString &out) {
        std::FILE *o = std::tmpfile();
        std::FILE *e = std::tmpfile();
        const int rc = runJournalCommand(dir.path(), device, json, args, o, e);
        std::rewind(o);
        QByteArray bytes;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, o)) > 0;)
            bytes.append(buf, qsizetype(n));
        std::fclose(o);
        std::fclose(e);
        out = QString::fromUtf8(bytes);
        return rc;
    };
    QString out;
    ASSERT_EQ(run({}, false, {"--device", "Air", "--what", "take"}, out), CTL_EXIT_OK);
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("Air  panel  take  preset=1")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("preset=12"));

    // The global --device and --json; a date alone in --until takes in its whole day.
    ASSERT_EQ(run("Air", true, {"--since", "2026-12-01", "--until", "2026-12-02"}, out), CTL_EXIT_OK);
    const QJsonArray a = QJsonDocument::fromJson(out.toUtf8()).array();
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[0].toObject()["id"].toInt(), 8004);
    EXPECT_EQ(a[1].toObject()["preset"].toInt(), 12);

    // An unparsable date, a flag missing its value, an escaping device name and a stray argument
    // each end with the usage exit code.
    for (const QStringList &bad : {QStringList{"--since", "yesterday"}, QStringList{"--what"},
                                   QStringList{"--device", "../etc"}, QStringList{"extra"}})
        EXPECT_EQ(run({}, false, bad, out), CTL_EXIT_USAGE) << bad.join(' ').toStdString();
}

TEST(JournalEntries, ValuesAsLabelsAndRawSecretsHidden)
{
    const QJsonObject p = rn38::journalParamFields(8003, 1, 10, 20);
    EXPECT_EQ(p["id"].toInt(), 8003);
    // Channel index 1 is labelled B. The raw values are kept beside their text labels.
    EXPECT_EQ(p["channel"].toString(), QStringLiteral("B"));
    EXPECT_EQ(p["old_raw"].toInt(), 10);
    EXPECT_EQ(p["new_raw"].toInt(), 20);
    EXPECT_FALSE(p["name"].toString().isEmpty());
    EXPECT_NE(p["old"].toString(), p["new"].toString());
    // A shared id has no channel.
    EXPECT_FALSE(rn38::journalParamFields(1000, 0, 0, 1).contains("channel"));

    const QJsonObject delay = rn38::journalGlobalFields(GID_DELAY, 0, 125);
    EXPECT_EQ(delay["new_raw"].toInt(), 125);
    // A raw delay of 0 is labelled OFF.
    EXPECT_EQ(delay["old"].toString(), QStringLiteral("OFF"));
    for (uint16_t secret : {uint16_t(GID_PASSWORD), uint16_t(GID_UCRC), uint16_t(GID_RCRC)}) {
        const QJsonObject s = rn38::journalGlobalFields(secret, 0x1234, 0x5678);
        EXPECT_TRUE(s["hidden"].toBool());
        const QByteArray text = QJsonDocument(s).toJson();
        // 4660 and 22136 are 0x1234 and 0x5678 in decimal. Neither may appear anywhere in the
        // entry for a hidden setting.
        EXPECT_FALSE(text.contains("4660") || text.contains("22136")) << text.toStdString();
    }
    EXPECT_FALSE(rn38::isJournalledGlobal(GID_ACT_PRST));
    EXPECT_FALSE(rn38::isJournalledGlobal(8003));
    EXPECT_TRUE(rn38::isJournalledGlobal(GID_BYPASS_A));
}

TEST(JournalEntries, SentFramesTellTheCommand)
{
    struct Case
    {
        const char *label;
        tcMsgFrame frame;
        const char *what; // nullptr: not a journalled command
        QJsonObject fields;
    };
    // The builder arguments 2, 2 form the last part of a store to preset index 4, and only that
    // part is journalled as store of preset 5. The first part (1, 2) is not.
    tcMsgFrame storeLast = [] {
        tcParamValuesBuilder b(4, 2, 2);
        return b.frame();
    }();
    tcMsgFrame storeFirst = [] {
        tcParamValuesBuilder b(4, 1, 2);
        return b.frame();
    }();
    tcMsgFrame live = [] {
        tcParamValuesBuilder b(kLivePresetIndex, 1, 1);
        return b.frame();
    }();
    const uint8_t data[4] = {1, 2, 3, 4};
    // Preset fields are one more than the index passed to the builder: take 2 becomes preset 3 and
    // clear 9 becomes 10. A flash block is journalled only when it is the last of its total.
    Case cases[] = {
        {"take", buildPresetTake(2), "take", {{"preset", 3}}},
        {"rename", buildPresetName(0, "Morning"), "rename", {{"preset", 1}, {"name", "Morning"}}},
        {"clear", buildPresetClear(9, 3), "clear", {{"preset", 10}, {"count", 3}}},
        {"lock", buildPresetLock(5, 2), "lock", {{"preset", 6}, {"lock", "factory"}}},
        {"store, last part", storeLast, "store", {{"preset", 5}}},
        {"store, first part", storeFirst, nullptr, {}},
        {"live values", live, nullptr, {}},
        {"last firmware block", buildFlashBlock(7, 7, data), "firmware", {{"blocks", 7}}},
        {"other firmware block", buildFlashBlock(3, 7, data), nullptr, {}},
        {"ping", buildPing(), nullptr, {}},
        {"take beyond the table", buildPresetTake(200), nullptr, {}},
    };
    for (Case &c : cases) {
        // Each frame is passed through finishFrame before its span is described, which is why the
        // loop takes the cases by non-const reference.
        finishFrame(c.frame);
        const auto got = rn38::describeSentFrame(c.frame.span());
        ASSERT_EQ(got.has_value(), c.what != nullptr) << c.label;
        if (!got)
            continue;
        EXPECT_EQ(got->what, QString::fromLatin1(c.what)) << c.label;
        EXPECT_EQ(got->fields, c.fields) << c.label;
    }
}
