// The configuration file: defaults, a full file, and a table of bad files with the line
// and the reason each is refused for.
#include "monitor/monconfig.h"

#include <gtest/gtest.h>

using rn38::ConfigResult;
using rn38::DeviceConfig;
using rn38::MonitorConfig;
using rn38::parseListenAddress;
using rn38::parseMonitorConfig;

// The file sets only some keys, so the checks below show three things: explicit values, defaults
// for keys it leaves out, and per-device sections that fall back to the fleet's [alarms] values.
TEST(MonitorConfig, FullFileAndOverrides)
{
    // The device name "FM 2" holds a space, so it must be quoted in its section header. The
    // command's last argument holds shell punctuation on purpose.
    const char *text = R"(# fleet of two sites
[alarms]
silence_dbfs = -45
silence_seconds = 20
clear_seconds = 1

[device.Studio1]
overload_seconds = 1.5

[device."FM 2"]
link_down_seconds = 60

[notify]
command = ["/usr/local/bin/page-engineer", "--team", "radio; rm -rf /"]
webhook = "http://127.0.0.1:8080/hook"
webhook_retries = 3

[http]
listen = "0.0.0.0:9538"
token_file = "secret/token"
)";
    const ConfigResult r = parseMonitorConfig(text, "/etc/rn38/rn38-monitor.toml");
    // ASSERT stops the test here when no config came back, and prints the parser's error text with
    // it.
    ASSERT_TRUE(r.config) << r.error.text().toStdString();
    const MonitorConfig &c = *r.config;
    EXPECT_EQ(c.alarms.silenceDbfs, -45);
    EXPECT_EQ(c.alarms.silenceSeconds, 20);
    // overload_dbfs is absent from the file, so it keeps the default of -0.5 that
    // EmptyFileGivesDefaults also expects.
    EXPECT_EQ(c.alarms.overloadDbfs, -0.5);
    // An override starts from the fleet's limits and changes only its own keys.
    EXPECT_EQ(c.limitsFor("Studio1").overloadSeconds, 1.5);
    // Studio1 sets only overload_seconds, so its silence_dbfs is the fleet's -45 and not the
    // default of -50.
    EXPECT_EQ(c.limitsFor("Studio1").silenceDbfs, -45);
    EXPECT_EQ(c.limitsFor("FM 2").linkDownSeconds, 60);
    // A device with no section of its own gets the fleet limits, and overload_seconds there is the
    // default of 3.
    EXPECT_EQ(c.limitsFor("Other").overloadSeconds, 3);
    // Arguments stay as they are: no shell ever reads them.
    EXPECT_EQ(c.notify.command, (QStringList{"/usr/local/bin/page-engineer", "--team", "radio; rm -rf /"}));
    EXPECT_EQ(c.notify.webhook, "http://127.0.0.1:8080/hook");
    EXPECT_EQ(c.notify.webhookRetries, 3);
    EXPECT_EQ(c.http.listen, "0.0.0.0:9538");
    EXPECT_EQ(c.http.tokenFile, "/etc/rn38/secret/token");
}

// Schedule rules are parsed per device into day masks and seconds after midnight, next to an
// optional zone and a mode.
TEST(MonitorConfig, SchedulesWithZoneAndMode)
{
    const char *text = R"([device.Studio1]
schedule = ["mon-fri 06:00 3", "mon-fri 10:00:30 12", "sat,sun 00:00 7", "daily 22:00 5"]
timezone = "Europe/Berlin"
schedule_mode = "enforce"
silence_seconds = 20

[device.FM2]
schedule = ["daily 05:00 1"]
)";
    const ConfigResult r = parseMonitorConfig(text, "m.toml");
    ASSERT_TRUE(r.config) << r.error.text().toStdString();
    const DeviceConfig &s = r.config->devices.at("Studio1");
    ASSERT_EQ(s.schedule.size(), 4u);
    // "10:00:30" is 10 * 3600 + 30 = 36030 seconds after midnight, so seconds in a rule are kept.
    EXPECT_EQ(s.schedule[1].seconds, 10 * 3600 + 30);
    // "sat,sun" joins into a single day bit mask, 0x60 here.
    EXPECT_EQ(s.schedule[2].days, 0x60);
    EXPECT_EQ(s.timezone, "Europe/Berlin");
    EXPECT_TRUE(s.enforce);
    // A limit inside a device section lands in that device's limits, beside its schedule keys.
    EXPECT_EQ(s.limits.silenceSeconds, 20);
    const DeviceConfig &f = r.config->devices.at("FM2");
    EXPECT_FALSE(f.enforce); // "follow" by default
    EXPECT_TRUE(f.timezone.isEmpty());
}

