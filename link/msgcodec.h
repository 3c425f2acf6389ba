#pragma once
// Control-link message codec: frame reassembly, dispatch of received messages into
// the shared models, and a builder for every message either side sends. Pure: bytes
// in, decoded messages or model writes out; it never touches a socket.
// Threads: assembleBytes/dispatchMessage run on the link's receive thread; the
// builders and send* helpers run on the caller's thread (the GUI thread).

#include "common/byteorder.h"
#include "model/modeltypes.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

class tcParamMap;
class tcParamFlags;
class tcGlobalMap;
class tcGlobalFlags;
class tcPresetTable;
struct tcPresetEntry;

// ---- Frame constants ---------------------------------------------------------

inline constexpr uint8_t kMsgMagicByte = 0xA5;
inline constexpr std::size_t kMsgHeaderSize = 6; // magic, length, code
inline constexpr uint16_t kMsgMinLength = 5;     // smallest length a receiver accepts
inline constexpr uint16_t kMsgMaxLength = 2048;  // largest length a receiver accepts

enum class tcMsgCode : uint16_t {
    VERSION_QUERY = 1,
    VERSION_INFO = 2,
    PRESET_FETCH = 3,
    PARAM_VALUES = 4,
    PRESET_ENTRIES = 6,
    PRESET_NAME = 7,
    PRESET_CLEAR = 8,
    PRESET_TAKE = 10,
    METER_START = 11,
    GLOBAL_VALUES = 15,
    PRESET_LOCK = 16,
    FLASH_BLOCK = 17,
    FLASH_REPLY = 18,
    LOGIN = 20,
    PING = 21,
};

// Fixed length of every message of `code` as sent (header included); 0 for codes that
// have no fixed length (VERSION_INFO: 44 or 108; FLASH_REPLY: variable) or are unknown.
constexpr uint16_t msgFixedLength(tcMsgCode code)
{
    switch (code) {
    case tcMsgCode::VERSION_QUERY: return 6;
    case tcMsgCode::PRESET_FETCH: return 8;
    case tcMsgCode::PARAM_VALUES: return 1200;
    case tcMsgCode::PRESET_ENTRIES: return 728;
    case tcMsgCode::PRESET_NAME: return 16;
    case tcMsgCode::PRESET_CLEAR: return 10;
    case tcMsgCode::PRESET_TAKE: return 8;
    case tcMsgCode::METER_START: return 10;
    case tcMsgCode::GLOBAL_VALUES: return 800;
    case tcMsgCode::PRESET_LOCK: return 8;
    case tcMsgCode::FLASH_BLOCK: return 1036;
    case tcMsgCode::LOGIN: return 12;
    case tcMsgCode::PING: return 6;
    default: return 0;
    }
}

inline constexpr uint16_t kVersionInfoShortLength = 44;
inline constexpr uint16_t kVersionInfoLongLength = 108;
inline constexpr std::size_t kVersionTextSize = 32;
inline constexpr uint16_t kFlashReplyLength = 80; // as the simulator sends it
inline constexpr std::size_t kFlashReplyTextMax = kFlashReplyLength - 14 - 1;

inline constexpr std::size_t kParamRecordSize = 12;
inline constexpr std::size_t kParamRecordsMax = 99;
inline constexpr std::size_t kParamRecordsOffset = 12;
inline constexpr std::size_t kGlobalRecordSize = 8;
inline constexpr std::size_t kGlobalRecordsMax = 99;
inline constexpr std::size_t kGlobalRecordsOffset = 8;
inline constexpr std::size_t kPresetRecordSize = 36;
inline constexpr std::size_t kPresetRecordsMax = 20;
inline constexpr std::size_t kPresetRecordsOffset = 8;
inline constexpr std::size_t kFlashDataMax = 1024;
inline constexpr std::size_t kPresetSlots = 132;
inline constexpr uint8_t kLivePresetIndex = 255; // PARAM_VALUES index of the live settings

// ---- Little-endian helpers ---------------------------------------------------

float getF32(const uint8_t *p);
void putF32(uint8_t *p, float v);

// ---- One message -------------------------------------------------------------

// A message being built or sent: a zeroed buffer and its length. Builders fill the
// code and payload; finishFrame() writes the magic and the length.
struct tcMsgFrame
{
    std::array<uint8_t, kMsgMaxLength> bytes{};
    uint16_t length = 0;

