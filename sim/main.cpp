// rn38-sim: a headless stand-in for an RN38 processor on the network, for development
// and tests. See --help.

#include "simboot.h"
#include "simserver.h"

#include "common/termsignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QNetworkProxyFactory>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Accepts exactly six colon-separated hex fields, each 0 to 255, as in "00:50:C2:38:00:01", and
// writes mac in place, so a rejected text may leave mac partly written.
bool parseMac(const QString &text, std::array<uint8_t, 6> &mac)
{
    const QStringList parts = text.split(':');
    if (parts.size() != 6)
        return false;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint v = parts[i].toUInt(&ok, 16);
        if (!ok || v > 255)
            return false;
        mac[std::size_t(i)] = uint8_t(v);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("rn38-sim");
    QCoreApplication::setApplicationVersion(RN38_VERSION);

    QCommandLineParser p;
    p.setApplicationDescription(
        "Simulated RN38 processor. Listens for the program's control link, answers every control message, "
        "streams meter packets after METER_START, and logs what it receives. Prints "
        "\"rn38-sim listening on ADDRESS:PORT\" once it is ready.");
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption address("address", "Address to listen on (default 127.0.0.1).", "ip", "127.0.0.1");
    const QCommandLineOption port("port", "Control port (default 55889; 0 picks a free one).", "port", "55889");
    const QCommandLineOption password("password",
                                      "Login password; the program must send its CRC-32 word "
                                      "(default empty, word 0).",
                                      "text", "");
    const QCommandLineOption quiet("quiet", "Log nothing but the listening line.");
    const QCommandLineOption full("full-table", "Occupy every one of the 132 preset slots.");
    const QCommandLineOption noLogin("no-login", "Accept commands without LOGIN and send the state at connect.");
    const QCommandLineOption shortVersion("short-version", "Answer VERSION_QUERY with the 44-byte form.");
    const QCommandLineOption wiggle("wiggle", "Change a live parameter every MS milliseconds and tell the program.",
                                    "ms", "0");
    const QCommandLineOption seed("seed", "Seed of the preset contents and meters (default 1592594996).", "n",
                                  "1592594996");
    const QCommandLineOption refuse("refuse-login", "Fault: refuse every login.");
    const QCommandLineOption dropAfter("drop-after", "Fault: close a connection after N received messages.", "n", "0");
    const QCommandLineOption stallFlash(
        "stall-flash", "Fault: never answer firmware block N; 0 never ends the flash write.", "n", "-1");
    const QCommandLineOption freezeAfter("freeze-after",
                                         "Fault: hang after answering N messages on one connection "
                                         "(0: from the start): answer nothing and stream no meters, "
                                         "but keep every connection open.",
                                         "n", "-1");
    const QCommandLineOption alterStore("alter-store",
                                        "Fault: move parameter ID one step (channel A) in every "
                                        "preset stored, while echoing the CRCs sent.",
                                        "id", "0");
    const QCommandLineOption garbage("garbage", "Fault: send junk bytes between frames.");
    const QCommandLineOption chunk("chunk", "Fault: split what is sent into writes of N bytes.", "n", "0");
    const QCommandLineOption units("units",
                                   "Serve N independent processors (1 to 1000) on N consecutive IPv4 addresses "
                                   "from --address, each with its own state, presets and meter stream.",
                                   "n", "1");
    const QCommandLineOption silenceAfter("silence-after",
                                          "Fault: the programme goes silent S seconds after the start.", "s", "-1");
    const QCommandLineOption overloadAfter("overload-after", "Fault: the outputs clip S seconds after the start.", "s",
                                           "-1");
    const QCommandLineOption boot("boot-request",
                                  "Play an unconfigured unit: send boot requests to the boot server at "
                                  "IP, print the reply and exit (0 on a reply, 1 without).",
                                  "ip");
    const QCommandLineOption bootPort("boot-port", "Port of the boot server (default 2898).", "port", "2898");
    const QCommandLineOption bootListen("boot-listen-port",
                                        "Port on --address where replies are awaited (default: any).", "port", "0");
    const QCommandLineOption mac("mac", "MAC address of the unconfigured unit (default 00:50:C2:38:00:01).", "mac",
                                 "00:50:C2:38:00:01");
    const QCommandLineOption bootTries("boot-tries", "Number of boot requests (one every 500 ms; default 10).", "n",
                                       "10");
    p.addOptions({address, port,         password,      quiet,      full,        noLogin,    shortVersion, wiggle,
                  seed,    refuse,       dropAfter,     stallFlash, freezeAfter, alterStore, garbage,      chunk,
                  units,   silenceAfter, overloadAfter, boot,       bootPort,    bootListen, mac,          bootTries});
    p.process(app);

    // A processor talks to its peers directly: no system proxy look-ups (nor their thread).
    QNetworkProxyFactory::setUseSystemConfiguration(false);

    // A text that is not an IP address gives a null QHostAddress, and the process exits with 2
    // before any mode starts.
    const QHostAddress addr(p.value(address));
    if (addr.isNull()) {
        std::fprintf(stderr, "rn38-sim: bad --address %s\n", qPrintable(p.value(address)));
        return 2;
    }

    // Boot mode replaces the server entirely: none of the server or fault options are read, and
    // the process ends with runSimBoot's code.
    if (p.isSet(boot)) {
        tcSimBootOptions b;
        b.server = QHostAddress(p.value(boot));
        b.serverPort = quint16(p.value(bootPort).toUInt());
        b.listenAddress = addr;
        b.listenPort = quint16(p.value(bootListen).toUInt());
        // Clamped to at least 1, so 0, a negative or a non-numeric value still sends one request.
        b.tries = std::max(1, p.value(bootTries).toInt());
        b.quiet = p.isSet(quiet);
        if (b.server.isNull() || !parseMac(p.value(mac), b.mac)) {
            std::fprintf(stderr, "rn38-sim: bad --boot-request address or --mac\n");
            return 2;
        }
        return runSimBoot(b);
    }

    tcSimOptions o;
    o.address = addr;
    // Every unit shares this port, which works because each unit has its own address; 0 lets the
    // listen pick a free port.
    o.port = quint16(p.value(port).toUInt());
    o.password = p.value(password);
    o.quiet = p.isSet(quiet);
    o.fullTable = p.isSet(full);
    o.noLogin = p.isSet(noLogin);
    o.shortVersion = p.isSet(shortVersion);
    o.wiggleMs = p.value(wiggle).toInt();
    o.seed = p.value(seed).toUInt();
    o.refuseLogin = p.isSet(refuse);
    o.dropAfter = p.value(dropAfter).toInt();
    o.stallFlash = p.value(stallFlash).toInt();
    o.freezeAfter = p.value(freezeAfter).toInt();
    o.garbage = p.isSet(garbage);
    o.chunk = p.value(chunk).toInt();
    o.alterStore = p.value(alterStore).toInt();
    o.silenceAfter = p.value(silenceAfter).toDouble();
    o.overloadAfter = p.value(overloadAfter).toDouble();

    bool unitsOk = false;
    const int unitCount = p.value(units).toInt(&unitsOk);
    if (!unitsOk || unitCount < 1 || unitCount > 1000
        || (unitCount > 1
            && (addr.protocol() != QAbstractSocket::IPv4Protocol
                || quint64(addr.toIPv4Address()) + quint64(unitCount - 1) > 0xFFFFFFFFull))) {
        std::fprintf(stderr, "rn38-sim: --units needs 1 to 1000 and room for them after an IPv4 --address\n");
        return 2;
    }

    // SIGTERM or SIGINT ends the event loop; exec then returns and "rn38-sim stopped" is printed
    // unless --quiet is set.
    rn38::onTerminationSignal(app, [] { QCoreApplication::quit(); });
    // One server per unit; each keeps its own memory and meter stream.
    std::vector<std::unique_ptr<tcSimServer>> servers;
    for (int i = 0; i < unitCount; ++i) {
        tcSimOptions u = o;
        if (i > 0) {
            u.address = QHostAddress(addr.toIPv4Address() + quint32(i));
            u.seed = o.seed + uint32_t(i);
        }
        servers.push_back(std::make_unique<tcSimServer>(u));
        // If any unit fails to listen, the process exits with 1 at once; the servers already made
        // are destroyed with the vector.
        if (!servers.back()->listen())
            return 1;
    }
    const int rc = app.exec();
    if (!o.quiet)
        std::printf("rn38-sim stopped\n");
    return rc;
}
