// Preset files (".rn38"): reading, writing and applying one preset's values, plus the
// helpers that turn names into paths. Plain functions; each call works on the maps and
// records it is given (scratch maps, never the live map, except applyToLive). Any thread,
// one call per map at a time; the live map itself is only touched from the GUI thread.
#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QString>

#include "tcpresetentry.h"

class tcParamMap;

// Results of reading a preset file.
enum : int {
    PRESET_OK = 0,
    PRESET_INVALID_FILE_TYPE = 1, // empty file or a header that is not "RN38 PRESET FILE"
    PRESET_UNREADABLE = 2,        // the file could not be opened ("Unknown Error")
};

inline constexpr const char *kPresetExtension = ".rn38";

// "Success", "Invalid File Type", or "Unknown Error" for any other code.
QString presetResultText(int code);

// Clears the whole record (used included), reads only the header line and sets the
// record's name from it (at most 8 characters).
int readPresetHeader(tcPresetEntry &record, const QString &path);

// readPresetHeader, then every value line into `map` (origin 2; the map's Stereo link
// applies), then both CRCs and counts of `map` into the record, whatever the result.
// On PRESET_OK record.used becomes 1. Unknown ids, id 0, malformed numbers and extra
// lines are skipped or read as 0; they never fail a read.
int readPresetFile(tcPresetEntry &record, tcParamMap &map, const QString &path);
// The same, from bytes already in memory (the preset file's whole contents).
int readPresetData(tcPresetEntry &record, tcParamMap &map, const QByteArray &contents);

// The file's text for this record name and these values ("\n" line ends).
QByteArray formatPresetFile(const tcPresetEntry &record, const tcParamMap &map);
// Writes the file through a temporary file in the same folder that replaces `path` only
// once it is complete. Returns false (and leaves any old file untouched) on failure.
bool writePresetFile(const tcPresetEntry &record, const tcParamMap &map, const QString &path);

// The map summaries into the record fields they fill.
void computeSettingsCrc(const tcParamMap &map, uint32_t &crc, uint16_t &count);
void computeInputCrc(const tcParamMap &map, uint32_t &crc, uint16_t &count);

// Copies every value of `src` into `dest`, both channels, by kind, origin 2. The input
// parameters (2000, 2002, 2003, 2004) only when `withInput`.
void applyPresetMap(tcParamMap &dest, const tcParamMap &src, bool withInput);

// The live map that applyToLive() writes: set by its owner (the main window) on the GUI
// thread at start, cleared (nullptr) before the map is deleted.
void setLivePresetTarget(tcParamMap *live);
// applyPresetMap(live map, map, withInput); does nothing while no live map is set.
// GUI thread.
void applyToLive(const tcParamMap &map, bool withInput);

// The name with the first ".rn38" and everything after it removed.
QString stripPresetExtension(const QString &fileName);

// True for a name that can only mean a file directly inside a folder: not empty, not "."
// or "..", no "/" or "\\", no control character (and, on Windows, no drive colon).
bool isPlainFileName(const QString &name);

// The path of the preset file `name` in `folder` (".rn38" appended unless present), or
// nullopt when `name` is not a plain file name. Names from outside (preset headers,
// processor names, packages, order files) go through here so they never leave `folder`.
std::optional<QString> presetFilePath(const QString &folder, const QString &name);
