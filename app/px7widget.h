#pragma once
// PX7Widget: the main window. Adds to tcApWidget the processor screen (skin
// loading into a tcPX7Bench) and the four model-change slots that send marked
// values to the processor and refresh marked controls. GUI thread only.

#include "app/tcapwidget.h"
#include "model/gui/tcpx7bench.h"

class PX7Widget : public tcApWidget, public tcBenchWindow
{
    Q_OBJECT
public:
    explicit PX7Widget(const QString &startDir);
    ~PX7Widget() override;

    // Loads a skin folder or archive from the skins folder (or the shipped
    // skins beside the program). A skin that does not load is replaced by the
    // shipped default; the name is kept and skinReports() says why. True when
    // the named skin itself loaded.
    bool loadSkin(const QString &name, bool isFile);
    // True when the last load fell back to the shipped default skin.
    bool skinFellBack() const { return m_skinFellBack; }
    // The message shown when a chosen skin fails: its name and the reasons.
    QString skinFailureText() const;
    const QString &skinName() const { return m_skinName; }
    bool skinIsFile() const { return m_skinIsFile; }
    // Reports of the last skin load.
    const QStringList &skinReports() const { return m_skinReports; }

    // tcBenchWindow. A quick-save copy that cannot be written to disk is reported in
    // a warning box once back in the event loop; the slot works on in memory.
    void quickSave() override;
    void quickCompare() override;

public Q_SLOTS:
    void slot_choose_skin() override;
    void slot_fppasswd_dlg() override;
    void slot_map_settings_dirty() override;
    void slot_gui_settings_dirty() override;
    void slot_map_globals_dirty() override;
    void slot_gui_globals_dirty() override;

protected:
    void benchStatus(int which, const QString &text, int colour) override;
    void benchOnlineCheck(bool on) override;
    void benchLinkDown() override;
    void benchFeedMeters(const uint8_t *packet, std::size_t size) override;
    void benchMetersStale(bool stale) override;

private:
    // Builds the bench from one skin; true when it loaded without a problem
    // that stops it (the reasons go to m_skinReports).
    bool buildBench(const QString &name, bool isFile);

    QStringList m_skinReports;
    bool m_skinFellBack = false;
};
