/*
 * Encodes and decodes the framed messages exchanged with the processor, and uses no sockets. A
 * frame is two magic bytes, a little-endian 16-bit total length and a 16-bit code at offset 4,
 * followed by the body. Single-message builders fill fixed offsets, record builders pack
 * fixed-size records and keep a count, and the send functions hand finished frames to a
 * tcMsgSender, splitting long lists over several frames. On receive, assembleBytes rebuilds frames
 * from an arbitrary byte stream and passes each one to a dispatch callback. With dispatchToModels
 * as that callback, the frame is decoded and applied to the parameter, global and preset models
 * and the events object.
 */
#include "msgcodec.h"

#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "store/tcpresetentry.h"
#include "store/tcpresettable.h"

#include <algorithm>
#include <bit>
#include <cstring>

// The codec never touches a socket: any socket call below fails to compile.
#if defined(_SYS_SOCKET_H) || defined(_SYS_SOCKET_H_)
#error "msgcodec must not include socket headers"
#endif
#pragma GCC poison socket recv recvfrom sendto connect bind listen accept setsockopt getsockopt

// ---- Little-endian floats ------------------------------------------------------

float getF32(const uint8_t *p) { return std::bit_cast<float>(getU32(p)); }
// A float travels as its raw bit pattern through the same little-endian 32-bit path as integers,
// so its value is never converted.
void putF32(uint8_t *p, float v) { putU32(p, std::bit_cast<uint32_t>(v)); }

// ---- Frames --------------------------------------------------------------------

tcMsgFrame::tcMsgFrame(tcMsgCode code, uint16_t len) : length(len)
{
    // Only the code is written here; finishFrame adds the magic bytes and the length.
    putU16(bytes.data() + 4, uint16_t(code));
    finishFrame(*this);
}

void finishFrame(tcMsgFrame &frame)
{
    frame.bytes[0] = kMsgMagicByte;
    frame.bytes[1] = kMsgMagicByte;
    // The length counts the whole frame including this 4-byte header, which is how assembleBytes
    // counts it when it collects the body.
    putU16(frame.bytes.data() + 2, frame.length);
}

int sendMessage(tcMsgSender *sender, tcMsgFrame &frame)
{
    // A null sender returns -1. Otherwise the result is whatever sender->send returns.
    if (!sender)
        return -1;
    // The header is rewritten from frame.length just before sending, so it always matches the
    // length actually passed to send.
    finishFrame(frame);
    return sender->send(frame.bytes.data(), frame.length);
}

static void putName(uint8_t *p, std::string_view name)
{
    // A name longer than tcPresetEntry::kNameSize is cut to that size, and no terminator is
    // written here.
    const std::size_t n = std::min<std::size_t>(name.size(), tcPresetEntry::kNameSize);
    std::memcpy(p, name.data(), n);
}

static void putText(uint8_t *p, std::string_view text, std::size_t max)
{
    const std::size_t n = std::min(text.size(), max);
    std::memcpy(p, text.data(), n);
}

std::string_view nameField(const uint8_t *p)
{
    std::size_t n = 0;
    // The scan stops at the first zero or after kNameSize bytes, so a field filled to the end
    // without a terminator still gives a bounded view.
    while (n < tcPresetEntry::kNameSize && p[n] != 0)
        ++n;
    return {reinterpret_cast<const char *>(p), n};
}

// ---- Single-message builders ------------------------------------------------------

tcMsgFrame buildVersionQuery() { return {tcMsgCode::VERSION_QUERY, msgFixedLength(tcMsgCode::VERSION_QUERY)}; }

tcMsgFrame buildPresetFetch(uint8_t index)
{
    tcMsgFrame f(tcMsgCode::PRESET_FETCH, msgFixedLength(tcMsgCode::PRESET_FETCH));
    f.bytes[6] = index;
    return f;
}

tcMsgFrame buildPresetName(uint8_t index, std::string_view name)
{
    tcMsgFrame f(tcMsgCode::PRESET_NAME, msgFixedLength(tcMsgCode::PRESET_NAME));
    f.bytes[6] = index;
    putName(f.bytes.data() + 7, name);
    return f;
}

