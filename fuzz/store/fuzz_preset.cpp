// Fuzzes the preset file reader. Whatever the bytes, reading must not crash and the counts
// must be those of the parameter table. The file the values are written to must read back
// as valid, and from then on writing and reading again is stable (same text). (The first
// write may still change on reading: a map whose Stereo was switched on after its channels
// differed is read back with both channels equal, since Stereo is the file's first line.)
#include "store/presetfile.h"
#include "store/tcpresetentry.h"

#include "model/tcparammap.h"

#include <cstdint>
#include <cstdlib>

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tcParamMap map;
    tcPresetEntry record;
    const int result = readPresetData(record, map, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (result != PRESET_OK && result != PRESET_INVALID_FILE_TYPE)
        std::abort();
    if (record.settingsCount != 206 || record.inputCount != 9 || record.used != (result == PRESET_OK ? 1 : 0))
        std::abort();

    tcParamMap again;
    tcPresetEntry back;
    if (readPresetData(back, again, formatPresetFile(record, map)) != PRESET_OK)
        std::abort();
    const QByteArray text = formatPresetFile(back, again);
    tcParamMap third;
    tcPresetEntry last;
    if (readPresetData(last, third, text) != PRESET_OK || formatPresetFile(last, third) != text)
        std::abort();
    return 0;
}