// An empty text is a valid file, and every value takes its default.
TEST(MonitorConfig, EmptyFileGivesDefaults)
{
    const ConfigResult r = parseMonitorConfig("", "empty.toml");
    ASSERT_TRUE(r.config);
    EXPECT_EQ(r.config->alarms.silenceDbfs, -50);
    EXPECT_EQ(r.config->alarms.silenceSeconds, 10);
    EXPECT_EQ(r.config->alarms.overloadDbfs, -0.5);
    EXPECT_EQ(r.config->alarms.overloadSeconds, 3);
    EXPECT_EQ(r.config->alarms.linkDownSeconds, 5);
    EXPECT_EQ(r.config->http.listen, "127.0.0.1:9538");
    EXPECT_TRUE(r.config->notify.command.isEmpty());
}

// Each bad file must be refused. The error must name the path given, the line that holds the
// fault, and a part of the reason.
TEST(MonitorConfig, BadFilesNameLineAndReason)
{
    struct Case
    {
        const char *name;
        const char *text;
        int line;
        const char *what; // a part of the message
    };
    const Case cases[] = {
        {"syntax error", "[alarms]\nsilence_dbfs = = 3\n", 2, ""},
        {"unknown section", "\n[alarm]\nsilence_dbfs = -40\n", 2, "unknown section or key \"alarm\""},
        {"unknown key", "[alarms]\nsilence_dbfs = -40\nsilnce_seconds = 3\n", 3, "unknown key \"silnce_seconds\""},
        {"text for a number", "[alarms]\noverload_dbfs = \"loud\"\n", 2, "overload_dbfs must be a number"},
        {"out of range", "[alarms]\nsilence_dbfs = 3\n", 2, "silence_dbfs must be from -64 to 0"},
        {"negative hold", "[device.A]\nlink_down_seconds = -1\n", 2, "link_down_seconds must be from 0"},
        {"device name too long", "[device.Studio123456]\n", 1, "is not a device name"},
        {"device name with a slash", "[device.\"../x\"]\n", 1, "is not a device name"},
        {"device is not a table", "device = 3\n", 1, "device must be a table"},
        {"command as text", "[notify]\ncommand = \"/bin/true\"\n", 2, "command must be a list"},
        {"command relative", "[notify]\ncommand = [\"page\", \"x\"]\n", 2, "absolute path"},
        {"webhook not http", "[notify]\nwebhook = \"ftp://x/y\"\n", 2, "webhook must be an http"},
        {"retries too many", "[notify]\nwebhook_retries = 99\n", 2, "webhook_retries"},
        {"listen without port", "[http]\nlisten = \"127.0.0.1\"\n", 2, "listen must be"},
        {"listen bad address", "[http]\nlisten = \"somewhere:80\"\n", 2, "listen must be"},
        {"empty token file name", "[http]\ntoken_file = \"\"\n", 2, "token_file"},
        {"schedule not a list", "[device.A]\nschedule = \"daily 06:00 3\"\n", 2, "schedule must be a list"},
        {"schedule bad day", "[device.A]\nschedule = [\n  \"mon-fri 06:00 3\",\n  \"weekdays 07:00 4\",\n]\n", 4,
         "bad day \"weekdays\""},
        {"schedule bad time", "[device.A]\nschedule = [\"daily 25:00 3\"]\n", 2, "bad time \"25:00\""},
        {"schedule bad preset", "[device.A]\n\nschedule = [\"daily 06:00 133\"]\n", 3, "bad preset \"133\""},
        {"schedule rule not text", "[device.A]\nschedule = [3]\n", 2, "must be a string"},
        {"unknown time zone", "[device.A]\ntimezone = \"Mars/Olympus\"\n", 2, "timezone must name"},
        {"unknown schedule mode", "[device.A]\nschedule_mode = \"strict\"\n", 2, "schedule_mode must be"},
    };
    // ASSERT_FALSE ends the whole test at the first case that parses; the name streamed after it
    // tells which case that was.
    for (const Case &c : cases) {
        const ConfigResult r = parseMonitorConfig(c.text, "m.toml");
        ASSERT_FALSE(r.config) << c.name;
        EXPECT_EQ(r.error.file, "m.toml") << c.name;
        EXPECT_EQ(r.error.line, c.line) << c.name << ": " << r.error.text().toStdString();
        EXPECT_TRUE(r.error.what.contains(QString::fromUtf8(c.what))) << c.name << ": " << r.error.what.toStdString();
        // text() joins the parts as "file:line: ", followed by the reason.
        EXPECT_TRUE(r.error.text().startsWith(QStringLiteral("m.toml:%1: ").arg(c.line))) << c.name;
    }
}

// An IPv6 address must be in brackets; the port must fit in 16 bits, so 65536 fails; and an empty
// host is refused.
TEST(MonitorConfig, ListenAddresses)
{
    QHostAddress a;
    quint16 p = 0;
    EXPECT_TRUE(parseListenAddress("127.0.0.1:9538", a, p));
    EXPECT_EQ(p, 9538);
    EXPECT_TRUE(parseListenAddress("[::1]:80", a, p));
    EXPECT_EQ(a, QHostAddress("::1"));
    EXPECT_FALSE(parseListenAddress("::1:80", a, p));
    EXPECT_FALSE(parseListenAddress("127.0.0.1:65536", a, p));
    EXPECT_FALSE(parseListenAddress(":80", a, p));
}
