/*
 * Reads a skin's layout file into named colours, named integer offsets and a list of drawing
 * regions. load wraps the file's text in a root element, then takes the color, offset and region
 * elements in document order. Offsets and region coordinates go through eval, which sees only
 * offsets defined earlier and records any other name it meets, so callers should check
 * unknownNames after loading.
 */
#include "skinlayout.h"

#include <QFile>
#include <QXmlStreamReader>

bool tcSkinLayout::load(const QString &file, QString *error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(file);
        return false;
    }
    // An external entity has no single root: give it one.
    QByteArray text = f.readAll();
    // The declaration is dropped because it cannot follow the added root tag.
    if (text.startsWith("<?xml"))
        text = text.mid(text.indexOf("?>") + 2);
    QXmlStreamReader xml("<layout>" + text + "</layout>");
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = xml.attributes();
        const QString id = a.value("id").toString();
        if (xml.name() == u"color") {
            QString rgb = a.value("rgb").toString();
            if (rgb.startsWith("0x"))
                rgb = rgb.mid(2);
            // Hex with or without "0x" is kept to 24 bits and made opaque, so "0x123456" gives
            // opaque 123456; text that is not hex gives black.
            m_colors.insert(id, QColor::fromRgb(0xFF000000u | (rgb.toUInt(nullptr, 16) & 0xFFFFFFu)));
        } else if (xml.name() == u"offset") {
            m_offsets.insert(id, eval(a.value("value").toString()));
        } else if (xml.name() == u"region") {
            tcLayoutRegion r;
            r.id = id;
            // A region with no panel goes on the window background, and one with no style is drawn
            // as a section.
            r.panel = a.hasAttribute("panel") ? a.value("panel").toString() : QStringLiteral("MAIN");
            r.style = a.hasAttribute("style") ? a.value("style").toString() : QStringLiteral("section");
            r.title = a.value("title").toString();
            r.align = a.value("align").toString();
            r.swatch = a.value("swatch").toString();
            r.small = a.value("small") == u"1";
            r.bright = a.value("bright") == u"1";
            // Each coordinate may be a number, an offset name or a sum of these.
            r.rect = QRect(eval(a.value("x").toString()), eval(a.value("y").toString()), eval(a.value("w").toString()),
                           eval(a.value("h").toString()));
            m_regions.append(r);
        }
    }
    if (xml.hasError()) {
        *error = QStringLiteral("%1: line %2: %3").arg(file).arg(xml.lineNumber() - 0).arg(xml.errorString());
        return false;
    }
    return true;
}

int tcSkinLayout::eval(const QString &expr)
{
    // An empty or missing attribute counts as zero.
    if (expr.isEmpty())
        return 0;
    // A whole expression that is an offset name returns at once.
    if (auto it = m_offsets.constFind(expr); it != m_offsets.constEnd())
        return *it;
    // pending holds the digits being read, and sign applies to the next term.
    int total = 0, pending = 0, sign = 1;
    const int n = int(expr.size());
    for (int i = 0; i < n;) {
        const QChar c = expr[i];
        if (c.isDigit()) {
            pending = pending * 10 + c.digitValue();
            ++i;
        } else if (c == '-' || c == '+') {
            total += sign * pending;
            pending = 0;
            sign = c == '-' ? -1 : 1;
            ++i;
        } else if (c.isLetter()) {
            int j = i;
            // A name runs until a space, tab, plus or minus, so names may hold digits and
            // underscores after their first letter.
            while (j < n && expr[j] != ' ' && expr[j] != '\t' && expr[j] != '-' && expr[j] != '+')
                ++j;
            const QString name = expr.mid(i, j - i);
            if (auto it = m_offsets.constFind(name); it != m_offsets.constEnd())
                total += sign * *it;
            else
                m_unknown.append(name);
            if (j < n && (expr[j] == '-' || expr[j] == '+')) {
                sign = expr[j] == '-' ? -1 : 1;
                ++j;
            }
            i = j;
        } else {
            // Any other character, such as a space, ends the current number; for "PNL_X + 4", the
            // space and "+" close the name term and 4 is added at the end.
            total += sign * pending;
            pending = 0;
            ++i;
        }
    }
    // The last number is added here, since no operator follows it.
    return total + sign * pending;
}

// Returns the fallback when the layout defines no colour with this name.
QColor tcSkinLayout::color(const QString &name, const QColor &fallback) const { return m_colors.value(name, fallback); }
