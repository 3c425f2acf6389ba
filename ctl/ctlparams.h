#pragma once
// Pure helpers of rn38ctl: finding a parameter or system value by id or name, reading a
// value typed by the user, safe file names for presets, and the backup listing file.
// No I/O except the listing functions; any thread.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class tcParamMap;

// A parameter (tcParamMap id space) or a system value (tcGlobalMap id space).
struct tcCtlTarget
{
    bool global = false;
    uint16_t id = 0;
    friend bool operator==(const tcCtlTarget &, const tcCtlTarget &) = default;
};

// By decimal id or by name (case and runs of blanks ignored). A plain id means a
// parameter when one has it, else a system value; `globalOnly` looks at system values
// only. Names of both spaces are distinct, so a name is never ambiguous.
std::optional<tcCtlTarget> findTarget(const QString &text, bool globalOnly);
// Up to `max` names nearest to `text` (for "did you mean" hints): names that contain it
// first, then those a few typing slips away (edit distance), nearest first.
QStringList similarNames(const QString &text, int max = 5);
// "Comp 1 Thresh" or "DELAY" (system names without their padding blanks).
QString targetName(const tcCtlTarget &t);

// What `rn38ctl params` shows of a target.
struct tcCtlTargetInfo
{
    QString kind;     // "float", "int", "bool"
    QString unit;     // "dB", "dBFS", "Hz", "ms", "oct", "%", "ratio", "ms" (DELAY); empty if none
    QString range;    // "-70 .. -30", "LINE, AES", "on/off", "0 .. 10000 (below 6 ms: OFF)"
    QString channels; // "A, B", "shared" or "system"
};
tcCtlTargetInfo describeTarget(const tcCtlTarget &t);
// Every parameter in catalogue order, then every system value in table order.
QList<tcCtlTarget> allTargets();

// A value read from the user's text for one target.
struct tcCtlValue
{
    double number = 0;    // what is stored: the float in its unit, the integer, 0/1, or
                          // DELAY's tenths of a millisecond
    bool clamped = false; // it was outside the range and has been brought inside
    // In the unit the user typed and `get` shows (DELAY: milliseconds):
    double requested = 0; // what the user asked for
    double minimum = 0;
    double maximum = 0;
    double shown = 0; // `number` after clamping
};

// Reads `text` for `t`: a float in its unit (an optional unit suffix such as "dB",
// "Hz", "ms" is accepted; "k" or "kHz" multiplies by 1000), an integer or one of its
// labels ("LINE", "Flat"), or a switch word (on/off, in/out, true/false, yes/no, 1/0).
// DELAY is read in milliseconds, as `get` shows it ("12", "12.5ms", "off"), and stored in
// tenths. Out-of-range numbers are clamped and marked. nullopt with `error` set when the text
// cannot be a value of the target.
std::optional<tcCtlValue> parseValue(const tcCtlTarget &t, const QString &text, QString *error);

// A file name for a preset name: letters, digits, blank, '-', '_' and '.' kept, anything
// else '_', no leading dot or blank, never empty ("preset"); ".rn38" not included.
QString safePresetBaseName(const QString &presetName);
// `base` + ".rn38", or with "-2", "-3", ... before the extension when the name (compared
// without case) is in `taken`; the result is added to `taken`.
QString uniquePresetFileName(const QString &base, QStringList &taken);

// One line of the backup listing.
struct tcCtlListingRow
{
    int number = 0; // 1..132
    int lock = 0;   // lock value when backed up
    uint32_t settingsCrc = 0;
    uint32_t inputCrc = 0;
    QString file; // file name inside the backup folder
    friend bool operator==(const tcCtlListingRow &, const tcCtlListingRow &) = default;
};

inline constexpr const char *kBackupListingName = "rn38_backup.txt";

// The listing's text: comment lines, then one tab-separated row per preset.
QByteArray formatListing(const QList<tcCtlListingRow> &rows, const QString &comment);
// Rows of a listing; nullopt with `error` set for a malformed line, a file name that is
// not a plain name, or a slot named twice.
std::optional<QList<tcCtlListingRow>> parseListing(const QByteArray &text, QString *error);

// One value that differs between two preset maps.
struct tcCtlValueDiff
{
    uint16_t id = 0;
    int channel = -1; // 0 A, 1 B, -1 for a shared parameter
    QString name;     // "Comp 1 Thresh"
    QString first;    // the label in the first map ("-40.0 FS")
    QString second;   // and in the second
};
// Every parameter (and channel) whose stored value differs, in catalogue order.
QList<tcCtlValueDiff> diffPresetMaps(const tcParamMap &first, const tcParamMap &second);
// "Comp 1 Thresh A" or "Stereo".
QString diffWhere(const tcCtlValueDiff &d);
