#pragma once
// The panel's undo and redo commands: "Undo" (Ctrl+Z) and "Redo" (Ctrl+Shift+Z) at the
// top of the pop-up menu and as window shortcuts, enabled while the history allows, and
// a status line along the window's bottom edge for the history's notes. GUI thread.

class QMenu;
class QWidget;

namespace rn38 {

class PanelHistory;

// Adds the two actions (object names "actionUndo", "actionRedo") to `menu` and `window`
// and the note label ("historyNote") to `window`; all are children of `window`.
void installHistoryUi(QWidget &window, QMenu &menu, PanelHistory &history);

} // namespace rn38
