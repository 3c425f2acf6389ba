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
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Outcome of one rn38ctl run. When the child cannot be started within 10 s, is killed after 60 s,
// or ends by a crash, code stays -1 and out and err stay empty, so a -1 can never be mistaken for
// one of the CTL_EXIT_ codes.
struct CtlRun
{
    int code = -1;
    QString out;
    QString err;
    // Parses all of stdout as a single JSON document. Text output, several JSON lines, or a
    // top-level array give an empty object, whose lookups all return defaults; checks like
    // toBool(true) rely on that to fail when the key is missing.
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// A working folder with one device "Sim" on 127.0.0.1 whose remembered word is `word`.
class CtlTest : public ::testing::Test
{
protected:
    // Every helper builds its paths inside this temporary folder, so a folder that could not be
    // made would turn each later step into noise.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    bool startSim(QStringList args = {}, uint32_t rememberedWord = 0)
    {
        // `args` is taken by value, so appending --quiet leaves the caller's list untouched.
        m_sim = std::make_unique<linktest::SimProcess>(args << "--quiet");
        if (m_sim->port() == 0)
            return false;
        tcDeviceList devices(dir("maps"), dir("presets/archive"));
        // The maps folder is made here, before add is called on the list.
        QDir().mkpath(dir("maps"));
        int index = -1;
        // The add is skipped when "Sim" already exists, so a repeated startSim does not fail on a
        // duplicate name. Any AddResult other than Added counts as failure.
        if (devices.indexOf("Sim") < 0 && devices.add("Sim", "127.0.0.1", &index) != tcDeviceList::AddResult::Added)
            return false;
        // The device is looked up by name again because `index` is only set when the add branch
        // ran.
        return devices.entryAt(devices.indexOf("Sim"))->setRemembered(rememberedWord);
    }

    // With no argument this is the working folder itself; otherwise the path below it, e.g.
    // dir("maps") is "<tmp>/maps".
    QString dir(const QString &rel = QString()) const { return rel.isEmpty() ? m_dir.path() : m_dir.filePath(rel); }

    // rn38ctl with the working folder and the simulator's port in front of `args`.
    CtlRun ctl(const QStringList &args, const QStringList &env = {})
    {
        // Without a simulator port 1 is passed. The --timeout of 20 s stays below the 60 s that
        // ctlRaw waits, so the tool's own limit ends a hung run first and reports its own exit
        // code.
        QStringList all = {"--workdir", dir(), "--port", QString::number(m_sim ? m_sim->port() : 1), "--timeout", "20"};
        // The fixed options go first so the command words in `args` follow all global options.
        return ctlRaw(all + args, env);
    }

    // Runs the rn38ctl binary from RN38_BIN_DIR with exactly `args`. Each `env` entry is split at
    // its first '=': "A=b=c" sets A to "b=c".
    static CtlRun ctlRaw(const QStringList &args, const QStringList &env = {})
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // A password set in the shell that runs the tests would otherwise reach the child; only an
        // `env` entry can supply it.
        e.remove("RN38_PASSWORD");
        for (const QString &kv : env)
            e.insert(kv.section('=', 0, 0), kv.section('=', 1));
        p.setProcessEnvironment(e);
        p.start(RN38_BIN_DIR "/rn38ctl", args);
        CtlRun r;
        // Not started within 10 s: the default result with code -1.
        if (!p.waitForStarted(10000))
            return r;
        p.closeWriteChannel(); // stdin is no terminal: never a prompt
        // A hard limit of 60 s. On overrun the child is killed and reaped for up to 5 s so it
        // cannot outlive the test, and the result keeps code -1.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(5000);
            return r;
        }
        // A crash gives -1 instead of whatever exitCode() holds after an abnormal end.
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // QProcess buffers both channels, so everything written is still there after the child has
        // ended.
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    // Reads the listing file rn38_backup.txt of a backup folder into slot number -> fields 1 to 3
    // joined by '/'; field 4, the preset file name, is left out. A row "4\ta\tb\tc\tRock.rn38"
    // gives out[4] == "a/b/c". A missing or unreadable listing gives an empty map.
    QMap<int, QString> listingCrcs(const QString &folder)
    {
        QMap<int, QString> out;
        QFile f(QDir(folder).filePath("rn38_backup.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QString &line : QString::fromUtf8(f.readAll()).split('\n')) {
            const QStringList c = line.split('\t');
            // Comment lines, blank lines and rows with any other field count are skipped. A slot
            // that is not a number becomes key 0 through toInt.
            if (!line.startsWith('#') && c.size() == 5)
                out[c[0].toInt()] = c[1] + '/' + c[2] + '/' + c[3];
        }
        return out;
    }

    // Removed with everything in it when the fixture ends.
    QTemporaryDir m_dir;
    // Holds the simulator for the test's lifetime; startSim replaces it, and it stays null in
    // tests that never start one.
    std::unique_ptr<linktest::SimProcess> m_sim;
};

// Help and usage errors need no simulator, so these run through ctlRaw without a port.
TEST_F(CtlTest, HelpUsageAndDevices)
{
    // The top-level help lists the exit codes.
    const CtlRun help = ctlRaw({"--help"});
    EXPECT_EQ(help.code, CTL_EXIT_OK);
    EXPECT_TRUE(help.out.contains("Exit codes:"));
    // Each sub-command's help, long or short form, starts with the usage line and exits OK.
    for (const QStringList &args : {QStringList{"get", "--help"}, QStringList{"presets", "backup", "--help"},
                                    QStringList{"presets", "verify", "--help"}, QStringList{"params", "--help"},
                                    QStringList{"firmware", "--help"}, QStringList{"meters", "-h"}}) {
        const CtlRun r = ctlRaw(args);
        EXPECT_EQ(r.code, CTL_EXIT_OK) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.startsWith("Usage: rn38ctl")) << r.out.toStdString();
    }
    // Unknown command, unknown option, a missing or extra argument, a three-part address, an octet
    // above 255, and port 0: each must end with the usage code and a message on stderr.
    for (const QStringList &args :
         {QStringList{"frobnicate"}, QStringList{"--bogus", "status"}, QStringList{"presets", "take", "0"},
          QStringList{"get"}, QStringList{"--host", "1.2.3", "status"}, QStringList{"--host", "300.1.1.1", "status"},
          QStringList{"--port", "0", "status"}}) {
        // Only the working folder goes in front, so the child reads the test's own settings and
        // device files.
        const CtlRun r = ctlRaw(QStringList{"--workdir", dir()} + args);
        EXPECT_EQ(r.code, CTL_EXIT_USAGE) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }

    // A nonzero word is remembered so the check below can look for its hex digits in the output.
    ASSERT_TRUE(startSim({}, 0x12345678u));
    const CtlRun devices = ctl({"--json", "devices"});
    ASSERT_EQ(devices.code, CTL_EXIT_OK) << devices.err.toStdString();
    const QJsonArray list = devices.json()["devices"].toArray();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].toObject()["name"].toString(), "Sim");
    EXPECT_EQ(list[0].toObject()["address"].toString(), "127.0.0.1");
    EXPECT_TRUE(list[0].toObject()["password_remembered"].toBool());
    EXPECT_FALSE(devices.out.contains("12345678")) << "a remembered word is never shown";
    // No device is current until PX7QT.ini names one.
    EXPECT_FALSE(list[0].toObject()["current"].toBool());
    {
        // The block ends the settings object's life before rn38ctl runs, so the child sees the
        // file as the object leaves it.
        tcIniFile settings(dir("PX7QT.ini"));
        settings.setText("DEVICE", "name", "Sim");
    }
    const CtlRun text = ctl({"devices"});
    // In text output the current device is marked by "* " in front of its name and address.
    EXPECT_TRUE(text.out.contains(QRegularExpression("\\* Sim +127\\.0\\.0\\.1 "))) << text.out.toStdString();
    EXPECT_TRUE(ctl({"--json", "devices"}).json()["devices"].toArray()[0].toObject()["current"].toBool());
    // A device name absent from the device list is not found.
    EXPECT_EQ(ctl({"--device", "Nope", "status"}).code, CTL_EXIT_NOT_FOUND);
}

// Slot 3 of the simulator holds "Talk" and slot 2 "News"; taking a preset makes it active with the
// state "saved".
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

    // By name, case ignored.
    r = ctl({"--device", "Sim", "--json", "presets", "take", "news"});
    // "news" matched the preset "News", so the lookup by name ignores case.
    ASSERT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    EXPECT_EQ(r.json()["number"].toInt(), 2);
    // A name no preset carries is not found, and the error says so.
    r = ctl({"--device", "Sim", "presets", "take", "Nobody"});
    EXPECT_EQ(r.code, CTL_EXIT_NOT_FOUND);
    EXPECT_TRUE(r.err.contains("no preset is named")) << r.err.toStdString();

    // One live change: the settings no longer match the preset.
    ASSERT_EQ(ctl({"--device", "Sim", "set", "Comp 1 Ratio", "19"}).code, CTL_EXIT_OK);
    // After one live change the active preset's state turns from "saved" to "modified".
    r = ctl({"--device", "Sim", "--json", "status"});
    EXPECT_EQ(r.json()["active_preset"].toObject()["state"].toString(), "modified");

    // Slot 50 holds nothing, so taking it is not found.
    r = ctl({"--device", "Sim", "presets", "take", "50"});
    EXPECT_EQ(r.code, CTL_EXIT_NOT_FOUND);
    EXPECT_TRUE(r.err.contains("preset 50 is empty")) << r.err.toStdString();
}

// Without --port the control port is the one the program uses (PX7QT.ini DEVICE/port),
// and --port still wins over it.
TEST_F(CtlTest, ThePortComesFromTheProgramsSettingsUnlessGiven)
{
    // The simulator's port goes only into PX7QT.ini; the first run passes no --port.
    ASSERT_TRUE(startSim());
    {
        tcIniFile ini(dir("PX7QT.ini"));
        ini.setInt("DEVICE", "port", m_sim->port());
        // This block saves explicitly before rn38ctl reads the file.
        ASSERT_TRUE(ini.save());
    }
    // Online without --port: the port came from DEVICE/port.
    CtlRun r = ctlRaw({"--workdir", dir(), "--timeout", "20", "--device", "Sim", "--json", "status"});
    ASSERT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    EXPECT_EQ(r.json()["link"].toString(), "online");
    // Port 1 given on the command line must override the working port from the file, so this run
    // fails; the 3 s limit keeps the failure short.
    r = ctlRaw({"--workdir", dir(), "--timeout", "3", "--port", "1", "--device", "Sim", "status"});
    EXPECT_NE(r.code, CTL_EXIT_OK);
}

