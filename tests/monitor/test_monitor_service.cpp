// rn38-monitor as a process: configuration errors and the token rule at start, the HTTP
// endpoints with a token, SIGTERM, a real Prometheus scraping it, and the fleet page in
// a real headless Chromium.
#include "montestutil.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

using montest::Child;
using montest::httpGet;
using montest::waitUntil;

namespace {

// RN38_BIN_DIR is a string literal, so the two adjacent literals join at compile time.
const std::string kMonitor = RN38_BIN_DIR "/rn38-monitor";

// ASSERT_TRUE inside a void helper returns only from the helper. The calling test continues after
// recording the failure.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Starts rn38-monitor on `workdir` with HTTP on a free loopback port; returns the base URL.
QString startMonitor(std::unique_ptr<Child> &child, const QString &workdir, const QStringList &extra = {})
{
    child = std::make_unique<Child>(
        kMonitor, QStringList{"--workdir", workdir, "--listen", "127.0.0.1:0", "--meter-port", "0"} + extra);
    const std::string tag = "serving http://";
    const std::string line = child->waitForLine(tag, 15000);
    EXPECT_NE(line, "") << child->output();
    if (line.empty())
        return {};
    const std::string url = line.substr(line.find("http://"));
    return QString::fromStdString(url).trimmed();
}

// Paths are appended directly, so `base` must end with a slash. A body that is not JSON gives an
// empty object, which makes ["up"] false and lets waitUntil keep polling.
QJsonObject deviceOf(const QString &base, const QString &name, const QByteArray &token = {})
{
    const auto r = httpGet(base + "api/v1/devices/" + name, token);
    return QJsonDocument::fromJson(r.body).object();
}

} // namespace

TEST(MonitorService, RefusesBadStartsWithExitTwo)
{
    QTemporaryDir dir;
    montest::writeDevices(dir.path(), {{"Site1", "127.38.4.9"}});
    struct Case
    {
        const char *name;
        QByteArray config; // written to m.toml when not empty
        QStringList args;
        const char *says;
    };
    const Case cases[] = {
        {"bad configuration",
         "[alarms]\nsilence_seconds = \"ten\"\n",
         {},
         "m.toml:2: silence_seconds must be a number"},
        {"no token outside loopback", "", {"--listen", "0.0.0.0:0"}, "needs a token"},
        {"token file missing", "[http]\ntoken_file = \"nothere\"\n", {}, "cannot read the token file"},
        {"configuration file missing", "", {"--config", "/nonexistent/m.toml"}, "cannot read"},
    };
    // Every case runs with --check-config and must exit with code 2 and print its message. m.toml
    // is rewritten for each case that has a config; the others pass only their own arguments.
    for (const Case &c : cases) {
        QStringList args{"--workdir", dir.path(), "--check-config"};
        if (!c.config.isEmpty()) {
            writeFile(dir.filePath("m.toml"), c.config);
            args << "--config" << dir.filePath("m.toml");
        }
        Child m(kMonitor, args + c.args);
        EXPECT_EQ(m.wait(20000), 2) << c.name;
        EXPECT_NE(m.output().find(c.says), std::string::npos) << c.name << ": " << m.output();
    }

    // With no --config, the monitor reads rn38-monitor.toml from the workdir. A section for an
    // unknown device only produces a note, and the check still exits with 0.
    writeFile(dir.filePath("rn38-monitor.toml"), "[device.Site1]\nsilence_seconds = 30\n[device.Gone]\n");
    Child check(kMonitor, {"--workdir", dir.path(), "--check-config"});
    EXPECT_EQ(check.wait(20000), 0) << check.output();
    // The columns are padded, so this string has to match the exact spacing of the output.
    EXPECT_NE(check.output().find("Site1    127.38.4.9      own limits: silence < -50 dBFS for 30 s"),
              std::string::npos)
        << check.output();
    EXPECT_NE(check.output().find("[device.Gone] names no device"), std::string::npos) << check.output();
}

