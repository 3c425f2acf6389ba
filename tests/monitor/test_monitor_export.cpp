// Meter decoding and peaks; the metrics text parsed back strictly (and by promtool when
// it is installed); the JSON of the API.
#include "monitor/monexport.h"
#include "monitor/monmeters.h"

#include "link/meteriface.h"

#include "montestutil.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>

using rn38::AlarmKind;
using rn38::decodeMeterPacket;
using rn38::deviceJson;
using rn38::devicesJson;
using rn38::DeviceSnapshot;
using rn38::gainReductionDb;
using rn38::GainStage;
using rn38::kAlarmKinds;
using rn38::kGainStages;
using rn38::levelDbfs;
using rn38::MeterHub;
using rn38::MeterReading;
using rn38::metricsText;
using rn38::PeakWindow;

namespace {

// Builds one valid meter packet from a zeroed array. Its level bytes decode, going by
// PacketDecoding, as (byte − 255) / 4 dBFS: 255 → 0, 254 → −0.25, 55 → −50, 0 → −63.75.
std::array<uint8_t, kMeterPacketSize> packet(uint8_t inA, uint8_t inB, uint8_t outA, uint8_t outB)
{
    std::array<uint8_t, kMeterPacketSize> p{};
    std::memcpy(p.data(), kMeterMagic, kMeterMagicSize);
    p[16] = 1;
    p[20] = inA;
    p[22] = inB;
    p[44] = outA;
    p[46] = outB;
    // A stage byte of 255 decodes to no gain reduction, so every stage starts at 0 dB.
    for (const GainStage &g : kGainStages)
        p[g.offset] = 255;
    // These two writes must come after the loop, or it would reset them to 255. A reduction byte
    // decodes as (255 − byte) / 4 dB: 235 → 5, 251 → 1.
    p[32] = 235; // compressor band 1, channel A: 5 dB
    p[30] = 251; // final limiter: 1 dB
    p[548] = 1;
    p[549] = 0;
    return p;
}

// A snapshot for each state. A down device still carries decoded levels, but with levelsKnown
// false, so the exporters are tested on leaving them out rather than on missing data.
DeviceSnapshot device(const QString &name, bool up)
{
    DeviceSnapshot d;
    d.name = name;
    d.address = "127.0.0.9";
    d.state = up ? "Online" : "Trying..";
    d.up = up;
    d.version = up ? "2.7.1234" : "";
    d.activePreset = up ? 4 : 0;
    d.presetName = "Talk";
    d.presetModified = up ? 1 : -1;
    d.levelsKnown = up;
    // Bytes 235, 215, 254 and 55 give input A −5, input B −10, output A −0.25 and output B −50
    // dBFS, the values that the metrics and JSON tests check.
    d.levels = decodeMeterPacket(packet(235, 215, 254, 55));
    d.meterPackets = up ? 1234567 : 0;
    d.reconnects = 2;
    d.pingRttSeconds = up ? 0.0015 : -1;
    // An up device has only silence raised, and a down one only link_down.
    d.alarms[std::size_t(AlarmKind::Silence)] = up;
    d.alarms[std::size_t(AlarmKind::LinkDown)] = !up;
    return d;
}

// A strict reader of the text exposition format: every family announced once by HELP and
// TYPE before its samples, label syntax and escapes, numbers, no duplicate series.
struct Parsed
{
    // Maps each family name to "gauge" or "counter", in the order TYPE announced them.
    std::map<std::string, std::string> types;
    std::map<std::string, double> samples; // "name{a=\"x\",b=\"y\"}" in the text's label order
    // Stays empty when the whole text was read; otherwise it holds the first fault with its line
    // number and the line itself.
    std::string error;
};

// Stops at the first fault. Each `return fail(...), out;` runs fail for its side effect, then
// returns out through the comma operator.
Parsed parseStrict(const QByteArray &text)
{
    Parsed out;
    // With the final line feed present, split leaves an empty last piece, and the empty-line skip
    // below drops it.
    if (!text.endsWith('\n')) {
        out.error = "no final line feed";
        return out;
    }
    const QRegularExpression nameRe("^[a-zA-Z_:][a-zA-Z0-9_:]*$");
    const QRegularExpression labelNameRe("^[a-zA-Z_][a-zA-Z0-9_]*$");
    std::string family;
    std::set<std::string> helped;
    int lineNo = 0;
    // lineNo counts from 1 and includes empty lines, so reported numbers match the text.
    for (const QByteArray &raw : text.split('\n')) {
        ++lineNo;
        if (raw.isEmpty())
            continue;
        const std::string line = raw.toStdString();
        auto fail = [&](const std::string &why) {
            out.error = "line " + std::to_string(lineNo) + ": " + why + ": " + line;
        };
        if (line.rfind("# HELP ", 0) == 0) {
            const std::string rest = line.substr(7);
            const std::string name = rest.substr(0, rest.find(' '));
            // The name runs up to the first space. insert returns false for a name seen before, so
            // a second HELP fails.
            if (!helped.insert(name).second || !nameRe.match(QString::fromStdString(name)).hasMatch())
                return fail("bad or repeated HELP"), out;
            continue;
        }
        if (line.rfind("# TYPE ", 0) == 0) {
            const std::string rest = line.substr(7);
            const auto sp = rest.find(' ');
            const std::string name = rest.substr(0, sp), type = rest.substr(sp + 1);
            // A TYPE needs an earlier HELP of the same name and no earlier TYPE, and only gauge or
            // counter are accepted.
            if (out.types.count(name) || (type != "gauge" && type != "counter") || !helped.count(name))
                return fail("bad TYPE"), out;
            if (type == "counter" && name.size() < 6)
                return fail("counter name"), out;
            out.types[name] = type;
            // Samples must carry exactly this name. A family's samples therefore follow its TYPE
            // and end at the next one, and a stray sample fails.
            family = name;
            continue;
        }
        // Only HELP and TYPE comments are allowed.
        if (line[0] == '#')
            return fail("unknown comment"), out;
        // name{labels} value
        std::size_t i = 0;
        // The metric name ends at the first '{' or space.
        while (i < line.size() && line[i] != '{' && line[i] != ' ')
            ++i;
        const std::string name = line.substr(0, i);
        if (name != family)
            return fail("sample outside its family"), out;
        std::string key = name;
        // Rebuilds the key with the label values unescaped and in text order. The text `a="x\"y"`
        // gives key part a="x"y", which is why lookups in the tests hold raw quotes and
        // backslashes.
        if (i < line.size() && line[i] == '{') {
            key += '{';
            ++i;
            bool first = true;
            while (i < line.size() && line[i] != '}') {
                if (!first) {
                    if (line[i] != ',')
                        return fail("expected ,"), out;
                    ++i;
                }
                first = false;
                const auto eq = line.find('=', i);
                if (eq == std::string::npos)
                    return fail("expected ="), out;
                const std::string lname = line.substr(i, eq - i);
                if (!labelNameRe.match(QString::fromStdString(lname)).hasMatch())
                    return fail("label name"), out;
                i = eq + 1;
                if (i >= line.size() || line[i] != '"')
                    return fail("expected quote"), out;
                ++i;
                std::string value;
                while (i < line.size() && line[i] != '"') {
                    if (line[i] == '\\') {
                        if (i + 1 >= line.size())
                            return fail("escape at end"), out;
                        const char e = line[i + 1];
                        if (e == 'n')
                            value += '\n';
                        else if (e == '\\' || e == '"')
                            value += e;
                        else
                            return fail("bad escape"), out;
                        i += 2;
                        continue;
                    }
                    value += line[i++];
                }
                if (i >= line.size())
                    return fail("unterminated value"), out;
                ++i;
                // A comma goes before every label but the first, found by the key still ending in
                // '{'.
                key += (key.back() == '{' ? "" : ",") + lname + "=\"" + value + "\"";
            }
            if (i >= line.size())
                return fail("unterminated labels"), out;
            key += '}';
            ++i;
        }
        // Exactly one space, then a number that strtod must read to the very end; this also admits
        // strtod's own forms such as "NaN" and "+Inf".
        if (i >= line.size() || line[i] != ' ')
            return fail("expected a space before the value"), out;
        const std::string num = line.substr(i + 1);
        char *end = nullptr;
        const double v = std::strtod(num.c_str(), &end);
        if (num.empty() || *end != '\0')
            return fail("value"), out;
        // The key is built in label order, so two samples with the same labels in the same order
        // count as a duplicate.
        if (!out.samples.emplace(key, v).second)
            return fail("duplicate series"), out;
    }
    return out;
}

} // namespace

