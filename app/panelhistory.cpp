/*
 * Records changes to the connected processor's values as undo steps and journal entries. Arrivals
 * from any thread only set per-key flags and post one queued process() call. On the GUI thread,
 * process() compares each flagged key with m_shadow and routes the difference: processor changes
 * go to the sync window, an open take or a burst; preset-file loads become one step; user changes
 * join the open gesture. Timers close gestures, takes, bursts and the sync window. Sent frames
 * start takes and stamp preset rows, and undo and redo replay Step objects through apply().
 */
#include "app/panelhistory.h"

#include "app/applog.h"
#include "journal/journalentries.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QThread>
#include <QUndoCommand>

#include <algorithm>
#include <set>

namespace rn38 {

namespace {

constexpr int kBurstMaxMs = 5000; // unasked changes that never pause are written at least this often
// How many value names a chain-break note lists before an ellipsis.
constexpr int kNamesInNote = 3;
constexpr qint64 kEchoMs = 5000; // a row change this soon after our command for it is its answer

} // namespace

// One undo step: the values it changed, each from its old to its new value. A take keeps
// its preset number for the journal.
class PanelHistory::Step final : public QUndoCommand
{
public:
    Step(PanelHistory &h, std::vector<Change> changes, QString what, QJsonObject info, const QString &text)
        : m_history(h), changes(std::move(changes)), what(std::move(what)), info(std::move(info))
    {
        setText(text);
    }
    void undo() override { m_history.apply(*this, true); }
    void redo() override
    {
        // QUndoStack::push() calls redo() at once, but the values are already live when a step is
        // pushed. m_pushing turns that first call into a no-op.
        if (!m_history.m_pushing)
            m_history.apply(*this, false);
    }

