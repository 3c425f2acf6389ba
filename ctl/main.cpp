// rn38ctl: the RN38 processor from the command line (status, parameters, presets,
// firmware, meters) for scripts and scheduled jobs. See rn38ctl --help.

#include "ctlcommands.h"
#include "ctlsession.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t w = ::write(g_signalPipe[1], &c, 1);
}

// SIGINT and SIGTERM (Ctrl-C, a job scheduler's time limit) end the command through its
// ordinary failure path, so temporary files are removed; signal safe through a pipe.
void installSignalHandlers(QCoreApplication &app)
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *n = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(n, &QSocketNotifier::activated, &app, [] {
        char c;
        while (::read(g_signalPipe[0], &c, 1) > 0) {
        }
        tcCtlSession::interruptAll();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    // A reader that went away (rn38ctl ... | head) must not kill a transfer half-way.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("rn38ctl");
    QCoreApplication::setApplicationVersion(RN38_VERSION);
    installSignalHandlers(app);
    return runCtl(QCoreApplication::arguments().mid(1));
}
