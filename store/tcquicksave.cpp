/*
 * Holds one preset on disk and in memory and swaps it with the live values: save writes the file
 * and keeps a copy, toggle alternates between the saved map and the values it set aside.
 */
#include "tcquicksave.h"

#include <QDir>

#include "model/tcparammap.h"
#include "presetfile.h"
#include "tcpresetentry.h"

tcQuickSave::tcQuickSave(const QString &folder)
    : m_path(QDir(folder).filePath(QLatin1String(kFileName))), m_saved(std::make_unique<tcParamMap>()),
      m_undo(std::make_unique<tcParamMap>())
{
    tcPresetEntry record;
    // The read's outcome is not checked; m_savedCrc takes whatever settingsCrc the record holds
    // after it.
    readPresetFile(record, *m_saved, m_path);
    m_savedCrc = record.settingsCrc;
}

tcQuickSave::~tcQuickSave() = default;

bool tcQuickSave::save(const tcParamMap &live)
{
    tcPresetEntry record;
    record.setName("QSAVE");
    computeSettingsCrc(live, record.settingsCrc, record.settingsCount);
    computeInputCrc(live, record.inputCrc, record.inputCount);
    m_savedCrc = record.settingsCrc;
    // The saved map and CRC change even when the write fails, so toggle still works in memory.
    const bool written = writePresetFile(record, live, m_path);
    m_saved->copyFrom(live);
    m_swapped = false;
    return written;
}

void tcQuickSave::toggle(tcParamMap &live)
{
    if (!m_swapped) {
        m_undo->copyFrom(live);
        applyPresetMap(live, *m_saved, true);
        m_swapped = true;
    } else {
        applyPresetMap(live, *m_undo, true);
        m_swapped = false;
    }
}