tcMsgFrame buildPresetClear(uint16_t first, uint16_t count)
{
    tcMsgFrame f(tcMsgCode::PRESET_CLEAR, msgFixedLength(tcMsgCode::PRESET_CLEAR));
    putU16(f.bytes.data() + 6, first);
    putU16(f.bytes.data() + 8, count);
    return f;
}

tcMsgFrame buildPresetTake(uint8_t index)
{
    tcMsgFrame f(tcMsgCode::PRESET_TAKE, msgFixedLength(tcMsgCode::PRESET_TAKE));
    f.bytes[6] = index;
    return f;
}

tcMsgFrame buildMeterStart(uint16_t udpPort, uint8_t streamNumber)
{
    tcMsgFrame f(tcMsgCode::METER_START, msgFixedLength(tcMsgCode::METER_START));
    putU16(f.bytes.data() + 6, udpPort);
    f.bytes[8] = streamNumber;
    return f;
}

tcMsgFrame buildPresetLock(uint8_t index, uint8_t value)
{
    tcMsgFrame f(tcMsgCode::PRESET_LOCK, msgFixedLength(tcMsgCode::PRESET_LOCK));
    f.bytes[6] = index;
    f.bytes[7] = value;
    return f;
}

tcMsgFrame buildFlashBlock(uint16_t number, uint16_t count, std::span<const uint8_t> data)
{
    tcMsgFrame f(tcMsgCode::FLASH_BLOCK, msgFixedLength(tcMsgCode::FLASH_BLOCK));
    // Data beyond kFlashDataMax is dropped, and the length at offset 10 records only what was
    // copied.
    const std::size_t n = std::min(data.size(), kFlashDataMax);
    putU16(f.bytes.data() + 6, number);
    putU16(f.bytes.data() + 8, count);
    putU16(f.bytes.data() + 10, uint16_t(n));
    if (n)
        std::memcpy(f.bytes.data() + 12, data.data(), n);
    return f;
}

tcMsgFrame buildLogin(uint32_t passwordWord)
{
    tcMsgFrame f(tcMsgCode::LOGIN, msgFixedLength(tcMsgCode::LOGIN));
    // The password word goes at offset 8. Offset 6 is where buildLoginResult puts a result in the
    // reply form of the same code.
    putU32(f.bytes.data() + 8, passwordWord);
    return f;
}

tcMsgFrame buildPing() { return {tcMsgCode::PING, msgFixedLength(tcMsgCode::PING)}; }

tcMsgFrame buildLoginResult(uint16_t result)
{
    // This reuses the LOGIN code. decodeLoginResult tells a result apart by reading offset 6 and
    // accepting only kLoginAccepted or kLoginRejected.
    tcMsgFrame f(tcMsgCode::LOGIN, msgFixedLength(tcMsgCode::LOGIN));
    putU16(f.bytes.data() + 6, result);
    return f;
}

tcMsgFrame buildVersionInfo(uint16_t major, uint16_t minor, uint16_t build, std::string_view text1,
                            std::string_view text2, std::string_view text3, bool shortForm)
{
    // The short form carries only the first text at 12. The long form adds texts at 44 and 76,
    // which are the same offsets decodeVersionInfo reads.
    tcMsgFrame f(tcMsgCode::VERSION_INFO, shortForm ? kVersionInfoShortLength : kVersionInfoLongLength);
    putU16(f.bytes.data() + 6, major);
    putU16(f.bytes.data() + 8, minor);
    putU16(f.bytes.data() + 10, build);
    putText(f.bytes.data() + 12, text1, kVersionTextSize);
    if (!shortForm) {
        putText(f.bytes.data() + 44, text2, kVersionTextSize);
        putText(f.bytes.data() + 76, text3, kVersionTextSize);
    }
    return f;
}

tcMsgFrame buildFlashReply(uint16_t number, uint16_t count, uint16_t status, std::string_view text)
{
    tcMsgFrame f(tcMsgCode::FLASH_REPLY, kFlashReplyLength);
    putU16(f.bytes.data() + 6, number);
    putU16(f.bytes.data() + 8, count);
    // Offsets 10 and 11 are not written. The status sits at 12 and the text at 14, matching
    // decodeFlashReply.
    putU16(f.bytes.data() + 12, status);
    putText(f.bytes.data() + 14, text, kFlashReplyTextMax);
    return f;
}

