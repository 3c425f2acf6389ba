#include "tcsocketlib.h"

#include <atomic>

namespace {
std::atomic<int> g_users{0};
}

bool tcSocketLibStartup(int major, int minor)
{
    // POSIX sockets need no start-up; only versions the program may ask for are accepted.
    if (major < 1 || minor < 0)
        return false;
    g_users.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void tcSocketLibRelease()
{
    int n = g_users.load(std::memory_order_relaxed);
    while (n > 0 && !g_users.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
    }
}

int tcSocketLibUsers() { return g_users.load(std::memory_order_relaxed); }
