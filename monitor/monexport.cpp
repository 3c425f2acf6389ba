/*
 * Turns device snapshots into the Prometheus text exposition and the JSON bodies of the HTTP API.
 * metricsText escapes each device's label values once, then writes one metric family after
 * another, each with its samples for the devices in snapshot order, through Writer, which keeps
 * the current family's name. Samples whose value is unknown are left out of the metrics text.
 * deviceJson builds one device's object and writes JSON null for unknown values, and devicesJson
 * wraps the list under "devices".
 */
#include "monexport.h"

#include <QJsonValue>

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>

namespace rn38 {

namespace {

// A label value with \, " and line feeds escaped.
QByteArray labelValue(const QString &v)
{
    // Backslash, double quote and line feed are the characters the exposition format escapes in
    // label values.
    QByteArray out;
    const QByteArray in = v.toUtf8();
    // At least the input size, since escapes only lengthen it.
    out.reserve(in.size());
    // Bytes of multi-byte UTF-8 characters pass unchanged, as none equals one of the three escaped
    // ASCII bytes.
    for (char c : in) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Appends to the caller's buffer; family() must come before its samples, since sample() starts
// each line with the last family name.
class Writer
{
public:
    explicit Writer(QByteArray &out) : m_out(out) {}

    // Writes the HELP and TYPE lines, with name, type and help as given.
    void family(const char *name, const char *type, const char *help)
    {
        m_out += "# HELP ";
        m_out += name;
        m_out += ' ';
        m_out += help;
        m_out += "\n# TYPE ";
        m_out += name;
        m_out += ' ';
        m_out += type;
        m_out += '\n';
        m_name = name;
    }
    // One sample of the current family: `device` is the escaped device name, `labels`
    // further name/value pairs whose values are escaped already.
    void sample(const QByteArray &device, std::initializer_list<std::pair<const char *, QByteArrayView>> labels,
                double value)
    {
        // Produces lines such as rn38_input_level_dbfs{device="FM1",channel="A"} -12.5.
        m_out += m_name;
        m_out += "{device=\"";
        m_out += device;
        m_out += '"';
        for (const auto &[k, v] : labels) {
            m_out += ',';
            m_out += k;
            m_out += "=\"";
            m_out += v;
            m_out += '"';
        }
        m_out += "} ";
        // 32 characters hold the shortest round-trip form of any double, which is at most 24
        // characters long.
        char num[32];
        // NaN is spelt "NaN" as the exposition format writes it; every other value goes through
        // to_chars.
        const auto r = std::isnan(value) ? std::to_chars_result{std::strcpy(num, "NaN") + 3, std::errc()}
                                         : std::to_chars(num, num + sizeof num, value);
        // r.ptr marks the end of the written number.
        m_out.append(num, r.ptr - num);
        m_out += '\n';
    }

private:
    QByteArray &m_out;
    // Empty until the first family() call.
    const char *m_name = "";
};

// The labels of the two level channels, indexed as the two elements of the level arrays.
constexpr QByteArrayView kChannels[2] = {"A", "B"};

} // namespace

QByteArray metricsText(const std::vector<DeviceSnapshot> &devices)
{
    QByteArray out;
    // Rough room for one device's samples (about 2600 bytes) plus the HELP and TYPE lines, so the
    // buffer rarely grows.
    out.reserve(qsizetype(devices.size()) * 2600 + 2048);
    Writer w(out);
    // Escaped label values, once per device.
    std::vector<QByteArray> names, versions, addresses;
    for (const auto &d : devices) {
        names.push_back(labelValue(d.name));
        versions.push_back(labelValue(d.version));
        addresses.push_back(labelValue(d.address));
    }
    const std::size_t n = devices.size();
    // each() calls fn once per device in snapshot order with its escaped name and index, so every
    // family lists the devices in the same order.
    auto each = [&](auto &&fn) {
        for (std::size_t i = 0; i < n; ++i)
            fn(devices[i], names[i], i);
    };

    w.family("rn38_up", "gauge", "1 while the monitor is logged in to the processor.");
    each([&](const DeviceSnapshot &d, const QByteArray &name, std::size_t) { w.sample(name, {}, d.up ? 1 : 0); });

    w.family("rn38_info", "gauge", "Version and address of the processor (always 1).");
    each([&](const DeviceSnapshot &, const QByteArray &name, std::size_t i) {
        // A version not yet known gives version="", since the empty string is escaped as it is.
        w.sample(name, {{"version", versions[i]}, {"address", addresses[i]}}, 1);
    });

    w.family("rn38_alarm", "gauge", "1 while the alarm is raised, 0 while it is clear.");
    each([&](const DeviceSnapshot &d, const QByteArray &name, std::size_t) {
        // One sample per alarm kind, 1 or 0, so clear alarms are exported too.
        for (std::size_t k = 0; k < kAlarmKinds; ++k)
            w.sample(name, {{"alarm", kAlarmNames[k]}}, d.alarms[k] ? 1 : 0);
    });

    w.family("rn38_input_level_dbfs", "gauge", "Input level, peak of about the last second, in dBFS.");
    each([&](const DeviceSnapshot &d, const QByteArray &name, std::size_t) {
        // A device without a recent peak gets no sample in this family at all.
        if (d.levelsKnown)
            for (std::size_t c = 0; c < 2; ++c)
                w.sample(name, {{"channel", kChannels[c]}}, d.levels.inputDbfs[c]);
    });

    w.family("rn38_output_level_dbfs", "gauge", "Output level, peak of about the last second, in dBFS.");
    each([&](const DeviceSnapshot &d, const QByteArray &name, std::size_t) {
        if (d.levelsKnown)
            for (std::size_t c = 0; c < 2; ++c)
                w.sample(name, {{"channel", kChannels[c]}}, d.levels.outputDbfs[c]);
    });

    w.family("rn38_gain_reduction_db", "gauge", "Gain reduction per stage, deepest of about the last second, in dB.");
    each([&](const DeviceSnapshot &d, const QByteArray &name, std::size_t) {
        if (d.levelsKnown)
            for (std::size_t g = 0; g < kGainStages.size(); ++g)
                w.sample(name, {{"channel", kGainStages[g].channel}, {"stage", kGainStages[g].stage}},
                         d.levels.gainReductionDb[g]);
    });

    w.family("rn38_input_locked", "gauge", "1 while the digital input is locked.");
    each([&](const DeviceSnapshot &d, const QByteArray &name, std::size_t) {
        if (d.levelsKnown)
            w.sample(name, {}, d.levels.inputLocked ? 1 : 0);
    });

    w.family("rn38_input_sample_rate_hz", "gauge", "Sample rate of the digital input.");
    each([&](const DeviceSnapshot &d, const QByteArray &name, std::size_t) {
        // A rate of 0 is treated as unknown and left out.
        if (d.levelsKnown && d.levels.sampleRateHz > 0)
            w.sample(name, {}, d.levels.sampleRateHz);
    });

    w.family("rn38_active_preset", "gauge", "Number of the active preset (1..132), 0 for none.");
    each([&](const DeviceSnapshot &d, const QByteArray &name, std::size_t) {
        // Written only while logged in; 0 then means no active preset.
        if (d.up)
            w.sample(name, {}, d.activePreset);
    });

    w.family("rn38_preset_modified", "gauge", "1 while the live settings differ from the active preset.");
    each([&](const DeviceSnapshot &d, const QByteArray &name, std::size_t) {
        // -1, unknown, is left out.
        if (d.up && d.presetModified >= 0)
            w.sample(name, {}, d.presetModified);
    });

    w.family("rn38_meter_packets_total", "counter", "Meter packets received from the processor.");
    each([&](const DeviceSnapshot &d, const QByteArray &name, std::size_t) {
        // Counters are written as doubles; values above 2^53 lose precision.
        w.sample(name, {}, double(d.meterPackets));
    });

    w.family("rn38_reconnects_total", "counter", "Times the link was opened again after it was lost.");
    each([&](const DeviceSnapshot &d, const QByteArray &name, std::size_t) {
        w.sample(name, {}, double(d.reconnects));
    });

    w.family("rn38_ping_rtt_seconds", "gauge", "Round-trip time of the last answered ping.");
    each([&](const DeviceSnapshot &d, const QByteArray &name, std::size_t) {
        // A negative time means no ping has been answered.
        if (d.pingRttSeconds >= 0)
            w.sample(name, {}, d.pingRttSeconds);
    });
    return out;
}

QJsonObject deviceJson(const DeviceSnapshot &d)
{
    // Both channels become null together when no recent peak is known.
    auto levels = [&](const std::array<double, 2> &v) -> QJsonValue {
        if (!d.levelsKnown)
            return QJsonValue::Null;
        return QJsonObject{{"A", v[0]}, {"B", v[1]}};
    };
    QJsonArray raised;
    QJsonObject since;
    // Only raised alarms appear, in `raised` and in `since`, which maps each name to the ISO 8601
    // time of its last change.
    for (std::size_t k = 0; k < kAlarmKinds; ++k) {
        if (d.alarms[k]) {
            raised.append(QString::fromLatin1(kAlarmNames[k]));
            since.insert(QString::fromLatin1(kAlarmNames[k]), d.alarmChanged[k].toString(Qt::ISODate));
        }
    }
    QJsonObject gr;
    if (d.levelsKnown)
        for (std::size_t g = 0; g < kGainStages.size(); ++g)
            gr.insert(QStringLiteral("%1_%2").arg(kGainStages[g].stage, kGainStages[g].channel),
                      d.levels.gainReductionDb[g]);
    QJsonObject preset{{"number", d.activePreset}, {"name", d.presetName}};
    // -1 becomes null, 1 true and 0 false.
    preset.insert("modified", d.presetModified < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(d.presetModified == 1));
    QJsonObject input{{"digital", d.digitalInput}};
    input.insert("locked", d.levelsKnown ? QJsonValue(d.levels.inputLocked) : QJsonValue(QJsonValue::Null));
    // A rate of 0 becomes null.
    input.insert("sample_rate_hz", d.levelsKnown && d.levels.sampleRateHz ? QJsonValue(d.levels.sampleRateHz)
                                                                          : QJsonValue(QJsonValue::Null));
    return QJsonObject{
        {"name", d.name},
        {"address", d.address},
        {"state", d.state},
        {"up", d.up},
        {"version", d.version.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(d.version)},
        {"preset", preset},
        {"input_dbfs", levels(d.levels.inputDbfs)},
        {"output_dbfs", levels(d.levels.outputDbfs)},
        {"gain_reduction_db", d.levelsKnown ? QJsonValue(gr) : QJsonValue(QJsonValue::Null)},
        {"input", input},
        {"meter_packets", double(d.meterPackets)},
        {"reconnects", double(d.reconnects)},
        {"ping_rtt_seconds", d.pingRttSeconds < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(d.pingRttSeconds)},
        {"alarms", raised},
        {"alarms_since", since},
    };
}

QJsonObject devicesJson(const std::vector<DeviceSnapshot> &devices)
{
    QJsonArray a;
    for (const auto &d : devices)
        a.append(deviceJson(d));
    // Wraps the device objects, in snapshot order, under a "devices" key.
    return QJsonObject{{"devices", a}};
}

} // namespace rn38