// ---- Record builders -----------------------------------------------------------------

tcParamValuesBuilder::tcParamValuesBuilder(uint8_t presetIndex, uint8_t part, uint8_t partCount)
    : m_frame(tcMsgCode::PARAM_VALUES, msgFixedLength(tcMsgCode::PARAM_VALUES))
{
    // Offset 7 is not written, and offset 10 holds the record count that next() maintains.
    m_frame.bytes[6] = presetIndex;
    m_frame.bytes[8] = part;
    m_frame.bytes[9] = partCount;
}

uint8_t *tcParamValuesBuilder::next()
{
    // Once the builder is full, next() returns null and the add functions return false without
    // changing the frame.
    if (full())
        return nullptr;
    // Record i starts at kParamRecordsOffset + i * kParamRecordSize, with the id at +0 and the
    // values for slots 0 and 1 at +4 and +8.
    uint8_t *p = m_frame.bytes.data() + kParamRecordsOffset + std::size_t(m_records) * kParamRecordSize;
    ++m_records;
    // The count is rewritten on every record, so the frame can be sent as it stands at any point.
    putU16(m_frame.bytes.data() + 10, m_records);
    return p;
}

bool tcParamValuesBuilder::addFloat(uint16_t id, float v0, float v1)
{
    uint8_t *p = next();
    if (!p)
        return false;
    putU16(p, id);
    putF32(p + 4, v0);
    putF32(p + 8, v1);
    return true;
}

bool tcParamValuesBuilder::addInt(uint16_t id, int32_t v0, int32_t v1)
{
    uint8_t *p = next();
    if (!p)
        return false;
    putU16(p, id);
    putU32(p + 4, uint32_t(v0));
    putU32(p + 8, uint32_t(v1));
    return true;
}

bool tcParamValuesBuilder::addBool(uint16_t id, bool v0, bool v1)
{
    uint8_t *p = next();
    if (!p)
        return false;
    putU16(p, id);
    // A bool takes one byte at each value position, and the other bytes of that word are not
    // written.
    p[4] = v0 ? 1 : 0;
    p[8] = v1 ? 1 : 0;
    return true;
}

bool tcParamValuesBuilder::addFromMap(uint16_t id, const tcParamMap &map)
{
    // An id of any other kind adds nothing and returns false, so it uses up no record.
    switch (tcParamMap::kindOf(id)) {
    case KIND_FLOAT: return addFloat(id, map.getFloat(id, 0), map.getFloat(id, 1));
    case KIND_INT: return addInt(id, map.getInt(id, 0), map.getInt(id, 1));
    case KIND_BOOL: return addBool(id, map.getBool(id, 0), map.getBool(id, 1));
    default: return false;
    }
}

tcGlobalValuesBuilder::tcGlobalValuesBuilder()
    : m_frame(tcMsgCode::GLOBAL_VALUES, msgFixedLength(tcMsgCode::GLOBAL_VALUES))
{}

bool tcGlobalValuesBuilder::addInt(uint16_t id, int32_t v)
{
    if (full())
        return false;
    uint8_t *p = m_frame.bytes.data() + kGlobalRecordsOffset + std::size_t(m_records) * kGlobalRecordSize;
    putU16(p, id);
    putU32(p + 4, uint32_t(v));
    // Global frames keep their count at offset 6. Param frames keep theirs at 10, because they use
    // 6 to 9 for the preset index and part numbers.
    putU16(m_frame.bytes.data() + 6, ++m_records);
    return true;
}

bool tcGlobalValuesBuilder::addBool(uint16_t id, bool v)
{
    if (full())
        return false;
    uint8_t *p = m_frame.bytes.data() + kGlobalRecordsOffset + std::size_t(m_records) * kGlobalRecordSize;
    putU16(p, id);
    p[4] = v ? 1 : 0;
    putU16(m_frame.bytes.data() + 6, ++m_records);
    return true;
}

bool tcGlobalValuesBuilder::addFromMap(uint16_t id, const tcGlobalMap &map)
{
    switch (tcGlobalMap::kindOf(id)) {
    case KIND_INT: return addInt(id, map.getInt(id));
    case KIND_BOOL: return addBool(id, map.getBool(id));
    default: return false;
    }
}

