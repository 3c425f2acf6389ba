/*
 * Presets dialog with three lists: the presets on the processor on the left, a tree of favourite
 * folders at top right and the preset files of the chosen folder below it. Each list is a
 * tcPDlgListBox that builds its QActions from the kPresetCommands table and keeps them by
 * tcPresetCommand value; whichever list gets focus emits sig_take_my_menu, and CPresetsDlg then
 * rebuilds the menu bar from that list's actions. Copy and Paste go through the dialog's copyClip.
 * A drag copies the source list's selection into dragClip, and the list it is dropped on pastes
 * from there. Processor work goes through the context's transmitter, grabber and pusher, and
 * favourites work goes through tcFavorites. sig_summary_changed makes the dialog repopulate the
 * processor list.
 */
#include "cpresetsdlg.h"

#include "msgbox.h"
#include "tcfavtree.h"
#include "tcgrabpushprogress.h"
#include "tcpresetdialogs.h"
#include "tcpresetviewdlgs.h"

#include "model/print/presetprint.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "store/presetfile.h"
#include "store/presetorder.h"
#include "store/tcfavorites.h"
#include "link/tcpresetgrabber.h"
#include "store/tcpresettable.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QSizeGrip>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The only text a drag of this dialog carries. The presets themselves travel in the dialog's
// dragClip, and a drop is accepted only when the text matches.
const QString kDragText = QString::fromLatin1(kPresetDragText);

using C = tcPresetCommand;

// One command of the menus: the command, its menu text, and its shortcut in QKeySequence text
// form.
struct tcPresetCommandRow
{
    C command;
    const char *text;
    const char *shortcut; // empty: none
};

// One row per command, indexed by the command's value, so kPresetCommands[std::size_t(c)] is c's
// row. The table has exactly C::Count rows.
constexpr std::array<tcPresetCommandRow, std::size_t(C::Count)> kPresetCommands = {{
    {C::Save, "Save", "Ctrl+S"},
    {C::Take, "Take", "Ctrl+T"},
    {C::Copy, "Copy", "Ctrl+C"},
    {C::Paste, "Paste", "Ctrl+V"},
    {C::Delete, "Delete", "Del"},
    {C::Rename, "Rename...", ""},
    {C::Lock, "Lock Preset", ""},
    {C::Unlock, "Un-Lock Preset", ""},
    {C::FactoryLock, "Factory Lock Preset", ""},
    {C::Settings, "Settings...", ""},
    {C::Diff, "Diff...", ""},
    {C::Print, "Print...", ""},
    {C::NewFolder, "New Folder...", ""},
    {C::InstallPackage, "Install Preset Package...", ""},
    {C::BuildPackage, "Build Preset Package...", ""},
    {C::SortUp, "Sort Up", "Ctrl+U"},
    {C::SortDown, "Sort Down", "Ctrl+D"},
}};

// Checks at compile time that row i holds command i; the static_assert below then stops the build
// if a row is added or moved out of order.
constexpr bool rowsInOrder()
{
    for (std::size_t i = 0; i < kPresetCommands.size(); ++i)
        if (std::size_t(kPresetCommands[i].command) != i)
            return false;
    return true;
}
static_assert(rowsInOrder(), "kPresetCommands rows follow tcPresetCommand");

// Warning box shorthand, used for refusals and failed writes.
void warn(QWidget *w, const QString &title, const QString &text)
{
    rn38::showMessage(w, QMessageBox::Warning, title, text);
}

// The live settings as a compared side (CRCs computed from the map).
tcPresetSide liveSide(const tcPresetContext &ctx)
{
    // Without live settings the side has a null map and its record's CRC fields stay as
    // default-constructed.
    tcPresetSide s;
    s.label = QStringLiteral("Current");
    s.map = ctx.live;
    if (ctx.live) {
        computeSettingsCrc(*ctx.live, s.record.settingsCrc, s.record.settingsCount);
        computeInputCrc(*ctx.live, s.record.inputCrc, s.record.inputCount);
    }
    return s;
}

void showDiff(QWidget *parent, const tcPresetContext &ctx, const QString &label, const tcPresetEntry &entry,
              const tcParamMap &map)
{
    // Nothing to compare against without live settings, so no dialog is shown.
    if (!ctx.live)
        return;
    // Left side is the live settings, right side is the given preset; `map` is held by address and
    // outlives the modal dialog.
    tcPresetsDiffDlg dlg(liveSide(ctx), tcPresetSide{label, entry, &map}, parent);
    presetdlg::exec(dlg);
}

// Adds `list`'s commands to `menu` in order: Separator adds a separator, a command the
// list does not have is left out.
void addCommands(QMenu *menu, const tcPDlgListBox *list, std::initializer_list<C> commands)
{
    // A null action means this list never added the command; for example, FactoryLock is absent
    // from the processor list at tech level 0, so the menus simply leave it out.
    for (C c : commands) {
        if (c == C::Separator)
            menu->addSeparator();
        else if (QAction *a = list->command(c))
            menu->addAction(a);
    }
}

// Enables or disables `list`'s command `c` when it has one.
void enableCommand(const tcPDlgListBox *list, C c, bool enabled)
{
    // Missing commands are ignored, so callers can set the state of every command without checking
    // which ones the list has.
    if (QAction *a = list->command(c))
        a->setEnabled(enabled);
}

// Makes `item` the one selected, current item of `tree`.
void selectOnly(QTreeWidget *tree, QTreeWidgetItem *item)
{
    // Clearing first matters in ExtendedSelection lists, where setCurrentItem alone would leave
    // earlier rows selected.
    tree->clearSelection();
    tree->setCurrentItem(item);
    item->setSelected(true);
}

// A drag the lists take: one started by a list of this dialog.
bool isPresetDrag(const QDropEvent *e) { return e->mimeData() && e->mimeData()->text() == kDragText; }

// Reads every item's preset file in turn and hands the readable ones, with the item's
// list text, to `use`.
void forEachReadable(const QList<QTreeWidgetItem *> &items,
                     const std::function<void(const tcPresetEntry &, const tcParamMap &, const QString &)> &use)
{
    // Files that fail to read are skipped silently, unlike the file list's Copy, which warns for
    // each one.
    for (const QTreeWidgetItem *item : items) {
        tcPresetEntry record;
        tcParamMap map;
        if (readPresetFile(record, map, favtree::itemPath(item)) == PRESET_OK)
            use(record, map, item->text(0));
    }
}

// Asks for a name and saves the live settings as a favourite in `dir`, which the file
// list then shows.
void saveLiveToFavorites(CPresetsDlg *dlg, QWidget *parent, const QString &dir)
{
    const tcPresetContext &ctx = dlg->context();
    // Returns silently when no folder is given, when there are no live settings, or when the
    // folder is protected.
    if (dir.isEmpty() || !ctx.live || dlg->favorites().isProtectedPath(dir))
        return;
    tcPresetSaveDlg ask(1, tcPresetSaveDlg::Favorites, ctx.table, parent);
    if (presetdlg::exec(ask) != QDialog::Accepted)
        return;
    // With no path for the name, the overwrite question is skipped and the failure message names
    // the folder instead.
    const std::optional<QString> path = presetFilePath(dir, ask.name);
    if (path && !presetdlg::confirmFileOverwrite(parent, *path))
        return;
    // An empty optional from savePreset means the write failed.
    const bool saved = dlg->favorites().savePreset(dir, ask.name, *ctx.live).has_value();
    // Repopulated whether or not the save worked, so the list shows what is really in the folder.
    dlg->fileList()->populate(dir);
    // The write replaces a file whole or not at all: a favourite of that name is as it was.
    if (!saved)
        warn(parent, QStringLiteral("Save preset"),
             QStringLiteral("The favorite \"%1\" could not be written to %2.")
                 .arg(ask.name, QDir::toNativeSeparators(path.value_or(dir))));
}

