// Boot packets of the IP assignment protocol: "GRANBELLBOOTSRVR", then items of u8 type,
// u16 big-endian length and value. Pure functions over bytes, no I/O; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tcBoot {

constexpr uint16_t kPort = 2898;
constexpr std::size_t kMagicLen = 16;
constexpr std::size_t kReplyLen = 70;
constexpr std::size_t kMaxPacket = 1500;

using Mac = std::array<uint8_t, 6>;
using Ipv4 = std::array<uint8_t, 4>; // network byte order: first octet first

struct Settings
{
    Mac mac{};
    Ipv4 ipAddress{};
    Ipv4 subnet{};
    Ipv4 gateway{};
    std::array<char, 8> name{}; // zero padded
};

// True when `packet` is a well-formed boot request (type 0 = 0, type 1 = 8) from `mac`.
bool isRequestFor(std::span<const uint8_t> packet, const Mac &mac);

// The 70-byte reply carrying the new settings.
std::array<uint8_t, kReplyLen> buildReply(const Settings &s);

} // namespace tcBoot