tcPresetEntriesBuilder::tcPresetEntriesBuilder()
    : m_frame(tcMsgCode::PRESET_ENTRIES, msgFixedLength(tcMsgCode::PRESET_ENTRIES))
{}

bool tcPresetEntriesBuilder::add(int index, const tcPresetEntry &entry)
{
    if (full())
        return false;
    uint8_t *p = m_frame.bytes.data() + kPresetRecordsOffset + std::size_t(m_records) * kPresetRecordSize;
    // The record layout comes from tcPresetTable::toRecord, limited to kPresetRecordSize bytes at
    // p.
    tcPresetTable::toRecord(entry, index, tcPresetTable::RecordOut(p, kPresetRecordSize));
    putU16(m_frame.bytes.data() + 6, ++m_records);
    return true;
}

// ---- Senders --------------------------------------------------------------------------

void sendVersionQuery(tcMsgSender *s)
{
    auto f = buildVersionQuery();
    sendMessage(s, f);
}

void sendPresetFetch(tcMsgSender *s, uint8_t index)
{
    auto f = buildPresetFetch(index);
    sendMessage(s, f);
}

void sendDirtyParams(tcMsgSender *s, const tcParamMap &live, tcParamFlags &sendFlags)
{
    // A builder is started only when the first flagged id is met, so nothing is sent when no flag
    // is set.
    std::optional<tcParamValuesBuilder> b;
    for (uint16_t id = tcParamMap::firstId(); id != PID_END; id = tcParamMap::nextId(id)) {
        // Both slots are taken before the test, so a set flag on slot 0 does not stop slot 1 from
        // being taken.
        const bool m0 = sendFlags.take(id, 0);
        const bool m1 = sendFlags.take(id, 1);
        if (!m0 && !m1)
            continue;
        // Flagged live values always go as part 1 of 1 for kLivePresetIndex, so each frame stands
        // alone on the receiving side.
        if (!b)
            b.emplace(kLivePresetIndex, 1, 1);
        b->addFromMap(id, live);
        // A full frame is sent at once and the builder dropped; the next flagged id starts a new
        // one, and any partial tail is sent after the loop.
        if (b->full()) {
            sendMessage(s, b->frame());
            b.reset();
        }
    }
    if (b && b->records() > 0)
        sendMessage(s, b->frame());
}

void sendParamsAsPreset(tcMsgSender *s, uint8_t index, const tcParamMap &map)
{
    const int total = tcParamMap::count();
    // This is ceiling division. For example, 130 parameters at 60 records per frame give (130 +
    // 59) / 60 = 3 parts.
    const int parts = (total + int(kParamRecordsMax) - 1) / int(kParamRecordsMax);
    uint16_t id = tcParamMap::firstId();
    for (int part = 1; part <= parts; ++part) {
        tcParamValuesBuilder b(index, uint8_t(part), uint8_t(parts));
        // id carries over between parts, so each part continues where the last one stopped. The
        // receiver calls grabDone when part equals partCount.
        while (!b.full() && id != PID_END) {
            b.addFromMap(id, map);
            id = tcParamMap::nextId(id);
        }
        sendMessage(s, b.frame());
    }
}

void sendPresetEntry(tcMsgSender *s, uint8_t index, const tcPresetEntry &entry)
{
    tcPresetEntriesBuilder b;
    b.add(index, entry);
    sendMessage(s, b.frame());
}

void sendPresetEntries(tcMsgSender *s, const tcPresetTable &table, int first, int count, bool usedOnly)
{
    // An empty range, or one reaching outside 0 to kPresetSlots, sends nothing.
    if (count <= 0 || first < 0 || first + count > int(kPresetSlots))
        return;
    // Rows are read from one snapshot taken before the loop and indexed by slot number.
    const auto rows = table.snapshot();
    std::optional<tcPresetEntriesBuilder> b;
    for (int i = first; i < first + count; ++i) {
        // With usedOnly set, unused slots are skipped, but each record still carries its own index
        // i, so gaps in the sequence are harmless.
        if (usedOnly && rows[std::size_t(i)].used == 0)
            continue;
        if (!b)
            b.emplace();
        b->add(i, rows[std::size_t(i)]);
        if (b->full()) {
            sendMessage(s, b->frame());
            b.reset();
        }
    }
    if (b && b->records() > 0)
        sendMessage(s, b->frame());
}

