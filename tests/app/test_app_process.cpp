// The program as a process: a termination signal closes it the way its close button
// does (a clean exit after the shutdown), not by the signal's default of ending it.
#include "tests/common/childprocess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

TEST(AppProcess, TerminationSignalsCloseTheWindowCleanly)
{
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        QTemporaryDir dir;
        testutil::ChildProcess rn38(RN38_BIN_DIR "/rn38", {"--workdir", dir.path()});
        ASSERT_TRUE(rn38.started());
        // The settings file is written while the window is built, after the handler is in.
        const QString ini = dir.filePath("PX7QT.ini");
        QDeadlineTimer ready(30000);
        while (!QFile::exists(ini) && !ready.hasExpired() && rn38.wait(0) == -1)
            QThread::msleep(20);
        ASSERT_TRUE(QFile::exists(ini)) << rn38.output();
        rn38.signal(sig);
        EXPECT_EQ(rn38.wait(30000), 0) << rn38.output();
    }
}
