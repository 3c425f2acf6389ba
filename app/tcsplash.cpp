#include "app/tcsplash.h"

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

void tcSplash::drawContents(QPainter *painter)
{
    const int w = pixmap().width();
    painter->setPen(kPen);
    painter->setBackgroundMode(Qt::OpaqueMode);
    painter->setBackground(QColor(0, 0, 0));

    QFont title(QStringLiteral("Arial"), 14, QFont::Bold);
    painter->setFont(title);
    painter->drawText(QRect(0, 60, w, 15), Qt::AlignCenter, nameText());

    QFont body(QStringLiteral("Arial"), 10, QFont::Normal);
    painter->setFont(body);
    // The tab and the trailing line feed come from the version format; they
    // draw as a space and nothing.
    QString version = versionText();
    version.replace(QLatin1Char('\t'), QLatin1Char(' '));
    version.remove(QLatin1Char('\n'));
    painter->drawText(QRect(0, 75, w, 10), Qt::AlignCenter, version);
    painter->drawText(QRect(0, 85, w, 10), Qt::AlignCenter, extraText());
}
