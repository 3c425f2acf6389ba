// Helpers of the monitor tests: child processes stopped by their pid, bounded waits on
// the event loop, device folders and plain HTTP requests on loopback.
#pragma once

#include "link/tcdevicelist.h"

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

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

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
class Child
{
public:
    Child(const std::string &bin, const QStringList &args)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> storage{bin};
        for (const QString &a : args)
            storage.push_back(a.toStdString());
        std::vector<char *> argv;
        for (auto &s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&fa, out[1], STDERR_FILENO);
        if (posix_spawn(&m_pid, bin.c_str(), &fa, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        m_out = out[0];
    }
    ~Child()
    {
        stop();
        if (m_out >= 0)
            ::close(m_out);
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    pid_t pid() const { return m_pid; }
    bool started() const { return m_pid > 0; }

    // Waits up to `ms` for a line containing `text`; returns that line (empty if none).
    std::string waitForLine(const std::string &text, int ms)
    {
        QDeadlineTimer deadline(ms);
        for (;;) {
            std::size_t nl;
            while ((nl = m_pending.find('\n')) != std::string::npos) {
                std::string line = m_pending.substr(0, nl);
                m_pending.erase(0, nl + 1);
                if (line.find(text) != std::string::npos)
                    return line;
            }
            if (m_eof || deadline.hasExpired())
                return {};
            readSome(int(std::max<qint64>(1, deadline.remainingTime())));
        }
    }
    // Everything read so far (and what is waiting now).
    const std::string &output()
    {
        while (readSome(0)) {
        }
        return m_output;
    }

    // Sends `sig` to the child (never to anything else).
    void signal(int sig)
    {
        if (m_pid > 0)
            ::kill(m_pid, sig);
    }
    // Waits up to `ms` for the child to end; its exit code, or -1 (killed or still running).
    int wait(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (m_pid > 0 && !deadline.hasExpired()) {
            int st = 0;
            const pid_t r = ::waitpid(m_pid, &st, WNOHANG);
            if (r == m_pid) {
                m_pid = -1;
                m_code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
                break;
            }
            readSome(20);
        }
        output();
        return m_pid > 0 ? -1 : m_code;
    }
    // SIGTERM, then SIGKILL after 5 s; the exit code.
    int stop()
    {
        if (m_pid <= 0)
            return m_code;
        signal(SIGCONT);
        signal(SIGTERM);
        if (wait(5000) == -1 && m_pid > 0) {
            signal(SIGKILL);
            int st = 0;
            ::waitpid(m_pid, &st, 0);
            m_pid = -1;
            m_code = -1;
        }
        return m_code;
    }

private:
    bool readSome(int ms)
    {
        if (m_out < 0 || m_eof)
            return false;
        pollfd p{m_out, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return false;
        char buf[4096];
        const ssize_t n = ::read(m_out, buf, sizeof buf);
        if (n <= 0) {
            m_eof = true;
            return false;
        }
        m_pending.append(buf, std::size_t(n));
        m_output.append(buf, std::size_t(n));
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    bool m_eof = false;
    int m_code = -1;
    std::string m_pending;
    std::string m_output;
};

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