// Each case stores a value with set, reads it back in a new session with get, and compares the
// label. Names, case-insensitive names and numeric ids all address a parameter. -45.3 is stored as
// the nearest row -45.5; 25 dB lies above the range and is clamped to +20.0 dB with a warning;
// "4k" reads as 4.00 kHz; 20 s of delay is clamped to 10.0000S.
TEST_F(CtlTest, SetSnapsClampsAndReachesTheProcessor)
{
    ASSERT_TRUE(startSim());
    // One set and its check. clampWarning tells whether stderr must mention "clamped".
    struct Case
    {
        QStringList set; // after "set"
        QStringList get; // after "get"
        QString label;   // of channel A (or the system value)
        bool clampWarning;
    } cases[] = {
        {{"Comp 1 Thresh", "-45.3"}, {"8003", "--channel", "B"}, "-45.5 FS", false}, // nearest row, Stereo links B
        {{"Input Line Gain", "25"}, {"Input Line Gain"}, "+20.0 dB", true},
        {{"Filter LPF Freq", "4k", "--channel", "A"}, {"3005"}, "4.00 kHz", false},
        {{"Output Filter", "NRSC 10K"}, {"output filter"}, "NRSC 10K", false},
        {{"--global", "5002", "123.4"}, {"DELAY"}, "123.4mS", false}, // in the unit get shows
        {{"DELAY", "12"}, {"5002"}, "12.0mS", false},
        {{"DELAY", "off"}, {"DELAY"}, "OFF", false},
        {{"DELAY", "20s"}, {"DELAY"}, "10.0000S", true},
        {{"BYPASS A", "on"}, {"--global", "5000"}, "In", false},
    };
    // The cases run in order on the same simulator, so each one sees the values the earlier ones
    // stored.
    for (const auto &c : cases) {
        // Any failure below names the set arguments of its case.
        SCOPED_TRACE(c.set.join(' ').toStdString());
        const CtlRun s = ctl(QStringList{"--device", "Sim", "set"} + c.set);
        ASSERT_EQ(s.code, CTL_EXIT_OK) << s.err.toStdString();
        // The warning appears exactly when the value had to be clamped, never otherwise.
        EXPECT_EQ(s.err.contains("clamped"), c.clampWarning) << s.err.toStdString();
        // stdout starts with "stored " and carries the label the processor now holds.
        EXPECT_TRUE(s.out.startsWith("stored ") && s.out.contains(c.label)) << s.out.toStdString();
        // A new session reads what the processor now holds.
        const CtlRun g = ctl(QStringList{"--device", "Sim", "--json", "get"} + c.get);
        ASSERT_EQ(g.code, CTL_EXIT_OK) << g.err.toStdString();
        const QJsonObject o = g.json();
        // A system value carries its label at the top level; a channel value in the first entry of
        // "channels".
        const QString label =
            o["global"].toBool() ? o["label"].toString() : o["channels"].toArray()[0].toObject()["label"].toString();
        EXPECT_EQ(label, c.label);
    }

    // A misspelt name is not found, and the nearest known name is offered.
    const CtlRun unknown = ctl({"--device", "Sim", "get", "Comp 1 Treshold"});
    EXPECT_EQ(unknown.code, CTL_EXIT_NOT_FOUND);
    EXPECT_TRUE(unknown.err.contains("unknown parameter")) << unknown.err.toStdString();
    EXPECT_TRUE(unknown.err.contains("did you mean: Comp 1 Thresh")) << unknown.err.toStdString();
    // "maybe" is no accepted on/off value, so this is a usage error, as is the --global set of
    // 1008 below.
    EXPECT_EQ(ctl({"--device", "Sim", "set", "Limiter In", "maybe"}).code, CTL_EXIT_USAGE);
    EXPECT_EQ(ctl({"--device", "Sim", "set", "--global", "1008", "0"}).code, CTL_EXIT_USAGE);
}

// The simulator wants a password, while the device remembers the word made from a different one,
// so the log-in is refused.
TEST_F(CtlTest, LogInRefusedUnreachableAndRemembered)
{
    ASSERT_TRUE(startSim({"--password", "s3cret"}, rn38::loginWord("wrong")));
    CtlRun r = ctl({"--device", "Sim", "status"});
    EXPECT_EQ(r.code, CTL_EXIT_REFUSED);
    EXPECT_TRUE(r.err.contains("refused")) << r.err.toStdString();

    // The password comes only through the environment; --remember stores it for the device, and
    // neither output channel may contain it.
    r = ctl({"--device", "Sim", "--remember", "status"}, {"RN38_PASSWORD=s3cret"});
    ASSERT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("s3cret") || r.err.contains("s3cret"));
    // Remembered: the device file now logs in by itself.
    EXPECT_EQ(ctl({"--device", "Sim", "status"}).code, CTL_EXIT_OK);
    // --host bypasses the device list, so no remembered word is available and the log-in is
    // refused again.
    EXPECT_EQ(ctl({"--host", "127.0.0.1", "status"}).code, CTL_EXIT_REFUSED) << "no device: no remembered word";

    // With forceconnect the program skips the log-in; a processor that needs none answers.
    {
        // forceconnect is set and "Sim" made current, so the next run needs neither --device nor
        // --host.
        tcIniFile settings(dir("PX7QT.ini"));
        settings.setInt("DEVICE", "forceconnect", 1);
        settings.setText("DEVICE", "name", "Sim");
    }
    // A second simulator that asks for no log-in; the first one keeps running on its own port.
    linktest::SimProcess open({"--quiet", "--no-login"});
    ASSERT_NE(open.port(), 0);
    // Only the port is given; the target device is taken from PX7QT.ini.
    r = ctlRaw({"--workdir", dir(), "--port", QString::number(open.port()), "--timeout", "20", "status"});
    EXPECT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    // The status names the current device and its address.
    EXPECT_TRUE(r.out.contains("Sim (127.0.0.1:")) << "the current device of PX7QT.ini";

    // Nothing listens on a port just freed.
    quint16 freePort = 0;
    {
        // Binding to port 0 lets the system pick a free number, released when the block ends.
        QUdpSocket probe; // any free number will do; TCP on it is closed
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        freePort = probe.localPort();
    }
    // A short limit of 5 s; a refused connection must come back as unreachable, not as a timeout.
    r = ctlRaw({"--workdir", dir(), "--host", "127.0.0.1", "--port", QString::number(freePort), "--timeout", "5",
                "--json", "status"});
    EXPECT_EQ(r.code, CTL_EXIT_UNREACHABLE);
    // The default true of toBool makes a missing "ok" fail this check, so the JSON result must say
    // false explicitly.
    EXPECT_FALSE(r.json()["ok"].toBool(true));
    // The message separates "cannot reach" from "no answer in time".
    EXPECT_TRUE(r.err.contains("cannot reach")) << r.err.toStdString();
}