    PanelHistory &m_history;
    std::vector<Change> changes;
    QString what; // "change" or "take"
    QJsonObject info;
};

PanelHistory::PanelHistory(tcParamMap &params, tcGlobalMap &globals, QString workDir, QObject *parent)
    : QObject(parent), m_params(params), m_globals(globals), m_workDir(std::move(workDir))
{
    // Builds the key table. Each parameter id gets a slot per channel that paramSlot() maps, and
    // only channel 0 for channel-independent ids. The system values follow from kParamSlotCount
    // on.
    for (uint16_t id = tcParamMap::firstId(); id != PID_END; id = tcParamMap::nextId(id)) {
        for (uint16_t ch = 0; ch < 2; ++ch) {
            const int slot = paramSlot(id, ch);
            if (slot >= 0)
                m_keys[size_t(slot)] = {false, id, ch};
            if (tcParamMap::isChannelIndependent(id))
                break;
        }
    }
    for (std::size_t i = 0; i < kGlobalCount; ++i)
        m_keys[kParamSlotCount + i] = {true, kGlobalTable[i].id, 0};
    // The shadow starts at the live values, so only later differences count as changes.
    for (int k = 0; k < kKeyCount; ++k)
        m_shadow[size_t(k)] = current(k);

    m_stack.setUndoLimit(kUndoLimit);
    m_clock.start();
    // Starting every row at -kEchoMs keeps the echo test false at start: at clock 0, 0 - (-5000) =
    // 5000, which is not below kEchoMs.
    m_rowSentAt.fill(-kEchoMs);
    for (tcPresetEntry &e : m_rows)
        e.used = 0;
    connect(&m_stack, &QUndoStack::indexChanged, this, &PanelHistory::sig_state_changed);
    for (QTimer *t : {&m_gestureTimer, &m_takeTimer, &m_takeGiveUp, &m_burstTimer, &m_syncTimer})
        t->setSingleShot(true);
    connect(&m_gestureTimer, &QTimer::timeout, this, [this] {
        // A drag goes on while a button is held, however slowly it moves.
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            m_gestureTimer.start(m_timing.gestureIdleMs);
        else
            commitGesture();
    });
    connect(&m_takeTimer, &QTimer::timeout, this, [this] {
        // The values may come in several messages before the active preset's number;
        // a quiet spell before that number is not the end (the give-up timer is).
        if (m_takeActiveSeen)
            finishTake();
    });
    connect(&m_takeGiveUp, &QTimer::timeout, this, &PanelHistory::finishTake);
    connect(&m_burstTimer, &QTimer::timeout, this, &PanelHistory::finishBurst);
    connect(&m_syncTimer, &QTimer::timeout, this, &PanelHistory::endSync);
}

PanelHistory::~PanelHistory() = default;

// ---- values ---------------------------------------------------------------------------

int32_t PanelHistory::current(int key) const
{
    const KeyInfo &k = m_keys[size_t(key)];
    return k.global ? m_globals.getInt(k.id) : m_params.getRaw(k.id, k.ch);
}

void PanelHistory::setCurrent(int key, int32_t value)
{
    const KeyInfo &k = m_keys[size_t(key)];
    if (k.global)
        m_globals.setInt(k.id, value, ORIGIN_USER);
    else
        m_params.setRaw(k.id, k.ch, value, ORIGIN_USER);
}

bool PanelHistory::undoable(int key) const
{
    const KeyInfo &k = m_keys[size_t(key)];
    // Of the system values only the audio ones (input follow, rate, phantom power,
    // bypass, delay, mono): never passwords, locks, navigation or the active preset.
    return !k.global || (k.id >= GID_INFOLLOW && k.id <= GID_AES_MONO);
}

QJsonObject PanelHistory::fieldsOf(const Change &c) const
{
    const KeyInfo &k = m_keys[size_t(c.key)];
    return k.global ? journalGlobalFields(k.id, c.oldValue, c.newValue)
                    : journalParamFields(k.id, k.ch, c.oldValue, c.newValue);
}

QString PanelHistory::keyName(int key) const
{
    const KeyInfo &k = m_keys[size_t(key)];
    if (k.global)
        return QString::fromLatin1(globalName(k.id)).trimmed();
    QString name = QString::fromStdString(m_params.getName(k.id, k.ch)).trimmed();
    if (!tcParamMap::isChannelIndependent(k.id))
        name += k.ch == 0 ? QStringLiteral(" A") : QStringLiteral(" B");
    return name;
}

// Keeps the first old value and the latest new one. 10 to 12 then 12 to 15 gives 10 to 15; 10 to
// 12 then 12 to 10 gives 10 to 10, which the commit functions skip.
void PanelHistory::merge(std::map<int, Change> &into, const Change &c)
{
    auto [it, added] = into.try_emplace(c.key, c);
    if (!added)
        it->second.newValue = c.newValue;
}

// ---- arrivals (any thread) --------------------------------------------------------------

void PanelHistory::paramChanged(uint16_t id, uint16_t ch, int origin)
{
    (origin == ORIGIN_PROCESSOR ? m_procMarks : origin == ORIGIN_BOTH ? m_loadMarks : m_userMarks).mark(id, ch);
    post();
}

void PanelHistory::globalChanged(uint16_t id, int origin)
{
    (origin == ORIGIN_PROCESSOR ? m_procGlobals : m_userGlobals).mark(id);
    post();
}

void PanelHistory::frameSent(std::span<const uint8_t> frame)
{
    QByteArray copy(reinterpret_cast<const char *>(frame.data()), qsizetype(frame.size()));
    if (QThread::currentThread() == thread())
        onFrame(copy);
    else
        QMetaObject::invokeMethod(
            this, [this, copy] { onFrame(copy); }, Qt::QueuedConnection);
}

void PanelHistory::post()
{
    if (!m_posted.exchange(true))
        QMetaObject::invokeMethod(this, &PanelHistory::process, Qt::QueuedConnection);
}

// ---- GUI thread ---------------------------------------------------------------------------

void PanelHistory::process()
{
    // Cleared before the flags are read, so an arrival during this pass posts a new call instead
    // of being lost.
    m_posted = false;
    std::vector<int> broken;
    std::vector<Change> loaded, user;
    for (int key = 0; key < kKeyCount; ++key) {
        const KeyInfo &k = m_keys[size_t(key)];
        // take() reads and clears each flag. A key flagged by several origins counts as processor
        // first, then file load, then user.
        const bool proc = k.global ? m_procGlobals.take(k.id) : m_procMarks.take(k.id, k.ch);
        const bool load = !k.global && m_loadMarks.take(k.id, k.ch);
        const bool mine = k.global ? m_userGlobals.take(k.id) : m_userMarks.take(k.id, k.ch);
        if (!proc && !load && !mine)
            continue;
        const int32_t now = current(key);
        const int32_t before = m_shadow[size_t(key)];
        // A value that ended where the shadow already is records nothing, for example one set and
        // set back between passes.
        if (now == before)
            continue;
        m_shadow[size_t(key)] = now;
        const Change c{key, before, now};
        if (proc) {
            // Outside a take, and during the post-login sync too, a processor change ends the undo
            // chain of that value.
            if (m_syncing || !m_takePreset)
                broken.push_back(key);
            processorChange(key, before, now);
        } else if (load) {
            loaded.push_back(c);
        } else {
            user.push_back(c);
        }
    }
    if (!broken.empty())
        breakChains(broken);
    // The shadow and the chain breaks above still happen off line, so the values at link-up are
    // the baseline.
    if (!m_online)
        return; // changes made off line reach no processor: neither steps nor entries
    if (!loaded.empty()) {
        // A preset file applied to the live settings: one step, like a take.
        commitGesture();
        std::vector<Change> steps;
        for (const Change &c : loaded)
            if (undoable(c.key))
                steps.push_back(c);
        const QJsonObject info{{"from", "file"}};
        // The journal counts every loaded change. The step keeps only the undoable ones and may be
        // empty, and undo and redo skip empty steps.
        write(JournalOrigin::Panel, QStringLiteral("take"),
              QJsonObject{{"from", "file"}, {"changed", int(loaded.size())}});
        m_pushing = true;
        m_stack.push(
            new Step(*this, std::move(steps), QStringLiteral("take"), info, QStringLiteral("Take preset file")));
        m_pushing = false;
    }
    if (!user.empty())
        userChange(std::move(user));
}

void PanelHistory::processorChange(int key, int32_t oldValue, int32_t newValue)
{
    const Change c{key, oldValue, newValue};
    // During sync each change restarts the quiet timer, so sync ends syncQuietMs after the last
    // change. Off line the timer is not restarted.
    if (m_syncing) {
        if (m_online)
            m_syncTimer.start(m_timing.syncQuietMs);
        return;
    }
    if (m_takePreset) {
        if (m_keys[size_t(key)].global && m_keys[size_t(key)].id == GID_ACT_PRST)
            m_takeActiveSeen = true;
        merge(m_take, c);
        m_takeTimer.start(m_timing.takeQuietMs);
        return;
    }
    // m_burstAge measures from a burst's first change. A stream whose gaps are shorter than
    // processorQuietMs is cut once it reaches kBurstMaxMs. Changes every 300 ms are written at the
    // first change that arrives 5000 ms or more after the burst began.
    if (m_burst.empty())
        m_burstAge.start();
    merge(m_burst, c);
    if (m_burstAge.elapsed() >= kBurstMaxMs)
        finishBurst();
    else
        m_burstTimer.start(m_timing.processorQuietMs);
}

void PanelHistory::userChange(std::vector<Change> changes)
{
    if (!m_gesture.empty()) {
        // A held button keeps a drag (knob, fader or curve handle) in one step; without
        // one, steps on the same values (a wheel burst) join while they come quickly.
        const bool held = QGuiApplication::mouseButtons() != Qt::NoButton;
        const bool same = std::all_of(changes.begin(), changes.end(),
                                      [this](const Change &c) { return m_gesture.count(c.key) != 0; });
        // Otherwise the changes join the gesture: while a button is held, or when every changed
        // key is already in it.
        if (!held && !same)
            commitGesture();
    }
    for (const Change &c : changes)
        merge(m_gesture, c);
    // Each change restarts the idle timer, so a gesture ends gestureIdleMs after its last change
    // once no button is held.
    m_gestureTimer.start(m_timing.gestureIdleMs);
}

void PanelHistory::commitGesture()
{
    m_gestureTimer.stop();
    if (m_gesture.empty())
        return;
    std::vector<Change> steps;
    QStringList names;
    for (const auto &[key, c] : m_gesture) {
        // A value brought back to where it started is neither journalled nor part of the step.
        if (c.oldValue == c.newValue)
            continue;
        const KeyInfo &k = m_keys[size_t(key)];
        // Every changed parameter is journalled, but system values only where isJournalledGlobal()
        // allows. Only undoable keys go into the step, named in the step text.
        if (!k.global)
            write(JournalOrigin::Panel, QStringLiteral("param"), fieldsOf(c));
        else if (isJournalledGlobal(k.id))
            write(JournalOrigin::Panel, QStringLiteral("global"), fieldsOf(c));
        if (undoable(key)) {
            steps.push_back(c);
            names << keyName(key);
        }
    }
    m_gesture.clear();
    if (steps.empty())
        return;
    m_pushing = true;
    m_stack.push(new Step(*this, std::move(steps), QStringLiteral("change"), {}, names.join(QStringLiteral(", "))));
    m_pushing = false;
}

void PanelHistory::onFrame(const QByteArray &frame)
{
    const auto cmd = describeSentFrame(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(frame.constData()), std::size_t(frame.size())));
    if (!cmd)
        return;
    if (cmd->what != QStringLiteral("take")) {
        // The frame's preset is 1-based, and count defaults to 1. Preset 3 with count 2 stamps
        // rows 2 and 3. A missing preset gives first -1, and with count 1 nothing is stamped.
        const int first = cmd->fields.value(QStringLiteral("preset")).toInt() - 1;
        const int count = cmd->fields.value(QStringLiteral("count")).toInt(1);
        for (int i = std::max(0, first); i < std::min(first + count, tcPresetTable::kRows); ++i)
            m_rowSentAt[size_t(i)] = m_clock.elapsed();
        write(JournalOrigin::Panel, cmd->what, cmd->fields);
        return;
    }
    // Pending user changes are committed, and an earlier unfinished take is closed, before their
    // values can mix with the new take.
    flush();
    if (m_takePreset)
        finishTake();
    m_takePreset = cmd->fields.value(QStringLiteral("preset")).toInt() - 1;
    m_take.clear();
    m_takeActiveSeen = false;
    // Only the give-up timer runs for now; the quiet timer starts with the take's first processor
    // change.
    m_takeGiveUp.start(m_timing.takeGiveUpMs);
}