void sendPresetName(tcMsgSender *s, uint8_t index, std::string_view name)
{
    auto f = buildPresetName(index, name);
    sendMessage(s, f);
}

void sendPresetClear(tcMsgSender *s, uint16_t first, uint16_t count)
{
    auto f = buildPresetClear(first, count);
    sendMessage(s, f);
}

void sendPresetTake(tcMsgSender *s, uint8_t index)
{
    auto f = buildPresetTake(index);
    sendMessage(s, f);
}

void sendMeterStart(tcMsgSender *s, uint16_t udpPort, uint8_t streamNumber)
{
    auto f = buildMeterStart(udpPort, streamNumber);
    sendMessage(s, f);
}

void sendGlobals(tcMsgSender *s, const tcGlobalMap &map, tcGlobalFlags *flags, bool skipNavigation)
{
    std::optional<tcGlobalValuesBuilder> b;
    // nextGlobal is given skipNavigation and chooses which id comes next. A null flags pointer
    // sends every visited global; otherwise only ids that flags->take reports are sent.
    for (uint16_t id = tcGlobalMap::firstGlobal(); id != GID_END; id = tcGlobalMap::nextGlobal(id, skipNavigation)) {
        if (flags && !flags->take(id))
            continue;
        if (!b)
            b.emplace();
        b->addFromMap(id, map);
        if (b->full()) {
            sendMessage(s, b->frame());
            b.reset();
        }
    }
    if (b && b->records() > 0)
        sendMessage(s, b->frame());
}

void sendPresetLock(tcMsgSender *s, uint8_t index, uint8_t value)
{
    auto f = buildPresetLock(index, value);
    sendMessage(s, f);
}

void sendFlashBlock(tcMsgSender *s, uint16_t number, uint16_t count, uint16_t length, const uint8_t *data)
{
    // A null data pointer gives an empty span whatever length says, so only the number, the count
    // and a zero length are sent.
    auto f = buildFlashBlock(number, count, std::span<const uint8_t>(data, data ? length : 0));
    sendMessage(s, f);
}

void sendLogin(tcMsgSender *s, uint32_t passwordWord)
{
    auto f = buildLogin(passwordWord);
    sendMessage(s, f);
}

void sendPing(tcMsgSender *s)
{
    auto f = buildPing();
    sendMessage(s, f);
}

// ---- Reassembly ----------------------------------------------------------------------

void tcMsgAssembler::reset()
{
    state = 0;
    length = 0;
    count = 0;
}

void assembleBytes(tcMsgAssembler &a, std::span<const uint8_t> bytes)
{
    // A reset requested through resetPending is applied at the start of the next batch, so only
    // the thread feeding bytes changes the state.
    if (a.resetPending.exchange(false, std::memory_order_acq_rel))
        a.reset();
    const uint8_t *p = bytes.data();
    const uint8_t *const end = p + bytes.size();
    while (p < end) {
        switch (a.state) {
        // State 0 hunts for the first magic byte, 1 expects the second, 2 and 3 read the length's
        // low and high bytes, and 4 copies the rest of the frame.
        case 0:
            // Hunt for the first magic byte a block at a time.
            p = static_cast<const uint8_t *>(std::memchr(p, kMsgMagicByte, std::size_t(end - p)));
            if (!p)
                return;
            ++p;
            a.state = 1;
            break;
        // The byte after a first magic is always consumed, whether or not it matches.
        case 1: a.state = (*p++ == kMsgMagicByte) ? 2 : 0; break;
        case 2:
            a.length = *p++;
            a.state = 3;
            break;
        case 3:
            // The length is little-endian, so the bytes 0x0C then 0x00 give 12.
            a.length = uint16_t(a.length | (*p++ << 8));
            // An out-of-range length drops the candidate frame, and hunting resumes after the two
            // length bytes, which are not rescanned for magic.
            if (a.length < kMsgMinLength || a.length > kMsgMaxLength) {
                a.reset();
                break;
            }
            // The header is rebuilt in the buffer so the dispatched span is the whole frame from
            // offset 0, which the decoders' fixed offsets expect.
            a.buffer[0] = kMsgMagicByte;
            a.buffer[1] = kMsgMagicByte;
            putU16(a.buffer.data() + 2, a.length);
            a.count = 4;
            a.state = 4;
            break;
        case 4: {
            const std::size_t want = std::size_t(a.length - a.count);
            // A frame can arrive over many calls. Each call copies what it has and stays in state
            // 4 until count reaches length.
            const std::size_t n = std::min(want, std::size_t(end - p));
            std::memcpy(a.buffer.data() + a.count, p, n);
            a.count = uint16_t(a.count + n);
            p += n;
            if (a.count == a.length) {
                const uint16_t len = a.length;
                // The state is reset before dispatch so the assembler is ready for the next frame.
                // The buffer is not cleared, so the span stays valid during the call.
                a.reset();
                if (a.dispatch)
                    a.dispatch(a.context, std::span<const uint8_t>(a.buffer.data(), len));
            }
            break;
        }
        default: a.reset(); break;
        }
    }
}

