/*
 * Terminal input and output for a command: a password prompt with echo off whose text becomes a
 * login word and is then wiped, a yes/no question, and a progress display. Both reads go through
 * readTerminalLine, which polls stdin together with the termination-signal pipe and reads one byte
 * at a time, so a deadline or a signal ends them. tcCtlProgress redraws one bar on a terminal and
 * elsewhere prints a line each time the percentage enters a new tens band; line() and the
 * destructor end a shown bar with a newline first.
 */
#include "ctlterm.h"

#include "common/loginword.h"
#include "common/termsignals.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// False for a null stream as well as a non-terminal.
bool isTerminal(std::FILE *stream) { return stream && ::isatty(::fileno(stream)) == 1; }

namespace {

// Echo off for the life of the object; restored however the read ends.
class EchoOff
{
public:
    explicit EchoOff(int fd) : m_fd(fd)
    {
        // If the settings cannot be read, echo stays on and the destructor restores nothing;
        // TCSAFLUSH also discards input typed but not yet read.
        if (::tcgetattr(fd, &m_saved) == 0) {
            termios t = m_saved;
            t.c_lflag &= tcflag_t(~ECHO);
            m_active = ::tcsetattr(fd, TCSAFLUSH, &t) == 0;
        }
    }
    ~EchoOff()
    {
        if (m_active)
            ::tcsetattr(m_fd, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    int m_fd;
    termios m_saved{};
    bool m_active = false;
};

void wipe(std::string &s)
{
    // Written through a volatile pointer so the zeroing of a string about to be cleared is not
    // optimised away.
    volatile char *p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

} // namespace

namespace {

enum class LineEnd { Line, EndOfInput, Interrupted, Timeout };

// One line from stdin (without its '\n', at most `max` bytes kept). Plain reads on the
// descriptor, each after a poll that also watches the termination-signal pipe, so neither
// a silent terminal nor a signal can hold the program past `deadline`.
LineEnd readTerminalLine(std::string &line, QDeadlineTimer deadline, std::size_t max)
{
    for (;;) {
        if (deadline.hasExpired())
            return LineEnd::Timeout;
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {rn38::detail::g_signalPipe[0], POLLIN, 0}};
        // The wait is capped at one second so the deadline is checked again at least that often; a
        // forever deadline also polls in one-second steps.
        const int waitMs = int(std::clamp<qint64>(deadline.remainingTime(), 0, 1000));
        // The signal pipe is watched only when its read end is open.
        const int n = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, deadline.isForever() ? 1000 : waitMs);
        // A poll cut short by a signal, or a byte on the signal pipe, counts as an interruption.
        if ((n < 0 && errno == EINTR) || (n > 0 && (fds[1].revents & POLLIN)))
            return LineEnd::Interrupted;
        // A poll timeout, or an error other than EINTR, loops back to the deadline check.
        if (n <= 0)
            continue;
        char ch = 0;
        const ssize_t got = ::read(STDIN_FILENO, &ch, 1);
        if (got < 0 && errno == EINTR)
            return LineEnd::Interrupted;
        // End of input after some bytes still yields a line: "abc" with no newline returns Line
        // with "abc".
        if (got <= 0)
            return line.empty() ? LineEnd::EndOfInput : LineEnd::Line;
        if (ch == '\n')
            return LineEnd::Line;
        // Bytes beyond max are still read and dropped up to the newline, so they do not stay
        // behind as the next input.
        if (line.size() < max)
            line.push_back(ch);
    }
}

} // namespace

std::optional<uint32_t> promptPasswordWord(const QString &prompt, QDeadlineTimer deadline, bool *interrupted)
{
    if (interrupted)
        *interrupted = false;
    // No prompt is shown and interrupted stays false when stdin is not a terminal.
    if (!isTerminal(stdin))
        return std::nullopt;
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    std::string text;
    LineEnd end;
    {
        // Scoped so echo is back on before the newline below is printed.
        EchoOff quiet(STDIN_FILENO);
        end = readTerminalLine(text, deadline, 1024);
    }
    // Enter was not echoed, so the line is ended here.
    std::fputc('\n', stderr);
    if (end != LineEnd::Line) {
        wipe(text);
        if (interrupted)
            *interrupted = end == LineEnd::Interrupted;
        return std::nullopt;
    }
    // A trailing '\r' from CRLF input is not part of the password.
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    const uint32_t word = rn38::loginWord(text);
    wipe(text);
    return word;
}

tcCtlAnswer askYesNo(const QString &question, QDeadlineTimer deadline)
{
    std::fprintf(stderr, "%s [y/N] ", question.toLocal8Bit().constData());
    std::fflush(stderr);
    std::string line;
    const LineEnd end = readTerminalLine(line, deadline, 64);
    // End of input falls through and, being empty, gives No.
    if (end == LineEnd::Interrupted || end == LineEnd::Timeout) {
        std::fputc('\n', stderr);
        return end == LineEnd::Interrupted ? tcCtlAnswer::Interrupted : tcCtlAnswer::Timeout;
    }
    const QString answer = QString::fromLocal8Bit(line.data(), qsizetype(line.size())).trimmed().toLower();
    // Only "y" or "yes" (any case, blanks trimmed) agree; anything else is the default No.
    return answer == "y" || answer == "yes" ? tcCtlAnswer::Yes : tcCtlAnswer::No;
}

tcCtlProgress::tcCtlProgress(std::FILE *out, bool quiet) : m_out(out), m_quiet(quiet), m_terminal(isTerminal(out)) {}

tcCtlProgress::~tcCtlProgress() { finish(); }

void tcCtlProgress::percent(int value, const QString &what)
{
    if (m_quiet)
        return;
    value = std::clamp(value, 0, 100);
    if (m_terminal) {
        constexpr int kWidth = 40;
        // For 37%, 37 * 40 / 100 = 14 '#' followed by 26 '.'.
        const int filled = value * kWidth / 100;
        std::string bar(std::size_t(filled), '#');
        bar.append(std::size_t(kWidth - filled), '.');
        // '\r' returns to the start of the line and ESC [K clears what an earlier, longer text
        // left.
        std::fprintf(m_out, "\r[%s] %3d%% %s\x1b[K", bar.c_str(), value, what.toLocal8Bit().constData());
        m_barShown = true;
    } else if (value / 10 != m_lastShown / 10 || m_lastShown < 0) {
        std::fprintf(m_out, "progress %d%% %s\n", value, what.toLocal8Bit().constData());
    }
    // Recorded in both modes, so a later switch of band is measured from the last call.
    m_lastShown = value;
    std::fflush(m_out);
}

void tcCtlProgress::line(const QString &text)
{
    if (m_quiet)
        return;
    // Ends a shown bar first so the text starts on its own line.
    finish();
    std::fprintf(m_out, "%s\n", text.toLocal8Bit().constData());
    std::fflush(m_out);
}

void tcCtlProgress::finish()
{
    if (m_barShown) {
        std::fputc('\n', m_out);
        std::fflush(m_out);
        m_barShown = false;
    }
}