TEST(MonitorService, HttpWithTokenAndCleanStop)
{
    auto sim = montest::startSim({"--address", "127.38.4.1"}, "127.38.4.1");
    QTemporaryDir dir;
    montest::writeDevices(dir.path(), {{"Web", "127.38.4.1"}});
    const QByteArray token = "s3cret-Token-4711";
    // The file ends in a newline, yet the bare token is accepted at 258, so the trailing newline
    // must be stripped when the token is read.
    writeFile(dir.filePath("token"), token + "\n");
    writeFile(dir.filePath("rn38-monitor.toml"), "[http]\ntoken_file = \"token\"\n");
    std::unique_ptr<Child> mon;
    const QString base = startMonitor(mon, dir.path());
    ASSERT_FALSE(base.isEmpty());

    // The empty path is the fleet page. Every endpoint refuses both a missing and a wrong token.
    for (const char *path : {"", "metrics", "api/v1/devices", "api/v1/devices/Web"}) {
        EXPECT_EQ(httpGet(base + path).status, 401) << path;
        EXPECT_EQ(httpGet(base + path, "wrong").status, 401) << path;
    }
    ASSERT_TRUE(waitUntil([&] { return deviceOf(base, "Web", token)["up"].toBool(); }, 15000));
    const auto metrics = httpGet(base + "metrics", token);
    EXPECT_EQ(metrics.status, 200);
    // This is the content type of Prometheus's text exposition format 0.0.4.
    EXPECT_TRUE(metrics.contentType.startsWith("text/plain; version=0.0.4")) << metrics.contentType.toStdString();
    EXPECT_TRUE(metrics.body.contains("rn38_up{device=\"Web\"} 1\n"));
    // The token is also accepted as a query parameter, which scrapers that cannot set headers can
    // use.
    EXPECT_EQ(httpGet(base + "metrics?token=" + token).status, 200);
    const auto list = httpGet(base + "api/v1/devices", token);
    EXPECT_EQ(QJsonDocument::fromJson(list.body)["devices"].toArray().size(), 1);
    EXPECT_EQ(httpGet(base + "api/v1/devices/Nope", token).status, 404);

    const auto page = httpGet(base, token);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("<title>RN38 fleet</title>"));
    // Self-contained: nothing fetched from anywhere else.
    EXPECT_FALSE(page.body.contains("http://") || page.body.contains("https://") || page.body.contains("src=")
                 || page.body.contains("<link"));

    EXPECT_EQ(mon->stop(), 0);
    EXPECT_NE(mon->output().find("rn38-monitor stopped"), std::string::npos);
    // This covers every way the token was sent above, including the query string at 263.
    EXPECT_EQ(mon->output().find(token.toStdString()), std::string::npos) << "the token was logged";
}

