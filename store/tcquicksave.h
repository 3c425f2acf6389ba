// tcQuickSave: the quick-save slot, one preset kept in "qsave.rn38" in the presets folder,
// and the flip between it and the live settings (the "QSAVE" control). Owned by the main
// window; GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include <QString>

class tcParamMap;

class tcQuickSave final
{
public:
    static constexpr const char *kFileName = "qsave.rn38";

    // Reads `folder`/qsave.rn38 into the saved map; a missing or bad file leaves defaults.
    explicit tcQuickSave(const QString &folder);
    ~tcQuickSave();

    tcQuickSave(const tcQuickSave &) = delete;
    tcQuickSave &operator=(const tcQuickSave &) = delete;

    // Writes the live values to the file (record "QSAVE") and keeps them as the saved map;
    // ends a swap. Returns whether the file was written (the slot works on in memory
    // either way).
    bool save(const tcParamMap &live);
    // Not swapped: remember the live values, apply the saved ones (input included).
    // Swapped: put the remembered values back.
    void toggle(tcParamMap &live);
    bool isSwapped() const { return m_swapped; }

    // settingsCrc of the saved values.
    uint32_t savedCrc() const { return m_savedCrc; }
    const tcParamMap &savedMap() const { return *m_saved; }
    const QString &path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<tcParamMap> m_saved;
    std::unique_ptr<tcParamMap> m_undo;
    bool m_swapped = false;
    uint32_t m_savedCrc = 0;
};
