// The firmware downloader and the boot server against rn38-sim on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "tests/common/simprocess.h"
#include "link/tcbootserver.h"
#include "link/linksession.h"
#include "link/tcfiledownloader.h"

namespace {

// What the main window does for FLASH_REPLY: hand it to the open download, if any.
struct FlashEvents final : tcLinkEvents
{
    // Holds the downloader that replies go to; flashReply is called from the link, and the route
    // decides whether anyone receives it.
    tcFlashReplyRoute route;
    void flashReply(const tcFlashReply &r) override
    {
        // The reply text is read with its explicit length as Latin-1, so it needs no terminating
        // zero.
        route.deliver(r.number, r.count, r.status, QString::fromLatin1(r.text.data(), qsizetype(r.text.size())));
    }
};

TEST(DevicesSim, FirmwareDownloadRunsToTheEnd)
{
    linktest::SimProcess sim({"--no-login", "--quiet"});
    // Port 0 means the simulator never printed its listening line.
    ASSERT_NE(sim.port(), 0);
    FlashEvents events;
    tcLinkModels models;
    models.events = &events;
    rn38::LinkSession link(
        rn38::LinkSessionOptions{.address = "127.0.0.1", .port = sim.port(), .models = models, .pingMs = 0});
    // Nothing is sent before the link has connected, or the first block could be lost.
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.isConnected(); }, 5000));

    QTemporaryDir tmp;
    const QString path = tmp.filePath("rn38.tbn");
    // A valid header plus 5000 payload bytes: more than four 1024-byte blocks (4096 bytes) but no
    // more than five, hence five sends.
    QByteArray image = "TAVREL RN38 UPGRADE\nAPVER:9.9\nENDHEADER\n";
    image += QByteArray(5000, '\x7e');
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(image);
    }
    // Counts calls from the downloader; the lambda reports success only when sendMessage wrote
    // something.
    int sent = 0;
    tcFileDownloader dl(path, tcFileDownloader::Settings{},
                        [&](uint16_t block, uint16_t count, std::span<const uint8_t> data) {
                            ++sent;
                            tcMsgFrame f = buildFlashBlock(block, count, data);
                            return sendMessage(link.sender(), f) > 0;
                        });
    QStringList labels;
    std::optional<std::pair<bool, QString>> result;
    QObject::connect(&dl, &tcFileDownloader::sig_label, [&](const QString &t) { labels << t; });
    QObject::connect(&dl, &tcFileDownloader::sig_finished, [&](bool ok, const QString &m) { result.emplace(ok, m); });
    // Published before start so the first acknowledgement reaches dl, and unpublished after the
    // result so no later reply is routed to it once it is destroyed.
    events.route.publish(&dl);
    dl.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 8000));
    events.route.unpublish();

    EXPECT_TRUE(result->first) << result->second.toStdString();
    EXPECT_EQ(result->second, "Reboot the RN38 for the changes to take effect.");
    EXPECT_EQ(sent, 5); // 5041 bytes
    // The downloader stays in its flashing state after reporting success.
    EXPECT_TRUE(dl.flashing());
    EXPECT_TRUE(labels.contains("Writing RN38 Image To Flash ROM...\nThis may take several seconds."))
        << labels.join('|').toStdString();
}

// Returns the port the kernel gave a bound loopback socket; the socket is closed before returning,
// so the port is only known to have been free at that moment.
uint16_t freeLoopbackUdpPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

TEST(DevicesSim, BootServerAnswersTheSimulatedUnit)
{
    const uint16_t unitPort = freeLoopbackUdpPort();
    tcBootServer server;
    ASSERT_TRUE(server.open(0, "127.0.0.1"));
    // Replies go to the port the simulated unit will listen on, not to a broadcast address.
    ASSERT_TRUE(server.setReplyTarget("127.0.0.1", unitPort));
    tcBoot::Settings s;
    s.mac = {0x00, 0x50, 0xC2, 0x38, 0x00, 0x01};
    s.ipAddress = {10, 38, 0, 7};
    s.subnet = {255, 255, 0, 0};
    s.gateway = {10, 38, 0, 1};
    std::memcpy(s.name.data(), "SimUnit", 7);
    // The server answers this MAC once it runs; setRunning comes before start, so no request is
    // seen while idle.
    server.setRunning(s);
    ASSERT_TRUE(server.start());

    // addServerArgs is false, so no --port is added and the constructor returns without waiting
    // for a listening line; the unit sends boot requests to the server's port, up to ten tries,
    // and listens on unitPort for the reply.
    linktest::SimProcess unit({"--address", "127.0.0.1", "--boot-request", "127.0.0.1", "--boot-port",
                               QString::number(server.localPort()), "--boot-listen-port", QString::number(unitPort),
                               "--boot-tries", "10"},
                              false);
    ASSERT_GT(unit.pid(), 0);
    // The unit is expected to exit by itself within 10 s once it has a reply or has run out of
    // tries.
    ASSERT_TRUE(unit.waitFinished(10000));
    const std::string out = unit.output();
    EXPECT_EQ(unit.exitCode(), 0) << out;
    EXPECT_GE(server.repliesSent(), 1);
    // The address from the reply appearing in the unit's output shows the reply reached it and was
    // parsed.
    EXPECT_NE(out.find("10.38.0.7"), std::string::npos) << out;
}

} // namespace
