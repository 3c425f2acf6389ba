// tcPX7Bench: the processor screen. Loads the skin, creates the ten control groups, keeps
// the edit state (selected and edited channel, visible block, graph source and curve) and
// routes map refreshes and meter packets to the groups.
// Owned by the host widget (tcZUZadWidget::set_master); GUI thread only. The maps it is
// given may be written by the link thread; their refreshes reach it queued on the GUI thread.
#pragma once

#include "model/bindings.h"
#include "gui/tcbench.h"

#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class tcZUZadWidget;
class tcParamMap;
class tcGlobalMap;
class tcIniFile;
class tcControlGroup;
class tcControlGroupMain;
class tcGuiApGraph;

// What the screen needs from the main window besides signals: the quick-save slot.
// Implemented by the main window; called on the GUI thread.
class tcBenchWindow
{
public:
    virtual ~tcBenchWindow() = default;
    // "QSAVE": store the live map as the quick-save copy.
    virtual void quickSave() = 0;
    // "COMPARE": compare the live map with the quick-save copy.
    virtual void quickCompare() = 0;
};

// The models the bench binds to; the bench owns none of them. `ini` and `window` may be
// null (no options are then read or saved; QSAVE and COMPARE do nothing).
struct tcBenchModels
{
    tcParamMap *map = nullptr;
    tcGlobalMap *globals = nullptr;
    tcIniFile *ini = nullptr;
    tcBenchWindow *window = nullptr;
};

// Meter packet as the meter receiver hands it on.
inline constexpr int kMeterPacketSize = 550;

class tcPX7Bench final : public tcBenchMaster
{
public:
    // Reads "OPTIONS"/"GRCURVE" and the graph source and channel from MAP_STRM; loads
    // nothing yet. `models.map` and `models.globals` must be set.
    tcPX7Bench(tcZUZadWidget *host, const QString &skinFolder, const tcBenchModels &models);
    // Saves "OPTIONS"/"SPECTRA_RANGE" and "OPTIONS"/"CONTROL"; deletes the groups
    // (last first) before the skin objects.
    ~tcPX7Bench() override;

    // The master's load, then the groups; 0, or -1 (skin failure or no "BKGRND" image).
    int load_skin() override;
    int load() { return load_skin(); }
    // Window flags and size from the background.
    void layoutWindow();

    // Block n: 0 system, 1 output, 2 compressor (multiband limiter under ZidOrora),
    // 3 parametric EQ, 4 de-esser, 5 expander, 6 filter, any other the input block.
    void selectBlock(int n);
    void selectChannel(int ch);
    void setStereo(bool on);

    // A value changed in a map (from the processor, a preset or a copy): redraw what is
    // bound to it. A per-channel parameter of the other channel is ignored.
    void refreshParam(uint16_t id, uint16_t ch);
    void refreshGlobal(uint16_t id);
    // Redraws everything bound to a parameter of the edit channel / a global.
    void showParam(uint16_t id);
    void showGlobal(uint16_t id);
    // Every group's refreshAll.
    void refreshAllGroups();

    void setGraphSource(int source, int ch);
    void setGraphCurve(int curve, int ch);
    void setGraphView(int bits);
    int graphView() const;

    // The newest meter packet (550 bytes; shorter input is ignored).
    void feedMeters(std::span<const uint8_t> packet);
    // The link went down: meters and lamps back to rest.
    void linkDown();
    // The meter stream stopped (true) or came back (false) while the link is up.
    void setMetersStale(bool stale);

    // tcBench
    bool is_locked(int tag) const override { return false; }
    void paint(QPainter &p, const QRect &rect) override;
    void request_update(const QRect &rect) override;
    void vreport(const char *fmt, va_list args) override;

    // Edit state.
    int selectedChannel() const { return m_selectedChannel; }
    uint16_t editChannel() const { return m_editChannel; }
    bool stereo() const;
    int visibleBlock() const { return m_visibleBlock; }
    tcControlGroup *visibleGroup() const { return m_visibleGroup; }
    int graphSource() const { return m_graphSource; }
    int graphCurve() const { return m_graphCurve; }
    int graphChannel() const { return m_graphChannel; }
    QSize backgroundSize() const { return {m_bgWidth, m_bgHeight}; }

    tcControlGroup *group(tcGroupId id) const;
    tcControlGroupMain *mainGroup() const;
    tcGuiApGraph *graph() const;
    tcZUZadWidget *host() const { return m_host; }
    tcParamMap &map() const { return *m_models.map; }
    tcGlobalMap &globals() const { return *m_models.globals; }
    tcIniFile *ini() const { return m_models.ini; }
    tcBenchWindow *window() const { return m_models.window; }
    // The last text given to report (for diagnostics).
    const std::string &lastReport() const { return m_lastReport; }
    // The loader's errors and warnings of the last load, each "file:line: text"
    // (the file name inside the skin folder; no line outside a file).
    const std::vector<std::string> &problems() const { return m_problems; }

    // OPTIONS helpers: default when there is no settings file.
    int option(const char *key, int def) const;
    void setOption(const char *key, int value);

private:
    tcControlGroup *groupForBlock(int n) const;
    void deriveGraphFromStream();

    tcZUZadWidget *m_host;
    tcBenchModels m_models;
    int m_bgWidth = 300;
    int m_bgHeight = 150;
    tcGuiImage *m_background = nullptr;
    std::array<std::unique_ptr<tcControlGroup>, kGroupCount> m_groups;
    int m_visibleBlock = 0;
    tcControlGroup *m_visibleGroup = nullptr;
    int m_graphSource = 0;
    int m_graphCurve = 0;
    int m_graphChannel = 0;
    int m_spectraRange = 0; // level table of the spectrum trace, 0 to 7
    int m_selectedChannel = 0;
    uint16_t m_editChannel = 0;
    QRect m_pending{QPoint(0, 0), QPoint(-2, -2)};
    std::string m_lastReport;
    std::vector<std::string> m_problems;
    std::vector<std::string> m_files; // files being parsed, innermost last
    bool m_loaded = false;
};