void PanelHistory::finishTake()
{
    // Reached from either timer or a forced finish. Both timers stop, so neither fires later for
    // this take.
    m_takeTimer.stop();
    m_takeGiveUp.stop();
    if (!m_takePreset)
        return;
    const int preset = *m_takePreset;
    m_takePreset.reset();
    std::vector<Change> steps;
    int changed = 0;
    for (const auto &[key, c] : m_take) {
        if (c.oldValue == c.newValue || !undoable(key))
            continue;
        steps.push_back(c);
        ++changed;
    }
    m_take.clear();
    const QJsonObject info{{"preset", preset + 1}};
    // The entry is written even when nothing undoable changed. changed counts only the values that
    // go into the step.
    write(JournalOrigin::Panel, QStringLiteral("take"), QJsonObject{{"preset", preset + 1}, {"changed", changed}});
    if (steps.empty())
        return;
    m_pushing = true;
    m_stack.push(new Step(*this, std::move(steps), QStringLiteral("take"), info,
                          QStringLiteral("Take preset %1").arg(preset + 1)));
    m_pushing = false;
}

void PanelHistory::finishBurst()
{
    m_burstTimer.stop();
    if (m_burst.empty())
        return;
    // The active preset's key sits among the system values, after all parameter slots.
    const int activeKey = int(kParamSlotCount) + globalIndex(GID_ACT_PRST);
    if (const auto it = m_burst.find(activeKey); it != m_burst.end()) {
        // The processor took a preset (its front panel, another client): one entry.
        write(JournalOrigin::Processor, QStringLiteral("take"),
              QJsonObject{{"preset", it->second.newValue + 1}, {"changed", int(m_burst.size()) - 1}});
    } else {
        for (const auto &[key, c] : m_burst) {
            const KeyInfo &k = m_keys[size_t(key)];
            if (c.oldValue == c.newValue)
                continue;
            if (!k.global)
                write(JournalOrigin::Processor, QStringLiteral("param"), fieldsOf(c));
            else if (isJournalledGlobal(k.id))
                write(JournalOrigin::Processor, QStringLiteral("global"), fieldsOf(c));
        }
    }
    m_burst.clear();
}

