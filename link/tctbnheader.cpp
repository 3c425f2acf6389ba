/*
 * Parses the text header of a firmware image line by line into a tcTbnHeader, stopping at the
 * ENDHEADER line. Both parseTbnHeader overloads split their input into lines and pass each to
 * feedLine, which fills at most one field per line.
 */
#include "tctbnheader.h"

#include <QIODevice>

namespace {
// Tags in the order a line is tested; the first match wins.
struct Tag
{
    std::string_view text;
    QString tcTbnHeader::*field;
};
// A line carrying two tags fills only the field of the tag listed first here.
const Tag kTags[] = {
    {"BUILD:", &tcTbnHeader::buildDate},
    {"DSPVER:", &tcTbnHeader::dspVersion},
    {"MCSVER:", &tcTbnHeader::mcsVersion},
    {"APVER:", &tcTbnHeader::apVersion},
};

QString withoutTag(std::string_view line, std::string_view tag)
{
    std::string s(line);
    // Removes every copy of the tag and keeps the rest untouched, spaces included: "BUILD: abc"
    // gives " abc".
    for (size_t pos = s.find(tag); pos != std::string::npos; pos = s.find(tag, pos))
        s.erase(pos, tag.size());
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}
} // namespace

bool tcTbnHeader::feedLine(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    for (const Tag &t : kTags) {
        if (line.find(t.text) != std::string_view::npos) {
            this->*t.field = withoutTag(line, t.text);
            return false;
        }
    }
    // Kept whole, so signatureOk() holds only for a line that is exactly the wanted text.
    if (line.find("TAVREL ") != std::string_view::npos && line.find(" UPGRADE") != std::string_view::npos) {
        signature = QString::fromLatin1(line.data(), qsizetype(line.size()));
        return false;
    }
    // Compared after the carriage return is dropped, so CRLF input ends the header too; any other
    // extra character does not.
    if (line == "ENDHEADER") {
        complete = true;
        return true;
    }
    return false;
}

tcTbnHeader parseTbnHeader(std::span<const char> bytes)
{
    tcTbnHeader h;
    std::string_view rest(bytes.data(), bytes.size());
    while (!rest.empty()) {
        const size_t lf = rest.find('\n');
        const std::string_view line = rest.substr(0, lf);
        if (h.feedLine(line))
            break;
        // A last line without a line feed is still fed before the loop stops.
        if (lf == std::string_view::npos)
            break;
        rest.remove_prefix(lf + 1);
    }
    return h;
}

tcTbnHeader parseTbnHeader(QIODevice &device)
{
    tcTbnHeader h;
    while (!device.atEnd()) {
        QByteArray line = device.readLine();
        if (line.isEmpty())
            break;
        // readLine keeps the line feed; stopping at ENDHEADER leaves the device just after that
        // line.
        if (line.endsWith('\n'))
            line.chop(1);
        if (h.feedLine(std::string_view(line.constData(), size_t(line.size()))))
            break;
    }
    return h;
}
