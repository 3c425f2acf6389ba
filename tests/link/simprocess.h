// Starts rn38-sim as a child process on a free loopback port and stops it by its pid.
#pragma once

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>

namespace linktest {

class SimProcess
{
public:
    // Starts the simulator with `args` (plus --address 127.0.0.1 --port 0 unless given)
    // and waits for its "listening" line. port() is 0 when that failed.
    explicit SimProcess(QStringList args, bool addServerArgs = true)
    {
        if (addServerArgs)
            args << "--address" << "127.0.0.1" << "--port" << "0";
        m_proc.setProgram(QStringLiteral(RN38_BIN_DIR "/rn38-sim"));
        m_proc.setArguments(args);
        m_proc.setProcessChannelMode(QProcess::SeparateChannels);
        m_proc.start();
        if (!m_proc.waitForStarted(5000))
            return;
        m_pid = m_proc.processId();
        if (!addServerArgs)
            return;
        const QByteArray tag = "rn38-sim listening on 127.0.0.1:";
        for (int i = 0; i < 50 && m_port == 0; ++i) {
            if (!m_proc.canReadLine() && !m_proc.waitForReadyRead(200))
                continue;
            while (m_proc.canReadLine()) {
                const QByteArray line = m_proc.readLine().trimmed();
                if (line.startsWith(tag))
                    m_port = quint16(line.mid(tag.size()).toUInt());
            }
        }
    }
    ~SimProcess() { stop(); }

    quint16 port() const { return m_port; }
    qint64 pid() const { return m_pid; }
    QProcess &process() { return m_proc; }

    // SIGTERM to its pid; true when it ended by itself with code 0 within 5 s.
    bool stop()
    {
        if (m_pid <= 0 || m_proc.state() == QProcess::NotRunning)
            return m_proc.exitStatus() == QProcess::NormalExit && m_proc.exitCode() == 0;
        ::kill(pid_t(m_pid), SIGTERM);
        if (!m_proc.waitForFinished(5000)) {
            ::kill(pid_t(m_pid), SIGKILL);
            m_proc.waitForFinished(2000);
            return false;
        }
        return m_proc.exitStatus() == QProcess::NormalExit && m_proc.exitCode() == 0;
    }

private:
    QProcess m_proc;
    qint64 m_pid = 0;
    quint16 m_port = 0;
};

} // namespace linktest
