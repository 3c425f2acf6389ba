#pragma once
// rn38ctl's command line: parses the global options and the command, runs it against
// the working folder and the processor, and returns the exit code. Owner: main().
// Thread: the main thread, with a QCoreApplication alive.

#include <QStringList>

// Exit codes (also listed by --help).
enum : int {
    CTL_EXIT_OK = 0,
    CTL_EXIT_FAILED = 1,      // the operation ran but did not succeed (or: presets differ)
    CTL_EXIT_USAGE = 2,       // bad command line
    CTL_EXIT_UNREACHABLE = 3, // cannot connect, or the link dropped
    CTL_EXIT_REFUSED = 4,     // the processor refused the log-in
    CTL_EXIT_LOCKED = 5,      // a preset slot is locked
    CTL_EXIT_NOT_FOUND = 6,   // unknown device, parameter or empty preset slot
    CTL_EXIT_FILE = 7,        // a file or folder could not be read or written
    CTL_EXIT_TIMEOUT = 8,     // no answer within the time limit
    CTL_EXIT_INTERRUPTED = 9, // SIGINT or SIGTERM; nothing half-written is left
};

// Runs one command line (without the program name). Output goes to stdout, messages
// and warnings to stderr.
int runCtl(const QStringList &args);
