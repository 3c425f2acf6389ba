#pragma once
// Global map: the processor's 35 system items by id, and the
// global dirty-flag set. Owner: the main window (one live map, two flag sets).
// Thread contract: every item and flag is its own std::atomic; getters,
// setters and flag operations are thread safe and non-blocking. A setter
// calls the change callback once per changed value on the calling thread.
// setChangeCallback() must be called before the map is shared between threads.

#include "modeltypes.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct tcGlobalRow
{
    uint16_t id;
    uint8_t kind;     // KIND_INT or KIND_BOOL
    const char *name; // 8 characters, blank padded
    int32_t initial;
};

inline constexpr std::size_t kGlobalCount = 35;
inline constexpr std::size_t kGlobalSentCount = 19; // items without the navigation ones

// Every item in iteration order: 1000, 1001, 1002, 2000, 3000..3003,
// 5000..5004, 9000, 6000, 7000, 8000..8013, 1006..1010.
inline constexpr std::array<tcGlobalRow, kGlobalCount> kGlobalTable = {{
    {GID_PASSWORD, 2, "PASSWORD", 0}, {GID_LOCKED, 3, "LOCKED  ", 0},   {GID_ACCESS, 2, "ACCESS  ", 0},
    {GID_INFOLLOW, 3, "INFOLLOW", 0}, {GID_SAMPRATE, 2, "SAMPRATE", 1}, {GID_AUTORATE, 3, "AUTORATE", 1},
    {GID_PH_PWR_A, 3, "PH PWR A", 0}, {GID_PH_PWR_B, 3, "PH PWR B", 0}, {GID_BYPASS_A, 3, "BYPASS A", 0},
    {GID_BYPASS_B, 3, "BYPASS B", 0}, {GID_DELAY, 2, "DELAY   ", 0},    {GID_DELYFEED, 3, "DELYFEED", 1},
    {GID_AES_MONO, 3, "AES MONO", 0}, {GID_ACT_PRST, 2, "ACT_PRST", 0}, {GID_ACT_CHN, 2, "ACT_CHN ", 0},
    {GID_ACT_BTN, 2, "ACT_BTN ", -1}, {8000, 2, "ACT_PG0 ", 0},         {8001, 2, "ACT_PG1 ", 0},
    {8002, 2, "ACT_PG2 ", 0},         {8003, 2, "ACT_PG3 ", 0},         {8004, 2, "ACT_PG4 ", 0},
    {8005, 2, "ACT_PG5 ", 0},         {8006, 2, "ACT_PG6 ", 0},         {8007, 2, "ACT_PG7 ", 0},
    {8008, 2, "ACT_PG8 ", 0},         {8009, 2, "ACT_PG9 ", 0},         {8010, 2, "ACT_PG10", 0},
    {8011, 2, "ACT_PG11", 0},         {8012, 2, "ACT_PG12", 0},         {8013, 2, "ACT_PG13", 0},
    {GID_OSCOPE, 3, "OSCOPE  ", 0},   {GID_MAP_STRM, 2, "MAP_STRM", 0}, {GID_UCRC, 2, "UCRC    ", 0},
    {GID_RCRC, 2, "RCRC    ", 0},     {GID_RFLAGS, 2, "RFLAGS  ", 0},
}};

// Index of `id` in kGlobalTable (0..34), or -1.
int globalIndex(uint16_t id);
// True for the front-panel navigation items 6000, 7000, 8000..8013.
bool isNavigationGlobal(uint16_t id);
// The item's 8-character name; "????????" outside the list.
const char *globalName(uint16_t id);

// Change callback: (id, origin), once per changed value, on the setting thread.
using tcGlobalChangeFn = std::function<void(uint16_t id, int origin)>;

class tcGlobalMap
{
public:
    tcGlobalMap(); // every item at its initial value, no callback
    tcGlobalMap(const tcGlobalMap &) = delete;
    tcGlobalMap &operator=(const tcGlobalMap &) = delete;

    static int kindOf(uint16_t id); // 2, 3; -1 outside the list
    static uint16_t firstGlobal();  // 1000
    // The next item in iteration order; with skipNavigation the items 6000,
    // 7000 and 8000..8013 are passed over. 65535 after the last / outside the list.
    static uint16_t nextGlobal(uint16_t id, bool skipNavigation = false);

    // Getters return 0 / false outside the list. getInt of a bool item gives
    // 0/1; getBool of an int item gives value != 0. Setters store without
    // clamping (a bool item stores value != 0), call the callback if the value
    // changed, and return whether it did. Ids outside the list are ignored.
    int32_t getInt(uint16_t id) const;
    bool setInt(uint16_t id, int32_t value, int origin);
    bool getBool(uint16_t id) const;
    bool setBool(uint16_t id, bool value, int origin);

    // DELAY's text ("OFF     ", "%4d.%dmS", "10.0000S"); other int items "%d",
    // bool items "In"/"Out"; "????????" outside the list.
    std::string formatGlobal(uint16_t id) const;
    void formatGlobal(uint16_t id, char (&out)[9]) const; // first 8 characters, NUL-terminated

    // Copies PH PWR and BYPASS of channel `from` to `to` (origin 0); both must
    // be 0 or 1 and differ, else nothing happens.
    void copyChannelGlobals(int from, int to);

    void setChangeCallback(tcGlobalChangeFn fn);

private:
    bool store(int index, uint32_t value, int origin);

    tcGlobalChangeFn m_callback;
    std::array<std::atomic<uint32_t>, kGlobalCount> m_values; // by globalIndex()
};

// One atomic byte per global id, 35 in all. Thread safe, non-blocking.
class tcGlobalFlags
{
public:
    tcGlobalFlags();
    void mark(uint16_t id);
    void clear(uint16_t id);
    bool isMarked(uint16_t id) const;
    bool take(uint16_t id); // clear and return whether it was marked (atomic)
    void clearAll();
    bool anyMarked() const;

private:
    std::array<std::atomic<uint8_t>, kGlobalCount> m_flags;
};
