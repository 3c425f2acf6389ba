// Starts rn38-sim as a child process on a free loopback port and stops it by its pid.
#pragma once

#include "tests/common/childprocess.h"

#include <string>

namespace linktest {

class SimProcess
{
public:
    // Starts the simulator with `args` (plus --address 127.0.0.1 --port 0 unless told
    // otherwise) and waits for its "listening" line. port() is 0 when that failed.
    explicit SimProcess(QStringList args, bool addServerArgs = true)
        : m_child(RN38_BIN_DIR "/rn38-sim",
                  addServerArgs ? args << "--address"
                                       << "127.0.0.1"
                                       << "--port"
                                       << "0"
                                : args,
                  testutil::ChildProcess::Stderr::Inherit)
    {
        if (!m_child.started() || !addServerArgs)
            return;
        const std::string tag = "rn38-sim listening on 127.0.0.1:";
        const std::string line = m_child.waitForLine(tag, 5000);
        if (const auto at = line.find(tag); at != std::string::npos)
            m_port = quint16(std::stoi(line.substr(at + tag.size())));
    }

    quint16 port() const { return m_port; }
    pid_t pid() const { return m_child.pid(); }

    // SIGTERM to its pid; true when it ended by itself with code 0 within 5 s.
    bool stop() { return m_child.stop() == 0; }
    // Waits up to `ms` for the child to end by itself, collecting its output.
    bool waitFinished(int ms) { return m_child.wait(ms) >= 0; }
    int exitCode() const { return m_child.exitCode(); }
    const std::string &output() { return m_child.output(); }

private:
    testutil::ChildProcess m_child;
    quint16 m_port = 0;
};

} // namespace linktest
