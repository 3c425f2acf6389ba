#include "monlog.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace rn38 {

namespace {
std::atomic<bool> g_quiet{false};
}

void monSetLogQuiet(bool quiet) { g_quiet.store(quiet); }

void monLog(MonitorLogLevel level, const QString &text)
{
    if (g_quiet.load())
        return;
    // One line, no control characters from outside input, one write() so lines of
    // several threads never mix.
    QByteArray line = QByteArray("<") + QByteArray::number(int(level)) + "> " + text.toUtf8();
    for (char &c : line)
        if (uchar(c) < 0x20)
            c = ' ';
    line += '\n';
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.constData(), std::size_t(line.size()));
}

} // namespace rn38
