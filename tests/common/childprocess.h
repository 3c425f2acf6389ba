// A child process for tests: started with posix_spawn (so sanitizers follow it cleanly),
// its output read through a pipe as lines, signalled and stopped by its pid only.
#pragma once

#include <QDeadlineTimer>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace testutil {

class ChildProcess
{
public:
    enum class Stderr { Inherit, Merge };

    // Starts `bin` with `args`; its standard output (and with Merge its standard error)
    // goes to the pipe. started() is false when it could not be started.
    ChildProcess(const std::string &bin, const QStringList &args, Stderr err = Stderr::Merge)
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
        if (err == Stderr::Merge)
            posix_spawn_file_actions_adddup2(&fa, out[1], STDERR_FILENO);
        if (posix_spawn(&m_pid, bin.c_str(), &fa, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        m_out = out[0];
    }
    ~ChildProcess()
    {
        stop();
        if (m_out >= 0)
            ::close(m_out);
    }
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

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
    // Waits up to `ms` for the child to end, reading its output meanwhile; its exit code,
    // or -1 (ended by a signal, or still running).
    int wait(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (m_pid > 0) {
            int st = 0;
            const pid_t r = ::waitpid(m_pid, &st, WNOHANG);
            if (r == m_pid) {
                m_pid = -1;
                m_code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
                break;
            }
            if (deadline.hasExpired())
                break;
            if (!readSome(20) && m_eof)
                ::usleep(5000); // output closed, the child still ending
        }
        output();
        return m_pid > 0 ? -1 : m_code;
    }
    // SIGTERM (after SIGCONT, should it be stopped), then SIGKILL after 5 s; the exit code.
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
    int exitCode() const { return m_code; }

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

} // namespace testutil
