#pragma once
// SIGINT and SIGTERM for Qt command-line programs: the handler only writes a
// byte to a pipe (signal safe); the action runs later in the event loop.
// Install once, on the main thread, after the application object exists.

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace rn38 {

namespace detail {
inline int g_signalPipe[2] = {-1, -1};
inline void onTerminationSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t w = ::write(g_signalPipe[1], &c, 1);
}
} // namespace detail

inline void onTerminationSignal(QCoreApplication &app, std::function<void()> action)
{
    if (::pipe2(detail::g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *n = new QSocketNotifier(detail::g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(n, &QSocketNotifier::activated, &app, [action = std::move(action)] {
        char c;
        while (::read(detail::g_signalPipe[0], &c, 1) > 0) {
        }
        action();
    });
    struct sigaction sa
    {};
    sa.sa_handler = detail::onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

} // namespace rn38
