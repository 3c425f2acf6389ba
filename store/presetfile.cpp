#include "presetfile.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <locale.h>

#include <QBuffer>
#include <QDir>
#include <QFile>

#include "common/atomicfile.h"
#include "model/tcparammap.h"

namespace {

constexpr char kHeaderMagic[] = "RN38 PRESET FILE";
// One read takes at most this many bytes (a longer line is read in pieces).
constexpr qint64 kLineBuffer = 1024;

std::atomic<tcParamMap *> g_live{nullptr};

// ---- number conversions (always in the C locale: the program's locale may use commas) ----

#if defined(_WIN32)
_locale_t cLocale()
{
    static const _locale_t loc = _create_locale(LC_ALL, "C");
    return loc;
}
double toDouble(const char *s) { return _strtod_l(s, nullptr, cLocale()); }
#else
locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}
double toDouble(const char *s)
{
    const locale_t loc = cLocale();
    return loc != locale_t(nullptr) ? strtod_l(s, nullptr, loc) : std::strtod(s, nullptr);
}
#endif

// The decimal integer at the start of `s` (white space and sign allowed), saturated to
// the int32 range; 0 when `s` does not start with a number.
int32_t toInt(const char *s)
{
    const long long v = std::strtoll(s, nullptr, 10);
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// A float from text; NaN reads as 0 and values beyond the float range as +-infinity,
// so that the map only ever sees values it can clamp.
float toFloat(const char *s)
{
    const double d = toDouble(s);
    if (std::isnan(d))
        return 0.0f;
    if (d > double(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();
    if (d < -double(std::numeric_limits<float>::max()))
        return -std::numeric_limits<float>::infinity();
    return float(d);
}

// ---- line splitting ----

struct Fields
{
    const char *f1 = "";
    const char *f2 = "";
    const char *f3 = "";
};

// Cuts the line at its first CR, LF or NUL, then splits it in place at the first two
// colons. Missing fields are empty strings.
Fields splitLine(char *line)
{
    line[std::strcspn(line, "\r\n")] = '\0';
    Fields f;
    f.f1 = line;
    char *c1 = std::strchr(line, ':');
    if (c1 == nullptr)
        return f;
    *c1 = '\0';
    f.f2 = c1 + 1;
    char *c2 = std::strchr(c1 + 1, ':');
    if (c2 == nullptr)
        return f;
    *c2 = '\0';
    f.f3 = c2 + 1;
    return f;
}

// Reads one line of at most kLineBuffer - 1 bytes into `buf` (terminated). False at the
// end of the data.
bool nextLine(QIODevice &in, char (&buf)[kLineBuffer])
{
    const qint64 n = in.readLine(buf, kLineBuffer);
    if (n <= 0)
        return false;
    buf[n] = '\0';
    return true;
}

// Header check on the first line; sets the record's name on success.
int readHeader(QIODevice &in, tcPresetEntry &record)
{
    char buf[kLineBuffer];
    if (!nextLine(in, buf))
        return PRESET_INVALID_FILE_TYPE;
    const Fields f = splitLine(buf);
    if (std::strcmp(f.f1, kHeaderMagic) != 0)
        return PRESET_INVALID_FILE_TYPE;
    record.setName(f.f2);
    return PRESET_OK;
}

void readValues(QIODevice &in, tcParamMap &map)
{
    char buf[kLineBuffer];
    while (nextLine(in, buf)) {
        const Fields f = splitLine(buf);
        const auto id = uint16_t(std::strtoll(f.f1, nullptr, 10));
        if (id == 0)
            continue;
        switch (tcParamMap::kindOf(id)) {
        case KIND_FLOAT:
            map.setFloat(id, 0, toFloat(f.f2), ORIGIN_BOTH);
            map.setFloat(id, 1, toFloat(f.f3), ORIGIN_BOTH);
            break;
        case KIND_INT:
            map.setInt(id, 0, toInt(f.f2), ORIGIN_BOTH);
            map.setInt(id, 1, toInt(f.f3), ORIGIN_BOTH);
            break;
        case KIND_BOOL:
            map.setBool(id, 0, toInt(f.f2) != 0, ORIGIN_BOTH);
            map.setBool(id, 1, toInt(f.f3) != 0, ORIGIN_BOTH);
            break;
        default: break; // an id the map does not know
        }
    }
}

void fillCrcs(tcPresetEntry &record, const tcParamMap &map)
{
    computeSettingsCrc(map, record.settingsCrc, record.settingsCount);
    computeInputCrc(map, record.inputCrc, record.inputCount);
}

int readPreset(tcPresetEntry &record, tcParamMap &map, QIODevice &in)
{
    record.clear();
    const int result = readHeader(in, record);
    if (result == PRESET_OK)
        readValues(in, map);
    fillCrcs(record, map);
    if (result == PRESET_OK)
        record.used = 1;
    return result;
}

// ---- formatting ----

void appendInt(std::string &out, long long v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// "%+5.2f": explicit sign, two decimals, at least five characters.
void appendFloat(std::string &out, float value)
{
    char buf[64];
    const double d = value;
    char *p = buf;
    if (!std::signbit(d) || std::isnan(d))
        *p++ = '+';
    const auto r = std::to_chars(p, buf + sizeof buf, d, std::chars_format::fixed, 2);
    const std::size_t len = std::size_t(r.ptr - buf);
    if (len < 5)
        out.append(5 - len, ' ');
    out.append(buf, len);
}

void appendValue(std::string &out, const tcParamMap &map, uint16_t id, uint16_t ch)
{
    switch (tcParamMap::kindOf(id)) {
    case KIND_FLOAT: appendFloat(out, map.getFloat(id, ch)); break;
    case KIND_INT: appendInt(out, map.getInt(id, ch)); break;
    case KIND_BOOL: appendInt(out, map.getBool(id, ch) ? 1 : 0); break;
    default: out += '0'; break;
    }
}

// "%04d:<v1>:<v2> // <name> \n"
void appendLine(std::string &out, const tcParamMap &map, uint16_t id, uint16_t ch1, uint16_t ch2)
{
    char idText[8];
    const auto r = std::to_chars(idText, idText + sizeof idText, unsigned(id));
    const std::size_t n = std::size_t(r.ptr - idText);
    if (n < 4)
        out.append(4 - n, '0');
    out.append(idText, n);
    out += ':';
    appendValue(out, map, id, ch1);
    out += ':';
    appendValue(out, map, id, ch2);
    out += " // ";
    out += map.getName(id, 0);
    out += " \n";
}

} // namespace

QString presetResultText(int code)
{
    switch (code) {
    case PRESET_OK: return QStringLiteral("Success");
    case PRESET_INVALID_FILE_TYPE: return QStringLiteral("Invalid File Type");
    default: return QStringLiteral("Unknown Error");
    }
}

int readPresetHeader(tcPresetEntry &record, const QString &path)
{
    record.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return PRESET_UNREADABLE;
    return readHeader(file, record);
}

int readPresetFile(tcPresetEntry &record, tcParamMap &map, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        record.clear();
        fillCrcs(record, map);
        return PRESET_UNREADABLE;
    }
    return readPreset(record, map, file);
}

int readPresetData(tcPresetEntry &record, tcParamMap &map, const QByteArray &contents)
{
    QByteArray copy = contents; // QBuffer needs a non-const array
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readPreset(record, map, buffer);
}

QByteArray formatPresetFile(const tcPresetEntry &record, const tcParamMap &map)
{
    std::string out;
    out.reserve(6000);
    // A line break in a name would start a new line of the file: the name ends there.
    std::string name = record.nameString();
    name.resize(std::min(name.size(), name.find_first_of("\r\n")));
    out += kHeaderMagic;
    out += ':';
    out += name;
    out += ": \n";
    appendLine(out, map, PID_STEREO, 0, 0); // Stereo first, channel 1's value twice
    for (uint16_t id = tcParamMap::firstId(); id != PID_END; id = tcParamMap::nextId(id)) {
        if (id != PID_STEREO)
            appendLine(out, map, id, 0, 1);
    }
    return QByteArray(out.data(), qsizetype(out.size()));
}

bool writePresetFile(const tcPresetEntry &record, const tcParamMap &map, const QString &path)
{
    const QByteArray bytes = formatPresetFile(record, map);
    return writeFileAtomically(path, bytes);
}

void computeSettingsCrc(const tcParamMap &map, uint32_t &crc, uint16_t &count)
{
    uint32_t n = 0;
    map.settingsCrc(crc, n);
    count = uint16_t(n);
}

void computeInputCrc(const tcParamMap &map, uint32_t &crc, uint16_t &count)
{
    uint32_t n = 0;
    map.inputCrc(crc, n);
    count = uint16_t(n);
}

void applyPresetMap(tcParamMap &dest, const tcParamMap &src, bool withInput)
{
    for (uint16_t id = tcParamMap::firstId(); id != PID_END; id = tcParamMap::nextId(id)) {
        if (!withInput && tcParamMap::isInputSetting(id))
            continue;
        for (uint16_t ch = 0; ch < 2; ++ch) {
            switch (tcParamMap::kindOf(id)) {
            case KIND_FLOAT: dest.setFloat(id, ch, src.getFloat(id, ch), ORIGIN_BOTH); break;
            case KIND_INT: dest.setInt(id, ch, src.getInt(id, ch), ORIGIN_BOTH); break;
            case KIND_BOOL: dest.setBool(id, ch, src.getBool(id, ch), ORIGIN_BOTH); break;
            default: break;
            }
        }
    }
}

void setLivePresetTarget(tcParamMap *live) { g_live.store(live); }

void applyToLive(const tcParamMap &map, bool withInput)
{
    if (tcParamMap *live = g_live.load())
        applyPresetMap(*live, map, withInput);
}

QString stripPresetExtension(const QString &fileName)
{
    const qsizetype at = fileName.indexOf(QLatin1String(kPresetExtension));
    return at < 0 ? fileName : fileName.left(at);
}

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
#if defined(_WIN32)
        if (c == QLatin1Char(':'))
            return false;
#endif
    }
    return true;
}

std::optional<QString> presetFilePath(const QString &folder, const QString &name)
{
    if (!isPlainFileName(name))
        return std::nullopt;
    QString file = name;
    if (!file.endsWith(QLatin1String(kPresetExtension)))
        file += QLatin1String(kPresetExtension);
    return QDir(folder).filePath(file);
}