// ---- Decoders ---------------------------------------------------------------------------

static void copyText(char *dst, const uint8_t *src, std::size_t avail)
{
    // At most kVersionTextSize bytes are copied, and a terminator is always written after them, so
    // dst needs room for one byte more.
    const std::size_t max = std::min(avail, kVersionTextSize);
    std::size_t n = 0;
    while (n < max && src[n] != 0) {
        dst[n] = char(src[n]);
        ++n;
    }
    dst[n] = 0;
}

tcVersionInfo decodeVersionInfo(std::span<const uint8_t> f)
{
    tcVersionInfo v;
    // Any other frame length keeps the default numbers and sets text1 to "Unknown".
    if (f.size() == kVersionInfoShortLength || f.size() == kVersionInfoLongLength) {
        v.major = getU16(f.data() + 6);
        v.minor = getU16(f.data() + 8);
        v.build = getU16(f.data() + 10);
        copyText(v.text1, f.data() + 12, kVersionTextSize);
        if (f.size() == kVersionInfoLongLength) {
            copyText(v.text2, f.data() + 44, kVersionTextSize);
            copyText(v.text3, f.data() + 76, kVersionTextSize);
        }
    } else {
        std::memcpy(v.text1, "Unknown", 8);
    }
    return v;
}

std::optional<tcParamValuesView> decodeParamValues(std::span<const uint8_t> f)
{
    if (f.size() < kParamRecordsOffset)
        return std::nullopt;
    tcParamValuesView v;
    v.presetIndex = f[6];
    v.part = f[8];
    v.partCount = f[9];
    // The count in the header is capped at the whole records actually present. For example, a
    // header claiming 10 with room for only 7 gives 7, and a partial trailing record is ignored.
    const std::size_t present = (f.size() - kParamRecordsOffset) / kParamRecordSize;
    v.records = uint16_t(std::min<std::size_t>(getU16(f.data() + 10), present));
    v.first = f.data() + kParamRecordsOffset;
    return v;
}

static std::optional<tcRecordsView> decodeRecords(std::span<const uint8_t> f, std::size_t offset, std::size_t size)
{
    // This is shared by the global and preset decoders, whose record count sits at offset 6.
    if (f.size() < offset)
        return std::nullopt;
    tcRecordsView v;
    const std::size_t present = (f.size() - offset) / size;
    v.records = uint16_t(std::min<std::size_t>(getU16(f.data() + 6), present));
    v.first = f.data() + offset;
    return v;
}

std::optional<tcRecordsView> decodeGlobalValues(std::span<const uint8_t> f)
{
    return decodeRecords(f, kGlobalRecordsOffset, kGlobalRecordSize);
}

std::optional<tcRecordsView> decodePresetEntries(std::span<const uint8_t> f)
{
    return decodeRecords(f, kPresetRecordsOffset, kPresetRecordSize);
}

std::optional<tcFlashReply> decodeFlashReply(std::span<const uint8_t> f)
{
    // The first 14 bytes cover the header, number, count and status. The text runs to the first
    // zero or to the end of the frame.
    if (f.size() < 14)
        return std::nullopt;
    tcFlashReply r;
    r.number = getU16(f.data() + 6);
    r.count = getU16(f.data() + 8);
    r.status = getU16(f.data() + 12);
    std::size_t n = 0;
    const std::size_t avail = f.size() - 14;
    while (n < avail && f[14 + n] != 0)
        ++n;
    r.text = std::string_view(reinterpret_cast<const char *>(f.data() + 14), n);
    return r;
}

