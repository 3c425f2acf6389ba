#pragma once
// rn38::PanelHistory: the panel's record of changes to the connected processor. Keeps a
// shadow of every parameter and system value, turns the changes the maps report into
// undo steps (a drag or a wheel burst on one control is one step, a take is one step)
// and journal entries (origin panel, or processor for what arrives unasked), and ends
// the undo chain of a value the processor changed meanwhile. Owned by the main window.
// Thread contract: paramChanged(), globalChanged() and frameSent() may be called from
// any thread (they mark atomics and post to the GUI thread); everything else is GUI
// thread only.

#include "journal/journal.h"

#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "store/tcpresettable.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QUndoStack>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace rn38 {

class PanelHistory final : public QObject
{
    Q_OBJECT
public:
    // One value slot: the 213 parameter slots, then the 35 system values.
    static constexpr int kKeyCount = int(kParamSlotCount + kGlobalCount);
    struct Change
    {
        int key = 0;
        int32_t oldValue = 0;
        int32_t newValue = 0;
    };
    struct Timing
    {
        int gestureIdleMs = 600;    // a wheel burst or typed value ends after this quiet
        int processorQuietMs = 500; // unasked processor changes are gathered until this quiet
        int takeQuietMs = 400;      // a take's answer is complete this long after the active preset came
        int takeGiveUpMs = 4000;    // a take with no answer ends after this
        int syncQuietMs = 700;      // the state sent after a log-in ends after this quiet
    };
    static constexpr int kUndoLimit = 500;

    PanelHistory(tcParamMap &params, tcGlobalMap &globals, QString workDir, QObject *parent = nullptr);
    ~PanelHistory() override;

    void setTiming(const Timing &t) { m_timing = t; }

    // Any thread: a value changed with its map origin (0 user, 1 processor, 2 both).
    void paramChanged(uint16_t id, uint16_t ch, int origin);
    void globalChanged(uint16_t id, int origin);
    // Any thread: a frame went to the processor (takes, stores and other commands).
    void frameSent(std::span<const uint8_t> frame);

    // The link to `device` is online, or it is not (a change of device clears the
    // history). A log-in to `device` was refused.
    void setLink(bool online, const QString &device);
    // The preset table changed: rows the processor changed without our command are
    // journalled (store, clear, rename, lock with origin processor).
    void presetsChanged(const tcPresetTable &table);
    void loginRefused(const QString &device);

    QUndoStack &stack() { return m_stack; }
    bool canUndo() const { return m_online && m_stack.canUndo(); }
    bool canRedo() const { return m_online && m_stack.canRedo(); }
    // Ends the open step first; skips steps that processor changes emptied.
    void undo();
    void redo();
    // Runs what is pending now: posted changes, then closes the open step.
    void flush();
    Journal *journal() { return m_journal.get(); }
    // True from a link's start until the state the processor sends after the log-in is in.
    bool syncing() const { return m_syncing; }
    const QString &device() const { return m_device; }

Q_SIGNALS:
    // A message for the status line.
    void sig_note(const QString &text);
    // Undo or redo became possible or not.
    void sig_state_changed();

private:
    class Step;
    friend class Step;

    int32_t current(int key) const;
    void setCurrent(int key, int32_t value);
    bool undoable(int key) const;
    QJsonObject fieldsOf(const Change &c) const;
    QString keyName(int key) const;

    void post();
    void process();
    void processorChange(int key, int32_t oldValue, int32_t newValue);
    void userChange(std::vector<Change> changes);
    void commitGesture();
    void finishTake();
    void finishBurst();
    void endSync();
    void breakChains(const std::vector<int> &keys);
    void apply(const Step &step, bool undo);
    void onFrame(const QByteArray &frame);
    void write(JournalOrigin origin, const QString &what, const QJsonObject &fields);
    void reset();
    static void merge(std::map<int, Change> &into, const Change &c);

    tcParamMap &m_params;
    tcGlobalMap &m_globals;
    QString m_workDir;
    Timing m_timing;
    struct KeyInfo
    {
        bool global = false;
        uint16_t id = 0;
        uint16_t ch = 0;
    };
    std::array<KeyInfo, kKeyCount> m_keys{};
    std::array<int32_t, kKeyCount> m_shadow{};

    tcParamFlags m_userMarks, m_procMarks, m_loadMarks;
    tcGlobalFlags m_userGlobals, m_procGlobals;
    std::atomic<bool> m_posted{false};

    QUndoStack m_stack;
    std::unique_ptr<Journal> m_journal;
    QString m_device;
    bool m_online = false;
    bool m_syncing = true;
    bool m_pushing = false;

    std::map<int, Change> m_gesture;
    QTimer m_gestureTimer;
    std::optional<int> m_takePreset; // 0-based slot of the take in flight
    std::map<int, Change> m_take;
    bool m_takeActiveSeen = false; // the processor reported the new active preset
    QTimer m_takeTimer;
    QTimer m_takeGiveUp;
    std::map<int, Change> m_burst;
    QTimer m_burstTimer;
    QElapsedTimer m_burstAge;
    QTimer m_syncTimer;
    std::array<tcPresetEntry, tcPresetTable::kRows> m_rows{};
    std::array<qint64, tcPresetTable::kRows> m_rowSentAt{}; // when we last sent a command for the row
    QElapsedTimer m_clock;
};

} // namespace rn38
