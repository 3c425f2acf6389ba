// Boot request parsing on arbitrary datagrams: the first 6 bytes pick the MAC filter.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/tcbootpacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tcBoot::Mac mac{};
    if (size >= mac.size()) {
        std::memcpy(mac.data(), data, mac.size());
        data += mac.size();
        size -= mac.size();
    }
    if (size > tcBoot::kMaxPacket)
        size = tcBoot::kMaxPacket;
    if (tcBoot::isRequestFor({data, size}, mac)) {
        tcBoot::Settings s;
        s.mac = mac;
        const auto reply = tcBoot::buildReply(s);
        // A reply is never itself taken for a request.
        if (tcBoot::isRequestFor(reply, mac))
            __builtin_trap();
    }
    return 0;
}