std::optional<tcFlashBlock> decodeFlashBlock(std::span<const uint8_t> f)
{
    if (f.size() < 12)
        return std::nullopt;
    tcFlashBlock b;
    b.number = getU16(f.data() + 6);
    b.count = getU16(f.data() + 8);
    // The length is the smallest of the stated length, the bytes after offset 12 and
    // kFlashDataMax, so the span stays inside the frame.
    const std::size_t len = std::min<std::size_t>({getU16(f.data() + 10), f.size() - 12, kFlashDataMax});
    b.data = f.subspan(12, len);
    return b;
}

// ---- Handlers ----------------------------------------------------------------------------

void applyParamRecords(tcParamMap &map, const tcParamValuesView &v)
{
    const uint8_t *r = v.first;
    for (uint16_t i = 0; i < v.records; ++i, r += kParamRecordSize) {
        const uint16_t id = getU16(r);
        // Ids of unknown kind are skipped. Every other record sets both slots 0 and 1, marked
        // ORIGIN_PROCESSOR.
        switch (tcParamMap::kindOf(id)) {
        case KIND_FLOAT:
            map.setFloat(id, 0, getF32(r + 4), ORIGIN_PROCESSOR);
            map.setFloat(id, 1, getF32(r + 8), ORIGIN_PROCESSOR);
            break;
        case KIND_INT:
            map.setInt(id, 0, int32_t(getU32(r + 4)), ORIGIN_PROCESSOR);
            map.setInt(id, 1, int32_t(getU32(r + 8)), ORIGIN_PROCESSOR);
            break;
        case KIND_BOOL:
            map.setBool(id, 0, r[4] != 0, ORIGIN_PROCESSOR);
            map.setBool(id, 1, r[8] != 0, ORIGIN_PROCESSOR);
            break;
        default: break;
        }
    }
}

void applyGlobalRecords(tcGlobalMap &map, const tcRecordsView &v)
{
    const uint8_t *r = v.first;
    for (uint16_t i = 0; i < v.records; ++i, r += kGlobalRecordSize) {
        const uint16_t id = getU16(r);
        switch (tcGlobalMap::kindOf(id)) {
        case KIND_INT: map.setInt(id, int32_t(getU32(r + 4)), ORIGIN_PROCESSOR); break;
        case KIND_BOOL: map.setBool(id, r[4] != 0, ORIGIN_PROCESSOR); break;
        default: break;
        }
    }
}

static void handleParamValues(const tcLinkModels &m, std::span<const uint8_t> f)
{
    const auto v = decodeParamValues(f);
    if (!v)
        return;
    // A frame for the live index goes straight to the parameter model. Any other index is a preset
    // grab and is applied only while the events object offers a grabber map.
    if (v->presetIndex == kLivePresetIndex) {
        if (m.params)
            applyParamRecords(*m.params, *v);
        return;
    }
    tcParamMap *grab = m.events ? m.events->grabberMap() : nullptr;
    if (!grab)
        return;
    applyParamRecords(*grab, *v);
    // The grab is complete when the frame with part equal to partCount arrives; earlier parts are
    // not checked for order or gaps.
    if (v->part == v->partCount)
        m.events->grabDone();
}

static void handlePresetEntries(const tcLinkModels &m, std::span<const uint8_t> f)
{
    const auto v = decodePresetEntries(f);
    if (!v)
        return;
    const uint8_t *r = v->first;
    for (uint16_t i = 0; i < v->records; ++i, r += kPresetRecordSize) {
        // r[0] is the slot index, and records whose slot is past the table are skipped.
        if (r[0] >= kPresetSlots)
            continue;
        if (m.presets)
            m.presets->applyRecord(tcPresetTable::Record(r, kPresetRecordSize));
        if (m.events)
            m.events->presetEntryArrived(r[0]);
    }
    // summaryChanged fires once per frame after all records, even when every record was skipped.
    if (m.events)
        m.events->summaryChanged();
}

