// Frame reassembly and dispatch of received control messages: any byte stream, cut into
// any chunks, must decode without reading past a frame or crashing.

#include "link/msgcodec.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "store/tcpresettable.h"

#include <cstddef>
#include <cstdint>

namespace {

struct Sink final : tcLinkEvents
{
    tcParamMap grab;
    uint64_t seen = 0;
    void storeVersion(const tcVersionInfo &v) override { seen += v.major + uint8_t(v.text1[0]); }
    void loginResult(uint16_t r) override { seen += r; }
    void summaryChanged() override { ++seen; }
    void flashReply(const tcFlashReply &r) override { seen += r.text.size(); }
    tcParamMap *grabberMap() override { return &grab; }
    void grabDone() override { ++seen; }
    void presetEntryArrived(int i) override { seen += uint64_t(i); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    static tcParamMap live;
    static tcGlobalMap globals;
    static tcPresetTable table;
    static Sink sink;
    static tcLinkModels models{&live, &globals, &table, &sink};

    tcMsgAssembler a(&dispatchToModels, &models);
    // The first byte picks the chunk size, so the same frames are also cut differently.
    if (size == 0)
        return 0;
    const std::size_t chunk = std::size_t(data[0] % 64) + 1;
    std::size_t off = 1;
    while (off < size) {
        const std::size_t n = std::min(chunk, size - off);
        assembleBytes(a, std::span<const uint8_t>(data + off, n));
        off += n;
        if (data[0] & 0x80)
            a.requestReset();
    }
    return 0;
}
