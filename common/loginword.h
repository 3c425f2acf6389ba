#pragma once
// The log-in word: the 32-bit value sent in place of a password. Only the
// word ever leaves this function; callers must not keep the password text.
// Pure and thread safe.

#include <cstdint>
#include <string_view>
#include <zlib.h>

namespace rn38 {

// CRC-32 (reflected IEEE 802.3, start 0xFFFFFFFF, complemented) over the
// password's bytes. The empty password gives 0.
inline uint32_t loginWord(std::string_view password)
{
    if (password.empty())
        return 0;
    return static_cast<uint32_t>(
        ::crc32(0L, reinterpret_cast<const Bytef *>(password.data()), static_cast<uInt>(password.size())));
}

} // namespace rn38