// A device file far above the size limit is not read (a warning says so) and changes
// nothing else; time spent reading the files counts against --timeout and ends as "no
// answer in time", never as "cannot reach".
TEST_F(CtlTest, OversizedOrSlowDeviceFilesKeepTheExitCodes)
{
    // Device files are read from maps/ on every run, so any file written there affects all later
    // runs in this test.
    ASSERT_TRUE(startSim());
    // Writes maps/<name>.cfg with one Device entry whose attribute `junk` is `junk` bytes long,
    // making the file size easy to steer.
    auto deviceFile = [&](const char *name, qint64 junk) {
        QFile f(dir(QStringLiteral("maps/%1.cfg").arg(QLatin1String(name))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<INI><Device IPAddr=\"127.0.0.9\" junk=\"" + QByteArray(junk, 'x') + "\"/></INI>");
    };
    // 6 MiB is above the 4 MB limit the warning names.
    deviceFile("Huge", 6 * 1024 * 1024);
    CtlRun r = ctl({"--device", "Sim", "status"});
    // The oversized file is skipped with a warning while the status itself still succeeds.
    EXPECT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Huge.cfg is larger than 4 MB: not read, defaults apply")) << r.err.toStdString();

    // Just under the limit: read, but not within a limit of a millisecond.
    deviceFile("Large", tcIniFile::kMaxFileSize - 100);
    // A limit of 0.001 s is used up while the file just below kMaxFileSize is read, so the run
    // must end as TIMEOUT with a message about the files, not as unreachable.
    r = ctlRaw({"--workdir", dir(), "--port", QString::number(m_sim->port()), "--timeout", "0.001", "--device", "Sim",
                "status"});
    EXPECT_EQ(r.code, CTL_EXIT_TIMEOUT) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("while reading the settings and device files")) << r.err.toStdString();
}

