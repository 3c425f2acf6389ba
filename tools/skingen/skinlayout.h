// The layout half of a skin as skingen sees it: colours, offsets and regions
// read from a skin's layout file, with the skin's integer expression grammar.
// Owned by skingen's main; single thread.
#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

struct tcLayoutRegion
{
    QString id;
    QString panel; // picture it is painted into: "MAIN" or a block name
    QString style; // panel, header, logo, section, bezel, label, note, wire, arrow, divider, hdivider
    QString title;
    QString align;  // label alignment: l, c or r
    QString swatch; // colour id shown before a section title
    bool small = false;
    bool bright = false;
    QRect rect;
};

class tcSkinLayout
{
public:
    // Reads a file of <color>, <offset> and <region> elements (an included
    // part of skin.xml, so it has no root element of its own).
    bool load(const QString &file, QString *error);

    // The skin's integer expression: an offset name, or numbers and names
    // joined by '+', '-' and blanks (a blank adds). Unknown names count 0
    // and are listed in unknownNames().
    int eval(const QString &expr);
    int offset(const QString &name, int fallback = 0) const { return m_offsets.value(name, fallback); }
    QColor color(const QString &name, const QColor &fallback) const;
    const QList<tcLayoutRegion> &regions() const { return m_regions; }
    const QStringList &unknownNames() const { return m_unknown; }

private:
    QHash<QString, int> m_offsets;
    QHash<QString, QColor> m_colors;
    QList<tcLayoutRegion> m_regions;
    QStringList m_unknown;
};
