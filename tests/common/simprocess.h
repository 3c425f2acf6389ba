// Starts rn38-sim as a child process on a free loopback port and stops it by its pid.
// posix_spawn and a pipe, so that sanitizers follow the child's start cleanly.
#pragma once

#include <QStringList>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace linktest {

class SimProcess
{
public:
    // Starts the simulator with `args` (plus --address 127.0.0.1 --port 0 unless told
    // otherwise) and waits for its "listening" line. port() is 0 when that failed.
    explicit SimProcess(QStringList args, bool addServerArgs = true)
    {
        if (addServerArgs)
            args << "--address"
                 << "127.0.0.1"
                 << "--port"
                 << "0";
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        const std::string bin = RN38_BIN_DIR "/rn38-sim";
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
        if (posix_spawn(&m_pid, bin.c_str(), &fa, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        m_out = out[0];
        if (m_pid <= 0 || !addServerArgs)
            return;
        const std::string tag = "rn38-sim listening on 127.0.0.1:";
        std::string line;
        while (m_port == 0 && readLine(line, 5000))
            if (line.rfind(tag, 0) == 0)
                m_port = quint16(std::stoi(line.substr(tag.size())));
    }
    ~SimProcess()
    {
        stop();
        if (m_out >= 0)
            ::close(m_out);
    }

    quint16 port() const { return m_port; }
    pid_t pid() const { return m_pid; }

    // SIGTERM to its pid; true when it ended by itself with code 0 within 5 s.
    bool stop()
    {
        if (m_pid <= 0)
            return m_exited && m_exitCode == 0;
        ::kill(m_pid, SIGTERM);
        if (!waitFinished(5000)) {
            ::kill(m_pid, SIGKILL);
            reap(0);
            return false;
        }
        return m_exitCode == 0;
    }

    // Waits up to `ms` for the child to end by itself, collecting its output.
    bool waitFinished(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        std::string line;
        while (m_out >= 0 && std::chrono::steady_clock::now() < end) {
            const int left = int(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (!readLine(line, std::max(left, 1)) && m_eof)
                break;
        }
        return reap(m_eof ? ms : 0);
    }
    int exitCode() const { return m_exitCode; }
    const std::string &output() const { return m_output; }

private:
    // One line of the child's output within `ms`; false on time-out or end of output.
    bool readLine(std::string &line, int ms)
    {
        line.clear();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto nl = m_pending.find('\n');
            if (nl != std::string::npos) {
                line = m_pending.substr(0, nl);
                m_pending.erase(0, nl + 1);
                return true;
            }
            if (m_eof)
                return false;
            const int left = int(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (left <= 0)
                return false;
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, left) <= 0)
                continue;
            char buf[512];
            const ssize_t n = ::read(m_out, buf, sizeof buf);
            if (n <= 0) {
                m_eof = true;
                continue;
            }
            m_pending.append(buf, std::size_t(n));
            m_output.append(buf, std::size_t(n));
        }
    }
    // Collects the exit status; with ms > 0 blocks (the child's output has ended).
    bool reap(int ms)
    {
        if (m_pid <= 0)
            return m_exited;
        int st = 0;
        const pid_t r = ::waitpid(m_pid, &st, ms > 0 ? 0 : WNOHANG);
        if (r != m_pid)
            return false;
        m_exited = WIFEXITED(st);
        m_exitCode = m_exited ? WEXITSTATUS(st) : -1;
        m_pid = -1;
        return m_exited;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    bool m_eof = false;
    bool m_exited = false;
    int m_exitCode = -1;
    quint16 m_port = 0;
    std::string m_pending;
    std::string m_output;
};

} // namespace linktest
