#pragma once
// Plays an unconfigured RN38 that asks for its IP settings: sends boot requests to a
// boot server and prints the reply it gets. Thread: main thread, blocking, bounded.

#include <QHostAddress>

#include <array>
#include <cstdint>

struct tcSimBootOptions
{
    QHostAddress server{QHostAddress::LocalHost}; // where requests go
    quint16 serverPort = 2898;
    QHostAddress listenAddress{QHostAddress::LocalHost};
    quint16 listenPort = 0; // where replies are awaited (0: any free port)
    std::array<uint8_t, 6> mac{0x00, 0x50, 0xC2, 0x38, 0x00, 0x01};
    int tries = 10;       // one request per try
    int intervalMs = 500; // wait for a reply after each request
    bool quiet = false;
};

// The request packet for `mac`.
QByteArray simBootRequest(const std::array<uint8_t, 6> &mac);
// Runs the exchange; returns 0 when a reply for our MAC arrived (printed), 1 otherwise.
int runSimBoot(const tcSimBootOptions &options);
