// rn38ctl end to end: every command run as a child process against rn38-sim on loopback,
// with its exit code, its output and what reached the simulated processor.
#include "ctl/ctlcommands.h"

#include "tests/common/simprocess.h"

#include "common/tcinifile.h"
#include "common/loginword.h"
#include "link/tcdevicelist.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

struct CtlRun
{
    int code = -1;
    QString out;
    QString err;
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// A working folder with one device "Sim" on 127.0.0.1 whose remembered word is `word`.
class CtlTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    bool startSim(QStringList args = {}, uint32_t rememberedWord = 0)
    {
        m_sim = std::make_unique<linktest::SimProcess>(args << "--quiet");
        if (m_sim->port() == 0)
            return false;
        tcDeviceList devices(dir("maps"), dir("presets/archive"));
        QDir().mkpath(dir("maps"));
        int index = -1;
        if (devices.indexOf("Sim") < 0 && devices.add("Sim", "127.0.0.1", &index) != tcDeviceList::AddResult::Added)
            return false;
        return devices.entryAt(devices.indexOf("Sim"))->setRemembered(rememberedWord);
    }

    QString dir(const QString &rel = QString()) const { return rel.isEmpty() ? m_dir.path() : m_dir.filePath(rel); }

    // rn38ctl with the working folder and the simulator's port in front of `args`.
    CtlRun ctl(const QStringList &args, const QStringList &env = {})
    {
        QStringList all = {"--workdir", dir(), "--port", QString::number(m_sim ? m_sim->port() : 1), "--timeout", "20"};
        return ctlRaw(all + args, env);
    }

    static CtlRun ctlRaw(const QStringList &args, const QStringList &env = {})
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove("RN38_PASSWORD");
        for (const QString &kv : env)
            e.insert(kv.section('=', 0, 0), kv.section('=', 1));
        p.setProcessEnvironment(e);
        p.start(RN38_BIN_DIR "/rn38ctl", args);
        CtlRun r;
        if (!p.waitForStarted(10000))
            return r;
        p.closeWriteChannel();  // stdin is no terminal: never a prompt
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(5000);
            return r;
        }
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    QMap<int, QString> listingCrcs(const QString &folder)
    {
        QMap<int, QString> out;
        QFile f(QDir(folder).filePath("rn38_backup.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QString &line : QString::fromUtf8(f.readAll()).split('\n')) {
            const QStringList c = line.split('\t');
            if (!line.startsWith('#') && c.size() == 5)
                out[c[0].toInt()] = c[1] + '/' + c[2] + '/' + c[3];
        }
        return out;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<linktest::SimProcess> m_sim;
};

TEST_F(CtlTest, HelpUsageAndDevices)
{
    const CtlRun help = ctlRaw({"--help"});
    EXPECT_EQ(help.code, CTL_EXIT_OK);
    EXPECT_TRUE(help.out.contains("Exit codes:"));
    for (const QStringList &args : {QStringList{"get", "--help"}, QStringList{"presets", "backup", "--help"},
                                    QStringList{"firmware", "--help"}, QStringList{"meters", "-h"}}) {
        const CtlRun r = ctlRaw(args);
        EXPECT_EQ(r.code, CTL_EXIT_OK) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.startsWith("Usage: rn38ctl")) << r.out.toStdString();
    }
    for (const QStringList &args : {QStringList{"frobnicate"}, QStringList{"--bogus", "status"},
                                    QStringList{"presets", "take", "0"}, QStringList{"get"},
                                    QStringList{"--host", "1.2.3", "status"}, QStringList{"--port", "0", "status"}}) {
        const CtlRun r = ctlRaw(QStringList{"--workdir", dir()} + args);
        EXPECT_EQ(r.code, CTL_EXIT_USAGE) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }

    ASSERT_TRUE(startSim({}, 0x12345678u));
    const CtlRun devices = ctl({"--json", "devices"});
    ASSERT_EQ(devices.code, CTL_EXIT_OK) << devices.err.toStdString();
    const QJsonArray list = devices.json()["devices"].toArray();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].toObject()["name"].toString(), "Sim");
    EXPECT_EQ(list[0].toObject()["address"].toString(), "127.0.0.1");
    EXPECT_TRUE(list[0].toObject()["password_remembered"].toBool());
    EXPECT_FALSE(devices.out.contains("12345678")) << "a remembered word is never shown";
    EXPECT_EQ(ctl({"--device", "Nope", "status"}).code, CTL_EXIT_NOT_FOUND);
}

