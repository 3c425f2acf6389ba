// Helpers of the monitor tests: child processes stopped by their pid, bounded waits on
// the event loop, device folders and plain HTTP requests on loopback.
#pragma once

#include "link/tcdevicelist.h"
#include "tests/common/childprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace montest {

// Runs the event loop until `done` holds or `ms` pass; true when it holds.
inline bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!done())
            ::usleep(5000);
    }
    return true;
}

// A child process with standard output and error in one pipe, read as lines.
using Child = testutil::ChildProcess;

// rn38-sim with `args`, waiting until its unit at `lastAddress` listens. A quiet one
// prints nothing but that line; otherwise every message it gets is in the output.
inline std::unique_ptr<Child> startSim(const QStringList &args, const QString &lastAddress, bool quiet = true)
{
    auto c = std::make_unique<Child>(RN38_BIN_DIR "/rn38-sim", quiet ? QStringList{"--quiet"} + args : args);
    const std::string line = c->waitForLine(("rn38-sim listening on " + lastAddress + ":").toStdString(), 10000);
    EXPECT_NE(line, "") << c->output();
    return c;
}

// A device file per (name, address) in `workdir`/maps.
inline void writeDevices(const QString &workdir, const std::vector<std::pair<QString, QString>> &devices,
                         const std::map<QString, uint32_t> &words = {})
{
    tcDeviceList list(workdir + "/maps", workdir + "/presets/archive");
    QDir().mkpath(workdir + "/maps");
    for (const auto &[name, address] : devices) {
        int index = -1;
        ASSERT_EQ(list.add(name, address, &index), tcDeviceList::AddResult::Added) << name.toStdString();
        if (const auto it = words.find(name); it != words.end())
            list.entryAt(index)->setRemembered(it->second);
    }
}

// A TCP port on 127.0.0.1 that was free a moment ago.
inline quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

struct HttpResult
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

// GET on loopback, at most `ms`.
inline HttpResult httpGet(const QString &url, const QByteArray &bearer = {}, int ms = 10000)
{
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest req{QUrl(url)};
    if (!bearer.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + bearer);
    req.setTransferTimeout(ms);
    QNetworkReply *reply = nam.get(req);
    waitUntil([&] { return reply->isFinished(); }, ms + 1000);
    HttpResult r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    delete reply;
    return r;
}

} // namespace montest