void PanelHistory::endSync() { m_syncing = false; }

void PanelHistory::breakChains(const std::vector<int> &keys)
{
    // Every step on the stack, undone ones included, loses its changes to the hit keys. Steps left
    // empty stay, and undo() and redo() step over them.
    const std::set<int> hit(keys.begin(), keys.end());
    std::set<int> ended;
    for (int i = 0; i < m_stack.count(); ++i) {
        // Every push in this class is a Step, so the downcast holds; the const_cast lets the
        // change list be edited in place.
        auto *step = static_cast<Step *>(const_cast<QUndoCommand *>(m_stack.command(i)));
        auto &ch = step->changes;
        const auto keep = std::remove_if(ch.begin(), ch.end(), [&](const Change &c) {
            if (!hit.count(c.key))
                return false;
            ended.insert(c.key);
            return true;
        });
        ch.erase(keep, ch.end());
    }
    for (int key : keys)
        m_gesture.erase(key);
    if (ended.empty())
        return;
    QStringList names;
    for (int key : ended) {
        // At most kNamesInNote names, then an ellipsis. Five broken keys give three names in key
        // order followed by "…".
        if (names.size() == kNamesInNote) {
            names << QStringLiteral("…");
            break;
        }
        names << keyName(key);
    }
    Q_EMIT sig_note(
        QStringLiteral("Changed on the processor, no longer undone: %1").arg(names.join(QStringLiteral(", "))));
}

