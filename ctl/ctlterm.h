#pragma once
// Terminal helpers of rn38ctl: is a stream a terminal, reading a password without echo,
// and the progress display. Main thread.

#include <QDeadlineTimer>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <optional>

bool isTerminal(std::FILE *stream);

// Prompts on stderr and reads one line from stdin with echo off; only when stdin is a
// terminal. The password text is wiped once its log-in word is made; only the word is
// returned. nullopt when stdin is not a terminal, at end of input, at `deadline`, or on
// SIGINT or SIGTERM (then `interrupted` is set).
std::optional<uint32_t> promptPasswordWord(const QString &prompt, QDeadlineTimer deadline, bool *interrupted);

enum class tcCtlAnswer { Yes, No, Interrupted, Timeout };

// Asks `question` on stderr with " [y/N] " and reads one line from stdin: "y" or "yes"
// (any case) is Yes, anything else, an empty line or the end of input is No. The wait ends
// at `deadline`, and at once on SIGINT or SIGTERM. Only for a terminal on stdin.
tcCtlAnswer askYesNo(const QString &question, QDeadlineTimer deadline);

// Progress of a long transfer: a redrawn bar on a terminal, one line per tenth otherwise.
class tcCtlProgress final
{
public:
    tcCtlProgress(std::FILE *out, bool quiet);
    ~tcCtlProgress();
    void percent(int value, const QString &what);
    // A line of its own (the bar is ended first).
    void line(const QString &text);
    void finish();

private:
    std::FILE *m_out;
    bool m_quiet;
    bool m_terminal;
    bool m_barShown = false;
    int m_lastShown = -1;
};
