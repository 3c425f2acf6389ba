#pragma once
// The named constants shared by the model, the link and their users: value kinds,
// change origins, global ids and log-in results. Plain constants; no state.

#include <cstdint>

// Value kinds, as stored in the tables and returned by kind() / kindOf().
enum : int { KIND_FLOAT = 1, KIND_INT = 2, KIND_BOOL = 3 };

// Change origins passed to every setter and on to the change callbacks.
enum : int { ORIGIN_USER = 0, ORIGIN_PROCESSOR = 1, ORIGIN_BOTH = 2 };

// Global ids: their own id space (1000 here is PASSWORD, not Stereo).
enum tcGlobalId : uint16_t {
    GID_PASSWORD = 1000,
    GID_LOCKED = 1001,
    GID_ACCESS = 1002,
    GID_OSCOPE = 1006,
    GID_MAP_STRM = 1007,
    GID_UCRC = 1008,
    GID_RCRC = 1009,
    GID_RFLAGS = 1010,
    GID_INFOLLOW = 2000,
    GID_SAMPRATE = 3000, // 0 = 44.1 kHz, 1 = 48 kHz
    GID_AUTORATE = 3001,
    GID_PH_PWR_A = 3002,
    GID_PH_PWR_B = 3003,
    GID_BYPASS_A = 5000,
    GID_BYPASS_B = 5001,
    GID_DELAY = 5002, // tenths of a millisecond
    GID_DELYFEED = 5003,
    GID_AES_MONO = 5004,
    GID_ACT_CHN = 6000, // navigation items 6000, 7000, 8000..8013
    GID_ACT_BTN = 7000,
    GID_ACT_PG0 = 8000, // ACT_PGn = 8000 + n, n = 0..13
    GID_ACT_PG13 = 8013,
    GID_ACT_PRST = 9000,
    GID_END = 65535,
};

// The processor's answer to LOGIN.
inline constexpr uint16_t kLoginAccepted = 2;
inline constexpr uint16_t kLoginRejected = 3;