std::optional<uint16_t> decodeLoginResult(std::span<const uint8_t> f)
{
    // A LOGIN frame counts as a result only when the code matches and offset 6 holds one of the
    // two known values; otherwise nullopt is returned and the caller ignores the frame.
    if (frameCode(f) != uint16_t(tcMsgCode::LOGIN) || f.size() < 8)
        return std::nullopt;
    const uint16_t result = getU16(f.data() + 6);
    if (result != kLoginAccepted && result != kLoginRejected)
        return std::nullopt;
    return result;
}

void dispatchMessage(const tcLinkModels &m, std::span<const uint8_t> f)
{
    switch (tcMsgCode(frameCode(f))) {
    case tcMsgCode::VERSION_INFO:
        if (m.events)
            m.events->storeVersion(decodeVersionInfo(f));
        break;
    case tcMsgCode::PARAM_VALUES: handleParamValues(m, f); break;
    case tcMsgCode::PRESET_ENTRIES: handlePresetEntries(m, f); break;
    case tcMsgCode::PRESET_NAME:
        if (f.size() >= 15 && f[6] < kPresetSlots) {
            if (m.presets)
                m.presets->setName(f[6], nameField(f.data() + 7));
            if (m.events)
                m.events->summaryChanged();
        }
        break;
    case tcMsgCode::PRESET_CLEAR:
        // Ten bytes cover the first slot and the count at 6 and 8; clearRange receives both as
        // sent.
        if (f.size() >= 10) {
            if (m.presets)
                m.presets->clearRange(getU16(f.data() + 6), getU16(f.data() + 8));
            if (m.events)
                m.events->summaryChanged();
        }
        break;
    case tcMsgCode::GLOBAL_VALUES:
        if (const auto v = decodeGlobalValues(f); v && m.globals)
            applyGlobalRecords(*m.globals, *v);
        break;
    case tcMsgCode::PRESET_LOCK:
        // The frame must hold both the index at 6 and the lock value at 7, and the index must name
        // an existing slot.
        if (f.size() >= 8 && f[6] < kPresetSlots) {
            if (m.presets)
                m.presets->setLock(f[6], f[7]);
            if (m.events)
                m.events->summaryChanged();
        }
        break;
    case tcMsgCode::FLASH_REPLY:
        if (const auto r = decodeFlashReply(f); r && m.events)
            m.events->flashReply(*r);
        break;
    case tcMsgCode::LOGIN:
        if (const auto result = decodeLoginResult(f); result && m.events)
            m.events->loginResult(*result);
        break;
    default: break;
    }
}

void dispatchToModels(void *models, std::span<const uint8_t> frame)
{
    // The signature matches the assembler's dispatch callback, so a tcLinkModels pointer can serve
    // as its context. A null context drops each frame.
    if (models)
        dispatchMessage(*static_cast<const tcLinkModels *>(models), frame);
}

const char *msgCodeName(uint16_t code)
{
    // Any code outside the listed messages gives "UNKNOWN" instead of failing.
    switch (tcMsgCode(code)) {
    case tcMsgCode::VERSION_QUERY: return "VERSION_QUERY";
    case tcMsgCode::VERSION_INFO: return "VERSION_INFO";
    case tcMsgCode::PRESET_FETCH: return "PRESET_FETCH";
    case tcMsgCode::PARAM_VALUES: return "PARAM_VALUES";
    case tcMsgCode::PRESET_ENTRIES: return "PRESET_ENTRIES";
    case tcMsgCode::PRESET_NAME: return "PRESET_NAME";
    case tcMsgCode::PRESET_CLEAR: return "PRESET_CLEAR";
    case tcMsgCode::PRESET_TAKE: return "PRESET_TAKE";
    case tcMsgCode::METER_START: return "METER_START";
    case tcMsgCode::GLOBAL_VALUES: return "GLOBAL_VALUES";
    case tcMsgCode::PRESET_LOCK: return "PRESET_LOCK";
    case tcMsgCode::FLASH_BLOCK: return "FLASH_BLOCK";
    case tcMsgCode::FLASH_REPLY: return "FLASH_REPLY";
    case tcMsgCode::LOGIN: return "LOGIN";
    case tcMsgCode::PING: return "PING";
    default: return "UNKNOWN";
    }
}
