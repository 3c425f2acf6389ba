// Link benchmarks: the receive path (bytes -> frames -> map writes) for a stream of
// PARAM_VALUES, and fetching every occupied preset of a full table from rn38-sim.

#include "link/msgcodec.h"
#include "link/tcqtcp.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "store/tcpresettable.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Needed by posix_spawn below, which hands the simulator this process's environment.
extern char **environ;

namespace {

// Two full sets of live values that differ in every parameter, as PARAM_VALUES frames.
std::vector<uint8_t> liveStream(int repeats)
{
    // Map a is set to every raw minimum and map b to every raw maximum, on both channels. Stereo
    // is set to false in both and skipped in the loop, so it keeps that value.
    tcParamMap a, b;
    a.setBool(PID_STEREO, 0, false, ORIGIN_PROCESSOR);
    b.setBool(PID_STEREO, 0, false, ORIGIN_PROCESSOR);
    for (uint16_t id = tcParamMap::firstId(); id != PID_END; id = tcParamMap::nextId(id)) {
        if (id == PID_STEREO)
            continue;
        for (uint16_t ch = 0; ch < 2; ++ch) {
            a.setRaw(id, ch, a.getRawMin(id, ch), ORIGIN_PROCESSOR);
            b.setRaw(id, ch, b.getRawMax(id, ch), ORIGIN_PROCESSOR);
        }
    }
    // Collects every byte sent into one vector and reports the whole buffer as sent.
    struct Sink final : tcMsgSender
    {
        std::vector<uint8_t> bytes;
        int send(const uint8_t *p, int n) override
        {
            bytes.insert(bytes.end(), p, p + n);
            return n;
        }
    } sink;
    // Even i sends a and odd i sends b, so 64 repeats give 32 of each, every one as the live
    // preset.
    for (int i = 0; i < repeats; ++i) {
        sendParamsAsPreset(&sink, kLivePresetIndex, (i & 1) ? b : a);
    }
    return sink.bytes;
}

void BM_ReceiveParamValues(benchmark::State &state)
{
    // Holds the 64 sets that the records/s counter counts.
    const std::vector<uint8_t> stream = liveStream(64);
    tcParamMap live;
    tcParamFlags refresh;
    // What the main window's callback does on this thread: mark the refresh flags.
    live.setChangeCallback([&](uint16_t id, uint16_t ch, int origin) {
        if (origin != ORIGIN_USER)
            refresh.mark(id, ch);
    });
    // Only the live map is given; the other models are null.
    tcLinkModels models{&live, nullptr, nullptr, nullptr};
    // Each complete frame found by the assembler goes to dispatchToModels with models as its
    // context.
    tcMsgAssembler assembler(&dispatchToModels, &models);
    for (auto _ : state) {
        // The transport hands over at most 8192 bytes per read.
        for (std::size_t off = 0; off < stream.size(); off += 8192) {
            const std::size_t n = std::min<std::size_t>(8192, stream.size() - off);
            assembleBytes(assembler, std::span<const uint8_t>(stream.data() + off, n));
        }
        // Clearing the flags makes each iteration mark them starting from the same empty state.
        refresh.clearAll();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
    // kIsRate divides the 64 x 110 records counted per iteration by the elapsed time.
    state.counters["records/s"] =
        benchmark::Counter(double(state.iterations()) * 64.0 * 110.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReceiveParamValues);

// Reassembly alone, for comparison: frames are found and dispatched to nothing.
void BM_ReassembleOnly(benchmark::State &state)
{
    const std::vector<uint8_t> stream = liveStream(64);
    uint64_t frames = 0;
    // The context pointer is the frames counter, which each dispatched frame increments.
    tcMsgAssembler assembler([](void *c, std::span<const uint8_t>) { ++*static_cast<uint64_t *>(c); }, &frames);
    for (auto _ : state) {
        for (std::size_t off = 0; off < stream.size(); off += 8192)
            assembleBytes(assembler, std::span<const uint8_t>(stream.data() + off,
                                                              std::min<std::size_t>(8192, stream.size() - off)));
    }
    benchmark::DoNotOptimize(frames);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(BM_ReassembleOnly);

// ---- Fetching presets from the simulator ---------------------------------------------

struct Sim
{
    // pid stays -1 when no child was started, and port stays 0 when none was read; port 0 makes
    // the benchmark skip.
    pid_t pid = -1;
    int port = 0;
    Sim()
    {
        // The child's stdout goes to the pipe's write end, and the read end is closed in the
        // child.
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        std::string bin = RN38_BIN_DIR "/rn38-sim";
        // With port 0 the simulator chooses the port, which is read from its first output line.
        const char *argv[] = {bin.c_str(), "--quiet", "--full-table", "--address", "127.0.0.1", "--port", "0", nullptr};
        if (posix_spawn(&pid, bin.c_str(), &fa, nullptr, const_cast<char **>(argv), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        std::string line;
        char c;
        // Reads one byte at a time up to the first newline; the number after the last colon is the
        // port, so a line ending in ":40123" gives 40123.
        while (pid > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        const auto colon = line.rfind(':');
        if (colon != std::string::npos)
            port = std::atoi(line.c_str() + colon + 1);
    }
    // Sends SIGTERM and then reaps the child with waitpid.
    ~Sim()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int st = 0;
            ::waitpid(pid, &st, 0);
        }
    }
};

// The link callbacks change the flags only through set(), under m, with a notify; the benchmark
// thread blocks in wait() for a predicate over them.
struct Client final : tcLinkEvents
{
    tcParamMap live, grab;
    tcGlobalMap globals;
    tcPresetTable table;
    // Members are initialised in declaration order, so models takes the addresses of the maps and
    // table declared above it, and assembler takes models.
    tcLinkModels models{&live, &globals, &table, this};
    tcMsgAssembler assembler{&dispatchToModels, &models};
    std::mutex m;
    std::condition_variable cv;
    bool up = false, accepted = false, done = false;
    int summaries = 0;
    std::unique_ptr<tcQTcpClient> tcp;

    explicit Client(int port)
    {
        tcQTcpCallbacks cb;
        cb.context = this;
        cb.onData = [](void *c, const uint8_t *b, int n) { assembleBytes(static_cast<Client *>(c)->assembler, b, n); };
        // On every status change the assembler is asked to reset, then up records whether the
        // status is TCP_STATUS_UP.
        cb.onStatus = [](void *c, int s) {
            auto *self = static_cast<Client *>(c);
            self->assembler.requestReset();
            self->set([&] { self->up = s == TCP_STATUS_UP; });
        };
        tcp = std::make_unique<tcQTcpClient>("127.0.0.1", uint16_t(port), cb);
    }
    // tcp is released in the destructor body, before any member is destroyed.
    ~Client() override { tcp.reset(); }
    template <class F>
    void set(F f)
    {
        std::lock_guard l(m);
        f();
        cv.notify_all();
    }
    // The predicate is checked under the lock; returns false if it is still false after 10 s.
    bool wait(const std::function<bool()> &p)
    {
        std::unique_lock l(m);
        return cv.wait_for(l, std::chrono::seconds(10), p);
    }
    void loginResult(uint16_t r) override
    {
        set([&] { accepted = r == kLoginAccepted; });
    }
    void summaryChanged() override
    {
        set([&] { ++summaries; });
    }
    // The map that fetched presets are written into.
    tcParamMap *grabberMap() override { return &grab; }
    void grabDone() override
    {
        set([&] { done = true; });
    }
};

void BM_FetchAllPresetsFromSim(benchmark::State &state)
{
    // The Sim destructor stops the simulator on every return path below.
    Sim sim;
    if (sim.port == 0) {
        state.SkipWithError("rn38-sim did not start");
        return;
    }
    Client c(sim.port);
    if (!c.wait([&] { return c.up; })) {
        state.SkipWithError("no link");
        return;
    }
    sendLogin(c.tcp.get(), 0);
    // Waits for an accepted login and at least seven summary updates.
    if (!c.wait([&] { return c.accepted && c.summaries >= 7; })) {
        state.SkipWithError("no state");
        return;
    }
    int fetched = 0;
    for (auto _ : state) {
        // Scans all 132 rows and fetches only the occupied ones, one at a time: clear done, send
        // the fetch, and wait for grabDone.
        for (int i = 0; i < 132; ++i) {
            if (!c.table.row(i).isOccupied())
                continue;
            c.set([&] { c.done = false; });
            sendPresetFetch(c.tcp.get(), uint8_t(i));
            if (!c.wait([&] { return c.done; })) {
                state.SkipWithError("fetch timed out");
                return;
            }
            ++fetched;
        }
    }
    // The total fetched over all iterations divided by the iteration count, which is fixed at 5.
    state.counters["presets/run"] = double(fetched) / double(state.iterations());
}
BENCHMARK(BM_FetchAllPresetsFromSim)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