TEST_F(CtlTest, StatusTakeAndActivePresetCheck)
{
    ASSERT_TRUE(startSim());
    CtlRun r = ctl({"--device", "Sim", "--json", "status"});
    ASSERT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    EXPECT_EQ(r.json()["link"].toString(), "online");
    EXPECT_EQ(r.json()["version"].toString(), "2.7.1234");

    r = ctl({"--device", "Sim", "--json", "presets", "take", "3"});
    ASSERT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    EXPECT_EQ(r.json()["name"].toString(), "Talk");
    EXPECT_EQ(r.json()["state"].toString(), "saved");

    r = ctl({"--device", "Sim", "--json", "status"});
    EXPECT_EQ(r.json()["active_preset"].toObject()["number"].toInt(), 3);
    EXPECT_EQ(r.json()["active_preset"].toObject()["state"].toString(), "saved");

    // One live change: the settings no longer match the preset.
    ASSERT_EQ(ctl({"--device", "Sim", "set", "Comp 1 Ratio", "19"}).code, CTL_EXIT_OK);
    r = ctl({"--device", "Sim", "--json", "status"});
    EXPECT_EQ(r.json()["active_preset"].toObject()["state"].toString(), "modified");

    r = ctl({"--device", "Sim", "presets", "take", "50"});
    EXPECT_EQ(r.code, CTL_EXIT_NOT_FOUND);
    EXPECT_TRUE(r.err.contains("preset 50 is empty")) << r.err.toStdString();
}

TEST_F(CtlTest, SetSnapsClampsAndReachesTheProcessor)
{
    ASSERT_TRUE(startSim());
    struct Case
    {
        QStringList set;      // after "set"
        QStringList get;      // after "get"
        QString label;        // of channel A (or the system value)
        bool clampWarning;
    } cases[] = {
        {{"Comp 1 Thresh", "-45.3"}, {"8003", "--channel", "B"}, "-45.5 FS", false},  // nearest row, Stereo links B
        {{"Input Line Gain", "25"}, {"Input Line Gain"}, "+20.0 dB", true},
        {{"Filter LPF Freq", "4k", "--channel", "A"}, {"3005"}, "4.00 kHz", false},
        {{"Output Filter", "NRSC 10K"}, {"output filter"}, "NRSC 10K", false},
        {{"--global", "5002", "1234"}, {"DELAY"}, "123.4mS", false},
        {{"BYPASS A", "on"}, {"--global", "5000"}, "In", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set.join(' ').toStdString());
        const CtlRun s = ctl(QStringList{"--device", "Sim", "set"} + c.set);
        ASSERT_EQ(s.code, CTL_EXIT_OK) << s.err.toStdString();
        EXPECT_EQ(s.err.contains("clamped"), c.clampWarning) << s.err.toStdString();
        // A new session reads what the processor now holds.
        const CtlRun g = ctl(QStringList{"--device", "Sim", "--json", "get"} + c.get);
        ASSERT_EQ(g.code, CTL_EXIT_OK) << g.err.toStdString();
        const QJsonObject o = g.json();
        const QString label = o["global"].toBool() ? o["label"].toString()
                                                   : o["channels"].toArray()[0].toObject()["label"].toString();
        EXPECT_EQ(label, c.label);
    }

    const CtlRun unknown = ctl({"--device", "Sim", "get", "Comp 1 Treshold"});
    EXPECT_EQ(unknown.code, CTL_EXIT_NOT_FOUND);
    EXPECT_TRUE(unknown.err.contains("unknown parameter")) << unknown.err.toStdString();
    EXPECT_EQ(ctl({"--device", "Sim", "set", "Limiter In", "maybe"}).code, CTL_EXIT_USAGE);
    EXPECT_EQ(ctl({"--device", "Sim", "set", "--global", "1008", "0"}).code, CTL_EXIT_USAGE);
}

