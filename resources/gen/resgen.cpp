// Paints the program's built-in images (splash, window icon, preset-dialog
// folder and document icons) into a folder. Run by hand after changing the
// look; the images it writes are kept in resources/Resources/.
//
//   resgen OUTPUT_FOLDER

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>

namespace {

// One blue is shared by the chevron and the lines of the document icon.
const QColor kAccent(0, 128, 255);

// The mark: a chevron "V" over a short sine trace.
void paintVee(QPainter &p, const QRectF &r)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath v;
    // For the icon's 52-pixel rect at (6,6), the chevron runs from (12.24, 15.36) down to the apex
    // (32, 50.72) and back up to (51.76, 15.36): 12% in from the sides, 18% down from the top and
    // 14% up from the bottom.
    v.moveTo(r.left() + r.width() * 0.12, r.top() + r.height() * 0.18);
    v.lineTo(r.center().x(), r.bottom() - r.height() * 0.14);
    v.lineTo(r.right() - r.width() * 0.12, r.top() + r.height() * 0.18);
    // The stroke is 13% of the rect's width, with round caps and joins so the apex and the ends
    // come out soft.
    QPen pen(kAccent, r.width() * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.drawPath(v);
    QPainterPath wave;
    // Takes 41 samples across the middle 60% of the width; sin(t·4π) gives two full periods,
    // swinging ±8% of the height around 34% down, across the chevron's arms.
    for (int i = 0; i <= 40; ++i) {
        const double t = i / 40.0;
        const QPointF pt(r.left() + r.width() * (0.2 + 0.6 * t),
                         r.top() + r.height() * (0.34 + 0.08 * std::sin(t * 2 * M_PI * 2)));
        i == 0 ? wave.moveTo(pt) : wave.lineTo(pt);
    }
    // A pale, thin pen drawn after the chevron, so the trace lies on top of it.
    p.setPen(QPen(QColor(230, 240, 255), r.width() * 0.035, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(wave);
}

QImage icon()
{
    // This is the only image with alpha: the area outside the rounded square stays transparent,
    // while the BMP images are opaque.
    QImage img(64, 64, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 64);
    g.setColorAt(0, QColor(44, 48, 56));
    g.setColorAt(1, QColor(18, 20, 24));
    p.setBrush(g);
    p.setPen(QPen(QColor(80, 86, 96), 1.5));
    // The rounded square is inset 2 px with a 12 px corner radius; the mark sits 4 px further in.
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    paintVee(p, QRectF(6, 6, 52, 52));
    return img;
}

// The splash carries its own title bands drawn at run time (y 60..94), so
// the artwork keeps that strip calm.
QImage splash()
{
    QImage img(420, 240, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 240);
    g.setColorAt(0, QColor(30, 33, 40));
    g.setColorAt(1, QColor(10, 11, 14));
    p.fillRect(img.rect(), g);
    // A faint spectrum along the bottom.
    for (int i = 0; i < 52; ++i) {
        // There are 52 bars, 7.8 px apart from x 10, so the last one ends at 413.3, inside the 420
        // px width. Each height is 18 plus two Gaussian bumps, at bar 14 (44 tall) and bar 34 (26
        // tall). Bar 14 is about 62 tall, so with the bars standing on y 236, its top at y 174
        // stays far below the title strip.
        const double x = 10 + i * 7.8;
        const double h = 18 + 44 * std::exp(-std::pow((i - 14) / 9.0, 2)) + 26 * std::exp(-std::pow((i - 34) / 6.0, 2));
        QLinearGradient bar(0, 236 - h, 0, 236);
        bar.setColorAt(0, QColor(0, 128, 255, 150));
        bar.setColorAt(1, QColor(0, 60, 120, 40));
        p.fillRect(QRectF(x, 236 - h, 5.5, h), bar);
    }
    // The 50 px mark is centred at x 210, half of 420, and ends at y 56, just above the strip at y
    // 60.
    paintVee(p, QRectF(185, 6, 50, 50));
    p.setPen(QColor(120, 128, 140));
    QFont f(QStringLiteral("DejaVu Sans"), 8);
    p.setFont(f);
    // The subtitle (y 110 to 126) and the rule at y 100 both sit below the title strip at y 60 to
    // 94.
    p.drawText(QRect(0, 110, 420, 16), Qt::AlignHCenter,
               QStringLiteral("Two-channel broadcast audio processor - remote front panel"));
    p.setPen(QPen(QColor(60, 66, 76), 1));
    p.drawLine(40, 100, 380, 100);
    return img;
}

enum Badge { None, Shield, Lock, ShieldLock, Unlocked };

// Badges are drawn over the lower part of a 16 px icon; None returns before touching the painter.
void paintBadge(QPainter &p, Badge b)
{
    if (b == None)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    // The shield fills x 7.5 to 15.5 and y 8 to 16, the icon's lower right.
    if (b == Shield || b == ShieldLock) {
        QPainterPath s;
        s.moveTo(11.5, 8);
        s.lineTo(15.5, 9);
        s.lineTo(15.5, 12);
        s.quadTo(15.5, 14.5, 11.5, 16);
        s.quadTo(7.5, 14.5, 7.5, 12);
        s.lineTo(7.5, 9);
        s.closeSubpath();
        p.setPen(QPen(QColor(20, 60, 20), 0.8));
        p.setBrush(QColor(70, 170, 70));
        p.drawPath(s);
    }
    if (b == Lock || b == ShieldLock || b == Unlocked) {
        // A lock alone sits at x 9; next to a shield it moves to x 1 so the two do not overlap.
        // Its body is 6 by 5 px, with the shackle arc above it.
        const double x = b == ShieldLock ? 1 : 9;
        p.setPen(QPen(QColor(90, 70, 10), 1.2));
        p.setBrush(Qt::NoBrush);
        if (b == Unlocked)
            p.drawArc(QRectF(x + 1.5, 7, 4, 5), 0, 180 * 16);
        else
            p.drawArc(QRectF(x + 1, 7.5, 4, 5), 0, 180 * 16);
        p.setPen(QPen(QColor(90, 70, 10), 0.8));
        p.setBrush(b == Unlocked ? QColor(200, 200, 200) : QColor(230, 185, 40));
        p.drawRect(QRectF(x, 10.5, 6, 5));
    }
}

QImage folder(bool open, Badge badge)
{
    QImage img(16, 16, QImage::Format_RGB32);
    // The small icons are RGB32 on white, because BMP is written without alpha.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 110, 20), 0.8));
    p.setBrush(QColor(240, 200, 90));
    // The tab is drawn first, so the body's outline covers its lower edge.
    p.drawRect(QRectF(1.5, 3.5, 5, 2));
    if (open) {
        // When open, a shorter back panel is drawn, then a lighter flap over it, slanting from y
        // 7.5 to y 13.5; the half-pixel coordinates centre the 0.8 px pen on pixel rows.
        p.drawRect(QRectF(1.5, 4.5, 12, 9));
        QPainterPath flap;
        flap.moveTo(3.5, 7.5);
        flap.lineTo(15.5, 7.5);
        flap.lineTo(13.5, 13.5);
        flap.lineTo(1.5, 13.5);
        flap.closeSubpath();
        p.setBrush(QColor(250, 225, 140));
        p.drawPath(flap);
    } else {
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
    }
    paintBadge(p, badge);
    return img;
}

QImage doc(Badge badge)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath page;
    // The page outline cuts its top-right corner from (10, 1.5) to (12.5, 4).
    page.moveTo(3.5, 1.5);
    page.lineTo(10, 1.5);
    page.lineTo(12.5, 4);
    page.lineTo(12.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    p.setPen(QPen(QColor(70, 80, 100), 0.8));
    p.setBrush(QColor(245, 248, 255));
    p.drawPath(page);
    p.setPen(QPen(kAccent, 0.8));
    // Four accent text lines, at y 5.5, 7.5, 9.5 and 11.5.
    for (int y = 5; y <= 11; y += 2)
        p.drawLine(QPointF(5, y + 0.5), QPointF(11, y + 0.5));
    paintBadge(p, badge);
    return img;
}

bool save(const QImage &img, const QString &dir, const char *name, const char *format)
{
    const QString path = dir + QLatin1Char('/') + QLatin1String(name);
    // The format is passed explicitly rather than inferred from the file name.
    if (!img.save(path, format)) {
        std::fprintf(stderr, "resgen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform when none is set, so it runs without a display; any value
    // already set is kept. QGuiApplication is needed for the fonts in the splash text.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: resgen OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // The mkpath result is not checked here; a folder that cannot be made shows up as the first
    // save failing.
    QDir().mkpath(out);
    // The && chain stops at the first failed write, leaving the later images unwritten; that gives
    // exit code 1.
    bool ok = save(icon(), out, "tavrel_vee.png", "PNG") && save(splash(), out, "splash.bmp", "BMP")
              && save(folder(false, None), out, "folder.bmp", "BMP")
              && save(folder(true, None), out, "ofolder.bmp", "BMP")
              && save(folder(false, Shield), out, "pfolder.bmp", "BMP")
              && save(folder(true, Shield), out, "opfolder.bmp", "BMP") && save(doc(None), out, "doc.bmp", "BMP")
              && save(doc(Shield), out, "pdoc.bmp", "BMP") && save(doc(Lock), out, "updoc.bmp", "BMP")
              && save(doc(Lock), out, "ldoc.bmp", "BMP") && save(doc(ShieldLock), out, "pldoc.bmp", "BMP");
    return ok ? 0 : 1;
}
