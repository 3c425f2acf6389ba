/*
 * Builds the Undo and Redo actions and a brief status label, and wires them to a PanelHistory. The
 * actions go on the window, so their shortcuts work anywhere in it, and at the head of the menu
 * above a separator. Each sig_state_changed re-reads canUndo, canRedo and the stack's texts to
 * enable and caption the actions. Each sig_note shows the label at the window's bottom-left for
 * kNoteShownMs.
 */
#include "app/historyui.h"

#include "app/panelhistory.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace rn38 {

namespace {

constexpr int kNoteShownMs = 8000;

} // namespace

void installHistoryUi(QWidget &window, QMenu &menu, PanelHistory &history)
{
    // Turns null once the history is destroyed, so the lambdas below then do nothing instead of
    // touching a dead object.
    QPointer<PanelHistory> h(&history);
    auto *undo = new QAction(QStringLiteral("Undo"), &window);
    undo->setObjectName(QStringLiteral("actionUndo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    auto *redo = new QAction(QStringLiteral("Redo"), &window);
    redo->setObjectName(QStringLiteral("actionRedo"));
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    for (QAction *a : {undo, redo}) {
        a->setShortcutVisibleInContextMenu(true);
        // Both stay disabled until the history's first sig_state_changed reports a step that can
        // be undone or redone.
        a->setEnabled(false);
        window.addAction(a);
    }
    // On an empty menu this is null; Qt then appends, so the separator ends up below the two
    // actions.
    QAction *first = menu.actions().value(0);
    menu.insertActions(first, {undo, redo});
    menu.insertSeparator(first);

    QObject::connect(undo, &QAction::triggered, &history, [h] {
        if (h)
            h->undo();
    });
    QObject::connect(redo, &QAction::triggered, &history, [h] {
        if (h)
            h->redo();
    });
    QObject::connect(&history, &PanelHistory::sig_state_changed, undo, [h, undo, redo] {
        if (!h)
            return;
        const QUndoStack &s = h->stack();
        undo->setEnabled(h->canUndo());
        redo->setEnabled(h->canRedo());
        // A step with an empty command text falls back to the bare word; one named "Gain A" gives
        // "Undo Gain A".
        undo->setText(h->canUndo() && !s.undoText().isEmpty() ? QStringLiteral("Undo %1").arg(s.undoText())
                                                              : QStringLiteral("Undo"));
        redo->setText(h->canRedo() && !s.redoText().isEmpty() ? QStringLiteral("Redo %1").arg(s.redoText())
                                                              : QStringLiteral("Redo"));
    });

    auto *note = new QLabel(&window);
    note->setObjectName(QStringLiteral("historyNote"));
    note->setStyleSheet(QStringLiteral("QLabel { background: #202020; color: #FFD040; padding: 2px 6px; }"));
    note->hide();
    auto *hide = new QTimer(note);
    hide->setSingleShot(true);
    QObject::connect(hide, &QTimer::timeout, note, &QLabel::hide);
    QObject::connect(&history, &PanelHistory::sig_note, note, [note, hide, &window](const QString &text) {
        note->setText(text);
        note->adjustSize();
        // Pinned to the bottom edge; a label taller than the window is clamped to y 0.
        note->move(0, std::max(0, window.height() - note->height()));
        note->show();
        note->raise();
        // Restarting the single-shot timer gives each new note its full time, even while an older
        // note is still shown.
        hide->start(kNoteShownMs);
    });
}

} // namespace rn38