TEST_F(CtlTest, LogInRefusedUnreachableAndRemembered)
{
    ASSERT_TRUE(startSim({"--password", "s3cret"}, rn38::loginWord("wrong")));
    CtlRun r = ctl({"--device", "Sim", "status"});
    EXPECT_EQ(r.code, CTL_EXIT_REFUSED);
    EXPECT_TRUE(r.err.contains("refused")) << r.err.toStdString();

    r = ctl({"--device", "Sim", "--remember", "status"}, {"RN38_PASSWORD=s3cret"});
    ASSERT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("s3cret") || r.err.contains("s3cret"));
    // Remembered: the device file now logs in by itself.
    EXPECT_EQ(ctl({"--device", "Sim", "status"}).code, CTL_EXIT_OK);
    EXPECT_EQ(ctl({"--host", "127.0.0.1", "status"}).code, CTL_EXIT_REFUSED) << "no device: no remembered word";

    // With forceconnect the program skips the log-in; a processor that needs none answers.
    {
        tcIniFile settings(dir("PX7QT.ini"));
        settings.setInt("DEVICE", "forceconnect", 1);
        settings.setText("DEVICE", "name", "Sim");
    }
    linktest::SimProcess open({"--quiet", "--no-login"});
    ASSERT_NE(open.port(), 0);
    r = ctlRaw({"--workdir", dir(), "--port", QString::number(open.port()), "--timeout", "20", "status"});
    EXPECT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Sim (127.0.0.1:")) << "the current device of PX7QT.ini";

    // Nothing listens on a port just freed.
    quint16 freePort = 0;
    {
        QUdpSocket probe;  // any free number will do; TCP on it is closed
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        freePort = probe.localPort();
    }
    r = ctlRaw({"--workdir", dir(), "--host", "127.0.0.1", "--port", QString::number(freePort), "--timeout", "5",
                "--json", "status"});
    EXPECT_EQ(r.code, CTL_EXIT_UNREACHABLE);
    EXPECT_FALSE(r.json()["ok"].toBool(true));
    EXPECT_TRUE(r.err.contains("cannot reach")) << r.err.toStdString();
}

TEST_F(CtlTest, BackupClearRestoreRoundTrip)
{
    ASSERT_TRUE(startSim());
    const QString first = dir("backup1");
    CtlRun r = ctl({"--device", "Sim", "presets", "backup", first});
    ASSERT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    const auto before = listingCrcs(first);
    EXPECT_EQ(before.size(), 14);  // the simulator's occupied slots
    EXPECT_TRUE(QFile::exists(QDir(first).filePath("Rock.rn38")));
    EXPECT_TRUE(QFile::exists(QDir(first).filePath("LastSlot.rn38")));
    EXPECT_EQ(ctl({"--device", "Sim", "presets", "backup", first}).code, CTL_EXIT_FILE) << "never into a full folder";

    ASSERT_EQ(ctl({"--device", "Sim", "presets", "clear", "1", "3"}).code, CTL_EXIT_OK);
    EXPECT_EQ(ctl({"--device", "Sim", "presets", "clear", "3", "4"}).code, CTL_EXIT_LOCKED);
    r = ctl({"--device", "Sim", "--json", "presets", "list"});
    ASSERT_EQ(r.code, CTL_EXIT_OK);
    EXPECT_EQ(r.json()["presets"].toArray()[0].toObject()["number"].toInt(), 4) << "1 to 3 are empty now";

    // Slots 4 and 8 are locked, 21 is factory locked: refused, and nothing is sent.
    r = ctl({"--device", "Sim", "presets", "restore", first});
    EXPECT_EQ(r.code, CTL_EXIT_LOCKED);
    r = ctl({"--device", "Sim", "presets", "restore", first, "--force"});
    EXPECT_EQ(r.code, CTL_EXIT_LOCKED) << "factory lock needs FACTORY/TECH";
    EXPECT_TRUE(r.err.contains("factory")) << r.err.toStdString();
    EXPECT_EQ(ctl({"--device", "Sim", "--json", "presets", "list"}).json()["presets"].toArray().size(), 11);
    {
        tcIniFile settings(dir("PX7QT.ini"));
        settings.setInt("FACTORY", "TECH", 1);
    }
    r = ctl({"--device", "Sim", "presets", "restore", first, "--force"});
    ASSERT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();

    // A second backup reads every value back from the processor.
    const QString second = dir("backup2");
    ASSERT_EQ(ctl({"--device", "Sim", "presets", "backup", second}).code, CTL_EXIT_OK);
    EXPECT_EQ(listingCrcs(second), before);

    // The diff of a preset against its own file, and against another one.
    EXPECT_EQ(ctl({"--device", "Sim", "presets", "diff", "2", QDir(first).filePath("News.rn38")}).code, CTL_EXIT_OK);
    r = ctl({"--device", "Sim", "--json", "presets", "diff", "2", QDir(first).filePath("Talk.rn38")});
    EXPECT_EQ(r.code, CTL_EXIT_FAILED);
    EXPECT_FALSE(r.json()["differences"].toArray().isEmpty());
}

