// The live maps are written from the receive thread and the GUI thread at
// once (the maps' thread contract). Run under ThreadSanitizer by scripts/tsan.
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kIterations = 20000;
thread_local int t_origin = -1; // the origin the current thread sets with

const uint16_t kIds[] = {2002, 3003, 4002, 6006, 8004, 9004, 9005, 2008, 3000, 8512, 2004, 9011};

} // namespace

// Two writers (origin 0 and origin 1) hammer the same (id, channel) slots
// with setRaw while a reader takes flags and reads values. Each change must be
// reported exactly once, on the thread that made it.
TEST(ParamMapThread, SetRawAndFlagsFromTwoThreads)
{
    tcParamMap map;
    tcParamFlags send, refresh;
    std::atomic<int> callbacks[2] = {0, 0};
    std::atomic<int> wrongThread{0};
    map.setBool(1000, 0, false, 0); // Stereo off: one change, one report
    map.setChangeCallback([&](uint16_t id, uint16_t ch, int origin) {
        if (origin != t_origin)
            wrongThread.fetch_add(1);
        callbacks[origin].fetch_add(1);
        (origin == 0 ? send : refresh).mark(id, ch);
    });

    std::atomic<bool> done{false};
    auto writer = [&](int origin, int *changes) {
        t_origin = origin;
        for (int i = 0; i < kIterations; ++i) {
            const uint16_t id = kIds[static_cast<std::size_t>(i) % std::size(kIds)];
            const auto ch = static_cast<uint16_t>((i / 7) & 1);
            const int raw = origin == 0 ? (i * 13) % 256 : (i * 29 + 5) % 256;
            if (map.setRaw(id, ch, raw, origin))
                ++*changes;
            if (i % 64 == 0)
                (origin == 0 ? send : refresh).clear(id, ch);
        }
    };
    int changesA = 0, changesB = 0;
    std::thread gui(writer, 0, &changesA);
    std::thread receive(writer, 1, &changesB);
    std::thread reader([&] {
        while (!done.load()) {
            for (uint16_t id : kIds)
                for (uint16_t ch = 0; ch < 2; ++ch) {
                    refresh.take(id, ch);
                    send.isMarked(id, ch);
                    const int32_t raw = map.getRaw(id, ch);
                    EXPECT_GE(raw, map.getRawMin(id, ch));
                    EXPECT_LE(raw, map.getRawMax(id, ch));
                    (void)map.formatLabel(id, ch);
                }
            uint32_t crc, count;
            map.settingsCrc(crc, count);
        }
    });
    gui.join();
    receive.join();
    done.store(true);
    reader.join();

    EXPECT_EQ(wrongThread.load(), 0);
    EXPECT_EQ(callbacks[0].load(), changesA);
    EXPECT_EQ(callbacks[1].load(), changesB);
    EXPECT_GT(changesA + changesB, 0);
}

// With the Stereo link on, a third thread toggles Stereo while two writers set
// values; every reported change is counted and all values stay in range.
TEST(ParamMapThread, StereoLinkUnderContention)
{
    tcParamMap map;
    std::atomic<int> reports{0};
    map.setChangeCallback([&](uint16_t, uint16_t, int) { reports.fetch_add(1); });
    std::atomic<bool> done{false};
    auto writer = [&](int origin) {
        for (int i = 0; i < kIterations; ++i)
            map.setFloat(6006, static_cast<uint16_t>(i & 1), static_cast<float>(20 + (i * 37) % 20000), origin);
    };
    std::thread a(writer, 0), b(writer, 1);
    std::thread toggler([&] {
        for (int i = 0; !done.load(); ++i)
            map.setBool(1000, 0, (i & 1) != 0, 2);
    });
    a.join();
    b.join();
    done.store(true);
    toggler.join();
    for (uint16_t ch = 0; ch < 2; ++ch) {
        EXPECT_GE(map.getRaw(6006, ch), 8);
        EXPECT_LE(map.getRaw(6006, ch), 249);
    }
    EXPECT_GT(reports.load(), 0);
}

TEST(GlobalMapThread, SetAndFlagsFromTwoThreads)
{
    tcGlobalMap map;
    tcGlobalFlags send, refresh;
    std::atomic<int> callbacks[2] = {0, 0};
    std::atomic<int> wrongThread{0};
    map.setChangeCallback([&](uint16_t id, int origin) {
        if (origin != t_origin)
            wrongThread.fetch_add(1);
        callbacks[origin].fetch_add(1);
        (origin == 0 ? send : refresh).mark(id);
    });
    auto writer = [&](int origin, int *changes) {
        t_origin = origin;
        uint16_t id = tcGlobalMap::firstGlobal();
        for (int i = 0; i < kIterations; ++i) {
            if (map.setInt(id, (i * (origin + 3)) % 7, origin))
                ++*changes;
            (origin == 0 ? refresh : send).take(id);
            id = tcGlobalMap::nextGlobal(id, false);
            if (id == 65535)
                id = tcGlobalMap::firstGlobal();
        }
    };
    int changesA = 0, changesB = 0;
    std::thread a(writer, 0, &changesA), b(writer, 1, &changesB);
    for (int i = 0; i < 2000; ++i)
        (void)map.formatGlobal(GID_DELAY);
    a.join();
    b.join();
    EXPECT_EQ(wrongThread.load(), 0);
    EXPECT_EQ(callbacks[0].load(), changesA);
    EXPECT_EQ(callbacks[1].load(), changesB);
}
