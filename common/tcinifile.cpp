#include "tcinifile.h"

#include "atomicfile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QFile>
#include <QFileInfo>

#include <expat.h>

namespace {

struct ExpatFree
{
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

constexpr int kIntBuffer = 20;
// A hostile file may break the rules a million times; the first few say enough.
constexpr qsizetype kMaxProblems = 8;

std::string keyOf(const QString &section, const QString &key)
{
    return (section + QLatin1Char(':') + key).toStdString();
}

void addProblem(QStringList &problems, const QString &text)
{
    if (problems.size() < kMaxProblems && !problems.contains(text))
        problems << text;
}

struct LoadState
{
    std::map<std::string, std::string> *entries;
    QStringList *problems;
    QString file;
};

// A section's element name may not hold a colon: the key "SECTION:key" is split at its
// first colon on writing, so such an element could not be written back as it was read.
void onStartElement(void *userData, const XML_Char *name, const XML_Char **atts)
{
    auto &st = *static_cast<LoadState *>(userData);
    if (std::strcmp(name, "RN38") == 0)
        return;
    if (std::strchr(name, ':') != nullptr) {
        if (atts[0] != nullptr)
            addProblem(*st.problems, QStringLiteral("%1: element \"%2\" skipped (a section name cannot hold \":\")")
                                         .arg(st.file, QString::fromUtf8(name)));
        return;
    }
    const std::string prefix = std::string(name) + ':';
    for (const XML_Char **a = atts; a[0] != nullptr; a += 2)
        (*st.entries)[prefix + a[0]] = a[1];
}

struct NameCheck
{
    const std::string *name;
    bool asKey;
    bool ok = false;
};

void onCheckElement(void *userData, const XML_Char *name, const XML_Char **atts)
{
    auto &c = *static_cast<NameCheck *>(userData);
    if (c.asKey)
        c.ok = atts[0] != nullptr && *c.name == atts[0] && atts[2] == nullptr;
    else
        c.ok = *c.name == name && atts[0] == nullptr;
}

// True when the reader takes `name` back unchanged as an element name (a section) or as
// an attribute name (a key): the same parser decides as on reading.
bool readsBackAs(const std::string &name, bool asKey)
{
    if (name.empty())
        return false;
    if (!asKey && (name.find(':') != std::string::npos || name == "RN38"))
        return false;
    const std::string doc = asKey ? "<S " + name + "=\"\"/>" : "<" + name + "/>";
    std::unique_ptr<XML_ParserStruct, ExpatFree> parser{XML_ParserCreate("UTF-8")};
    if (!parser)
        return false;
    NameCheck check{&name, asKey};
    XML_SetUserData(parser.get(), &check);
    XML_SetStartElementHandler(parser.get(), onCheckElement);
    return XML_Parse(parser.get(), doc.data(), int(doc.size()), 1) == XML_STATUS_OK && check.ok;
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

tcIniFile::tcIniFile(const QString &fileName) : m_fileName(fileName)
{
    load();
    m_dirty = false;
}

tcIniFile::~tcIniFile() { save(); }

void tcIniFile::load()
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString shown = QFileInfo(m_fileName).fileName();
    // The whole file, bounded even where its size is not known beforehand, then one
    // parse: the parser's time grows with the file's length, however long one value is.
    QByteArray bytes;
    if (file.isSequential() || file.size() <= kMaxFileSize) {
        constexpr qint64 kPiece = 64 * 1024;
        while (bytes.size() <= kMaxFileSize) {
            const QByteArray piece = file.read(kPiece);
            if (piece.isEmpty())
                break;
            bytes += piece;
        }
    }
    if (bytes.size() > kMaxFileSize || file.size() > kMaxFileSize) {
        addProblem(m_problems, QStringLiteral("%1 is larger than %2 MB: not read, defaults apply")
                                   .arg(shown)
                                   .arg(kMaxFileSize / (1024 * 1024)));
        return;
    }
    std::unique_ptr<XML_ParserStruct, ExpatFree> parser{XML_ParserCreate(nullptr)};
    if (!parser)
        return;
    LoadState state{&m_entries, &m_problems, shown};
    XML_SetUserData(parser.get(), &state);
    XML_SetStartElementHandler(parser.get(), onStartElement);
    // A malformed file keeps what was stored before the fault.
    (void)XML_Parse(parser.get(), bytes.constData(), int(bytes.size()), 1);
}

void tcIniFile::getText(const QString &section, const QString &key, const char *defaultValue, char *buffer,
                        int size) const
{
    if (buffer == nullptr || size <= 0)
        return;
    const char *def = defaultValue != nullptr ? defaultValue : "";
    copyCut(buffer, size, def, std::strlen(def));
    const auto it = m_entries.find(keyOf(section, key));
    if (it != m_entries.end())
        copyCut(buffer, size, it->second.data(), it->second.size());
}

QString tcIniFile::getString(const QString &section, const QString &key, const QString &defaultValue) const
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

QByteArray tcIniFile::serialize(QStringList *skipped) const
{
    QByteArray out;
    out.reserve(64 + qsizetype(m_entries.size()) * 32);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<INI>\n";
    std::string current;
    bool open = false;
    std::string checked; // the last section looked at, and whether it can be written
    bool sectionOk = false;
    for (const auto &[fullKey, value] : m_entries) {
        const std::size_t colon = fullKey.find(':');
        const std::string section = fullKey.substr(0, colon);
        const std::string name = colon == std::string::npos ? std::string() : fullKey.substr(colon + 1);
        if (section != checked || checked.empty()) {
            checked = section;
            sectionOk = readsBackAs(section, false);
        }
        // An entry the reader would not take back is left out: written, it could make
        // the rest of the file unreadable.
        if (!sectionOk || !readsBackAs(name, true)) {
            if (skipped)
                skipped->append(QString::fromStdString(fullKey));
            continue;
        }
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
    QStringList skipped;
    const QByteArray bytes = serialize(&skipped);
    for (const QString &key : std::as_const(skipped))
        addProblem(m_problems, QStringLiteral("%1: \"%2\" not saved (not a name the file can hold)")
                                   .arg(QFileInfo(m_fileName).fileName(), key));
    m_saveError.clear();
    if (!writeFileAtomically(m_fileName, bytes, tcLineEnds::Text, &m_saveError))
        return false;
    m_dirty = false;
    return true;
}