// Backs up, restores onto the same unit, clears slots, tampers with the backup and restores again,
// checking each exit code and count.
TEST_F(CtlTest, BackupClearRestoreRoundTrip)
{
    ASSERT_TRUE(startSim());
    const QString first = dir("backup1");
    // The child inherits the umask at start; the old mask is put back right after so later tests
    // are not affected.
    const mode_t oldMask = ::umask(027);
    CtlRun r = ctl({"--device", "Sim", "presets", "backup", first});
    ::umask(oldMask);
    ASSERT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    // The backup folder is made by the umask, like any folder (here 027: rwxr-x---).
    EXPECT_EQ(QFileInfo(first).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    const auto before = listingCrcs(first);
    // 14 slots are occupied; the counts below add up to this.
    EXPECT_EQ(before.size(), 14); // the simulator's occupied slots
    EXPECT_TRUE(QFile::exists(QDir(first).filePath("Rock.rn38")));
    EXPECT_TRUE(QFile::exists(QDir(first).filePath("LastSlot.rn38")));
    // The folder now holds the first backup, and a backup never writes into a folder that is not
    // empty.
    EXPECT_EQ(ctl({"--device", "Sim", "presets", "backup", first}).code, CTL_EXIT_FILE) << "never into a full folder";

    // A restore onto the unit it came from: every slot is already equal, the locked ones
    // (4, 8) and the factory-locked one (21) included, so nothing is sent and nothing fails.
    r = ctl({"--device", "Sim", "--json", "presets", "restore", first});
    // All 14 slots are reported as equal, and the list of presets sent is empty.
    ASSERT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    EXPECT_EQ(r.json()["skipped_equal"].toArray().size(), 14);
    EXPECT_TRUE(r.json()["presets"].toArray().isEmpty());
    EXPECT_EQ(ctl({"--device", "Sim", "presets", "verify", first}).code, CTL_EXIT_OK);

    // Clears slots 1 to 3.
    ASSERT_EQ(ctl({"--device", "Sim", "presets", "clear", "1", "3"}).code, CTL_EXIT_OK);
    // The range 3 to 4 contains the locked slot 4, so the whole clear is refused as LOCKED.
    EXPECT_EQ(ctl({"--device", "Sim", "presets", "clear", "3", "4"}).code, CTL_EXIT_LOCKED);
    r = ctl({"--device", "Sim", "--json", "presets", "list"});
    ASSERT_EQ(r.code, CTL_EXIT_OK);
    // The first occupied slot is now 4.
    EXPECT_EQ(r.json()["presets"].toArray()[0].toObject()["number"].toInt(), 4) << "1 to 3 are empty now";
    r = ctl({"--device", "Sim", "presets", "verify", first});
    // Verify fails, and its output names preset 1 as empty.
    EXPECT_EQ(r.code, CTL_EXIT_FAILED);
    EXPECT_TRUE(r.out.contains("preset 1 \"") && r.out.contains("empty")) << r.out.toStdString();

    // The backup's files of the locked slot 4 and the factory-locked 21 now differ from the unit.
    QString file4, file21;
    {
        // Looks up the preset file names of slots 4 and 21 in field 4 of the listing.
        QFile f(QDir(first).filePath("rn38_backup.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QString &line : QString::fromUtf8(f.readAll()).split('\n')) {
            const QStringList c = line.split('\t');
            if (c.size() == 5 && c[0] == "4")
                file4 = QDir(first).filePath(c[4]);
            if (c.size() == 5 && c[0] == "21")
                file21 = QDir(first).filePath(c[4]);
        }
    }
    // Both rows must exist, or the steps below would work on the folder path itself.
    ASSERT_FALSE(file4.isEmpty());
    ASSERT_FALSE(file21.isEmpty());
    // Talk.rn38 is used as the source of values that differ from slots 4 and 21.
    const QString talk = QDir(first).filePath("Talk.rn38");
    // Returns false when either file cannot be opened or nothing was written. split always yields
    // at least one element, so values[0] exists even for an empty `from`.
    auto copyValues = [](const QString &from, const QString &to) {
        // Keeps the name line of `to`, takes the values of `from`.
        QFile a(from), b(to);
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
            return false;
        QList<QByteArray> values = a.readAll().split('\n');
        const QByteArray nameLine = b.readAll().split('\n').value(0);
        b.close();
        values[0] = nameLine;
        return b.open(QIODevice::WriteOnly | QIODevice::Truncate) && b.write(values.join('\n')) > 0;
    };
    // The untouched files are kept so they can be put back later in the test.
    QFile::copy(file4, dir("file4.keep"));
    QFile::copy(file21, dir("file21.keep"));
    ASSERT_TRUE(copyValues(talk, file4));
    ASSERT_TRUE(copyValues(talk, file21));

    // The locked slot 4 differs: refused without --force, and nothing is sent.
    r = ctl({"--device", "Sim", "presets", "restore", first});
    // Slot 4 is locked and now differs, so the restore is refused as a whole.
    EXPECT_EQ(r.code, CTL_EXIT_LOCKED) << r.err.toStdString();
    // 14 minus the 3 cleared slots leaves 11: nothing was stored, not even the cleared slots 1 to
    // 3.
    EXPECT_EQ(ctl({"--device", "Sim", "--json", "presets", "list"}).json()["presets"].toArray().size(), 11);
    // With --force: 1..3 and 4 stored; 21 is factory-locked: skipped and reported.
    r = ctl({"--device", "Sim", "--json", "presets", "restore", first, "--force"});
    ASSERT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    // 1, 2, 3 and 4 are stored; 21 is skipped as factory-locked; the other 14 - 4 - 1 = 9 are
    // equal.
    EXPECT_EQ(r.json()["presets"].toArray().size(), 4);
    EXPECT_EQ(r.json()["skipped_factory"].toArray(), QJsonArray{"21"});
    EXPECT_EQ(r.json()["skipped_equal"].toArray().size(), 9);
    EXPECT_TRUE(r.err.contains("factory-locked presets skipped")) << r.err.toStdString();
    // With FACTORY/TECH the factory slot is written too; then the original files go back.
    {
        // FACTORY/TECH=1 in PX7QT.ini allows writing the factory-locked slot.
        tcIniFile settings(dir("PX7QT.ini"));
        settings.setInt("FACTORY", "TECH", 1);
    }
    r = ctl({"--device", "Sim", "--json", "presets", "restore", first, "--force"});
    ASSERT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    // Only slot 21 still differed, so exactly one preset is sent.
    EXPECT_EQ(r.json()["presets"].toArray().size(), 1);
    // With the original files back, slots 4 and 21 differ from the unit again, hence "restored 2
    // presets" below.
    ASSERT_TRUE(QFile::remove(file4) && QFile::copy(dir("file4.keep"), file4));
    ASSERT_TRUE(QFile::remove(file21) && QFile::copy(dir("file21.keep"), file21));
    r = ctl({"--device", "Sim", "presets", "restore", first, "--force"});
    ASSERT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("restored 2 presets")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("skipped (already equal)")) << r.out.toStdString();
    EXPECT_EQ(ctl({"--device", "Sim", "presets", "verify", first}).code, CTL_EXIT_OK);

    // A second backup reads every value back from the processor.
    const QString second = dir("backup2");
    // A backup into a fresh folder.
    ASSERT_EQ(ctl({"--device", "Sim", "presets", "backup", second}).code, CTL_EXIT_OK);
    // Every slot's fields 1 to 3 equal those of the first backup, so the round trip changed no
    // stored value.
    EXPECT_EQ(listingCrcs(second), before);

    // The diff of a preset against its own file, and against another one.
    EXPECT_EQ(ctl({"--device", "Sim", "presets", "diff", "2", QDir(first).filePath("News.rn38")}).code, CTL_EXIT_OK);
    // Preset 2 against another preset's file fails and lists the differences.
    r = ctl({"--device", "Sim", "--json", "presets", "diff", "2", QDir(first).filePath("Talk.rn38")});
    EXPECT_EQ(r.code, CTL_EXIT_FAILED);
    EXPECT_FALSE(r.json()["differences"].toArray().isEmpty());
}

TEST_F(CtlTest, DroppedLinkMidBackupLeavesNoFolder)
{
    // Log-in, then two fetches, then the simulator drops the link.
    ASSERT_TRUE(startSim({"--drop-after", "3"}));
    // The target sits below "out" so the test can check that nothing else appeared beside it.
    const QString target = dir("out/backup");
    const CtlRun r = ctl({"--device", "Sim", "presets", "backup", target});
    EXPECT_EQ(r.code, CTL_EXIT_UNREACHABLE) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("dropped")) << r.err.toStdString();
    // A failed backup leaves neither the target nor any other entry, hidden ones included, in its
    // parent folder.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QDir(dir("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "no half-written folder beside it";
}

TEST_F(CtlTest, RestoreSeesAValueChangedOnItsWayIn)
{
    // This processor moves Comp 1 Thresh one step in every preset it stores, and echoes the
    // CRCs it was sent: only values fetched back can show it.
    ASSERT_TRUE(startSim({"--alter-store", "8003"}));
    const QString backup = dir("backup");
    // The backup itself stores nothing, so its files hold the unaltered values.
    ASSERT_EQ(ctl({"--device", "Sim", "presets", "backup", backup}).code, CTL_EXIT_OK);
    // Clearing slot 2 makes the restore store exactly that slot.
    ASSERT_EQ(ctl({"--device", "Sim", "presets", "clear", "2"}).code, CTL_EXIT_OK);
    CtlRun r = ctl({"--device", "Sim", "presets", "restore", backup});
    // The stored preset was fetched back and differed, so the restore fails and names preset 2,
    // its name and channel A of the changed parameter.
    EXPECT_EQ(r.code, CTL_EXIT_FAILED) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("preset 2 \"News\": Comp 1 Thresh A is")) << r.err.toStdString();
    r = ctl({"--device", "Sim", "--json", "presets", "verify", backup});
    EXPECT_EQ(r.code, CTL_EXIT_FAILED);
    // Verify says the backup and the unit are not the same; the default true makes a missing
    // "same" fail too.
    EXPECT_FALSE(r.json()["same"].toBool(true));
    const QJsonArray differences = r.json()["differences"].toArray();
    ASSERT_FALSE(differences.isEmpty());
    EXPECT_TRUE(differences[0].toString().contains("Comp 1 Thresh")) << differences[0].toString().toStdString();
}