TEST(MonitorMeters, PacketDecoding)
{
    const auto p = packet(255, 55, 254, 0);
    // The built packet must pass the interface's own check before its decoding is trusted.
    ASSERT_TRUE(METERIFACE::isValidPacket(p.data(), p.size(), 0));
    const MeterReading r = decodeMeterPacket(p);
    EXPECT_EQ(r.inputDbfs[0], 0.0);
    EXPECT_EQ(r.inputDbfs[1], -50.0);
    EXPECT_EQ(r.outputDbfs[0], -0.25);
    EXPECT_EQ(r.outputDbfs[1], -63.75);
    // The index follows kGainStages, and the packet's comments tie offset 32 to index 5 and offset
    // 30 to index 4.
    EXPECT_EQ(r.gainReductionDb[5], 5.0); // compressor_1 A
    EXPECT_EQ(r.gainReductionDb[4], 1.0); // limiter
    EXPECT_EQ(r.gainReductionDb[0], 0.0);
    EXPECT_TRUE(r.inputLocked);
    EXPECT_EQ(r.sampleRateHz, 44100);
}

// The window keeps readings younger than 1000 ms. At 900 both readings count, and −10 wins. At
// 1100 the reading from 0 is 1100 ms old. At 1500 the reading from 500 is exactly 1000 ms old and
// is gone too.
TEST(MonitorMeters, PeakOfTheLastSecond)
{
    PeakWindow w;
    MeterReading r;
    EXPECT_FALSE(w.peak(0, r));
    w.add(0, decodeMeterPacket(packet(0, 0, 215, 0)));   // -10 dBFS
    w.add(500, decodeMeterPacket(packet(0, 0, 175, 0))); // -20 dBFS
    ASSERT_TRUE(w.peak(900, r));
    EXPECT_EQ(r.outputDbfs[0], -10.0);
    ASSERT_TRUE(w.peak(1100, r));
    EXPECT_EQ(r.outputDbfs[0], -20.0); // the louder one has left the window
    EXPECT_FALSE(w.peak(1500, r));
    // More packets than the ring holds within a second: the oldest go, the peak stays right.
    for (int i = 0; i < 40; ++i)
        w.add(2000 + i * 10, decodeMeterPacket(packet(0, 0, uint8_t(100 + i), 0)));
    // Bytes 100 to 139 arrive 10 ms apart, from 2000 to 2390, so the loudest is also the newest.
    // It must survive the ring dropping the oldest, and its level is (139 − 255) / 4 = −29 dBFS.
    ASSERT_TRUE(w.peak(2400, r));
    EXPECT_EQ(r.outputDbfs[0], levelDbfs(139));
}