// Writes the clipboard's presets into the favourites folder `dir`, shows the folder in
// the file list and says how many could not be written.
void pasteToFolder(CPresetsDlg *dlg, QWidget *parent, const QString &dir, const tcPresetClipboard &clip)
{
    // pasteIntoFolder returns how many clipboard presets were written.
    const int written = dlg->favorites().pasteIntoFolder(dir, clip);
    dlg->fileList()->populate(dir);
    // Everything written: no message.
    if (written == clip.count())
        return;
    const QString where = QDir::toNativeSeparators(dir);
    const int failed = clip.count() - written;
    // With one preset the message names it; otherwise it counts, e.g. 3 of 5 written gives "2 of 5
    // presets could not be written to ...".
    const QString text =
        clip.count() == 1
            ? QStringLiteral("The preset \"%1\" could not be written to %2.").arg(clip.at(0).entry.displayName(), where)
            : QStringLiteral("%1 of %2 presets could not be written to %3.").arg(failed).arg(clip.count()).arg(where);
    warn(parent, QStringLiteral("Copy Files"), text);
}

// The selected folder below the root, or null after telling the user under `title` that
// one is needed to `verb` it.
QTreeWidgetItem *selectedSubfolder(QTreeWidget *tree, const QString &title, const QString &verb)
{
    // Only the first selected item counts; the folder tree allows a single selection anyway.
    const QList<QTreeWidgetItem *> sel = tree->selectedItems();
    if (sel.isEmpty()) {
        rn38::information(tree, title, QStringLiteral("Please select a folder to %1.").arg(verb));
        return nullptr;
    }
    // An item without a parent is the favourites root, which cannot be renamed or deleted.
    if (!sel.front()->parent()) {
        rn38::information(tree, title, QStringLiteral("Cannot %1 the root folder.").arg(verb));
        return nullptr;
    }
    return sel.front();
}

// Says why a paste into a protected folder does nothing.
void refuseProtectedPaste(QWidget *parent)
{
    // Shown when a paste targets a protected folder.
    rn38::information(parent, QStringLiteral("Copy Files"),
                      QStringLiteral("You can not copy presets to a protected folder."));
}

} // namespace

// ---- tcPDlgListBox -------------------------------------------------------------------

tcPDlgListBox::tcPDlgListBox(CPresetsDlg *dlg, QWidget *parent, bool online)
    : QTreeWidget(parent), m_dlg(dlg), m_online(online)
{
    // The list must be placed inside a widget; the assertion only acts in debug builds.
    Q_ASSERT_X(parent != nullptr, "tcPDlgListBox", "parent != NULL");
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Drops on a QTreeWidget arrive through its viewport, so both must accept drops.
    viewport()->setAcceptDrops(true);
    // Qt's own drag stays off; mouseMoveEvent starts a drag that carries only kDragText.
    setDragEnabled(false); // drags start in mouseMoveEvent
    // Popup menu owned by the list; each subclass fills it with its actions.
    m_context = new QMenu(this);
}

// Values at or past Count give an empty string instead of reading outside the table.
const char *presetCommandText(tcPresetCommand c) { return c < C::Count ? kPresetCommands[std::size_t(c)].text : ""; }

// Null for values at or past Count; otherwise whatever addCommand stored for c in this list.
QAction *tcPDlgListBox::command(tcPresetCommand c) const { return c < C::Count ? m_commands[std::size_t(c)] : nullptr; }

// Matches against the table's text, e.g. "Rename...", not the action's text, which may have "\t"
// and the shortcut appended.
QAction *tcPDlgListBox::command(const QString &text) const
{
    for (const tcPresetCommandRow &row : kPresetCommands)
        if (text == QLatin1String(row.text))
            return command(row.command);
    return nullptr;
}

