#include "tcinifile.h"

#include "atomicfile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QFile>

#include <expat.h>

namespace {

struct ExpatFree
{
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

constexpr int kReadChunk = 1000;
constexpr int kIntBuffer = 20;

std::string keyOf(const QString &section, const QString &key)
{
    return (section + QLatin1Char(':') + key).toStdString();
}

void onStartElement(void *userData, const XML_Char *name, const XML_Char **atts)
{
    auto &entries = *static_cast<std::map<std::string, std::string> *>(userData);
    if (std::strcmp(name, "RN38") == 0)
        return;
    const std::string prefix = std::string(name) + ':';
    for (const XML_Char **a = atts; a[0] != nullptr; a += 2)
        entries[prefix + a[0]] = a[1];
}

// & < > " become entities, in that order. Tab, line feed and carriage return are written
// as character references so that they survive the parser's attribute normalisation;
// other control characters cannot appear in an XML file at all and are left out, so that
// one bad value can never make the rest of the file unreadable.
void appendEscaped(QByteArray &out, const std::string &text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20)
                out += c;
            break;
        }
    }
}

void copyCut(char *buffer, int size, const char *text, std::size_t length)
{
    const std::size_t n = std::min(length, std::size_t(size - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

} // namespace

tcIniFile::tcIniFile(const QString &fileName)
    : m_fileName(fileName)
{
    load();
    m_dirty = false;
}

tcIniFile::~tcIniFile()
{
    save();
}

void tcIniFile::load()
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    std::unique_ptr<XML_ParserStruct, ExpatFree> parser{XML_ParserCreate(nullptr)};
    if (!parser)
        return;
    XML_SetUserData(parser.get(), &m_entries);
    XML_SetStartElementHandler(parser.get(), onStartElement);

    char chunk[kReadChunk];
    for (;;) {
        const qint64 n = file.read(chunk, kReadChunk);
        if (n < 0)
            return; // read error: keep what was stored so far
        if (XML_Parse(parser.get(), chunk, int(n), n == 0) != XML_STATUS_OK)
            return; // malformed: likewise
        if (n == 0)
            return;
    }
}

void tcIniFile::getText(const QString &section, const QString &key, const char *defaultValue,
                        char *buffer, int size) const
{
    if (buffer == nullptr || size <= 0)
        return;
    const char *def = defaultValue != nullptr ? defaultValue : "";
    copyCut(buffer, size, def, std::strlen(def));
    const auto it = m_entries.find(keyOf(section, key));
    if (it != m_entries.end())
        copyCut(buffer, size, it->second.data(), it->second.size());
}

QString tcIniFile::getString(const QString &section, const QString &key,
                             const QString &defaultValue) const
{
    const auto it = m_entries.find(keyOf(section, key));
    if (it == m_entries.end())
        return defaultValue;
    return QString::fromStdString(it->second);
}

int tcIniFile::getInt(const QString &section, const QString &key, int defaultValue) const
{
    char buffer[kIntBuffer];
    getText(section, key, QByteArray::number(defaultValue).constData(), buffer, kIntBuffer);
    const long long v = std::strtoll(buffer, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

void tcIniFile::setText(const QString &section, const QString &key, const QString &value)
{
    m_entries[keyOf(section, key)] = value.toStdString();
    m_dirty = true;
}

void tcIniFile::setInt(const QString &section, const QString &key, int value)
{
    setText(section, key, QString::number(value));
}

QByteArray tcIniFile::serialize() const
{
    QByteArray out;
    out.reserve(64 + qsizetype(m_entries.size()) * 32);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<INI>\n";
    std::string current;
    bool open = false;
    for (const auto &[fullKey, value] : m_entries) {
        const std::size_t colon = fullKey.find(':');
        const std::string section = fullKey.substr(0, colon);
        const std::string name = colon == std::string::npos ? std::string() : fullKey.substr(colon + 1);
        if (!open || section != current) {
            if (open)
                out += "/>\n";
            out += '<';
            appendEscaped(out, section);
            out += '\n';
            current = section;
            open = true;
        }
        out += "    ";
        appendEscaped(out, name);
        out += "=\"";
        appendEscaped(out, value);
        out += "\"\n";
    }
    if (open)
        out += "/>\n";
    out += "</INI>\n";
    return out;
}

bool tcIniFile::save()
{
    if (!m_dirty)
        return true;
    // The old file is replaced only once the new one is complete on disk.
    if (!writeFileAtomically(m_fileName, serialize()))
        return false;
    m_dirty = false;
    return true;
}