// The fleet socket: a burst larger than one read batch is taken whole, datagrams of the
// wrong size are counted and dropped, and a packet after a quiet spell still wakes it.
TEST(MonitorMeters, HubTakesWholeBurstsAndDropsWrongSizes)
{
    std::vector<uint32_t> senders;
    // The callback receives the sender's IPv4 address as a number, along with the datagram, and
    // only datagrams of the exact packet size reach it.
    MeterHub hub([&](uint32_t from, std::span<const uint8_t> p) {
        EXPECT_EQ(p.size(), kMeterPacketSize);
        senders.push_back(from);
    });
    ASSERT_TRUE(hub.bind(0));
    QUdpSocket out;
    ASSERT_TRUE(out.bind(QHostAddress("127.38.8.1"), 0));
    const auto good = packet(1, 2, 3, 4);
    const QHostAddress to(QHostAddress::LocalHost);
    constexpr int kBurst = 300;
    // All 300 are sent without waiting for the hub, so it has to take more than one read batch.
    for (int i = 0; i < kBurst; ++i)
        ASSERT_EQ(out.writeDatagram(reinterpret_cast<const char *>(good.data()), qint64(good.size()), to, hub.port()),
                  qint64(good.size()));
    // One datagram one byte too long and one of 100 bytes; dropped() must count exactly these two.
    const QByteArray tooLong(int(kMeterPacketSize) + 1, '\0'), tooShort(100, '\0');
    out.writeDatagram(tooLong, to, hub.port());
    out.writeDatagram(tooShort, to, hub.port());
    ASSERT_TRUE(montest::waitUntil([&] { return senders.size() == kBurst && hub.dropped() == 2; }, 5000))
        << senders.size() << " routed, " << hub.dropped() << " dropped";
    EXPECT_EQ(senders.front(), QHostAddress("127.38.8.1").toIPv4Address());

    // Quiet for a few batch periods, then one more packet.
    QTest::qWait(5 * MeterHub::kBatchMs);
    out.writeDatagram(reinterpret_cast<const char *>(good.data()), qint64(good.size()), to, hub.port());
    EXPECT_TRUE(montest::waitUntil([&] { return senders.size() == kBurst + 1; }, 5000));
}

