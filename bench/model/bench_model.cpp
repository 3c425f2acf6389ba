// Benchmarks of the pure model: the settings summary (target <= 5 us per map)
// and the value-to-position search (target <= 30 ns per call).
#include "model/tcparammap.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_SettingsCrc(benchmark::State &state)
{
    tcParamMap map;
    map.setBool(1000, 0, false, 0);
    map.setFloat(6006, 1, 700.0f, 0);
    for (auto _ : state) {
        uint32_t crc = 0, count = 0;
        map.settingsCrc(crc, count);
        benchmark::DoNotOptimize(crc);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_SettingsCrc);

static void BM_InputCrc(benchmark::State &state)
{
    tcParamMap map;
    for (auto _ : state) {
        uint32_t crc = 0, count = 0;
        map.inputCrc(crc, count);
        benchmark::DoNotOptimize(crc);
    }
}
BENCHMARK(BM_InputCrc);

// positionOf on the 256-row Frequency table over a spread of values.
static void BM_PositionOfFrequency(benchmark::State &state)
{
    tcParamMap map;
    std::vector<float> values;
    for (int i = 0; i < 1024; ++i)
        values.push_back(15.0f + static_cast<float>((i * 7919) % 24000));
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.positionOf(6006, 1, values[k]));
        k = (k + 1) & 1023;
    }
}
BENCHMARK(BM_PositionOfFrequency);

// The same search on the Time table (another 256-row table, wide range).
static void BM_PositionOfTime(benchmark::State &state)
{
    tcParamMap map;
    std::vector<float> values;
    for (int i = 0; i < 1024; ++i)
        values.push_back(static_cast<float>((i * 104729) % 1000) * 1.01f);
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.positionOf(8005, 0, values[k]));
        k = (k + 1) & 1023;
    }
}
BENCHMARK(BM_PositionOfTime);

// setFloat: search plus the linked store (Stereo on, two channels).
static void BM_SetFloatLinked(benchmark::State &state)
{
    tcParamMap map;
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.setFloat(6006, 0, (k & 1) ? 1000.0f : 50.0f, 0));
        ++k;
    }
}
BENCHMARK(BM_SetFloatLinked);