TEST_F(CtlTest, DroppedLinkMidBackupLeavesNoFolder)
{
    // Log-in, then two fetches, then the simulator drops the link.
    ASSERT_TRUE(startSim({"--drop-after", "3"}));
    const QString target = dir("out/backup");
    const CtlRun r = ctl({"--device", "Sim", "presets", "backup", target});
    EXPECT_EQ(r.code, CTL_EXIT_UNREACHABLE) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("dropped")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QDir(dir("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "no half-written folder beside it";
}

TEST_F(CtlTest, FirmwareDownloadAndRefusals)
{
    ASSERT_TRUE(startSim());
    auto image = [&](const QString &name, const QByteArray &header, int bytes) {
        QFile f(dir(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(header);
        f.write(QByteArray(bytes, '\x5A'));
        return f.fileName();
    };
    const QString good = image("good.tbn", "TAVREL RN38 UPGRADE\r\nAPVER: 2.8\nBUILD: today\nENDHEADER\n", 2500);
    CtlRun r = ctl({"--device", "Sim", "firmware", good});
    ASSERT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("progress 100%")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Reboot the RN38")) << r.out.toStdString();

    const QString other = image("other.tbn", "TAVREL PX7 UPGRADE\nENDHEADER\n", 10);
    r = ctl({"--device", "Sim", "firmware", other});
    EXPECT_EQ(r.code, CTL_EXIT_FILE);
    EXPECT_TRUE(r.err.contains("Signature")  || r.err.contains("signature")) << r.err.toStdString();
    EXPECT_EQ(ctl({"--device", "Sim", "firmware", dir("missing.tbn")}).code, CTL_EXIT_FILE);
}

TEST_F(CtlTest, FirmwareStallEndsByTheTimeLimit)
{
    ASSERT_TRUE(startSim({"--stall-flash", "2"}));
    QFile f(dir("fw.tbn"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TAVREL RN38 UPGRADE\nENDHEADER\n");
    f.write(QByteArray(3000, '\x01'));
    f.close();
    const CtlRun r = ctlRaw({"--workdir", dir(), "--port", QString::number(m_sim->port()), "--device", "Sim", "--timeout",
                          "3", "firmware", f.fileName()});
    EXPECT_EQ(r.code, CTL_EXIT_TIMEOUT) << r.err.toStdString();
}

TEST_F(CtlTest, SigtermEndsAWaitCleanly)
{
    ASSERT_TRUE(startSim({"--stall-flash", "1"}));
    QFile f(dir("fw.tbn"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TAVREL RN38 UPGRADE\nENDHEADER\n");
    f.close();
    QProcess p;
    p.start(RN38_BIN_DIR "/rn38ctl", {"--workdir", dir(), "--port", QString::number(m_sim->port()), "--device", "Sim",
                                      "firmware", f.fileName()});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Once the first block is out, the tool waits for an answer that never comes.
    bool waiting = false;
    for (int i = 0; i < 100 && !waiting; ++i)
        waiting = p.waitForReadyRead(200) && p.readAllStandardOutput().contains("AP Version");
    ASSERT_TRUE(waiting);
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), CTL_EXIT_INTERRUPTED) << p.readAllStandardError().toStdString();
}

TEST_F(CtlTest, MetersGiveReadings)
{
    ASSERT_TRUE(startSim());
    quint16 port = 0;
    {
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::AnyIPv4, 0));
        port = probe.localPort();
    }
    const CtlRun r = ctl({"--device", "Sim", "--json", "meters", "--seconds", "1.5", "--meter-port", QString::number(port)});
    ASSERT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    const QJsonArray readings = r.json()["readings"].toArray();
    ASSERT_FALSE(readings.isEmpty());
    EXPECT_EQ(readings[0].toObject()["input"].toArray().size(), 3);
    EXPECT_TRUE(readings[0].toObject()["rate_48k"].toBool());
}

} // namespace