    tcMsgFrame() = default;
    // Zeroed frame of `len` bytes with `code` at offset 4 (magic and length written too).
    tcMsgFrame(tcMsgCode code, uint16_t len);

    uint8_t *payload() { return bytes.data() + kMsgHeaderSize; }
    std::span<const uint8_t> span() const { return {bytes.data(), length}; }
};

// Writes A5 A5 and the little-endian length into the first four bytes.
void finishFrame(tcMsgFrame &frame);

// Where finished messages go: the transport (tcQTcp), or a recorder in tests.
class tcMsgSender
{
public:
    virtual ~tcMsgSender() = default;
    // Sends `count` bytes; returns the count sent or -1. May be called on any thread.
    virtual int send(const uint8_t *bytes, int count) = 0;
};

// Finishes the frame and hands it to `sender`. With no sender nothing is sent and
// -1 is returned; that is not an error for the callers.
int sendMessage(tcMsgSender *sender, tcMsgFrame &frame);

// ---- Builders: one message each ----------------------------------------------

tcMsgFrame buildVersionQuery();
tcMsgFrame buildPresetFetch(uint8_t index);
tcMsgFrame buildPresetName(uint8_t index, std::string_view name); // at most 8 characters
tcMsgFrame buildPresetClear(uint16_t first, uint16_t count);
tcMsgFrame buildPresetTake(uint8_t index);
tcMsgFrame buildMeterStart(uint16_t udpPort, uint8_t streamNumber);
tcMsgFrame buildPresetLock(uint8_t index, uint8_t value);
// `data` holds at most 1024 bytes; more is cut to 1024.
tcMsgFrame buildFlashBlock(uint16_t number, uint16_t count, std::span<const uint8_t> data);
tcMsgFrame buildLogin(uint32_t passwordWord);
tcMsgFrame buildPing();
// Processor side (simulator, tests).
tcMsgFrame buildLoginResult(uint16_t result);
// 108 bytes with all three texts, or 44 bytes with text 1 only when `shortForm`.
tcMsgFrame buildVersionInfo(uint16_t major, uint16_t minor, uint16_t build, std::string_view text1,
                            std::string_view text2, std::string_view text3, bool shortForm = false);
tcMsgFrame buildFlashReply(uint16_t number, uint16_t count, uint16_t status, std::string_view text);

// PARAM_VALUES writer: header set by the constructor, records appended in order.
class tcParamValuesBuilder
{
public:
    tcParamValuesBuilder(uint8_t presetIndex, uint8_t part, uint8_t partCount);
    bool full() const { return m_records >= kParamRecordsMax; }
    uint16_t records() const { return m_records; }
    // Appends (id, ch0 value, ch1 value) in the wire form of `kind` (1 float, 2 int,
    // 3 bool). Returns false when already full.
    bool addFloat(uint16_t id, float v0, float v1);
    bool addInt(uint16_t id, int32_t v0, int32_t v1);
    bool addBool(uint16_t id, bool v0, bool v1);
    // Appends a record for `id` read from `map` according to its kind; false for an
    // unknown id or when full.
    bool addFromMap(uint16_t id, const tcParamMap &map);
    tcMsgFrame &frame() { return m_frame; }

private:
    uint8_t *next();
    tcMsgFrame m_frame;
    uint16_t m_records = 0;
};

// GLOBAL_VALUES writer.
class tcGlobalValuesBuilder
{
public:
    tcGlobalValuesBuilder();
    bool full() const { return m_records >= kGlobalRecordsMax; }
    uint16_t records() const { return m_records; }
    bool addInt(uint16_t id, int32_t v);
    bool addBool(uint16_t id, bool v);
    bool addFromMap(uint16_t id, const tcGlobalMap &map);
    tcMsgFrame &frame() { return m_frame; }

private:
    tcMsgFrame m_frame;
    uint16_t m_records = 0;
};

// PRESET_ENTRIES writer.
class tcPresetEntriesBuilder
{
public:
    tcPresetEntriesBuilder();
    bool full() const { return m_records >= kPresetRecordsMax; }
    uint16_t records() const { return m_records; }
    bool add(int index, const tcPresetEntry &entry);
    tcMsgFrame &frame() { return m_frame; }

private:
    tcMsgFrame m_frame;
    uint16_t m_records = 0;
};

