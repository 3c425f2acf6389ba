// rn38ctl: the RN38 processor from the command line (status, parameters, presets,
// firmware, meters) for scripts and scheduled jobs. See rn38ctl --help.

#include "ctlcommands.h"
#include "ctlsession.h"

#include "common/termsignals.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char **argv)
{
    // A reader that went away (rn38ctl ... | head) must not kill a transfer half-way.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("rn38ctl");
    QCoreApplication::setApplicationVersion(RN38_VERSION);
    rn38::onTerminationSignal(app, [] { tcCtlSession::interruptAll(); });
    return runCtl(QCoreApplication::arguments().mid(1));
}