TEST(MonitorMetrics, TextParsesBackStrictly)
{
    // The name holds a quote and a backslash, and the address holds a line feed. parseStrict
    // unescapes them, so the keys below match raw characters.
    DeviceSnapshot odd = device("Q\"x\\y", true);
    odd.address = "line\nfeed";
    const std::vector<DeviceSnapshot> fleet = {device("Studio1", true), device("FM2", false), odd};
    const QByteArray text = metricsText(fleet);
    const Parsed p = parseStrict(text);
    ASSERT_EQ(p.error, "") << text.toStdString();

    EXPECT_EQ(p.types.at("rn38_up"), "gauge");
    EXPECT_EQ(p.types.at("rn38_meter_packets_total"), "counter");
    EXPECT_EQ(p.types.at("rn38_reconnects_total"), "counter");
    EXPECT_EQ(p.samples.at("rn38_up{device=\"Studio1\"}"), 1);
    EXPECT_EQ(p.samples.at("rn38_up{device=\"FM2\"}"), 0);
    EXPECT_EQ(p.samples.at("rn38_up{device=\"Q\"x\\y\"}"), 1);
    EXPECT_EQ(p.samples.at("rn38_info{device=\"Q\"x\\y\",version=\"2.7.1234\",address=\"line\nfeed\"}"), 1);
    // Every alarm kind of every device has a series.
    int alarms = 0;
    // rfind with position 0 tests for a prefix: 3 devices times kAlarmKinds series, whether raised
    // or not.
    for (const auto &[k, v] : p.samples)
        alarms += k.rfind("rn38_alarm{", 0) == 0;
    EXPECT_EQ(alarms, 3 * int(kAlarmKinds));
    EXPECT_EQ(p.samples.at("rn38_alarm{device=\"Studio1\",alarm=\"silence\"}"), 1);
    EXPECT_EQ(p.samples.at("rn38_alarm{device=\"FM2\",alarm=\"link_down\"}"), 1);
    EXPECT_EQ(p.samples.at("rn38_alarm{device=\"FM2\",alarm=\"silence\"}"), 0);
    // Input byte 235 from device() gives (235 − 255) / 4 = −5 dBFS.
    EXPECT_EQ(p.samples.at("rn38_input_level_dbfs{device=\"Studio1\",channel=\"A\"}"), -5);
    EXPECT_EQ(p.samples.at("rn38_output_level_dbfs{device=\"Studio1\",channel=\"B\"}"), -50);
    EXPECT_EQ(p.samples.at("rn38_gain_reduction_db{device=\"Studio1\",channel=\"A\",stage=\"compressor_1\"}"), 5);
    EXPECT_EQ(p.samples.at("rn38_active_preset{device=\"Studio1\"}"), 4);
    EXPECT_EQ(p.samples.at("rn38_preset_modified{device=\"Studio1\"}"), 1);
    EXPECT_EQ(p.samples.at("rn38_meter_packets_total{device=\"Studio1\"}"), 1234567);
    EXPECT_EQ(p.samples.at("rn38_reconnects_total{device=\"FM2\"}"), 2);
    EXPECT_DOUBLE_EQ(p.samples.at("rn38_ping_rtt_seconds{device=\"Studio1\"}"), 0.0015);
    // What is not known is left out, not shown as a number.
    EXPECT_EQ(p.samples.count("rn38_output_level_dbfs{device=\"FM2\",channel=\"A\"}"), 0u);
    EXPECT_EQ(p.samples.count("rn38_ping_rtt_seconds{device=\"FM2\"}"), 0u);
    EXPECT_EQ(p.samples.count("rn38_active_preset{device=\"FM2\"}"), 0u);
}

// Skipped when promtool is absent. Otherwise the metrics are sent on its standard input, and it
// must exit with 0 and print nothing, not even a warning.
TEST(MonitorMetrics, PromtoolFindsNoProblem)
{
    const QString promtool = "/usr/bin/promtool";
    if (!QFile::exists(promtool))
        GTEST_SKIP() << "promtool not installed (Debian package prometheus)";
    QProcess p;
    p.start(promtool, {"check", "metrics"});
    ASSERT_TRUE(p.waitForStarted(10000));
    p.write(metricsText({device("Studio1", true), device("FM2", false)}));
    // Closing the write channel ends promtool's input, so it can finish.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    EXPECT_EQ(p.readAllStandardOutput() + p.readAllStandardError(), "");
}

// Unknown values of a down device appear as JSON null, and alarms are listed by name.
TEST(MonitorMetrics, DeviceJson)
{
    const QJsonObject up = deviceJson(device("Studio1", true));
    EXPECT_EQ(up["state"].toString(), "Online");
    EXPECT_EQ(up["preset"].toObject()["number"].toInt(), 4);
    EXPECT_TRUE(up["preset"].toObject()["modified"].toBool());
    EXPECT_EQ(up["output_dbfs"].toObject()["B"].toDouble(), -50);
    EXPECT_EQ(up["alarms"].toArray(), QJsonArray{"silence"});
    EXPECT_TRUE(up["alarms_since"].toObject().contains("silence"));
    const QJsonObject down = deviceJson(device("FM2", false));
    EXPECT_TRUE(down["output_dbfs"].isNull());
    EXPECT_TRUE(down["version"].isNull());
    EXPECT_TRUE(down["ping_rtt_seconds"].isNull());
    EXPECT_EQ(down["alarms"].toArray(), QJsonArray{"link_down"});
    const QJsonObject all = devicesJson({device("A", true), device("B", false)});
    EXPECT_EQ(all["devices"].toArray().size(), 2);
}
