#include "app/tcsplash.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
const QColor kPen(0, 128, 255);
} // namespace

tcSplash::tcSplash(const QPixmap &pixmap) : QSplashScreen(pixmap) {}

QString tcSplash::nameText() { return QStringLiteral("RN38"); }

QString tcSplash::versionText()
{
    // The project's one version number, as every executable's --version shows it.
    return QString::asprintf("Version: %s\tBuilt: %s, %s\n", RN38_VERSION, __DATE__, __TIME__);
}

QString tcSplash::extraText() { return QStringLiteral("Remote front panel"); }

std::array<QRect, 3> tcSplash::lineBands(int width)
{
    // Each band is as tall as its font's line, the first starting at y 60, so
    // no line reaches into the next.
    const int nameHeight = QFontMetrics(nameFont()).height();
    const int bodyHeight = QFontMetrics(bodyFont()).height();
    const QRect name(0, 60, width, nameHeight);
    const QRect version(0, name.bottom() + 1, width, bodyHeight);
    const QRect extra(0, version.bottom() + 1, width, bodyHeight);
    return {name, version, extra};
}

QFont tcSplash::nameFont() { return QFont(QStringLiteral("Arial"), 14, QFont::Bold); }
QFont tcSplash::bodyFont() { return QFont(QStringLiteral("Arial"), 10, QFont::Normal); }

void tcSplash::drawContents(QPainter *painter)
{
    const auto bands = lineBands(pixmap().width());
    painter->setPen(kPen);
    // The text goes straight onto the picture: an opaque background would
    // paint a box behind each line.
    painter->setBackgroundMode(Qt::TransparentMode);

    painter->setFont(nameFont());
    painter->drawText(bands[0], Qt::AlignCenter, nameText());

    painter->setFont(bodyFont());
    // The tab and the trailing line feed come from the version format; they
    // draw as a space and nothing.
    QString version = versionText();
    version.replace(QLatin1Char('\t'), QLatin1Char(' '));
    version.remove(QLatin1Char('\n'));
    painter->drawText(bands[1], Qt::AlignCenter, version);
    painter->drawText(bands[2], Qt::AlignCenter, extraText());
}