TEST_F(CtlTest, ListingsWithoutPresetsOrWithASlotTwiceAreRefused)
{
    ASSERT_TRUE(startSim());
    const QString backup = dir("backup");
    // A real backup provides a listing whose comment lines and first row are used to build the
    // broken ones.
    ASSERT_EQ(ctl({"--device", "Sim", "presets", "backup", backup}).code, CTL_EXIT_OK);
    QFile listing(QDir(backup).filePath("rn38_backup.txt"));
    ASSERT_TRUE(listing.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = listing.readAll().split('\n');
    listing.close();
    QByteArray comments, firstRow;
    // Comment lines are collected in order; only the first non-empty row is kept.
    for (const QByteArray &line : lines) {
        if (line.startsWith('#'))
            comments += line + '\n';
        else if (firstRow.isEmpty() && !line.isEmpty())
            firstRow = line + '\n';
    }
    // Each case writes its own listing text, then expects an exit code and a phrase on stderr.
    struct Case
    {
        const char *name;
        QByteArray text;
        int code;
        const char *says;
    } cases[] = {
        {"no rows", comments, CTL_EXIT_FAILED, "nothing to restore"},
        {"one slot twice", comments + firstRow + firstRow, CTL_EXIT_FILE, "a second time"},
    };
    // The listing is overwritten for each case, and both texts were built from the original before
    // any write.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(listing.open(QIODevice::WriteOnly | QIODevice::Truncate));
        listing.write(c.text);
        listing.close();
        const CtlRun r = ctl({"--device", "Sim", "presets", "restore", backup});
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        // In no case may a preset be reported as restored.
        EXPECT_FALSE(r.out.contains("restored")) << r.out.toStdString();
    }
}

// If a FIFO were opened, the child would block and ctlRaw would end it after 60 s with code -1, so
// getting CTL_EXIT_FILE also shows the tool never blocked.
TEST_F(CtlTest, OnlyRegularFilesAreRead)
{
    // A FIFO without a writer blocks a plain open for ever; a folder is no file either.
    ASSERT_TRUE(startSim());
    const QString fifo = dir("fifo");
    // A FIFO given as the file to diff against, and as a firmware image.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(dir("backup")));
    // The backup folder is real, but its listing is a FIFO.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir("backup/rn38_backup.txt")).constData(), 0600), 0);
    // A folder named like a firmware image.
    ASSERT_TRUE(QDir().mkpath(dir("folder.tbn")));
    const QList<QStringList> cases = {
        {"presets", "diff", "1", fifo},       {"presets", "restore", dir("backup")},
        {"presets", "verify", dir("backup")}, {"firmware", fifo},
        {"firmware", dir("folder.tbn")},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CtlRun r = ctl(QStringList{"--device", "Sim"} + args);
        // Each case ends with the file code and the message "not a regular file".
        EXPECT_EQ(r.code, CTL_EXIT_FILE) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("not a regular file")) << r.err.toStdString();
    }
}

