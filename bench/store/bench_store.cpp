// Preset file costs: read one file (target 50 us), write one (target 100 us without the
// flush to disk: measured on a RAM file system, where the flush costs nothing), and the
// same write on the build folder's disk with its flush, for reference.
#include "store/presetfile.h"
#include "store/tcpresetentry.h"

#include "model/tcparammap.h"

#include <random>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void fill(tcParamMap &map)
{
    // The fixed seed gives every run the same values.
    std::mt19937 rng(1);
    map.setBool(PID_STEREO, 0, false, ORIGIN_USER);
    // Starts after the first id and sets each channel to a raw value from 0 to 255.
    for (uint16_t id = tcParamMap::nextId(tcParamMap::firstId()); id != PID_END; id = tcParamMap::nextId(id))
        for (uint16_t ch = 0; ch < 2; ++ch)
            map.setRaw(id, ch, int32_t(rng() % 256), ORIGIN_USER);
}

// /dev/shm is a RAM-backed tmpfs on Linux; otherwise the system temp folder is used.
QString ramFolder() { return QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath(); }

void BM_ReadPresetFile(benchmark::State &state)
{
    QTemporaryDir dir(ramFolder() + "/bench_store_XXXXXX");
    tcParamMap source;
    fill(source);
    tcPresetEntry rec;
    rec.setName("BENCH");
    const QString file = dir.filePath("b.rn38");
    writePresetFile(rec, source, file);
    // Each iteration reads into a new map and entry, so their construction is timed as well.
    for (auto _ : state) {
        tcParamMap map;
        tcPresetEntry e;
        benchmark::DoNotOptimize(readPresetFile(e, map, file));
    }
}
BENCHMARK(BM_ReadPresetFile)->Unit(benchmark::kMicrosecond);

void BM_ReadPresetFileIntoExistingMap(benchmark::State &state)
{
    QTemporaryDir dir(ramFolder() + "/bench_store_XXXXXX");
    tcParamMap source;
    fill(source);
    tcPresetEntry rec;
    const QString file = dir.filePath("b.rn38");
    writePresetFile(rec, source, file);
    // The map is reused across iterations, so only the entry and the read are timed.
    tcParamMap map;
    for (auto _ : state) {
        tcPresetEntry e;
        benchmark::DoNotOptimize(readPresetFile(e, map, file));
    }
}
BENCHMARK(BM_ReadPresetFileIntoExistingMap)->Unit(benchmark::kMicrosecond);

// Times only building the file contents, with no file system access.
void BM_FormatPresetFile(benchmark::State &state)
{
    tcParamMap map;
    fill(map);
    tcPresetEntry rec;
    for (auto _ : state)
        benchmark::DoNotOptimize(formatPresetFile(rec, map));
}
BENCHMARK(BM_FormatPresetFile)->Unit(benchmark::kMicrosecond);

void writeBench(benchmark::State &state, const QString &folder)
{
    QTemporaryDir dir(folder + "/bench_store_XXXXXX");
    tcParamMap map;
    fill(map);
    tcPresetEntry rec;
    rec.setName("BENCH");
    const QString file = dir.filePath("b.rn38");
    // Each iteration overwrites the same file.
    for (auto _ : state)
        benchmark::DoNotOptimize(writePresetFile(rec, map, file));
}

void BM_WritePresetFileRam(benchmark::State &state) { writeBench(state, ramFolder()); }
BENCHMARK(BM_WritePresetFileRam)->Unit(benchmark::kMicrosecond);

void BM_WritePresetFileDiskWithFlush(benchmark::State &state) { writeBench(state, QStringLiteral(RN38_BIN_DIR)); }
// The folder is on the build disk, and each write includes its flush, so the run is fixed at 200
// iterations.
BENCHMARK(BM_WritePresetFileDiskWithFlush)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
