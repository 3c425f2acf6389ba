#pragma once
// Little-endian reads and writes of 16- and 32-bit words: the one set every wire and
// file format here uses (control messages, preset records, packages, skin archives).
// Pure; any thread.

#include <cstdint>

inline uint16_t getU16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t getU32(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void putU16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void putU32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// The same on character buffers (QByteArray::data() and the like).
inline uint16_t getU16(const char *p) { return getU16(reinterpret_cast<const uint8_t *>(p)); }
inline uint32_t getU32(const char *p) { return getU32(reinterpret_cast<const uint8_t *>(p)); }
inline void putU16(char *p, uint16_t v) { putU16(reinterpret_cast<uint8_t *>(p), v); }
inline void putU32(char *p, uint32_t v) { putU32(reinterpret_cast<uint8_t *>(p), v); }
