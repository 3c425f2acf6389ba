/*
 * Parses and builds boot-protocol datagrams: a 16-byte magic, then items, each a type byte, a
 * two-byte big-endian length and that many value bytes. isRequestFor walks every item with bounds
 * checks and accepts only a request carrying the request kind, the address format and the given
 * MAC. buildReply writes a fixed item sequence into a 70-byte array through Writer.
 */
#include "tcbootpacket.h"

#include <algorithm>
#include <cstring>

namespace tcBoot {
namespace {
constexpr char kMagic[] = "GRANBELLBOOTSRVR";
// sizeof counts the terminating NUL, hence the -1; this keeps memcmp and memcpy of kMagicLen bytes
// covering exactly the magic text.
static_assert(sizeof(kMagic) - 1 == kMagicLen);

enum : uint8_t {
    ItemKind = 0,
    ItemFormat = 1,
    ItemName = 2,
    ItemMac = 3,
    ItemAddress = 4,
    ItemSubnet = 5,
    ItemOption = 6,
    ItemGateway = 24,
};
constexpr uint8_t kKindRequest = 0;
constexpr uint8_t kKindReply = 1;
constexpr uint8_t kAddressFormat = 8;

// Appends with no bounds check, so buildReply's items must fit kReplyLen: 16 magic + kind 4 +
// format 4 + MAC 9 + address 7 + subnet 7 + gateway 7 + option 5 + name 11 = 70 exactly.
struct Writer
{
    std::array<uint8_t, kReplyLen> &buf;
    std::size_t pos = 0;
    void item(uint8_t type, std::span<const uint8_t> value)
    {
        buf[pos++] = type;
        // High byte first, so a length of 6 is written as 00 06.
        buf[pos++] = uint8_t(value.size() >> 8);
        buf[pos++] = uint8_t(value.size() & 0xFF);
        std::memcpy(buf.data() + pos, value.data(), value.size());
        pos += value.size();
    }
};
} // namespace

bool isRequestFor(std::span<const uint8_t> p, const Mac &mac)
{
    if (p.size() < kMagicLen || std::memcmp(p.data(), kMagic, kMagicLen) != 0)
        return false;
    bool haveKind = false, haveFormat = false, haveMac = false;
    std::size_t pos = kMagicLen;
    while (pos < p.size()) {
        // pos is below size here, so the subtraction cannot wrap; a truncated item header or a
        // value running past the end rejects the whole packet.
        if (p.size() - pos < 3)
            return false;
        const uint8_t type = p[pos];
        const std::size_t len = (std::size_t(p[pos + 1]) << 8) | p[pos + 2];
        pos += 3;
        if (p.size() - pos < len)
            return false;
        const auto value = p.subspan(pos, len);
        pos += len;
        // Items of other types or lengths are skipped, so a MAC item not 6 bytes long is ignored
        // rather than rejected; a kind or format item with a wrong value rejects at once.
        if (type == ItemKind && len == 1) {
            if (value[0] != kKindRequest)
                return false;
            haveKind = true;
        } else if (type == ItemFormat && len == 1) {
            if (value[0] != kAddressFormat)
                return false;
            haveFormat = true;
        } else if (type == ItemMac && len == mac.size()) {
            if (!std::equal(value.begin(), value.end(), mac.begin()))
                return false;
            haveMac = true;
        }
    }
    // All three items must be present; a packet holding only the magic is refused.
    return haveKind && haveFormat && haveMac;
}

std::array<uint8_t, kReplyLen> buildReply(const Settings &s)
{
    std::array<uint8_t, kReplyLen> buf{};
    std::memcpy(buf.data(), kMagic, kMagicLen);
    Writer w{buf, kMagicLen};
    const uint8_t kind = kKindReply, format = kAddressFormat;
    const uint8_t option[2] = {0, 0};
    w.item(ItemKind, {&kind, 1});
    // The name item carries all 8 bytes of the field, its zero padding included.
    w.item(ItemFormat, {&format, 1});
    w.item(ItemMac, s.mac);
    w.item(ItemAddress, s.ipAddress);
    w.item(ItemSubnet, s.subnet);
    w.item(ItemGateway, s.gateway);
    w.item(ItemOption, option);
    w.item(ItemName, std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(s.name.data()), s.name.size()));
    return buf;
}

} // namespace tcBoot
