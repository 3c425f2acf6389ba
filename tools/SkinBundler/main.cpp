// SkinBundler: packs a skin folder, with the shared images its skin files
// name, into one ".skin" archive. Started by the skin chooser:
//   SkinBundler -p -d <skin folder> -i <shared images folder> -f <archive>
// Writes what it packed to standard output. Exit codes: 0 packed,
// 1 bad arguments, 2 no skin folder or no "skin.xml", 3 archive not written.
#include "gui/archive/skinarchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

enum ExitCode { kOk = 0, kUsage = 1, kNoSkin = 2, kWriteFailed = 3 };

int usage(QTextStream &err)
{
    err << "usage: SkinBundler -p -d <skin folder> -i <shared images folder> -f <archive>\n";
    return kUsage;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    bool pack = false;
    QString skin_dir, images_dir, archive;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&](QString &dst) {
            if (i + 1 >= args.size())
                return false;
            dst = args[++i];
            return true;
        };
        if (a == QLatin1String("-p"))
            pack = true;
        else if (a == QLatin1String("-d")) {
            if (!value(skin_dir))
                return usage(err);
        } else if (a == QLatin1String("-i")) {
            if (!value(images_dir))
                return usage(err);
        } else if (a == QLatin1String("-f")) {
            if (!value(archive))
                return usage(err);
        } else
            return usage(err);
    }
    if (!pack || skin_dir.isEmpty() || archive.isEmpty())
        return usage(err);

    if (!QFileInfo(QDir(skin_dir).filePath(QStringLiteral("skin.xml"))).isFile()) {
        out << "No skin.xml in " << skin_dir << "\n";
        return kNoSkin;
    }

    QStringList skipped;
    const QList<tcSkinPackItem> items = collect_skin_files(skin_dir, images_dir, &skipped);
    for (const QString &name : std::as_const(skipped))
        out << "Skipped (name not allowed in an archive): " << name << "\n";

    QString error;
    if (!write_skin_archive(archive, items, &error)) {
        out << "Failed: " << error << "\n";
        return kWriteFailed;
    }
    for (const tcSkinPackItem &item : items)
        out << "Packed " << QString::fromUtf8(item.name) << " from " << item.source << "\n";
    out << "Wrote " << items.size() << " files to " << archive << "\n";
    return kOk;
}