void PanelHistory::apply(const Step &step, bool undo)
{
    for (const Change &c : step.changes)
        setCurrent(c.key, undo ? c.oldValue : c.newValue);
    // What the maps changed on the way (the other channel under Stereo too) is this
    // step's doing, not a new change; nothing else was pending (undo and redo flush).
    for (int key = 0; key < kKeyCount; ++key) {
        const KeyInfo &k = m_keys[size_t(key)];
        if (k.global ? m_userGlobals.take(k.id) : m_userMarks.take(k.id, k.ch))
            m_shadow[size_t(key)] = current(key);
    }
    const QString mark = undo ? QStringLiteral("undo") : QStringLiteral("redo");
    // A take step journals one entry: the take's info, an undo or redo mark, and the number of
    // values it carries.
    if (step.what == QStringLiteral("take")) {
        QJsonObject o = step.info;
        o.insert(mark, true);
        o.insert(QStringLiteral("changed"), int(step.changes.size()));
        write(JournalOrigin::Panel, QStringLiteral("take"), o);
        return;
    }
    for (const Change &c : step.changes) {
        // On undo, old and new swap, so the entry shows the direction the value moved.
        const Change shown = undo ? Change{c.key, c.newValue, c.oldValue} : c;
        QJsonObject o = fieldsOf(shown);
        o.insert(mark, true);
        write(JournalOrigin::Panel, m_keys[size_t(c.key)].global ? QStringLiteral("global") : QStringLiteral("param"),
              o);
    }
}

void PanelHistory::flush()
{
    // process() runs first so posted user changes reach the gesture, then the gesture is closed.
    process();
    commitGesture();
}

void PanelHistory::undo()
{
    flush();
    if (m_takePreset)
        finishTake();
    // Steps emptied by breakChains are stepped over. The loop stops after the first step that
    // still changes something.
    while (canUndo()) {
        const auto *step = static_cast<const Step *>(m_stack.command(m_stack.index() - 1));
        const bool empty = step->changes.empty();
        m_stack.undo();
        if (!empty)
            break;
    }
    // Emitted even when the index did not move, so the actions refresh after the flush.
    Q_EMIT sig_state_changed();
}

void PanelHistory::redo()
{
    flush();
    if (m_takePreset)
        finishTake();
    while (canRedo()) {
        const auto *step = static_cast<const Step *>(m_stack.command(m_stack.index()));
        const bool empty = step->changes.empty();
        m_stack.redo();
        if (!empty)
            break;
    }
    Q_EMIT sig_state_changed();
}

// ---- the link -------------------------------------------------------------------------------

void PanelHistory::reset()
{
    // The sync timer keeps running; sync state belongs to setLink().
    for (QTimer *t : {&m_gestureTimer, &m_takeTimer, &m_takeGiveUp, &m_burstTimer})
        t->stop();
    m_gesture.clear();
    m_take.clear();
    m_takePreset.reset();
    m_burst.clear();
    // Clearing the stack also deletes its steps.
    m_stack.clear();
}

