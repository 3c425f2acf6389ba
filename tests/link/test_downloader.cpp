// Firmware image header and the block/acknowledge/flash state machine of the downloader.
#include <gtest/gtest.h>

#include <thread>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "link/tcfiledownloader.h"
#include "link/tctbnheader.h"

namespace {

// ---- header -------------------------------------------------------------------------

TEST(TbnHeader, Table)
{
    struct Case
    {
        const char *name;
        std::string bytes;
        bool complete;
        bool signatureOk;
        const char *ap, *dsp, *build;
    } cases[] = {
        {"full", "TAVREL RN38 UPGRADE\nAPVER:1.2.3\nDSPVER:4.5\nMCSVER:9\nBUILD:2026-01-02\nENDHEADER\n\x00\xff\n",
         true, true, "1.2.3", "4.5", "2026-01-02"},
        {"crlf", "TAVREL RN38 UPGRADE\r\nAPVER: 7\r\nENDHEADER\r\nbinary", true, true, " 7", "???", "???"},
        {"missing fields", "x\nTAVREL RN38 UPGRADE\nENDHEADER\n", true, true, "???", "???", "???"},
        {"no end", "TAVREL RN38 UPGRADE\nAPVER:1\n", false, true, "1", "???", "???"},
        {"end without newline", "TAVREL RN38 UPGRADE\nENDHEADER", true, true, "???", "???", "???"},
        {"end must be exact", "TAVREL RN38 UPGRADE\nENDHEADER \n ENDHEADER\n", false, true, "???", "???", "???"},
        {"other product", "TAVREL RN99 UPGRADE\nENDHEADER\n", true, false, "???", "???", "???"},
        {"first tag wins", "APVER:BUILD:x\nDSPVER:APVER:y\nTAVREL RN38 UPGRADE\nENDHEADER\n", true, true, "???",
         "APVER:y", "APVER:x"},
        {"stops at end", "TAVREL RN38 UPGRADE\nENDHEADER\nAPVER:late\n", true, true, "???", "???", "???"},
        {"empty", "", false, false, "???", "???", "???"},
    };
    for (const Case &c : cases) {
        // The span reader is the reference; the QBuffer reader below must agree with it on
        // completeness, signature and AP version.
        const tcTbnHeader h = parseTbnHeader(std::span<const char>(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(h.complete, c.complete) << c.name;
        EXPECT_EQ(h.signatureOk(), c.signatureOk) << c.name;
        EXPECT_EQ(h.apVersion, c.ap) << c.name;
        EXPECT_EQ(h.dspVersion, c.dsp) << c.name;
        EXPECT_EQ(h.buildDate, c.build) << c.name;

        // The device reader sees the same header.
        QByteArray ba(c.bytes.data(), qsizetype(c.bytes.size()));
        QBuffer buf(&ba);
        ASSERT_TRUE(buf.open(QIODevice::ReadOnly));
        const tcTbnHeader hd = parseTbnHeader(buf);
        EXPECT_EQ(hd.complete, h.complete) << c.name;
        EXPECT_EQ(hd.signature, h.signature) << c.name;
        EXPECT_EQ(hd.apVersion, h.apVersion) << c.name;
    }
}

// ---- state machine ------------------------------------------------------------------

struct Sent
{
    uint16_t block, count;
    QByteArray data;
};

struct Rig
{
    QTemporaryDir tmp;
    QString path = tmp.filePath("image.tbn");
    QByteArray image;
    std::vector<Sent> sent;
    std::unique_ptr<tcFileDownloader> dl;
    std::vector<std::pair<bool, QString>> results;
    QStringList labels;
    int flashingSignals = 0;
    std::vector<int> percents;

    // Each byte is (i*7 + i/1024) & 0xFF, so blocks differ: byte 1 is 7, byte 1024 is 7169 & 0xFF
    // = 1, and a block sent twice or out of order breaks the joined comparison.
    explicit Rig(qsizetype size)
    {
        image.resize(size);
        for (qsizetype i = 0; i < size; ++i)
            image[i] = char((i * 7 + i / 1024) & 0xFF);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(image);
        dl = std::make_unique<tcFileDownloader>(
            path, tcFileDownloader::Settings{}, [this](uint16_t b, uint16_t c, std::span<const uint8_t> d) {
                sent.push_back({b, c, QByteArray(reinterpret_cast<const char *>(d.data()), qsizetype(d.size()))});
                return true;
            });
        QObject::connect(dl.get(), &tcFileDownloader::sig_finished,
                         [this](bool ok, const QString &m) { results.emplace_back(ok, m); });
        QObject::connect(dl.get(), &tcFileDownloader::sig_label, [this](const QString &t) { labels << t; });
        QObject::connect(dl.get(), &tcFileDownloader::sig_flashing, [this] { ++flashingSignals; });
        QObject::connect(dl.get(), &tcFileDownloader::sig_percent, [this](int p) { percents.push_back(p); });
    }
    // A reply as the link's receive thread gives it, then the queued slots run.
    void reply(int block, int count, int status, const QString &text = QString())
    {
        // Results and labels become visible only after processEvents runs the slots that
        // onFlashReply queued.
        dl->onFlashReply(block, count, status, text);
        QCoreApplication::processEvents();
    }
    // Calls slot_timer directly, so each loop turn is one tick; 10 ticks without an
    // acknowledgement fail the download, and 30 ticks fail the flash write.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            dl->slot_timer();
    }
    // Acknowledges every block as it goes out.
    void ackAll()
    {
        // sent grows while acknowledging, because each reply triggers the next block, so the size
        // is reread each turn; 70000 caps the loop above any 16-bit block count.
        for (size_t i = 0; i < sent.size() && i < 70000; ++i)
            reply(sent[i].block, sent[i].count, 0);
    }
};

TEST(Downloader, BlocksCoverTheFileExactly)
{
    struct Case
    {
        qsizetype size;
        uint16_t blocks;
        int lastLength;
    } cases[] = {{1, 1, 1}, {1024, 1, 1024}, {2048, 2, 1024}, {2049, 3, 1}, {5000, 5, 904}};
    for (const Case &c : cases) {
        Rig r(c.size);
        r.dl->start();
        ASSERT_EQ(r.sent.size(), 1u) << c.size; // one outstanding block at a time
        EXPECT_EQ(r.dl->blockCount(), c.blocks);
        r.ackAll();
        ASSERT_EQ(r.sent.size(), size_t(c.blocks)) << c.size;
        QByteArray joined;
        for (size_t i = 0; i < r.sent.size(); ++i) {
            // Blocks are numbered from 1, and each carries the total count.
            EXPECT_EQ(r.sent[i].block, i + 1);
            EXPECT_EQ(r.sent[i].count, c.blocks);
            joined += r.sent[i].data;
        }
        EXPECT_EQ(r.sent.back().data.size(), c.lastLength) << c.size;
        EXPECT_EQ(joined, r.image) << c.size;
        EXPECT_TRUE(r.dl->flashing());
        EXPECT_EQ(r.flashingSignals, 1);
        ASSERT_FALSE(r.labels.isEmpty());
        EXPECT_EQ(r.labels.back(), "Writing RN38 Image To Flash ROM...\nThis may take several seconds.");
        EXPECT_EQ(r.percents.back(), 100);
        // Acknowledging the last block starts flashing and reports 100 %, but the download is not
        // finished yet.
        EXPECT_TRUE(r.results.empty());

        // Status 1 with the final block number and count is the success reply.
        r.reply(c.blocks, c.blocks, 1);
        ASSERT_EQ(r.results.size(), 1u);
        EXPECT_TRUE(r.results[0].first);
        EXPECT_EQ(r.results[0].second, "Reboot the RN38 for the changes to take effect.");
    }
}

TEST(Downloader, WrongRepliesAreIgnoredAndTheReplyTimeOutFires)
{
    // 4106 bytes need five blocks, four of them full.
    Rig r(4 * 1024 + 10); // 5 blocks
    r.dl->start();
    for (int b = 1; b <= 3; ++b)
        r.reply(b, 5, 0);
    ASSERT_EQ(r.sent.size(), 4u);
    r.ticks(3);
    r.reply(3, 5, 0); // stale: block 4 is outstanding
    r.reply(4, 9, 0); // wrong block count
    r.reply(3, 5, 1); // "done" with the wrong numbers
    r.ticks(6);
    EXPECT_EQ(r.sent.size(), 4u);
    EXPECT_TRUE(r.results.empty()); // 9 ticks since the last good acknowledgement
    r.ticks(1);
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_FALSE(r.results[0].first);
    EXPECT_EQ(r.results[0].second, "Error: No response from the RN38.");

    // Finished is final: late replies and ticks change nothing.
    r.reply(4, 5, 0);
    r.reply(4, 5, 1);
    r.reply(0, 0, 3, "late");
    // 40 ticks exceed both timeouts, yet no second result appears.
    r.ticks(40);
    EXPECT_EQ(r.sent.size(), 4u);
    EXPECT_EQ(r.results.size(), 1u);
}

// Each acknowledgement after 9 ticks restarts the count, so 27 ticks in all never reach the
// 10-tick limit.
TEST(Downloader, AcknowledgementsRestartTheReplyTimeOut)
{
    Rig r(3 * 1024);
    r.dl->start();
    r.ticks(9);
    r.reply(1, 3, 0);
    r.ticks(9);
    r.reply(2, 3, 0);
    r.ticks(9);
    EXPECT_TRUE(r.results.empty());
    EXPECT_EQ(r.sent.size(), 3u);
}

TEST(Downloader, FlashWriteTimeOut)
{
    Rig r(100);
    r.dl->start();
    r.reply(1, 1, 0);
    ASSERT_TRUE(r.dl->flashing());
    // 29 ticks after flashing began is just under the limit.
    r.ticks(29);
    EXPECT_TRUE(r.results.empty());
    // A status 2 text changes the label but does not restart the flash count, so the next tick is
    // the 30th and fails.
    r.reply(1, 1, 2, "Erasing");
    EXPECT_EQ(r.labels.back(), "Erasing");
    r.ticks(1);
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_FALSE(r.results[0].first);
    EXPECT_EQ(r.results[0].second,
              "Error: No response from the RN38 after Flash re-progam began.\n\nThis could be a serious problem.\n");
}

TEST(Downloader, ProcessorTextsAndFailure)
{
    Rig r(3 * 1024);
    r.dl->start();
    r.reply(1, 3, 2, "Checking image");
    EXPECT_EQ(r.labels.back(), "Checking image");
    r.reply(2, 3, 4, "Block two of three");
    EXPECT_EQ(r.labels.back(), "Block two of three");
    // Status 4 sets the percent from block * 100 / count with integer division: 2 of 3 gives 66.
    EXPECT_EQ(r.percents.back(), 66);
    r.reply(9, 0, 4, "odd numbers");
    // A zero count gives 0 instead of dividing, and a block beyond the count is held at 100.
    EXPECT_EQ(r.percents.back(), 0);
    r.reply(90, 3, 4, "odd numbers");
    EXPECT_EQ(r.percents.back(), 100);
    EXPECT_TRUE(r.results.empty()); // texts never end the download
    EXPECT_EQ(r.sent.size(), 1u);   // nor send anything

    // Status 3 ends the download as a failure, with "Error: " before the processor's text.
    r.reply(0, 0, 3, "Bad image checksum");
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_FALSE(r.results[0].first);
    EXPECT_EQ(r.results[0].second, "Error: Bad image checksum");
}

TEST(Downloader, FileProblemsFailAsReadErrors)
{
    {
        // An empty file fails at start without sending anything.
        Rig r(0); // would never reach a last block
        r.dl->start();
        EXPECT_TRUE(r.sent.empty());
        ASSERT_EQ(r.results.size(), 1u);
        EXPECT_EQ(r.results[0].second, "Error: File read failed");
    }
    {
        Rig r(10);
        QFile::remove(r.path);
        r.dl->start();
        EXPECT_TRUE(r.sent.empty());
        ASSERT_EQ(r.results.size(), 1u);
        EXPECT_EQ(r.results[0].second, "Error: File read failed");
    }
    for (const bool shrink : {true, false}) {
        // Cut short or rewritten under the download: every block still comes from the
        // image as it was at the start, never a truncated image or a mix of two files.
        SCOPED_TRACE(shrink ? "shrinks" : "rewritten");
        Rig r(2 * 1024 + 5);
        r.dl->start();
        QFile f(r.path);
        // 1124 bytes would leave block 2 short and no block 3 at all.
        if (shrink) {
            ASSERT_TRUE(f.resize(1024 + 100));
        } else {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(QByteArray(3 * 1024, 'X')), 3 * 1024);
            f.close();
        }
        r.reply(1, 3, 0);
        r.reply(2, 3, 0);
        ASSERT_EQ(r.sent.size(), 3u);
        // The three blocks still join to the original 2053 bytes.
        EXPECT_EQ(r.sent[0].data + r.sent[1].data + r.sent[2].data, r.image);
        EXPECT_TRUE(r.results.empty());
    }
    {
        Rig r(1024);
        r.dl->start();
        QFile::remove(r.path);
        // With a single block, removing the file after start changes nothing: acknowledging it
        // goes straight to flashing.
        r.reply(1, 1, 0); // the last block needs no further read
        EXPECT_TRUE(r.results.empty());
        EXPECT_TRUE(r.dl->flashing());
    }
}

TEST(DownloaderThread, RepliesFromTheReceiveThread)
{
    Rig r(2 * 1024);
    r.dl->start();
    // Replies come from another thread, as from the link's receive thread; nothing reaches the
    // slots until this thread processes events.
    std::thread rx([&] {
        r.dl->onFlashReply(1, 2, 0, QString());
        r.dl->onFlashReply(1, 2, 2, QStringLiteral("from the wire"));
    });
    rx.join();
    EXPECT_TRUE(r.labels.isEmpty()); // nothing runs on the receive thread
    QCoreApplication::processEvents();
    EXPECT_EQ(r.sent.size(), 2u);
    EXPECT_EQ(r.labels.back(), "from the wire");
    // The text reply for block 1 of 2 gives 50 %.
    EXPECT_EQ(r.percents.back(), 50);
}

TEST(DownloaderThread, ReplyRouteReachesOnlyThePublishedDownload)
{
    Rig r(2 * 1024);
    r.dl->start();
    tcFlashReplyRoute route;
    // With nothing published, deliver returns false and the reply is dropped.
    EXPECT_FALSE(route.deliver(1, 2, 0, QString())); // no download open: ignored
    route.publish(r.dl.get());
    // A published download accepts the reply from another thread and deliver returns true.
    std::thread rx([&] { EXPECT_TRUE(route.deliver(1, 2, 0, QString())); });
    rx.join();
    route.unpublish();
    // After unpublish the acknowledgement of block 2 is dropped, so two blocks were sent and
    // flashing never began.
    EXPECT_FALSE(route.deliver(2, 2, 0, QString()));
    QCoreApplication::processEvents();
    EXPECT_EQ(r.sent.size(), 2u);
    EXPECT_FALSE(r.dl->flashing());
}

} // namespace
