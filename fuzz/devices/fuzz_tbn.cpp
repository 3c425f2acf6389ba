// Firmware image header parsing on arbitrary bytes, through both readers.
#include <cstddef>
#include <cstdint>

#include <QBuffer>

#include "link/tctbnheader.h"

// Parses the same bytes twice, from a span and through a read-only QBuffer over them without
// copying, and traps when the two readers differ in completeness, signature, AP version or build
// date.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const tcTbnHeader a = parseTbnHeader(std::span<const char>(reinterpret_cast<const char *>(data), size));
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    const tcTbnHeader b = parseTbnHeader(buf);
    if (a.complete != b.complete || a.signature != b.signature || a.apVersion != b.apVersion
        || a.buildDate != b.buildDate)
        __builtin_trap();
    return 0;
}
