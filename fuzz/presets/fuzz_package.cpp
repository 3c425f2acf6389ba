// Fuzzes preset package installation. Whatever the bytes, installing must not crash and
// must write nothing outside the new package folder below the favourites folder.
#include "store/tcfavorites.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return 0;
    const QString root = tmp.filePath("work/favorites");
    QDir().mkpath(root);
    const QString pkg = tmp.filePath("fuzz.pkg");
    {
        QFile f(pkg);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    tcFavorites fav(root, nullptr);
    QString folder;
    fav.installPackage(pkg, &folder);
    if (folder != "fuzz")
        std::abort();
    const QString inside = root + "/fuzz/";
    QDirIterator it(tmp.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f != pkg && !f.startsWith(inside))
            std::abort();
    }
    return 0;
}
