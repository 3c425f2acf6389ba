/*
 * Paints the panel backgrounds from layout regions. mainBackground and blockBackground each fill
 * an opaque canvas with a vertical gradient and seeded grain, turn on antialiasing, and then walk
 * the layout's regions in order. They pass the regions of their own panel to paintRegion, which
 * chooses one drawing helper by the region's style, so later regions paint over earlier ones.
 * Region rectangles are in window coordinates, and a block background shifts them by its panel's
 * top-left corner. Every helper saves and restores the painter, so no pen, brush or font carries
 * over to the next region.
 */
#include "panelart.h"

#include "palette.h"
#include "stockart.h"
#include "skinlayout.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

namespace art {
namespace {

// Rounded rectangle with the same radius on both axes, used as a fill or outline path.
QPainterPath rounded(const QRectF &r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Absolute spacing adds this many pixels between letters, whatever the font size.
QFont spaced(QFont f, qreal spacing)
{
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

// Very fine horizontal grain, seeded so that every run paints the same.
void brush(QPainter &p, const QRect &r, quint32 seed, int strength)
{
    // A fixed seed gives the same sequence, so each run draws the same grain lines.
    QRandomGenerator rng(seed);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        // Each row gets one line with alpha from 0 to strength; dark lines use twice that alpha so
        // they show on the dark base.
        const int a = int(rng.bounded(strength + 1));
        p.setPen(rng.bounded(2) ? QColor(255, 255, 255, a) : QColor(0, 0, 0, a * 2));
        // For a width of 300, the line starts 0 to 100 pixels in and is 100 to 250 long, and it is
        // cut off at the right edge.
        const int x0 = r.left() + int(rng.bounded(r.width() / 3 + 1));
        const int len = r.width() / 3 + int(rng.bounded(r.width() / 2 + 1));
        p.drawLine(x0, y, qMin(r.right(), x0 + len), y);
    }
    p.restore();
}

void raisedPanel(QPainter &p, const QRectF &r, qreal radius)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    // The drop shadow is the same shape moved 2 pixels down, drawn first so the body covers all of
    // it except the bottom edge.
    p.drawPath(rounded(r.translated(0, 2), radius));
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, pal::panel_top);
    g.setColorAt(1.0, pal::panel_bottom);
    p.setBrush(g);
    p.setPen(QPen(pal::shadow, 1.0));
    // Insetting by half a pixel puts the 1-pixel outline on whole pixels, so it stays sharp.
    p.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), radius));
    p.setPen(QPen(QColor(255, 255, 255, 16), 1.0));
    p.setBrush(Qt::NoBrush);
    // A faint inner highlight one pixel further in, with its radius reduced by 1 to stay parallel
    // to the outline.
    p.drawPath(rounded(r.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1));
    p.restore();
}

void bezel(QPainter &p, const QRectF &r)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(pal::well);
    p.drawPath(rounded(r, 3));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 200), 1.0));
    // A dark line along the top and a faint light line along the bottom, each 2 pixels short of
    // the corners, make the well look sunk.
    p.drawLine(QPointF(r.left() + 2, r.top() + 0.5), QPointF(r.right() - 2, r.top() + 0.5));
    p.setPen(QPen(QColor(255, 255, 255, 22), 1.0));
    p.drawLine(QPointF(r.left() + 2, r.bottom() - 0.5), QPointF(r.right() - 2, r.bottom() - 0.5));
    p.restore();
}

void section(QPainter &p, const tcSkinLayout &layout, const tcLayoutRegion &reg, const QRectF &r)
{
    p.save();
    p.setPen(QPen(pal::section_edge, 1.0));
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, pal::section_fill.lighter(104));
    g.setColorAt(1.0, pal::section_fill.darker(104));
    p.setBrush(g);
    p.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 5));
    p.setPen(QPen(QColor(255, 255, 255, 12), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(r.left() + 5, r.top() + 1.5), QPointF(r.right() - 5, r.top() + 1.5));
    qreal x = r.left() + 10;
    if (!reg.swatch.isEmpty()) {
        // The swatch colour is looked up among the layout's colours; an unknown name falls back to
        // the accent.
        const QColor c = layout.color(reg.swatch, pal::accent);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(x, r.top() + 7, 10, 4), 1.5, 1.5);
        // The title moves 16 pixels right to clear the swatch.
        x += 16;
    }
    if (!reg.title.isEmpty()) {
        const QFont f = spaced(artFont(10, true), 0.8);
        p.setFont(f);
        p.setPen(pal::engrave);
        // The title box keeps an 8-pixel right margin, so a long title is clipped there.
        const QRectF tr(x, r.top() + 2, r.width() - (x - r.left()) - 8, 14);
        p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, reg.title);
    }
    // Rule under the heading.
    p.setPen(QPen(QColor(0, 0, 0, 90), 1.0));
    // A dark line with a light line one pixel below reads as an engraved rule.
    p.drawLine(QPointF(r.left() + 8, r.top() + 18.5), QPointF(r.right() - 8, r.top() + 18.5));
    p.setPen(QPen(QColor(255, 255, 255, 14), 1.0));
    p.drawLine(QPointF(r.left() + 8, r.top() + 19.5), QPointF(r.right() - 8, r.top() + 19.5));
    p.restore();
}