// A valid image is downloaded, then one for another product and a missing file are refused with
// the file code.
TEST_F(CtlTest, FirmwareDownloadAndRefusals)
{
    ASSERT_TRUE(startSim());
    // Writes `header` followed by `bytes` filler bytes. EXPECT_TRUE instead of ASSERT_TRUE because
    // the lambda returns a value, which ASSERT's early return does not allow.
    auto image = [&](const QString &name, const QByteArray &header, int bytes) {
        QFile f(dir(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(header);
        f.write(QByteArray(bytes, '\x5A'));
        return f.fileName();
    };
    // The first header line ends in "\r\n" and the rest in "\n", so both line ends are accepted.
    const QString good = image("good.tbn", "TAVREL RN38 UPGRADE\r\nAPVER: 2.8\nBUILD: today\nENDHEADER\n", 2500);
    CtlRun r = ctl({"--device", "Sim", "firmware", good});
    ASSERT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("progress 100%")) << r.out.toStdString();
    // After the download the tool asks for a reboot.
    EXPECT_TRUE(r.out.contains("Reboot the RN38")) << r.out.toStdString();

    const QString other = image("other.tbn", "TAVREL PX7 UPGRADE\nENDHEADER\n", 10);
    r = ctl({"--device", "Sim", "firmware", other});
    // A header for another product is refused with a message about the signature.
    EXPECT_EQ(r.code, CTL_EXIT_FILE);
    EXPECT_TRUE(r.err.contains("Signature") || r.err.contains("signature")) << r.err.toStdString();
    EXPECT_EQ(ctl({"--device", "Sim", "firmware", dir("missing.tbn")}).code, CTL_EXIT_FILE);
}

TEST_F(CtlTest, FirmwareStallEndsByTheTimeLimit)
{
    // The simulator does not answer block 2.
    ASSERT_TRUE(startSim({"--stall-flash", "2"}));
    QFile f(dir("fw.tbn"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TAVREL RN38 UPGRADE\nENDHEADER\n");
    f.write(QByteArray(3000, '\x01'));
    f.close();
    // Here --timeout 3 ends the run before the downloader's own 10 s wait for a reply, and the run
    // must still end as TIMEOUT.
    const CtlRun r = ctlRaw({"--workdir", dir(), "--port", QString::number(m_sim->port()), "--device", "Sim",
                             "--timeout", "3", "firmware", f.fileName()});
    EXPECT_EQ(r.code, CTL_EXIT_TIMEOUT) << r.err.toStdString();
}

TEST_F(CtlTest, FirmwareWithoutRepliesIsNoAnswerInTime)
{
    // Block 2 is never answered: the downloader gives up after its 10 s, inside --timeout.
    ASSERT_TRUE(startSim({"--stall-flash", "2"}));
    QFile f(dir("fw.tbn"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TAVREL RN38 UPGRADE\nENDHEADER\n");
    f.write(QByteArray(3000, '\x01'));
    f.close();
    // Through ctl the limit is 20 s, so the downloader gives up first; its reason and the "time
    // limit" wording both reach stderr.
    const CtlRun r = ctl({"--device", "Sim", "firmware", f.fileName()});
    EXPECT_EQ(r.code, CTL_EXIT_TIMEOUT) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("within the time limit")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("No response from the RN38")) << r.err.toStdString();
}

// rn38ctl with a pseudo-terminal as stdin that has `typed` waiting in it; `meanwhile`
// runs once it is started.
CtlRun ctlOnTerminal(const QStringList &args, const QByteArray &typed,
                     const std::function<void(QProcess &)> &meanwhile = {})
{
    // Stays at code -1 when openpty fails, the child does not start, the typed bytes cannot be
    // written, or the run passes 60 s.
    CtlRun r;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return r;
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove("RN38_PASSWORD");
    p.setProcessEnvironment(e);
    // Runs in the child before exec: a new session, the terminal becomes its controlling terminal,
    // and it replaces stdin. stdout and stderr stay QProcess pipes, so they are read as in ctlRaw.
    p.setChildProcessModifier([slave] {
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, STDIN_FILENO);
    });
    p.start(RN38_BIN_DIR "/rn38ctl", args);
    // The parent closes its copy of the terminal side only after the child has started with its
    // own.
    const bool started = p.waitForStarted(10000);
    ::close(slave);
    // The bytes wait in the terminal until the child reads them. An empty `typed` writes 0 bytes,
    // which still counts as sent, and the child then waits at the prompt because the master stays
    // open.
    const bool sent = started && ::write(master, typed.constData(), std::size_t(typed.size())) == typed.size();
    // Runs while the child is alive, e.g. to send it a signal.
    if (sent && meanwhile)
        meanwhile(p);
    if (sent && p.waitForFinished(60000)) {
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
    } else if (started) {
        // Killed and reaped after a failed write or the 60 s limit.
        p.kill();
        p.waitForFinished(5000);
    }
    ::close(master);
    return r;
}

// On a terminal, clear and firmware ask with a [y/N] prompt; --yes skips it.
TEST_F(CtlTest, ClearAndFirmwareAskFirstOnATerminal)
{
    ASSERT_TRUE(startSim());
    const QStringList front = {"--workdir", dir(), "--port", QString::number(m_sim->port()), "--device", "Sim"};
    // True when slot `number` is in the JSON list of occupied presets.
    auto occupied = [&](int number) {
        for (const QJsonValue &v : ctl({"--device", "Sim", "--json", "presets", "list"}).json()["presets"].toArray())
            if (v.toObject()["number"].toInt() == number)
                return true;
        return false;
    };
    ASSERT_TRUE(occupied(1));
    struct Case
    {
        const char *typed;
        QStringList extra;
        int code;
        bool kept;
    } cases[] = {
        {"\n", {}, CTL_EXIT_FAILED, true}, // the default is No
        {"n\n", {}, CTL_EXIT_FAILED, true},
        {"", {"--yes"}, CTL_EXIT_OK, false}, // never asked
    };
    // All three cases use slot 1: the first two answers keep it, and the --yes case clears it
    // last.
    int slot = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const CtlRun r =
            ctlOnTerminal(front + QStringList{"presets", "clear", QString::number(slot)} + c.extra, c.typed);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        // The prompt appears on stderr exactly when --yes is absent.
        EXPECT_EQ(r.err.contains("[y/N]"), c.extra.isEmpty()) << r.err.toStdString();
        EXPECT_EQ(occupied(slot), c.kept);
    }
    // "y" answers yes, and slot 2 is cleared.
    const CtlRun yes = ctlOnTerminal(front + QStringList{"presets", "clear", "2"}, "y\n");
    EXPECT_EQ(yes.code, CTL_EXIT_OK) << yes.err.toStdString();
    EXPECT_FALSE(occupied(2));

    QFile f(dir("fw.tbn"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TAVREL RN38 UPGRADE\nENDHEADER\n");
    f.write(QByteArray(100, '\x01'));
    f.close();
    // "no" declines the download, and the tool says nothing was sent.
    const CtlRun no = ctlOnTerminal(front + QStringList{"firmware", f.fileName()}, "no\n");
    EXPECT_EQ(no.code, CTL_EXIT_FAILED) << no.err.toStdString();
    EXPECT_TRUE(no.err.contains("nothing was sent")) << no.err.toStdString();

    // Nobody answers: SIGTERM ends the question at once, and the time limit would too.
    const CtlRun term = ctlOnTerminal(front + QStringList{"firmware", f.fileName()}, "", [](QProcess &p) {
        // Waits until the prompt is on stderr, at most 100 × 200 ms = 20 s, then sends SIGTERM
        // while the question is open.
        p.setReadChannel(QProcess::StandardError);
        QByteArray err;
        for (int i = 0; i < 100 && !err.contains("[y/N]"); ++i)
            if (p.waitForReadyRead(200))
                err += p.readAllStandardError();
        ::kill(pid_t(p.processId()), SIGTERM);
    });
    // SIGTERM during the prompt ends with the interrupted code.
    EXPECT_EQ(term.code, CTL_EXIT_INTERRUPTED) << term.err.toStdString();
    // Nothing is typed, so the prompt waits until the limit of 1 s ends it with TIMEOUT.
    const CtlRun late = ctlOnTerminal(QStringList{"--timeout", "1"} + front + QStringList{"presets", "clear", "3"}, "");
    EXPECT_EQ(late.code, CTL_EXIT_TIMEOUT) << late.err.toStdString();
}

TEST_F(CtlTest, SigtermEndsAWaitCleanly)
{
    // The simulator does not answer the first block, and the image has no payload after the
    // header.
    ASSERT_TRUE(startSim({"--stall-flash", "1"}));
    QFile f(dir("fw.tbn"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TAVREL RN38 UPGRADE\nENDHEADER\n");
    f.close();
    // Run directly, not through ctlRaw, because the test must signal the child while it is
    // running.
    QProcess p;
    p.start(RN38_BIN_DIR "/rn38ctl", {"--workdir", dir(), "--port", QString::number(m_sim->port()), "--device", "Sim",
                                      "firmware", f.fileName()});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Once the first block is out, the tool waits for an answer that never comes.
    bool waiting = false;
    // Polls stdout for "AP Version" for at most 100 × 200 ms, reading only what arrived since the
    // last call.
    for (int i = 0; i < 100 && !waiting; ++i)
        waiting = p.waitForReadyRead(200) && p.readAllStandardOutput().contains("AP Version");
    ASSERT_TRUE(waiting);
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(10000));
    // SIGTERM while waiting for a reply ends with the interrupted code.
    EXPECT_EQ(p.exitCode(), CTL_EXIT_INTERRUPTED) << p.readAllStandardError().toStdString();
}

TEST_F(CtlTest, MetersStreamOneReadingPerLine)
{
    ASSERT_TRUE(startSim());
    quint16 port = 0;
    {
        // A free UDP port for the meter stream, released before rn38ctl binds it.
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::AnyIPv4, 0));
        port = probe.localPort();
    }
    const CtlRun r =
        ctl({"--device", "Sim", "--json", "meters", "--seconds", "2.5", "--meter-port", QString::number(port)});
    ASSERT_EQ(r.code, CTL_EXIT_OK) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // 2.5 s must give at least two readings.
    ASSERT_GE(lines.size(), 2);
    for (const QString &line : lines) {
        SCOPED_TRACE(line.toStdString());
        QJsonParseError error;
        // Each line must parse on its own as a JSON object.
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        for (const char *key : {"input_dbfs", "output_dbfs", "exp_gr_db", "des_gr_db"})
            EXPECT_TRUE(o[key].isObject()) << key;
        const double in = o["input_dbfs"].toObject()["L"].toDouble(1);
        // The default of 1 lies outside the range, so a missing input level fails; levels lie
        // between -63.75 and 0.
        EXPECT_TRUE(in <= 0 && in >= -63.75);
        EXPECT_TRUE(o["limiter_gr_db"].isDouble());
        EXPECT_TRUE(o["aes_input_locked"].isBool());
        EXPECT_EQ(o["sample_rate"].toString(), "48 kHz");
    }
    // The text mode prints labelled readings such as "INPUT L " and "LIMITER ".
    const CtlRun text = ctl({"--device", "Sim", "meters", "--seconds", "1.2", "--meter-port", QString::number(port)});
    ASSERT_EQ(text.code, CTL_EXIT_OK) << text.err.toStdString();
    for (const char *name : {"INPUT L ", "EXP/DES: EXP A ", "LIMITER ", "OUTPUT L ", "AES INPUT LOCKED "})
        EXPECT_TRUE(text.out.contains(name)) << name << " in " << text.out.toStdString();
}

TEST_F(CtlTest, ParamsHostNamesAndVersions)
{
    // The parameter table needs no simulator.
    const CtlRun all = ctlRaw({"--json", "params"});
    ASSERT_EQ(all.code, CTL_EXIT_OK) << all.err.toStdString();
    const QJsonArray params = all.json()["params"].toArray();
    // 110 + 35 = 145 entries in all.
    EXPECT_EQ(params.size(), 110 + 35);
    QJsonObject delay, thresh;
    for (const QJsonValue &v : params) {
        if (v.toObject()["name"] == "DELAY")
            delay = v.toObject();
        if (v.toObject()["name"] == "Comp 1 Thresh")
            thresh = v.toObject();
    }
    EXPECT_EQ(delay["unit"].toString(), "ms");
    EXPECT_EQ(delay["channels"].toString(), "system");
    // The name "Comp 1 Thresh" and the id 8003 used in the set cases above are the same parameter.
    EXPECT_EQ(thresh["id"].toInt(), 8003);
    EXPECT_EQ(thresh["unit"].toString(), "dBFS");
    EXPECT_EQ(thresh["range"].toString(), "-70 .. -30");
    EXPECT_EQ(thresh["channels"].toString(), "A, B");
    // A misspelt name is not found and the nearest name is offered.
    const CtlRun typo = ctlRaw({"params", "Expandr Hang"});
    EXPECT_EQ(typo.code, CTL_EXIT_NOT_FOUND);
    EXPECT_TRUE(typo.err.contains("did you mean: Expander Hang")) << typo.err.toStdString();
    // A search for part of a name, in another case, lists the matching parameters.
    EXPECT_TRUE(ctlRaw({"params", "de-esser"}).out.contains("De-Esser BW"));

    // A host name is looked up (IPv4): the log-in is refused, so the link was up.
    ASSERT_TRUE(startSim({"--password", "x"}));
    const CtlRun byName = ctl({"--host", "localhost", "status"});
    EXPECT_EQ(byName.code, CTL_EXIT_REFUSED) << byName.err.toStdString();
    EXPECT_TRUE(byName.err.contains("localhost (127.0.0.1:")) << byName.err.toStdString();

    // Each of the three programs prints "<name> <RN38_VERSION>" on --version.
    for (const char *program : {"rn38ctl", "rn38-sim", "rn38"}) {
        SCOPED_TRACE(program);
        QProcess p;
        p.start(QStringLiteral(RN38_BIN_DIR "/") + program, {"--version"});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed(),
                  QStringLiteral("%1 %2").arg(QString::fromLatin1(program), QStringLiteral(RN38_VERSION)));
    }
}

} // namespace