// c must be below Count, since the table is indexed without a check. The action is parented to the
// list, which therefore owns it.
QAction *tcPDlgListBox::addCommand(tcPresetCommand c, std::function<void()> fn)
{
    const tcPresetCommandRow &row = kPresetCommands[std::size_t(c)];
    auto *a = new QAction(QLatin1String(row.text), this);
    const QLatin1String shortcut(row.shortcut);
    // Only actions with a shortcut are added to the widget itself; that is what lets the key work
    // outside a menu.
    if (!shortcut.isEmpty()) {
        // Text after a tab is shown in the shortcut column of menus.
        a->setText(a->text() + QLatin1Char('\t') + shortcut);
        // The "Del" row is mapped straight to the Delete key; the other rows are parsed from their
        // text.
        a->setShortcut(shortcut == QLatin1String("Del") ? QKeySequence(Qt::Key_Delete) : QKeySequence(shortcut));
        // Limits the key to the list that has focus (or its children), so Ctrl+C in one list does
        // not trigger the same command in the others.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    // `this` as context ends the connection when the list is destroyed; fn is moved into the
    // lambda, which owns it.
    connect(a, &QAction::triggered, this, [fn = std::move(fn)] { fn(); });
    // Stored by command value so that command(c), menus and enable updates all find the same
    // action.
    m_commands[std::size_t(c)] = a;
    return a;
}

void tcPDlgListBox::prepareDrag()
{
    // The drag payload is built when the drag starts: cleared, then filled by this list's own
    // slot_copy, which either fetches from the processor or reads files.
    m_dlg->dragClip().clear();
    slot_copy(m_dlg->dragClip());
}

void tcPDlgListBox::mousePressEvent(QMouseEvent *e)
{
    // Lets the base class select the clicked row first, then refreshes enabled states so the popup
    // matches the new selection; the return skips the second base call below.
    if (e->button() == Qt::RightButton) {
        QTreeWidget::mousePressEvent(e);
        updateEnabled();
        m_context->popup(e->globalPosition().toPoint());
        return;
    }
    if (e->button() == Qt::LeftButton) {
        // Remembered for the drag-distance check in mouseMoveEvent.
        m_pressPos = e->position().toPoint();
        m_pressed = true;
    }
    QTreeWidget::mousePressEvent(e);
}

void tcPDlgListBox::mouseMoveEvent(QMouseEvent *e)
{
    // A drag starts only with the left button held after a press in this list, no drag running, a
    // selection, and Manhattan movement of at least the start distance; with a distance of 10, a
    // move of (6,5) gives 11 and starts it.
    if ((e->buttons() & Qt::LeftButton) && m_pressed && !m_dragging && !selectedItems().isEmpty()
        && (e->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Set before building the payload so that moves arriving meanwhile neither start a second
        // drag nor reach the base class.
        m_dragging = true;
        prepareDrag();
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setText(kDragText);
        drag->setMimeData(mime);
        // Blocks until the drop or cancel; a drop on a list of this dialog pastes dragClip there
        // through dropEvent.
        drag->exec(Qt::CopyAction);
        // Reset here because the release that ends the drag is taken by the drag loop and does not
        // reach mouseReleaseEvent.
        m_pressed = false;
        m_dragging = false;
        return;
    }
    // While dragging, the base class is not called, so it cannot extend the selection.
    if (!m_dragging)
        QTreeWidget::mouseMoveEvent(e);
}

void tcPDlgListBox::mouseReleaseEvent(QMouseEvent *e)
{
    // Any release ends a possible drag start from the last press.
    m_pressed = false;
    m_dragging = false;
    QTreeWidget::mouseReleaseEvent(e);
}

void tcPDlgListBox::dragEnterEvent(QDragEnterEvent *e)
{
    // Only this dialog's drags are taken, and only by enabled lists; the processor list is
    // disabled when offline.
    if (!isEnabled() || !isPresetDrag(e)) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    setFocus();
    // With singleTarget, the current item's position is saved as a row path from the top level
    // down, e.g. child 2 of top-level row 0 gives [0, 2], so dragLeaveEvent can restore it. The
    // selection is cleared so that hovering shows only the target.
    if (singleTarget) {
        m_savedCurrent.clear();
        for (QModelIndex i = currentIndex(); i.isValid(); i = i.parent())
            m_savedCurrent.prepend(i.row());
        clearSelection();
    }
}

void tcPDlgListBox::dragMoveEvent(QDragMoveEvent *e)
{
    // Moves follow an accepted enter, so only the enabled state is checked again here.
    if (!isEnabled()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    // The hovered row becomes the sole selection; that marks the target and is what slot_paste
    // acts on.
    if (QTreeWidgetItem *item = itemAt(e->position().toPoint()))
        selectOnly(this, item);
}

void tcPDlgListBox::dragLeaveEvent(QDragLeaveEvent *e)
{
    // Walks the saved row path back down; if a row no longer exists the item becomes null and the
    // current item is left alone. The cleared selection is not restored.
    QTreeWidgetItem *item = nullptr;
    for (int k = 0; k < m_savedCurrent.size(); ++k) {
        const int row = m_savedCurrent[k];
        item = k == 0 ? topLevelItem(row) : (item ? item->child(row) : nullptr);
    }
    if (item)
        setCurrentItem(item);
    e->accept();
}

void tcPDlgListBox::dropEvent(QDropEvent *e)
{
    if (!isEnabled() || !isPresetDrag(e)) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    // A drop on empty space keeps whatever selection the last move left.
    QTreeWidgetItem *item = itemAt(e->position().toPoint());
    if (item) {
        if (singleTarget)
            clearSelection();
        setCurrentItem(item);
        item->setSelected(true);
    }
    // The drop ends the hover, so the saved path no longer applies.
    m_savedCurrent.clear();
    // Pastes into the selection just set; the processor list pastes only when exactly one row is
    // selected, which singleTarget's clearing ensures.
    slot_paste(m_dlg->dragClip());
    // Lets the dialog refresh the file list after a drop on a folder and update this list's
    // commands.
    m_dlg->itemDropped(this, currentItem());
}

void tcPDlgListBox::focusInEvent(QFocusEvent *e)
{
    QTreeWidget::focusInEvent(e);
    // The dialog answers by rebuilding the menu bar from this list's actions.
    Q_EMIT sig_take_my_menu(this);
}

// ---- tcPDlgArcBox --------------------------------------------------------------------

tcPDlgArcBox::tcPDlgArcBox(CPresetsDlg *dlg, QWidget *parent, bool online) : tcPDlgListBox(dlg, parent, online)
{
    setColumnCount(2);
    // Column 0 is the 1-based preset number, column 1 the name.
    setHeaderLabels({QStringLiteral("#"), QStringLiteral("On RN38")});
    headerItem()->setToolTip(0, QStringLiteral("Processor preset number"));
    headerItem()->setToolTip(1, QStringLiteral("Presets in the processor"));
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDropIndicatorShown(true);
    setToolTip(QStringLiteral("Presets in the processor."));
    // Offline the whole list is disabled, which also makes it refuse drops.
    setEnabled(online);

    // Wraps a no-argument member slot as a command.
    auto cmd = [this](C c, void (tcPDlgArcBox::*slot)()) { return addCommand(c, [this, slot] { (this->*slot)(); }); };
    cmd(C::Save, &tcPDlgArcBox::slot_save);
    cmd(C::Take, &tcPDlgArcBox::slot_take);
    // Copy refreshes every list, since a filled clipboard enables Paste in the others.
    addCommand(C::Copy, [this] {
        slot_copy(m_dlg->copyClip());
        m_dlg->updateAll();
    });
    addCommand(C::Paste, [this] { slot_paste(m_dlg->copyClip()); });
    cmd(C::Delete, &tcPDlgArcBox::slot_delete);
    cmd(C::Rename, &tcPDlgArcBox::slot_rename);
    cmd(C::Lock, &tcPDlgArcBox::slot_lock);
    cmd(C::Unlock, &tcPDlgArcBox::slot_unlock);
    // FactoryLock exists only at a nonzero tech level; menus built later leave it out otherwise.
    if (m_dlg->context().techLevel() != 0)
        cmd(C::FactoryLock, &tcPDlgArcBox::slot_factory_lock);
    cmd(C::Settings, &tcPDlgArcBox::slot_view);
    cmd(C::Diff, &tcPDlgArcBox::slot_diff);
    cmd(C::Print, &tcPDlgArcBox::slot_print);

    // Context menu: the same commands, "Settings..." and "Diff..." in a "View" submenu.
    addCommands(m_context, this,
                {C::Save, C::Take, C::Copy, C::Paste, C::Separator, C::Delete, C::Rename, C::Separator, C::Lock,
                 C::Unlock, C::FactoryLock});
    // "Settings..." and "Diff..." go in a "View" submenu.
    addCommands(m_context->addMenu(QStringLiteral("View")), this, {C::Settings, C::Diff});
    addCommands(m_context, this, {C::Separator, C::Print});
}

void tcPDlgArcBox::buildMenuBar(QMenuBar *bar)
{
    // Uses the same QAction objects as the context menu, so enabled states match in both.
    addCommands(bar->addMenu(QStringLiteral("&File")), this, {C::Save, C::Take});
    addCommands(
        bar->addMenu(QStringLiteral("&Edit")), this,
        {C::Copy, C::Paste, C::Separator, C::Delete, C::Rename, C::Separator, C::Lock, C::Unlock, C::FactoryLock});
    addCommands(bar->addMenu(QStringLiteral("&View")), this, {C::Settings, C::Diff, C::Separator, C::Print});
}

void tcPDlgArcBox::populate()
{
    // Does nothing while busy is set (slot_delete sets it around its clearing loop) or when there
    // is no preset table.
    if (m_dlg->busy || !m_dlg->context().table)
        return;
    // The selection is kept by preset index across clear().
    const QList<int> keep = selectedPresets();
    const auto rows = m_dlg->context().table->snapshot();
    clear();
    // One row per table row, labelled from 1 with three digits: index 0 shows "001". Empty rows
    // get a blank name. The index is stored in UserRole, and selectedPresets reads it back from
    // there.
    for (int i = 0; i < tcPresetTable::kRows; ++i) {
        const tcPresetEntry &e = rows[std::size_t(i)];
        auto *item = new QTreeWidgetItem(
            QStringList{QString::asprintf("%03d", i + 1), e.isOccupied() ? e.displayName() : QString()});
        item->setData(0, Qt::UserRole, i);
        // Lock 1 and lock 2 each get their own icon; slot_lock's message treats 2 as factory
        // locked. Any other value gets the plain one.
        const char *icon = e.lock == 1   ? ":/Resources/updoc.bmp"
                           : e.lock == 2 ? ":/Resources/pdoc.bmp"
                                         : ":/Resources/doc.bmp";
        item->setIcon(0, QIcon(QString::fromLatin1(icon)));
        item->setForeground(0, Qt::black);
        item->setForeground(1, Qt::black);
        addTopLevelItem(item);
    }
    // topLevelItem(i) is preset i, because rows are added in table order.
    selectPresets(keep);
    updateEnabled();
}

// The order is that of selectedItems(), not necessarily ascending.
QList<int> tcPDlgArcBox::selectedPresets() const
{
    QList<int> out;
    for (const QTreeWidgetItem *item : selectedItems())
        out.append(item->data(0, Qt::UserRole).toInt());
    return out;
}

void tcPDlgArcBox::selectPresets(const QList<int> &indexes)
{
    clearSelection();
    for (int i : indexes)
        if (QTreeWidgetItem *item = topLevelItem(i)) {
            item->setSelected(true);
            // The Select flag makes the item current without dropping the rows selected before it.
            setCurrentItem(item, 0, QItemSelectionModel::Select);
        }
}

// Offline every command is disabled, because set() ANDs in m_online. Delete, Rename and the lock
// commands need any selection; Copy, Settings, Diff and Print also need every selected row
// occupied. Selecting 3 and 5 with 5 empty disables Copy but keeps Delete.
void tcPDlgArcBox::updateEnabled()
{
    const tcPresetContext &ctx = m_dlg->context();
    const QList<int> sel = selectedPresets();
    const int n = int(sel.size());
    const bool on = m_online;
    bool anyEmpty = false;
    for (int i : sel)
        if (ctx.table && !ctx.table->row(i).isOccupied())
            anyEmpty = true;
    const bool clip = m_dlg->copyClip().count() > 0;
    // Commands the list lacks (FactoryLock at tech level 0) are skipped by enableCommand.
    auto set = [&](C c, bool enabled) { enableCommand(this, c, on && enabled); };
    set(C::Save, n == 1);
    set(C::Take, n == 1);
    set(C::Paste, n == 1 && clip);
    for (C name : {C::Delete, C::Rename, C::Lock, C::FactoryLock, C::Unlock})
        set(name, n >= 1);
    for (C name : {C::Copy, C::Settings, C::Diff, C::Print})
        set(name, n >= 1 && !anyEmpty);
}

void tcPDlgArcBox::slot_save()
{
    const tcPresetContext &ctx = m_dlg->context();
    const QList<int> sel = selectedPresets();
    // Needs exactly one selected row and live settings to save.
    if (sel.size() != 1 || !ctx.live)
        return;
    // The dialog starts at the selected preset's 1-based number, and the user may choose another.
    tcPresetSaveDlg dlg(sel.front() + 1, tcPresetSaveDlg::Processor, ctx.table, this);
    if (presetdlg::exec(dlg) != QDialog::Accepted)
        return;
    // Converts the chosen 1-based number back to a table index.
    const int index = dlg.number - 1;
    const tcPresetEntry row = ctx.table->row(index);
    // Unlocked rows need confirmation before they are overwritten; locked rows get the warning
    // below instead of a save.
    if (!row.isLocked() && !presetdlg::confirmSlotOverwrite(this, index, row))
        return;
    if (!row.isLocked())
        savePresetToProcessor(ctx.tx(), *ctx.live, index, dlg.name);
    else
        warn(this, QStringLiteral("Save preset"), QStringLiteral("The destination preset is locked."));
    // Makes the chosen index the active preset, marked as set by the user.
    if (ctx.globals)
        ctx.globals->setInt(GID_ACT_PRST, index, ORIGIN_USER);
    Q_EMIT sig_summary_changed();
}

void tcPDlgArcBox::slot_take()
{
    const QList<int> sel = selectedPresets();
    // Only a single selection is taken; the index passed is 0-based.
    if (sel.size() == 1)
        takePreset(m_dlg->context().tx(), sel.front());
}

void tcPDlgArcBox::slot_copy(tcPresetClipboard &clip)
{
    const tcPresetContext &ctx = m_dlg->context();
    // Cleared first, so with no grabber or table the clipboard ends up empty rather than stale.
    clip.clear();
    if (!ctx.grabber || !ctx.table)
        return;
    const QList<int> sel = selectedPresets();
    tcGrabPushProgress progress(this);
    progress.show();
    for (int k = 0; k < sel.size(); ++k) {
        const tcPresetEntry row = ctx.table->row(sel[k]);
        if (!row.isOccupied())
            continue;
        // Progress counts position in the selection, including skipped empty rows.
        progress.update(k, int(sel.size()), row.displayName());
        // Only values that really arrived go on the clipboard: a fetch cut short would
        // leave another preset's values in the scratch map.
        if (ctx.grabber->grab_preset(uint8_t(sel[k]), nullptr) == 0 && ctx.grabber->lastWaitAnswered())
            clip.add(row, *ctx.grabber->scratchMap());
    }
    progress.close();
}

void tcPDlgArcBox::slot_paste(const tcPresetClipboard &clip)
{
    const tcPresetContext &ctx = m_dlg->context();
    const QList<int> sel = selectedPresets();
    // Needs exactly one target row, a non-empty clipboard, a table and a pusher.
    if (sel.size() != 1 || clip.count() == 0 || !ctx.table || !ctx.pusher)
        return;
    const int d = sel.front();
    // Checks the whole destination range for locks before pushing anything, so a locked row stops
    // the paste without partial writes.
    for (int k = 0; k < clip.count() && d + k < tcPresetTable::kRows; ++k) {
        if (ctx.table->row(d + k).isLocked()) {
            warn(this, QStringLiteral("Preset Paste"),
                 QStringLiteral("One or more of the destination presets is locked."));
            return;
        }
    }
    tcGrabPushProgress progress(this);
    progress.show();
    // Clipboard items go to consecutive rows from the target and stop at the end of the table; two
    // rows before the end, a clipboard of five pushes only two.
    for (int k = 0; k < clip.count() && d + k < tcPresetTable::kRows; ++k) {
        const auto &item = clip.at(k);
        progress.update(k, clip.count(), item.entry.displayName());
        ctx.pusher->push_preset(uint8_t(d + k), *item.map, item.entry);
    }
    progress.close();
    Q_EMIT sig_summary_changed();
}

void tcPDlgArcBox::slot_delete()
{
    const tcPresetContext &ctx = m_dlg->context();
    const QList<int> sel = selectedPresets();
    if (sel.isEmpty() || !ctx.table)
        return;
    // One locked preset refuses the whole delete.
    for (int i : sel)
        if (ctx.table->row(i).isLocked()) {
            warn(this, QStringLiteral("Preset Delete"),
                 QStringLiteral("One or more of the selected presets is locked."));
            return;
        }
    if (!rn38::confirmDestructive(this, QMessageBox::Warning, QStringLiteral("Preset Delete"),
                                  QStringLiteral("Are you sure you want to delete the selected presets?")))
        return;
    // busy makes populate() a no-op during the loop; the signal afterwards repopulates once.
    m_dlg->busy = true;
    for (int i : sel)
        clearPresets(ctx.tx(), i, 1);
    m_dlg->busy = false;
    Q_EMIT sig_summary_changed();
}

void tcPDlgArcBox::slot_rename()
{
    const tcPresetContext &ctx = m_dlg->context();
    QList<QPair<int, QString>> todo;
    // Indexes and current names are gathered first, so each rename dialog shows the name from
    // before any rename in this loop.
    for (int i : selectedPresets())
        todo.append({i, ctx.table ? ctx.table->row(i).displayName() : QString()});
    // One dialog per preset; cancelling or leaving the name empty skips only that preset.
    for (const auto &[index, name] : todo) {
        CPresetRenameDlg dlg(CPresetRenameDlg::Preset, this);
        dlg.setName(name);
        if (presetdlg::exec(dlg) == QDialog::Accepted && !dlg.name.isEmpty())
            renamePreset(ctx.tx(), index, dlg.name);
    }
    Q_EMIT sig_summary_changed();
}

void tcPDlgArcBox::slot_lock()
{
    const tcPresetContext &ctx = m_dlg->context();
    for (int i : selectedPresets()) {
        const tcPresetEntry row = ctx.table->row(i);
        // Factory-locked rows are reported and left as they are; the rest get lock 1.
        if (row.lock == 2)
            warn(this, QStringLiteral("Preset Lock Error"),
                 QStringLiteral("Presets %1 \"%2\" is factory locked.").arg(i + 1).arg(row.displayName()));
        else
            lockPreset(ctx.tx(), i, 1);
    }
}

void tcPDlgArcBox::slot_unlock()
{
    const tcPresetContext &ctx = m_dlg->context();
    const int tech = ctx.techLevel();
    for (int i : selectedPresets()) {
        const tcPresetEntry row = ctx.table->row(i);
        // A factory lock is lifted only at a nonzero tech level; otherwise the row is reported and
        // skipped.
        if (row.lock == 2 && tech == 0)
            warn(this, QStringLiteral("Preset Lock Error"),
                 QStringLiteral("Presets %1 \"%2\" is factory locked.").arg(i + 1).arg(row.displayName()));
        else
            lockPreset(ctx.tx(), i, 0);
    }
}

void tcPDlgArcBox::slot_factory_lock()
{
    const tcPresetContext &ctx = m_dlg->context();
    // Also checked here, even though the command is only added at a nonzero tech level.
    if (ctx.techLevel() == 0)
        return;
    for (int i : selectedPresets())
        lockPreset(ctx.tx(), i, 2);
}

// Fetches each occupied selected preset into the grabber's scratch map. `use` gets a reference to
// that map, which the next fetch overwrites, so it must finish with it before returning; the modal
// dialogs below do.
void tcPDlgArcBox::forEachGrabbed(const std::function<void(const tcPresetEntry &, const tcParamMap &)> &use)
{
    const tcPresetContext &ctx = m_dlg->context();
    if (!ctx.grabber || !ctx.table)
        return;
    for (int i : selectedPresets()) {
        const tcPresetEntry row = ctx.table->row(i);
        if (!row.isOccupied())
            continue;
        // Same rule as slot_copy: only a fetch that returned 0 and was answered is used.
        if (ctx.grabber->grab_preset(uint8_t(i), nullptr) == 0 && ctx.grabber->lastWaitAnswered())
            use(row, *ctx.grabber->scratchMap());
    }
}

void tcPDlgArcBox::slot_view()
{
    // One modal dialog per fetched preset, in selection order.
    forEachGrabbed([this](const tcPresetEntry &e, const tcParamMap &m) {
        CPresetsViewDlg dlg(e, m, this);
        presetdlg::exec(dlg);
    });
}

void tcPDlgArcBox::slot_diff()
{
    forEachGrabbed([this](const tcPresetEntry &e, const tcParamMap &m) {
        showDiff(this, m_dlg->context(), QStringLiteral("On RN38"), e, m);
    });
}

void tcPDlgArcBox::slot_print()
{
    forEachGrabbed([this](const tcPresetEntry &e, const tcParamMap &m) {
        // The print title is the preset name with ".rn38" added.
        printPreset(m, e.displayName() + QStringLiteral(".rn38"), this);
    });
}

// ---- tcPDlgFavFoldersBox -------------------------------------------------------------

tcPDlgFavFoldersBox::tcPDlgFavFoldersBox(CPresetsDlg *dlg, QWidget *parent, bool online)
    : tcPDlgListBox(dlg, parent, online)
{
    setHeaderHidden(true);
    // One folder at a time; the file list shows the current one.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setToolTip(QStringLiteral("Favorite preset folders."));
    addCommand(C::Save, [this] { slot_save(); });
    addCommand(C::NewFolder, [this] { slot_new_folder(); });
    addCommand(C::Paste, [this] { slot_paste(m_dlg->copyClip()); });
    addCommand(C::Delete, [this] { slot_delete(); });
    addCommand(C::Rename, [this] { slot_rename(); });
    addCommand(C::InstallPackage, [this] { slot_install(); });
    addCommand(C::BuildPackage, [this] { slot_build(); });
    addCommands(m_context, this,
                {C::Save, C::NewFolder, C::Paste, C::Delete, C::Rename, C::InstallPackage, C::BuildPackage});
}

void tcPDlgFavFoldersBox::buildMenuBar(QMenuBar *bar)
{
    // Folder commands that are not in the menu bar (New Folder) stay reachable through the context
    // menu.
    addCommands(bar->addMenu(QStringLiteral("&File")), this,
                {C::Save, C::Separator, C::InstallPackage, C::BuildPackage});
    addCommands(bar->addMenu(QStringLiteral("&Edit")), this, {C::Paste, C::Separator, C::Delete, C::Rename});
}

void tcPDlgFavFoldersBox::populate()
{
    tcFavorites &fav = m_dlg->favorites();
    // Rebuilds the whole tree from the favourites root.
    favtree::populateTree(fav, fav.root(), this, nullptr, true, false);
}

QString tcPDlgFavFoldersBox::selectedDir()
{
    const QList<QTreeWidgetItem *> sel = selectedItems();
    if (sel.isEmpty())
        return {};
    // Empty when nothing is selected; itemDir may also give an empty path, and callers check for
    // that.
    return favtree::itemDir(m_dlg->favorites(), sel.front(), this);
}

void tcPDlgFavFoldersBox::selectPath(const QString &path)
{
    // Paths not in the tree are ignored.
    if (QTreeWidgetItem *item = favtree::findByPath(this, path)) {
        selectOnly(this, item);
        scrollToItem(item);
    }
}

void tcPDlgFavFoldersBox::updateEnabled()
{
    const QList<QTreeWidgetItem *> sel = selectedItems();
    const bool clip = m_dlg->copyClip().count() > 0;
    auto set = [this](C c, bool enabled) { enableCommand(this, c, enabled); };
    // With no selection only Install is available.
    if (sel.isEmpty()) {
        for (C n : {C::Save, C::NewFolder, C::Paste, C::Delete, C::Rename, C::BuildPackage})
            set(n, false);
        set(C::InstallPackage, true);
        return;
    }
    const QTreeWidgetItem *item = sel.front();
    // The root allows Save, New Folder, Install and Paste (when the clipboard has presets) but
    // cannot be deleted, renamed or packaged.
    if (!item->parent()) {
        set(C::Save, true);
        set(C::NewFolder, true);
        set(C::InstallPackage, true);
        set(C::Paste, clip);
        set(C::Delete, false);
        set(C::Rename, false);
        set(C::BuildPackage, false);
        return;
    }
    // Protected folders refuse writes; a package's top folder can still be deleted, as a whole
    // package.
    const bool prot = favtree::isProtectedItem(item);
    const bool top = favtree::isPackageFolder(m_dlg->favorites(), item);
    set(C::Save, !prot);
    set(C::NewFolder, !prot);
    set(C::Rename, !prot);
    set(C::Paste, clip && !prot);
    set(C::Delete, !prot || top);
    set(C::InstallPackage, true);
    set(C::BuildPackage, true);
}

void tcPDlgFavFoldersBox::slot_save() { saveLiveToFavorites(m_dlg, this, selectedDir()); }

void tcPDlgFavFoldersBox::slot_paste(const tcPresetClipboard &clip)
{
    // Empty clipboard or no selection: nothing to do.
    if (clip.count() == 0)
        return;
    const QList<QTreeWidgetItem *> sel = selectedItems();
    if (sel.isEmpty())
        return;
    // Protected folders and package folders take no pasted presets.
    if (favtree::isProtectedItem(sel.front()) || favtree::isPackageFolder(m_dlg->favorites(), sel.front())) {
        refuseProtectedPaste(this);
        return;
    }
    const QString dir = selectedDir();
    if (dir.isEmpty())
        return;
    pasteToFolder(m_dlg, this, dir, clip);
}

void tcPDlgFavFoldersBox::slot_new_folder()
{
    const QList<QTreeWidgetItem *> sel = selectedItems();
    if (sel.isEmpty()) {
        rn38::information(this, QStringLiteral("New Folder"),
                          QStringLiteral("Please select a location in the tree to create the new folder."));
        return;
    }
    // The new folder is created inside the selected one.
    QTreeWidgetItem *parentItem = sel.front();
    const QString dir = favtree::itemDir(m_dlg->favorites(), parentItem, this);
    // Protected or unresolved locations are refused silently.
    if (dir.isEmpty() || m_dlg->favorites().isProtectedPath(dir))
        return;
    PresetsNewFolderDlg dlg(this);
    if (presetdlg::exec(dlg) != QDialog::Accepted)
        return;
    if (!m_dlg->favorites().makeFolder(dir, dlg.name)) {
        rn38::information(this, QStringLiteral("New Folder"), QStringLiteral("Unable to create new folder"));
        return;
    }
    // Adds the item directly instead of rebuilding the tree; selecting it changes the current
    // item, which makes the file list show the new, empty folder.
    QTreeWidgetItem *item = favtree::addFolderItem(parentItem, dlg.name, QDir(dir).filePath(dlg.name), false);
    parentItem->setExpanded(true);
    selectOnly(this, item);
    scrollToItem(item);
}

void tcPDlgFavFoldersBox::slot_rename()
{
    QTreeWidgetItem *item = selectedSubfolder(this, QStringLiteral("Rename Folder"), QStringLiteral("rename"));
    if (!item)
        return;
    // Protected folders are left as they are without a message.
    if (favtree::isProtectedItem(item))
        return;
    const QString dir = favtree::itemDir(m_dlg->favorites(), item, this);
    if (dir.isEmpty())
        return;
    CPresetRenameDlg dlg(CPresetRenameDlg::FavoriteFolder, this);
    dlg.setName(item->text(0));
    if (presetdlg::exec(dlg) != QDialog::Accepted || dlg.name.isEmpty())
        return;
    // The item's text is used as the old folder name, so it must match the name on disk.
    const QString parentDir = QFileInfo(dir).absolutePath();
    if (!m_dlg->favorites().renameFolder(parentDir, item->text(0), dlg.name)) {
        rn38::information(this, QStringLiteral("Rename Folder"), QStringLiteral("Access error renaming the folder."));
        return;
    }
    // Rebuilt so the renamed folder sorts and shows as on disk, then selected by its new path.
    populate();
    selectPath(QDir(parentDir).filePath(dlg.name));
}

void tcPDlgFavFoldersBox::slot_delete()
{
    QTreeWidgetItem *item = selectedSubfolder(this, QStringLiteral("Delete Folder"), QStringLiteral("delete"));
    if (!item)
        return;
    tcFavorites &fav = m_dlg->favorites();
    // Protected subfolders inside a package refuse deletion; only the package's top folder can
    // remove it.
    const bool top = favtree::isPackageFolder(fav, item);
    if (favtree::isProtectedItem(item) && !top) {
        rn38::information(this, QStringLiteral("Delete Folder"),
                          QStringLiteral("You must delete the entire package at once."));
        return;
    }
    QString text = QStringLiteral("Are you sure you want to delete the selected folder?");
    if (top)
        text += QStringLiteral("\n\nThis is a preset package folder!!!");
    // Extra warning in the question when the folder is a package.
    if (!rn38::confirmDestructive(this, QMessageBox::Question, QStringLiteral("Delete Folder"), text))
        return;
    const QString dir = favtree::itemDir(fav, item, this);
    if (dir.isEmpty())
        return;
    const QString parentDir = QFileInfo(dir).absolutePath();
    const QString name = QFileInfo(dir).fileName();
    // removeFolder fails on a non-empty folder, as the message says.
    if (!fav.removeFolder(parentDir, name)) {
        rn38::information(this, QStringLiteral("Delete Folder"),
                          QStringLiteral("Cannot delete the folder, it is not empty."));
        return;
    }
    // Deleting a package's top folder also drops its name from the package list.
    if (top)
        fav.removePackageName(name);
    populate();
    // The parent folder takes over the selection.
    selectPath(parentDir);
}

void tcPDlgFavFoldersBox::slot_install()
{
    // Starts the file dialog (or the set file asker) in the context's work folder.
    const QString file =
        CPresetsDlg::askFile(this, false, QStringLiteral("Install Preset Package"), m_dlg->context().workDir);
    if (file.isEmpty())
        return;
    const tcFavorites::InstallResult r = m_dlg->favorites().installPackage(file);
    // A non-package gets this message and then the general failure message below, since its result
    // is not Ok either.
    if (r == tcFavorites::InstallResult::NotAPackage)
        rn38::information(this, QStringLiteral("Install Preset"),
                          QStringLiteral("This is not an %1 preset package.").arg(QStringLiteral("RN38")));
    if (r != tcFavorites::InstallResult::Ok)
        rn38::information(this, QStringLiteral("Error"), QStringLiteral("Unable to install preset package"));
    // Rebuilt in every case, then the root is selected and expanded.
    populate();
    if (QTreeWidgetItem *root = topLevelItem(0)) {
        selectOnly(this, root);
        root->setExpanded(true);
    }
}

void tcPDlgFavFoldersBox::slot_build()
{
    const QList<QTreeWidgetItem *> sel = selectedItems();
    // Only folders below the root can be packaged.
    if (sel.isEmpty() || !sel.front()->parent())
        return;
    const QString dir = favtree::itemDir(m_dlg->favorites(), sel.front(), this);
    if (dir.isEmpty())
        return;
    // Suggests the folder's name with ".pkg" added.
    const QString file = CPresetsDlg::askFile(this, true, QStringLiteral("Build Preset Package"),
                                              sel.front()->text(0) + QStringLiteral(".pkg"));
    if (file.isEmpty())
        return;
    // buildPackage returns 0 on success.
    if (m_dlg->favorites().buildPackage(file, dir) != 0)
        rn38::information(this, QStringLiteral("Error"), QStringLiteral("Unable to build preset package"));
}

// ---- tcPDlgFavFilesBox ---------------------------------------------------------------

tcPDlgFavFilesBox::tcPDlgFavFilesBox(CPresetsDlg *dlg, QWidget *parent, bool online)
    : tcPDlgListBox(dlg, parent, online)
{
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setToolTip(QStringLiteral("Favorite preset files contained in the folder selected above."));
    // The header holds the folder path; populate() sets it.
    setHeaderLabels({QString()});
    addCommand(C::Save, [this] { slot_save(); });
    addCommand(C::Take, [this] { slot_take(); });
    addCommand(C::Copy, [this] {
        slot_copy(m_dlg->copyClip());
        m_dlg->updateAll();
    });
    addCommand(C::Paste, [this] { slot_paste(m_dlg->copyClip()); });
    addCommand(C::Delete, [this] { slot_delete(); });
    addCommand(C::Rename, [this] { slot_rename(); });
    addCommand(C::SortUp, [this] { slot_sort_up(); });
    addCommand(C::SortDown, [this] { slot_sort_down(); });
    addCommand(C::Settings, [this] { slot_view(); });
    addCommand(C::Diff, [this] { slot_diff(); });
    addCommand(C::Print, [this] { slot_print(); });
    addCommands(m_context, this,
                {C::Save, C::Take, C::Copy, C::Paste, C::Separator, C::Delete, C::Rename, C::Separator, C::SortUp,
                 C::SortDown});
    addCommands(m_context->addMenu(QStringLiteral("View")), this, {C::Settings, C::Diff, C::Separator, C::Print});
}

void tcPDlgFavFilesBox::buildMenuBar(QMenuBar *bar)
{
    addCommands(bar->addMenu(QStringLiteral("&File")), this, {C::Save, C::Take});
    addCommands(bar->addMenu(QStringLiteral("&Edit")), this,
                {C::Copy, C::Paste, C::Separator, C::Delete, C::Rename, C::Separator, C::SortUp, C::SortDown});
    addCommands(bar->addMenu(QStringLiteral("&View")), this, {C::Settings, C::Diff, C::Separator, C::Print});
}

void tcPDlgFavFilesBox::populate(const QString &dir)
{
    // Later commands act on m_dir, which is empty when no folder is shown.
    m_dir = dir;
    tcFavorites &fav = m_dlg->favorites();
    if (dir.isEmpty()) {
        clear();
    } else {
        favtree::populateTree(fav, dir, this, nullptr, false, true);
    }
    // The header shows the folder relative to the favourites root with backslashes; the root
    // itself shows blank.
    QString rel = QDir(fav.root()).relativeFilePath(dir);
    if (rel == QLatin1String("."))
        rel.clear();
    rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Long paths keep their last 25 characters: "Bands/Acoustic/Night Shows" (26) becomes
    // "...ands\Acoustic\Night Shows".
    if (rel.size() > 25)
        rel = QStringLiteral("...") + rel.right(25);
    setHeaderLabels({rel});
    updateEnabled();
}

void tcPDlgFavFilesBox::selectTexts(const QStringList &texts)
{
    clearSelection();
    // Matches by shown name; every item with a listed name gets selected.
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (texts.contains(topLevelItem(i)->text(0)))
            topLevelItem(i)->setSelected(true);
}

void tcPDlgFavFilesBox::updateEnabled()
{
    // Protected folders allow only Take, Copy and the view commands.
    const bool prot = !m_dir.isEmpty() && m_dlg->favorites().isProtectedPath(m_dir);
    const bool clip = m_dlg->copyClip().count() > 0;
    const QList<QTreeWidgetItem *> sel = selectedItems();
    auto set = [this](C c, bool enabled) { enableCommand(this, c, enabled); };
    const bool folder = !m_dir.isEmpty();
    // Without a selection only Save and Paste may apply, and only with a folder shown.
    if (sel.isEmpty()) {
        for (C n : {C::Take, C::Copy, C::Delete, C::Rename, C::SortUp, C::SortDown, C::Settings, C::Diff, C::Print})
            set(n, false);
        set(C::Save, folder && !prot);
        set(C::Paste, folder && clip && !prot);
        return;
    }
    // Sort Up is off when the first row is selected, Sort Down when the last one is, since they
    // cannot move further.
    const bool first = topLevelItemCount() > 0 && topLevelItem(0)->isSelected();
    const bool last = topLevelItemCount() > 0 && topLevelItem(topLevelItemCount() - 1)->isSelected();
    set(C::Save, !prot);
    set(C::Delete, !prot);
    set(C::Rename, !prot);
    set(C::Take, sel.size() == 1);
    set(C::Copy, true);
    set(C::Paste, clip && !prot);
    set(C::SortUp, !prot && !first);
    set(C::SortDown, !prot && !last);
    set(C::Settings, true);
    set(C::Diff, true);
    set(C::Print, true);
}

void tcPDlgFavFilesBox::slot_save() { saveLiveToFavorites(m_dlg, this, m_dir); }

void tcPDlgFavFilesBox::slot_paste(const tcPresetClipboard &clip)
{
    // Needs a shown folder and a non-empty clipboard.
    if (clip.count() == 0 || m_dir.isEmpty())
        return;
    if (m_dlg->favorites().isProtectedPath(m_dir)) {
        refuseProtectedPaste(this);
        return;
    }
    pasteToFolder(m_dlg, this, m_dir, clip);
}

void tcPDlgFavFilesBox::slot_copy(tcPresetClipboard &clip)
{
    // Cleared first; each file that cannot be read is reported by name and left off the clipboard.
    clip.clear();
    for (const QTreeWidgetItem *item : selectedItems()) {
        tcPresetEntry record;
        tcParamMap map;
        const int r = readPresetFile(record, map, favtree::itemPath(item));
        if (r == PRESET_OK)
            clip.add(record, map);
        else
            rn38::showMessage(this, QMessageBox::Warning, QStringLiteral("Error"),
                              QStringLiteral("Error copying preset:\n") + item->text(0)
                                  + QStringLiteral("\n%1").arg(presetResultText(r)));
    }
}

void tcPDlgFavFilesBox::slot_take()
{
    const QList<QTreeWidgetItem *> sel = selectedItems();
    // Takes only a single selection, passing the context's input-follows setting.
    if (sel.size() == 1)
        presetdlg::takePresetFile(this, favtree::itemPath(sel.front()), m_dlg->context().inputFollows());
}

void tcPDlgFavFilesBox::slot_delete()
{
    const QList<QTreeWidgetItem *> sel = selectedItems();
    // A protected folder is refused silently.
    if (sel.isEmpty() || m_dlg->favorites().isProtectedPath(m_dir))
        return;
    QString text = QStringLiteral("Are you sure you wish to delete the presets?\n");
    for (const QTreeWidgetItem *item : sel)
        text += QStringLiteral("     ") + item->text(0) + QLatin1Char('\n');
    if (!rn38::confirmDestructive(this, QMessageBox::Question, QStringLiteral("Delete presets"), text))
        return;
    // Files the favourites do not hold, or that fail to be removed, stay listed. Removed ones also
    // leave the folder's order list, and deleting the item takes it out of the tree.
    for (QTreeWidgetItem *item : sel) {
        const QString path = favtree::itemPath(item);
        if (!m_dlg->favorites().contains(path) || !QFile::remove(path))
            continue;
        orderRemove(m_dir, QFileInfo(path).fileName());
        delete item;
    }
    updateEnabled();
}

void tcPDlgFavFilesBox::slot_rename()
{
    if (m_dlg->favorites().isProtectedPath(m_dir))
        return;
    for (QTreeWidgetItem *item : selectedItems()) {
        CPresetRenameDlg dlg(CPresetRenameDlg::FavoriteFile, this);
        dlg.setName(item->text(0));
        // Cancelled or empty names skip only that file.
        if (presetdlg::exec(dlg) != QDialog::Accepted || dlg.name.isEmpty())
            continue;
        const QString oldFile = QFileInfo(favtree::itemPath(item)).fileName();
        switch (m_dlg->favorites().renamePresetFile(m_dir, oldFile, dlg.name)) {
        case tcFavorites::RenameResult::Exists:
            rn38::critical(this, QStringLiteral("Error"), QStringLiteral("A file with that name already exists."));
            break;
        case tcFavorites::RenameResult::Failed:
            rn38::information(this, QStringLiteral("Error"), QStringLiteral("Unable to rename file."));
            break;
        case tcFavorites::RenameResult::Ok:
            item->setText(0, dlg.name);
            // The item's stored path follows the new name, since later commands read it through
            // itemPath.
            item->setData(0, favtree::kPathRole, QDir(m_dir).filePath(dlg.name + QStringLiteral(".rn38")));
            break;
        }
    }
}

void tcPDlgFavFilesBox::sort(bool up)
{
    if (m_dlg->favorites().isProtectedPath(m_dir))
        return;
    QStringList texts;
    // Each selected file moves one step in the folder's order, in selection order.
    for (const QTreeWidgetItem *item : selectedItems()) {
        texts.append(item->text(0));
        const QString file = QFileInfo(favtree::itemPath(item)).fileName();
        if (up)
            orderMoveUp(m_dir, file);
        else
            orderMoveDown(m_dir, file);
    }
    // Repopulating recreates the items, so the selection is restored by name.
    populate(m_dir);
    selectTexts(texts);
}

void tcPDlgFavFilesBox::slot_sort_up() { sort(true); }
void tcPDlgFavFilesBox::slot_sort_down() { sort(false); }

void tcPDlgFavFilesBox::slot_view()
{
    // One modal view per readable file; unreadable ones are skipped.
    forEachReadable(selectedItems(), [this](const tcPresetEntry &record, const tcParamMap &map, const QString &) {
        CPresetsViewDlg dlg(record, map, this);
        presetdlg::exec(dlg);
    });
}

void tcPDlgFavFilesBox::slot_diff()
{
    forEachReadable(selectedItems(), [this](const tcPresetEntry &record, const tcParamMap &map, const QString &) {
        // Compares each readable file with the live settings, labelled "Favorite".
        showDiff(this, m_dlg->context(), QStringLiteral("Favorite"), record, map);
    });
}

void tcPDlgFavFilesBox::slot_print()
{
    forEachReadable(selectedItems(), [this](const tcPresetEntry &, const tcParamMap &map, const QString &text) {
        // The item's text with ".rn38" added is the print title.
        printPreset(map, text + QStringLiteral(".rn38"), this);
    });
}

// ---- CPresetsDlg ---------------------------------------------------------------------

namespace {
// Function-local static, created on first use. When set, askFile calls it instead of showing a
// file dialog.
CPresetsDlg::FileAsker &fileAsker()
{
    static CPresetsDlg::FileAsker a;
    return a;
}
} // namespace

CPresetsDlg::FileAsker CPresetsDlg::setFileAsker(FileAsker asker)
{
    // Returns the previous asker so the caller can put it back.
    FileAsker old = std::move(fileAsker());
    fileAsker() = std::move(asker);
    return old;
}

QString CPresetsDlg::askFile(QWidget *parent, bool save, const QString &title, const QString &start)
{
    // A set asker gets the save flag, title and start path and answers for the dialog.
    if (fileAsker())
        return fileAsker()(save, title, start);
    const QString filter = QStringLiteral("Preset Packages (*.pkg)");
    // An empty result means cancelled, and callers then stop.
    return save ? QFileDialog::getSaveFileName(parent, title, start, filter)
                : QFileDialog::getOpenFileName(parent, title, start, filter);
}

// The dialog owns its tcFavorites, made from the context's favourites root and settings.
CPresetsDlg::CPresetsDlg(bool online, const tcPresetContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_fav(std::make_unique<tcFavorites>(ctx.favoritesRoot, ctx.settings)),
      m_online(online)
{
    setWindowTitle(QStringLiteral("Presets"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);
    resize(450, 400);

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_menuBar = new QMenuBar(this);
    box->setMenuBar(m_menuBar);
    auto *hsplit = new QSplitter(Qt::Horizontal, this);
    box->addWidget(hsplit);
    m_arc = new tcPDlgArcBox(this, hsplit, online);
    hsplit->addWidget(m_arc);
    m_vsplit = new QSplitter(Qt::Vertical, hsplit);
    m_vsplit->setOpaqueResize(true);
    m_vsplit->setChildrenCollapsible(false);
    hsplit->addWidget(m_vsplit);
    m_folders = new tcPDlgFavFoldersBox(this, m_vsplit, online);
    m_files = new tcPDlgFavFilesBox(this, m_vsplit, online);
    m_vsplit->addWidget(m_folders);
    m_vsplit->addWidget(m_files);
    // The folder tree and the file list start at a 1:3 height ratio.
    m_vsplit->setSizes({1000, 3000});

    // Whichever list gains focus takes over the menu bar.
    for (tcPDlgListBox *l : {static_cast<tcPDlgListBox *>(m_arc), static_cast<tcPDlgListBox *>(m_folders),
                             static_cast<tcPDlgListBox *>(m_files)})
        connect(l, &tcPDlgListBox::sig_take_my_menu, this, &CPresetsDlg::slot_take_my_menu);
    // A new current folder fills the file list with that folder's presets.
    connect(m_folders, &QTreeWidget::currentItemChanged, this, &CPresetsDlg::slot_fav_folder_item_changed);
    connect(m_folders, &QTreeWidget::itemSelectionChanged, this, [this] { m_folders->updateEnabled(); });
    connect(m_files, &QTreeWidget::itemSelectionChanged, this, &CPresetsDlg::slot_fav_file_selection_changed);
    connect(m_arc, &QTreeWidget::itemSelectionChanged, this, &CPresetsDlg::slot_archive_selection_changed);
    // Connected in this order: the processor list is rebuilt first, then the context's
    // summaryChanged callback runs if set.
    connect(m_arc, &tcPDlgArcBox::sig_summary_changed, this, &CPresetsDlg::slot_populate_arc_list);
    connect(m_arc, &tcPDlgArcBox::sig_summary_changed, this, [this] {
        if (m_ctx.summaryChanged)
            m_ctx.summaryChanged();
    });

    m_folders->populate();
    m_files->populate(QString());
    // Cleared before the first processor populate, which does nothing while busy.
    busy = false;
    slot_populate_arc_list();
    m_arc->resizeColumnToContents(0);
    m_arc->resizeColumnToContents(1);
    m_folders->updateEnabled();
    m_arc->setFocus();
    // The processor list has focus first, so the menu bar starts with its commands.
    slot_take_my_menu(m_arc);
}

// Defined here, where tcFavorites is a complete type, so m_fav's unique_ptr can delete it.
CPresetsDlg::~CPresetsDlg() = default;

void CPresetsDlg::slot_take_my_menu(tcPDlgListBox *list)
{
    // The actions belong to the lists, so clearing the bar keeps them for the next build.
    m_menuBar->clear();
    // Enabled states are refreshed before the menus are rebuilt, so the new bar starts out
    // correct.
    list->updateEnabled();
    list->buildMenuBar(m_menuBar);
}

void CPresetsDlg::slot_fav_folder_item_changed(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    // Without a current item the file list is emptied and shows no folder.
    m_files->populate(current ? favtree::itemDir(*m_fav, current, this) : QString());
    m_folders->updateEnabled();
}

void CPresetsDlg::slot_fav_file_selection_changed() { m_files->updateEnabled(); }

void CPresetsDlg::slot_archive_selection_changed() { m_arc->updateEnabled(); }

void CPresetsDlg::slot_populate_arc_list() { m_arc->populate(); }

void CPresetsDlg::itemDropped(tcPDlgListBox *list, QTreeWidgetItem *item)
{
    // A drop on a folder shows that folder's files, since the drop may have written there.
    if (list == m_folders && item)
        slot_fav_folder_item_changed(item, nullptr);
    list->updateEnabled();
}

void CPresetsDlg::updateAll()
{
    // Called after Copy, since the clipboard's state affects Paste in every list.
    m_arc->updateEnabled();
    m_folders->updateEnabled();
    m_files->updateEnabled();
}
