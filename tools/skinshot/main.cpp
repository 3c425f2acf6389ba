// skinshot: renders a skin offscreen, one PNG per processing block.
//
//   skinshot [--skin <folder>] [--block <name>] [--out <file or folder>]
//            [--crop x,y,w,h] [--zoom n] [--ratio r]
//
// Without --block every block is rendered into <out folder>/<skin>-<block>.png
// and, at double density, <skin>-<block>@2x.png; with it, into <out> (a file
// name) at --ratio (1 unless given). --crop is in skin pixels. Prints the
// files written.
#include "model/gui/skincheck.h"
#include "model/gui/skinrender.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    // A caller's own QT_QPA_PLATFORM wins; otherwise rendering runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);

    QString folder = QStringLiteral(RN38_SOURCE_DIR "/skins/default");
    QString block, target = QStringLiteral(".");
    QRect crop;
    int zoom = 1;
    qreal ratio = 1.0;
    const QStringList args = app.arguments();
    // Each option takes a value. An unknown argument, or an option with no value after it, prints
    // the usage and exits with 2.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--skin" && i + 1 < args.size())
            folder = args[++i];
        else if (args[i] == u"--block" && i + 1 < args.size())
            block = args[++i];
        else if (args[i] == u"--out" && i + 1 < args.size())
            target = args[++i];
        else if (args[i] == u"--crop" && i + 1 < args.size()) {
            const QStringList v = args[++i].split(',');
            // Any other count of parts leaves crop empty, so isValid fails and nothing is cropped.
            if (v.size() == 4)
                crop = QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
        } else if (args[i] == u"--zoom" && i + 1 < args.size())
            zoom = qBound(1, args[++i].toInt(), 8);
        else if (args[i] == u"--ratio" && i + 1 < args.size())
            ratio = qBound(1.0, args[++i].toDouble(), 4.0);
        else {
            err << "usage: skinshot [--skin <folder>] [--block <" << skinBlockNames().join('|')
                << ">] [--out <file or folder>] [--crop x,y,w,h] [--zoom n] [--ratio r]\n";
            return 2;
        }
    }
    // A failed skin check does not stop rendering; its status only decides the exit code at the
    // end.
    const int status = rn38CheckSkin(folder, err);
    const QStringList blocks = block.isEmpty() ? skinBlockNames() : QStringList{block};
    if (block.isEmpty())
        QDir().mkpath(target);
    // A full run writes each block at 1 and at 2.
    const QList<qreal> ratios = block.isEmpty() ? QList<qreal>{1.0, 2.0} : QList<qreal>{ratio};
    for (const QString &b : blocks) {
        for (const qreal r : ratios) {
            QString error;
            QImage img = renderSkin(folder, b, &error, r);
            if (!img.isNull() && crop.isValid())
                img = img.copy(QRectF(crop.x() * r, crop.y() * r, crop.width() * r, crop.height() * r).toRect());
            if (!img.isNull() && zoom > 1)
                img = img.scaled(img.size() * zoom);
            if (img.isNull()) {
                err << "skinshot: " << error << "\n";
                // The first failed render ends the run with 1. Files already written remain.
                return 1;
            }
            // r=2 gives "@2x.png". With --block the name given in --out is used as is, whatever
            // the ratio.
            const QString suffix = r > 1.0 ? QStringLiteral("@%1x.png").arg(r) : QStringLiteral(".png");
            const QString file =
                block.isEmpty() ? QDir(target).filePath(QFileInfo(folder).fileName() + QLatin1Char('-') + b + suffix)
                                : target;
            if (!img.save(file, "PNG")) {
                err << "skinshot: cannot write " << file << "\n";
                return 1;
            }
            out << file << "\n";
        }
    }
    // Only a check status of exactly 1 turns into a failing exit code.
    return status == 1 ? 1 : 0;
}