TEST(MonitorService, PrometheusScrapesTheMonitor)
{
    const std::string prometheus = "/usr/bin/prometheus";
    if (!QFile::exists(QString::fromStdString(prometheus)))
        GTEST_SKIP() << "prometheus not installed";
    auto sim = montest::startSim({"--address", "127.38.5.1"}, "127.38.5.1");
    QTemporaryDir dir;
    montest::writeDevices(dir.path(), {{"Prom", "127.38.5.1"}});
    std::unique_ptr<Child> mon;
    const QString base = startMonitor(mon, dir.path());
    ASSERT_FALSE(base.isEmpty());
    const QString target = QUrl(base).authority();

    // This monitor has no token file and listens on loopback, so Prometheus scrapes /metrics
    // without credentials every second.
    writeFile(dir.filePath("prometheus.yml"),
              QStringLiteral("global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                             "scrape_configs:\n  - job_name: rn38\n    static_configs:\n      - targets: ['%1']\n")
                  .arg(target)
                  .toUtf8());
    const quint16 promPort = montest::freePort();
    Child prom(prometheus,
               {"--config.file=" + dir.filePath("prometheus.yml"), "--storage.tsdb.path=" + dir.filePath("tsdb"),
                QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(promPort)});
    ASSERT_NE(prom.waitForLine("Server is ready to receive web requests", 60000), "") << prom.output();

    QUrlQuery q;
    q.addQueryItem("query", "rn38_up{device=\"Prom\"}");
    const QString url =
        QStringLiteral("http://127.0.0.1:%1/api/v1/query?").arg(promPort) + q.toString(QUrl::FullyEncoded);
    QString value;
    waitUntil(
        [&] {
            const QJsonArray result = QJsonDocument::fromJson(httpGet(url).body)["data"]["result"].toArray();
            if (!result.isEmpty())
                value = result[0]["value"].toArray()[1].toString();
            return value == "1";
        },
        40000);
    EXPECT_EQ(value, "1") << prom.output();
    EXPECT_EQ(prom.stop(), 0);
}

TEST(MonitorService, FleetPageInHeadlessChromium)
{
    const std::string chromium = "/usr/bin/chromium";
    if (!QFile::exists(QString::fromStdString(chromium)))
        GTEST_SKIP() << "chromium not installed";
    auto calm = montest::startSim({"--address", "127.38.6.1"}, "127.38.6.1");
    auto quiet = montest::startSim({"--silence-after", "0", "--address", "127.38.6.2"}, "127.38.6.2");
    QTemporaryDir dir;
    montest::writeDevices(dir.path(), {{"Calm", "127.38.6.1"}, {"Quiet", "127.38.6.2"}, {"Away", "127.38.6.3"}});
    // Half-second thresholds make both alarms appear within the 20 s wait.
    writeFile(dir.filePath("rn38-monitor.toml"), "[alarms]\nsilence_seconds = 0.5\nlink_down_seconds = 0.5\n");
    std::unique_ptr<Child> mon;
    const QString base = startMonitor(mon, dir.path());
    ASSERT_FALSE(base.isEmpty());
    ASSERT_TRUE(waitUntil(
        [&] {
            return deviceOf(base, "Quiet")["alarms"].toArray().contains("silence")
                   && deviceOf(base, "Calm")["up"].toBool()
                   && deviceOf(base, "Away")["alarms"].toArray().contains("link_down");
        },
        20000));

    QTemporaryDir profile;
    // A fresh profile directory and the disabled background services keep the browser from loading
    // state or going online. --dump-dom prints the DOM after the page's scripts have run for up to
    // 4 s of virtual time.
    Child browser(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                             "--disable-background-networking", "--disable-component-update", "--disable-sync",
                             "--user-data-dir=" + profile.path(), "--virtual-time-budget=4000", "--dump-dom", base});
    ASSERT_EQ(browser.wait(90000), 0) << browser.output();
    const std::string dom = browser.output();
    // Slices the DOM from one card's data-device attribute up to the next card's, so each slice
    // holds only that card's markup. Searching from at + 10 skips the attribute just found. An
    // empty string means no card exists for that name.
    auto cardOf = [&](const std::string &name) {
        const auto at = dom.find("data-device=\"" + name + "\"");
        if (at == std::string::npos)
            return std::string();
        const auto next = dom.find("data-device=", at + 10);
        return dom.substr(at, next == std::string::npos ? std::string::npos : next - at);
    };
    const std::string calmCard = cardOf("Calm"), quietCard = cardOf("Quiet"), awayCard = cardOf("Away");
    ASSERT_NE(calmCard, "") << dom;
    ASSERT_NE(quietCard, "") << dom;
    ASSERT_NE(awayCard, "") << dom;
    EXPECT_NE(quietCard.find("data-alarm=\"silence\""), std::string::npos) << quietCard;
    // The class has to sit directly before the Quiet card's data-device attribute, which ties
    // "alarmed" to that card.
    EXPECT_NE(dom.find("class=\"card alarmed\" data-device=\"Quiet\""), std::string::npos) << dom;
    EXPECT_NE(awayCard.find("data-alarm=\"link_down\""), std::string::npos) << awayCard;
    EXPECT_EQ(calmCard.find("data-alarm="), std::string::npos) << calmCard;
    EXPECT_NE(calmCard.find(">Online<"), std::string::npos) << calmCard;
    // Three processors are configured, Calm and Quiet are reachable, and Quiet and Away carry
    // alarms.
    EXPECT_NE(dom.find("3 processors, 2 online, 2 with alarms"), std::string::npos);
}