// ---- Senders: the operations the program (or the simulator) calls -----------

void sendVersionQuery(tcMsgSender *s);
void sendPresetFetch(tcMsgSender *s, uint8_t index);
// Every id marked on either channel in `sendFlags`, both marks cleared, 99 records per
// message, each message index 255, part 1 of 1.
void sendDirtyParams(tcMsgSender *s, const tcParamMap &live, tcParamFlags &sendFlags);
// Every id of `map` into preset slot `index` (255: as live values), in numbered parts.
void sendParamsAsPreset(tcMsgSender *s, uint8_t index, const tcParamMap &map);
void sendPresetEntry(tcMsgSender *s, uint8_t index, const tcPresetEntry &entry);
// Entries first .. first+count-1 (nothing if count is 0 or the range passes 132),
// optionally only the used ones, 20 records per message.
void sendPresetEntries(tcMsgSender *s, const tcPresetTable &table, int first, int count, bool usedOnly);
void sendPresetName(tcMsgSender *s, uint8_t index, std::string_view name);
void sendPresetClear(tcMsgSender *s, uint16_t first, uint16_t count);
void sendPresetTake(tcMsgSender *s, uint8_t index);
void sendMeterStart(tcMsgSender *s, uint16_t udpPort, uint8_t streamNumber);
// With `flags`, only the marked globals (marks cleared); without, every global.
// `skipNavigation` passes over the front-panel navigation items (the program's mode).
void sendGlobals(tcMsgSender *s, const tcGlobalMap &map, tcGlobalFlags *flags, bool skipNavigation = true);
void sendPresetLock(tcMsgSender *s, uint8_t index, uint8_t value);
void sendFlashBlock(tcMsgSender *s, uint16_t number, uint16_t count, uint16_t length, const uint8_t *data);
void sendLogin(tcMsgSender *s, uint32_t passwordWord);
void sendPing(tcMsgSender *s);

// ---- Reassembly --------------------------------------------------------------

// Called once per complete frame; the span is valid only during the call.
using tcMsgDispatchFn = void (*)(void *context, std::span<const uint8_t> frame);

// Frame reassembler. The length field is checked before any payload is buffered; a bad
// length drops back to hunting for the next A5 A5.
struct tcMsgAssembler
{
    uint8_t state = 0;   // 0..4
    uint16_t length = 0; // expected length of the frame being collected
    uint16_t count = 0;  // bytes collected, header included
    std::array<uint8_t, kMsgMaxLength> buffer{};
    tcMsgDispatchFn dispatch = nullptr;
    void *context = nullptr;
    // Set by requestReset() from any thread; honoured at the start of the next
    // assembleBytes() on the receive thread.
    std::atomic<bool> resetPending{false};

    tcMsgAssembler() = default;
    tcMsgAssembler(tcMsgDispatchFn fn, void *ctx) : dispatch(fn), context(ctx) {}

    // Receive thread only.
    void reset();
    // Thread safe: the next assembleBytes() starts from a clean state.
    void requestReset() { resetPending.store(true, std::memory_order_release); }
};

// Feeds received bytes; calls the assembler's dispatch once per complete frame. No I/O.
void assembleBytes(tcMsgAssembler &a, std::span<const uint8_t> bytes);
inline void assembleBytes(tcMsgAssembler &a, const uint8_t *bytes, int count)
{
    if (bytes && count > 0)
        assembleBytes(a, std::span<const uint8_t>(bytes, std::size_t(count)));
}

// ---- Decoded views (shared by the program's handlers and the simulator) -------

struct tcVersionInfo
{
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    char text1[kVersionTextSize + 1] = {};
    char text2[kVersionTextSize + 1] = {};
    char text3[kVersionTextSize + 1] = {};
};

// VERSION_INFO by its length: 44 → text 1 only; 108 → all three; anything else →
// 0.0.0 and "Unknown". Never fails.
tcVersionInfo decodeVersionInfo(std::span<const uint8_t> frame);

struct tcParamValuesView
{
    uint8_t presetIndex = 0;
    uint8_t part = 0;
    uint8_t partCount = 0;
    uint16_t records = 0;           // records actually present (claimed count cut to the frame)
    const uint8_t *first = nullptr; // first 12-byte record
};
std::optional<tcParamValuesView> decodeParamValues(std::span<const uint8_t> frame);

