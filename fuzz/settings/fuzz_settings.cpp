// Fuzzes the settings file reader. Whatever the bytes, reading must not crash, and what
// was read must survive its own save format unchanged (write, read again, same text).
#include "common/tcinifile.h"

#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

QString scratchPath()
{
    static const QString path =
        QDir::tempPath() + QStringLiteral("/fuzz_settings_%1.ini").arg(QCoreApplication::applicationPid());
    return path;
}

void writeFile(const QByteArray &bytes)
{
    QFile f(scratchPath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    writeFile(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    QByteArray first;
    {
        tcIniFile ini(scratchPath());
        if (ini.isDirty())
            std::abort();
        first = ini.serialize();
        char buf[9];
        ini.getText("DEVICE", "name", "????????", buf, sizeof buf);
        (void)ini.getInt("OPTIONS", "ONLINE", 0);
    }
    writeFile(first);
    tcIniFile again(scratchPath());
    if (again.serialize() != first)
        std::abort();
    return 0;
}
