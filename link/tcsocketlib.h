// Start-up and release of the platform's socket library. The main window starts it once
// before any transport exists and releases it as the last step of its close. On POSIX
// systems there is nothing to start: the calls only count. Thread safe.
#pragma once

// Starts the socket library (requested version major.minor, 2.2 by the program).
// Returns true on success; every successful call needs one tcSocketLibRelease().
bool tcSocketLibStartup(int major = 2, int minor = 2);
void tcSocketLibRelease();
// Number of outstanding start-ups (for tests).
int tcSocketLibUsers();

// Scoped start-up.
class tcSocketLib final
{
public:
    tcSocketLib() : m_ok(tcSocketLibStartup()) {}
    ~tcSocketLib()
    {
        if (m_ok)
            tcSocketLibRelease();
    }
    tcSocketLib(const tcSocketLib &) = delete;
    tcSocketLib &operator=(const tcSocketLib &) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok;
};