void label(QPainter &p, const tcLayoutRegion &reg, const QRectF &r)
{
    p.save();
    // Small labels use a 9-pixel font with tighter spacing, and the others use 10 pixels.
    p.setFont(spaced(artFont(reg.small ? 9 : 10, true), reg.small ? 0.6 : 0.8));
    p.setPen(reg.bright ? pal::text : pal::engrave);
    // "r" aligns right and "c" centres; any other value, including none, aligns left.
    const Qt::Alignment h = reg.align == u"r" ? Qt::AlignRight : reg.align == u"c" ? Qt::AlignHCenter : Qt::AlignLeft;
    // The text box is grown 4 pixels up and down so tall glyphs in a short region are not cut off.
    p.drawText(r.adjusted(0, -4, 0, 4), h | Qt::AlignVCenter, reg.title);
    p.restore();
}

void note(QPainter &p, const tcLayoutRegion &reg, const QRectF &r)
{
    p.save();
    QFont f = artFont(11, false);
    f.setItalic(true);
    p.setFont(f);
    p.setPen(pal::engrave_dim);
    // Notes wrap at the region's width from its top-left corner.
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, reg.title);
    p.restore();
}

void wire(QPainter &p, const QRectF &r, bool arrow)
{
    p.save();
    // The wire runs from the top-left corner to that corner plus (width, height), so a negative
    // width or height points it any way.
    const QPointF a = r.topLeft(), b = r.topLeft() + QPointF(r.width(), r.height());
    p.setPen(QPen(pal::wire, 1.5, Qt::SolidLine, Qt::FlatCap));
    if (arrow) {
        // Unit direction of the wire; the max of 1 keeps a zero-length wire from dividing by zero.
        const QPointF dir = (b - a) / std::max<qreal>(1.0, std::hypot(b.x() - a.x(), b.y() - a.y()));
        const QPointF tip = b - dir * 1.0;
        // For a wire 20 pixels to the right, the tip sits at x+19 and the arrowhead base at x+13,
        // and the line stops at the base so it does not poke through the head.
        const QPointF base = tip - dir * 6;
        const QPointF n(-dir.y(), dir.x());
        p.drawLine(a, base);
        p.setPen(Qt::NoPen);
        p.setBrush(pal::wire.lighter(125));
        p.drawPolygon(QPolygonF{tip, base + n * 3.5, base - n * 3.5});
    } else {
        p.drawLine(a, b);
    }
    p.restore();
}

void divider(QPainter &p, const QRectF &r, bool horizontal)
{
    p.save();
    // Antialiasing is off so each 1-pixel line falls on exactly one row or column.
    p.setRenderHint(QPainter::Antialiasing, false);
    if (horizontal) {
        p.setPen(QColor(0, 0, 0, 140));
        // "hdivider" draws along the top edge and "divider" along the left edge, each as a dark
        // line with a light line one pixel beside it.
        p.drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.top()));
        p.setPen(QColor(255, 255, 255, 18));
        p.drawLine(QPointF(r.left(), r.top() + 1), QPointF(r.right(), r.top() + 1));
    } else {
        p.setPen(QColor(0, 0, 0, 140));
        p.drawLine(QPointF(r.left(), r.top()), QPointF(r.left(), r.bottom()));
        p.setPen(QColor(255, 255, 255, 18));
        p.drawLine(QPointF(r.left() + 1, r.top()), QPointF(r.left() + 1, r.bottom()));
    }
    p.restore();
}

void header(QPainter &p, const QRectF &r)
{
    p.save();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, QColor(0x29, 0x2e, 0x35));
    g.setColorAt(1.0, QColor(0x1b, 0x1f, 0x24));
    // The gradient fills the whole strip, and then light and dark lines, drawn without
    // antialiasing, edge its top and bottom rows.
    p.fillRect(r, g);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(255, 255, 255, 20));
    p.drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.top()));
    p.setPen(QColor(0x06, 0x07, 0x09));
    p.drawLine(QPointF(r.left(), r.bottom()), QPointF(r.right(), r.bottom()));
    p.restore();
}

