/*
 * Acts as a device asking a boot server for its network settings over UDP. simBootRequest builds
 * the packet: the 16-byte magic followed by three type-length-value items (request code, format,
 * MAC). runSimBoot sends that packet up to `tries` times and, after each send, waits up to
 * `intervalMs` for a matching reply, whose address fields and name it prints.
 */
#include "simboot.h"

#include <QElapsedTimer>
#include <QUdpSocket>

#include <cstdio>
#include <cstring>

namespace {
constexpr char kBootMagic[] = "GRANBELLBOOTSRVR";

// Appends one item as a type byte, two length bytes and the value, so a 6-byte MAC becomes 03 00
// 06 followed by the six bytes.
void putItem(QByteArray &p, uint8_t type, const void *value, uint16_t len)
{
    p.append(char(type));
    p.append(char(len >> 8)); // item lengths are big-endian
    p.append(char(len & 0xFF));
    p.append(static_cast<const char *>(value), len);
}

QString dotted(const uint8_t *p) { return QStringLiteral("%1.%2.%3.%4").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]); }
} // namespace

QByteArray simBootRequest(const std::array<uint8_t, 6> &mac)
{
    // The request is 16 + 4 + 4 + 9 = 33 bytes, with the item values at bytes 19 and 23 and the
    // MAC at 27..32.
    QByteArray p(kBootMagic, 16);
    const uint8_t request = 0, format = 8;
    putItem(p, 0, &request, 1);
    putItem(p, 1, &format, 1);
    putItem(p, 3, mac.data(), 6);
    return p;
}

int runSimBoot(const tcSimBootOptions &o)
{
    QUdpSocket sock;
    if (!sock.bind(o.listenAddress, o.listenPort)) {
        std::fprintf(stderr, "rn38-sim: cannot bind %s:%u for boot replies: %s\n",
                     qPrintable(o.listenAddress.toString()), unsigned(o.listenPort), qPrintable(sock.errorString()));
        return 1;
    }
    std::printf("rn38-sim boot client on %s:%u\n", qPrintable(o.listenAddress.toString()), unsigned(sock.localPort()));
    std::fflush(stdout);
    const QByteArray request = simBootRequest(o.mac);
    for (int t = 0; t < o.tries; ++t) {
        sock.writeDatagram(request, o.server, o.serverPort);
        if (!o.quiet) {
            std::printf("tx boot request %d to %s:%u\n", t + 1, qPrintable(o.server.toString()),
                        unsigned(o.serverPort));
            std::fflush(stdout);
        }
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < o.intervalMs) {
            // Waits only for the time left in this try; a timeout ends the wait, and the outer
            // loop sends the next request.
            if (!sock.waitForReadyRead(int(o.intervalMs - clock.elapsed())))
                break;
            while (sock.hasPendingDatagrams()) {
                QByteArray d(int(sock.pendingDatagramSize()), 0);
                sock.readDatagram(d.data(), d.size());
                // A reply counts only if it is 70 bytes, starts with the magic, has 1 at byte 19
                // where the request has 0, and carries our MAC at offset 27; a looped-back 33-byte
                // request fails the size test.
                const auto *p = reinterpret_cast<const uint8_t *>(d.constData());
                // Our own request, if looped back, and foreign packets are skipped.
                if (d.size() != 70 || std::memcmp(p, kBootMagic, 16) != 0 || p[19] != 1
                    || std::memcmp(p + 27, o.mac.data(), 6) != 0)
                    continue;
                // The extra zero byte ends the string for printf even when all eight name bytes
                // are used.
                char name[9] = {};
                std::memcpy(name, p + 62, 8);
                std::printf("boot reply: ip=%s subnet=%s gateway=%s name=%s\n", qPrintable(dotted(p + 36)),
                            qPrintable(dotted(p + 43)), qPrintable(dotted(p + 50)), name);
                std::fflush(stdout);
                return 0;
            }
        }
    }
    std::printf("no boot reply\n");
    std::fflush(stdout);
    return 1;
}