void PanelHistory::setLink(bool online, const QString &device)
{
    // Repeating the same state does nothing, not even a signal.
    if (online == m_online && device == m_device)
        return;
    if (online) {
        // The same device coming back keeps its history and its journal.
        if (device != m_device) {
            // Another processor: its values are not the ones the steps knew.
            reset();
            m_device = device;
            m_journal = std::make_unique<Journal>(m_workDir, device, JournalOrigin::Panel);
            if (!m_journal->valid())
                qCWarning(lcApp) << m_journal->lastError();
        }
        m_online = true;
        // Every link-up opens a sync window. The values the processor sends now refresh the shadow
        // and break chains, but make no entries.
        m_syncing = true;
        m_syncTimer.start(m_timing.syncQuietMs);
        write(JournalOrigin::Panel, QStringLiteral("link"), QJsonObject{{"state", "up"}});
    } else if (m_online) {
        // Open work is finished while still online, so its entries precede the link-down entry in
        // the journal.
        process();
        commitGesture();
        finishTake();
        finishBurst();
        write(JournalOrigin::Panel, QStringLiteral("link"), QJsonObject{{"state", "down"}});
        m_online = false;
        // m_syncing stays set until the next link-up's sync ends.
        m_syncing = true;
        m_syncTimer.stop();
    }
    Q_EMIT sig_state_changed();
}

void PanelHistory::presetsChanged(const tcPresetTable &table)
{
    const auto rows = table.snapshot();
    // Off line the table is emptied, and the rows sent after a log-in are news to us
    // rather than changes.
    const bool report = m_online && !m_syncing;
    for (int i = 0; i < tcPresetTable::kRows; ++i) {
        const tcPresetEntry &was = m_rows[size_t(i)];
        const tcPresetEntry &now = rows[size_t(i)];
        // A row counts as ours when a command for it went out under kEchoMs ago. A row changed 4 s
        // after our command is our answer; one changed at 6 s is news.
        const bool ours = m_clock.elapsed() - m_rowSentAt[size_t(i)] < kEchoMs;
        if (report && !ours) {
            const QJsonObject row{{"preset", i + 1}};
            // Each row gets at most one of clear, store and rename, in that priority. A store is a
            // newly filled row or a changed settingsCrc.
            if (was.isOccupied() && !now.isOccupied()) {
                write(JournalOrigin::Processor, QStringLiteral("clear"), row);
            } else if (now.isOccupied() && (!was.isOccupied() || was.settingsCrc != now.settingsCrc)) {
                write(JournalOrigin::Processor, QStringLiteral("store"),
                      QJsonObject{{"preset", i + 1}, {"name", now.displayName()}});
            } else if (now.isOccupied() && now.nameString() != was.nameString()) {
                write(JournalOrigin::Processor, QStringLiteral("rename"),
                      QJsonObject{{"preset", i + 1}, {"name", now.displayName()}});
            }
            // A lock change on a row that stays filled is journalled as well.
            if (now.isOccupied() && was.isOccupied() && now.lock != was.lock)
                write(JournalOrigin::Processor, QStringLiteral("lock"),
                      QJsonObject{{"preset", i + 1},
                                  {"lock", now.lock == 0   ? "unlocked"
                                           : now.lock == 2 ? "factory"
                                                           : "locked"}});
        }
        // The copy always updates, reported or not, so the next comparison starts from here.
        m_rows[size_t(i)] = now;
    }
}

void PanelHistory::loginRefused(const QString &device)
{
    // For the current device the open journal takes the entry; for any other device a journal is
    // opened just for this one entry.
    if (device == m_device && m_journal) {
        write(JournalOrigin::Panel, QStringLiteral("login"), QJsonObject{{"result", "refused"}});
        return;
    }
    Journal j(m_workDir, device, JournalOrigin::Panel);
    if (!j.append(QStringLiteral("login"), QJsonObject{{"result", "refused"}}))
        qCWarning(lcApp) << "journal:" << j.lastError();
}

void PanelHistory::write(JournalOrigin origin, const QString &what, const QJsonObject &fields)
{
    // Without a valid journal, entries are dropped silently.
    if (!m_journal || !m_journal->valid())
        return;
    if (!m_journal->append(origin, what, fields)) {
        // A failed append is logged and also shown on the status line.
        qCWarning(lcApp) << "journal:" << m_journal->lastError();
        Q_EMIT sig_note(QStringLiteral("Journal not written: %1").arg(m_journal->lastError()));
    }
}

} // namespace rn38