void logo(QPainter &p, const tcLayoutRegion &reg, const QRectF &r)
{
    p.save();
    // A 4-pixel accent bar, 5 pixels short of the top and bottom, with the title starting 12
    // pixels to its right.
    p.fillRect(QRectF(r.left(), r.top() + 5, 4, r.height() - 10), pal::accent);
    QFont big = spaced(artFont(25, true, false), 1.0);
    p.setFont(big);
    p.setPen(pal::title);
    const QRectF tr(r.left() + 12, r.top(), r.width() - 12, r.height());
    p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, reg.title);
    // The title is measured with its own spaced font, so the smaller word after it starts 10
    // pixels past the title's true end.
    const int w = QFontMetrics(big).horizontalAdvance(reg.title);
    p.setFont(spaced(artFont(10, true), 2.2));
    p.setPen(pal::engrave);
    p.drawText(QRectF(tr.left() + w + 10, r.top() + 1, 120, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("REMOTE"));
    p.restore();
}

void paintRegion(QPainter &p, const tcSkinLayout &layout, const tcLayoutRegion &reg, QPoint origin)
{
    // Moves the region from window coordinates to the image's coordinates.
    const QRectF r = QRectF(reg.rect.translated(-origin));
    const QString &s = reg.style;
    // A style that matches no branch draws nothing.
    if (s == u"panel")
        raisedPanel(p, r, 6);
    else if (s == u"header")
        header(p, r);
    else if (s == u"logo")
        logo(p, reg, r);
    else if (s == u"section")
        section(p, layout, reg, r);
    else if (s == u"bezel")
        bezel(p, r);
    else if (s == u"label")
        label(p, reg, r);
    else if (s == u"note")
        note(p, reg, r);
    else if (s == u"wire" || s == u"arrow")
        wire(p, r, s == u"arrow");
    else if (s == u"divider" || s == u"hdivider")
        divider(p, r, s == u"hdivider");
}

} // namespace

QImage mainBackground(const tcSkinLayout &layout, QSize size)
{
    QImage img = canvas(size.width(), size.height(), QImage::Format_RGB32);
    QPainter p(&img);
    const QRect all(QPoint(0, 0), size);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0.0, pal::base_top);
    g.setColorAt(1.0, pal::base_bottom);
    p.fillRect(all, g);
    // Fixed seed 38 with strength 3; block backgrounds use strength 2.
    brush(p, all, 38, 3);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const tcLayoutRegion &reg : layout.regions())
        if (reg.panel == u"MAIN")
            paintRegion(p, layout, reg, QPoint());
    return img;
}

QImage blockBackground(const tcSkinLayout &layout, const QString &block, const QRect &panel)
{
    QImage img = canvas(panel.width(), panel.height(), QImage::Format_RGB32);
    QPainter p(&img);
    const QRect all(QPoint(0, 0), panel.size());
    QLinearGradient g(0, 0, 0, panel.height());
    g.setColorAt(0.0, QColor(0x1b, 0x1f, 0x24));
    g.setColorAt(1.0, QColor(0x16, 0x19, 0x1d));
    p.fillRect(all, g);
    // Adding the block name's hash to the seed gives each block its own grain pattern.
    brush(p, all, 38 + quint32(qHash(block)), 2);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Edge and title strip; the block's title label is drawn over the strip.
    p.setPen(QPen(pal::panel_edge, 1.0));
    p.setBrush(Qt::NoBrush);
    // Outline on the outermost pixels; the half-pixel offset keeps the line sharp.
    p.drawRect(QRectF(0.5, 0.5, panel.width() - 1, panel.height() - 1));
    QLinearGradient strip(0, 0, 0, 24);
    strip.setColorAt(0.0, QColor(0x2a, 0x30, 0x37));
    strip.setColorAt(1.0, QColor(0x20, 0x25, 0x2b));
    // The title strip fills rows 1 to 23 inside the outline, and a dark line at row 24 closes it
    // off.
    p.fillRect(QRectF(1, 1, panel.width() - 2, 23), strip);
    p.fillRect(QRectF(1, 4, 3, 17), pal::accent);
    p.setPen(QColor(0x08, 0x09, 0x0b));
    p.drawLine(QPointF(1, 24.5), QPointF(panel.width() - 1, 24.5));
    // Only regions whose panel equals this block's name are drawn here.
    for (const tcLayoutRegion &reg : layout.regions())
        if (reg.panel == block)
            paintRegion(p, layout, reg, panel.topLeft());
    return img;
}

} // namespace art