struct tcRecordsView
{
    uint16_t records = 0;
    const uint8_t *first = nullptr;
};
std::optional<tcRecordsView> decodeGlobalValues(std::span<const uint8_t> frame);
std::optional<tcRecordsView> decodePresetEntries(std::span<const uint8_t> frame);

struct tcFlashReply
{
    uint16_t number = 0;
    uint16_t count = 0;
    uint16_t status = 0;
    std::string_view text; // up to the first NUL or the end of the frame
};
std::optional<tcFlashReply> decodeFlashReply(std::span<const uint8_t> frame);

struct tcFlashBlock
{
    uint16_t number = 0;
    uint16_t count = 0;
    std::span<const uint8_t> data; // data length cut to what the frame holds
};
std::optional<tcFlashBlock> decodeFlashBlock(std::span<const uint8_t> frame);

// The processor's LOGIN answer: 2 (accepted) or 3 (refused); nullopt for any other
// frame or result.
std::optional<uint16_t> decodeLoginResult(std::span<const uint8_t> frame);

// Name field (8 bytes) as a string view up to the first NUL.
std::string_view nameField(const uint8_t *p);

// Code of a frame (offset 4), 0 for a frame shorter than 6 bytes.
inline uint16_t frameCode(std::span<const uint8_t> f) { return f.size() >= 6 ? getU16(f.data() + 4) : 0; }

// ---- Dispatch into the program's models --------------------------------------

// What the handlers reach besides the maps and the preset table: the main window's
// version fields and signals, the preset grabber and pusher, and the firmware
// downloader. Implemented by the main window (or a test). Every call comes on the
// link's receive thread; implementations emit queued signals or set atomics only.
class tcLinkEvents
{
public:
    virtual ~tcLinkEvents() = default;
    // VERSION_INFO: store the processor's version (then emit sig_recv_version).
    virtual void storeVersion(const tcVersionInfo &) {}
    // LOGIN from the processor with result 2 (sig_connect_accepted) or 3
    // (sig_connect_rejected); other results never arrive here.
    virtual void loginResult(uint16_t) {}
    // After each PRESET_ENTRIES, PRESET_NAME, PRESET_CLEAR and PRESET_LOCK.
    virtual void summaryChanged() {}
    // FLASH_REPLY: hand to the download window if one is open.
    virtual void flashReply(const tcFlashReply &) {}
    // The grabber's scratch map, target of PARAM_VALUES with an index other than 255;
    // nullptr while there is none.
    virtual tcParamMap *grabberMap() { return nullptr; }
    // The last part of a preset fetch arrived (part number == part count).
    virtual void grabDone() {}
    // A PRESET_ENTRIES record for `index` arrived (the pusher is done if it waits for it).
    virtual void presetEntryArrived(int) {}
    // The transport's status changed (0 closed, 1 up, 2 connecting, 3 destroyed); called
    // by rn38::LinkSession after it has reset its assembler. Codes 1, 2 and most 0s come on
    // the receive thread, 3 and a 0 after a failed send on the sending thread.
    virtual void linkStatus(int) {}
};

// The shared models the handlers write. Any pointer may be null: its messages are
// then decoded and dropped.
struct tcLinkModels
{
    tcParamMap *params = nullptr;   // live parameter map (origin 1 writes)
    tcGlobalMap *globals = nullptr; // live global map (origin 1 writes)
    tcPresetTable *presets = nullptr;
    tcLinkEvents *events = nullptr;
};

// Applies the PARAM_VALUES records to `map` with origin 1: float, int or bool by the
// id's kind, both channels; unknown ids skipped.
void applyParamRecords(tcParamMap &map, const tcParamValuesView &v);
// Applies the GLOBAL_VALUES records to `map` with origin 1.
void applyGlobalRecords(tcGlobalMap &map, const tcRecordsView &v);

// Decodes one complete frame and applies it. Codes 2, 4, 6, 7, 8, 15, 16, 18 and 20 are
// handled; every other code is ignored. Never reads past the frame.
void dispatchMessage(const tcLinkModels &models, std::span<const uint8_t> frame);

// Dispatch function for tcMsgAssembler with a tcLinkModels* as context.
void dispatchToModels(void *models, std::span<const uint8_t> frame);

// The name of a message code ("PRESET_NAME"), "UNKNOWN" for others; for logs.
const char *msgCodeName(uint16_t code);
