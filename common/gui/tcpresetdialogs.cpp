/*
 * Builds the small modal preset dialogs and the take window, plus the name rules and confirmation
 * helpers they share. Each modal dialog checks its input in its OkClicked slot and only then
 * stores the result in its public fields and accepts. Callers therefore read name or number only
 * after a positive exec. The anonymous helpers give every dialog the same look, name row and
 * OK/Cancel row, and presetdlg::exec routes each modal run through a replaceable hook.
 */
#include "tcpresetdialogs.h"

#include "msgbox.h"
#include "tcfavtree.h"

#include "common/tcinifile.h"
#include "model/tcglobalmap.h"
#include "model/tcparammap.h"
#include "store/presetfile.h"
#include "store/tcfavorites.h"
#include "link/tcpresetgrabber.h"
#include "store/tcpresettable.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

int tcPresetContext::techLevel() const
{
    // The value is read from section FACTORY, key TECH, and falls back to 0 when that key is
    // absent.
    return settings ? settings->getInt(QStringLiteral("FACTORY"), QStringLiteral("TECH"), 0) : 0;
}

bool tcPresetContext::inputFollows() const { return globals && globals->getBool(GID_INFOLLOW); }

namespace presetnames {

int checkSaveName(const QString &name)
{
    if (name.isEmpty())
        return 1;
    // Only the first character is checked: "A " passes, while " A" returns 2.
    if (name.at(0) == QLatin1Char(' '))
        return 2;
    // Examples: "PSET 001" returns 0 and "a/b" returns 3.
    for (const QChar c : name)
        if (QStringLiteral("\\/:*?\"<>|").contains(c))
            return 3;
    return 0;
}

int checkPlainName(const QString &name)
{
    if (name.isEmpty())
        return 1;
    // The empty test runs first, so front and back are always valid here; a name that is a single
    // space returns 2.
    if (name.front() == QLatin1Char(' ') || name.back() == QLatin1Char(' '))
        return 2;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        // Only ASCII is accepted: "My #1_x" returns 0, while "a-b" or any accented letter returns
        // 3.
        const bool ok = u == ' ' || u == '#' || u == '_' || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')
                        || (u >= '0' && u <= '9');
        if (!ok)
            return 3;
    }
    return 0;
}

} // namespace presetnames

namespace {

void commonLook(QDialog *d)
{
    d->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    d->setWindowIcon(QApplication::windowIcon());
}

// "Name:" / field row plus OK and Cancel; returns the field.
QLineEdit *nameRow(QDialog *d, QGridLayout *grid, const QString &label, int maxLength)
{
    grid->addWidget(new QLabel(label, d), 0, 0);
    auto *edit = new QLineEdit(d);
    // The limit makes the field refuse longer typing, so the OK handlers never see more than this
    // many characters from the keyboard.
    edit->setMaxLength(maxLength);
    grid->addWidget(edit, 0, 1);
    return edit;
}

QPushButton *buttons(QDialog *d, QBoxLayout *outer)
{
    auto *row = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), d);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), d);
    // OK is the default button, so Enter presses it. Its click is connected by each caller to a
    // checking slot, which alone decides whether to accept.
    ok->setDefault(true);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    outer->addLayout(row);
    // Cancel rejects at once, with no check, and leaves the dialog's result fields as they were.
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    return ok;
}

const QString kInvalidPlain =
    QStringLiteral("There are invalid characters in the name.\nUse characters A-Z a-z _ # space");

// Checks a typed name by the plain-name rule. A bad one is explained under `title`
// (`spaceText` for a space at an end) and its field takes the focus again.
bool plainNameOk(QDialog *d, QLineEdit *edit, const QString &title, const QString &spaceText)
{
    switch (presetnames::checkPlainName(edit->text())) {
    // An empty name gets no message box, only the focus back.
    case 1: edit->setFocus(); return false;
    case 2:
        rn38::information(d, title, spaceText);
        edit->setFocus();
        return false;
    case 3:
        rn38::information(d, title, kInvalidPlain);
        edit->setFocus();
        return false;
    default: return true;
    }
}

} // namespace

// ---- Save -------------------------------------------------------------------------

tcPresetSaveDlg::tcPresetSaveDlg(int number_, int mode_, const tcPresetTable *table, QWidget *parent)
    : QDialog(parent), number(number_), mode(mode_), m_table(table)
{
    commonLook(this);
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    // The field allows eight characters, the same limit OkClicked cuts the name to.
    m_edit = nameRow(this, grid, QStringLiteral("Name:"), 8);
    m_spinLabel = new QLabel(QStringLiteral("Preset #:"), this);
    m_spin = new QSpinBox(this);
    grid->addWidget(m_spinLabel, 1, 0);
    grid->addWidget(m_spin, 1, 1);
    outer->addLayout(grid);
    m_ok = buttons(this, outer);
    connect(m_ok, &QPushButton::clicked, this, &tcPresetSaveDlg::OkClicked);
    if (mode == Processor) {
        setWindowTitle(QStringLiteral("Save as Preset in RN38"));
        // The spin box counts presets from 1 while the table rows are 0-based; slot_IndexChanged
        // subtracts one.
        m_spin->setRange(1, tcPresetTable::kRows);
        // The slot is connected before setValue, so moving to number fills the name field through
        // it.
        connect(m_spin, &QSpinBox::valueChanged, this, &tcPresetSaveDlg::slot_IndexChanged);
        m_spin->setValue(number);
        // The slot is also called directly because setValue emits nothing when number equals the
        // value the range already set, for example 1. Without this call the field would stay
        // empty.
        slot_IndexChanged(m_spin->value());
    } else {
        setWindowTitle(QStringLiteral("Save as Preset in Favorites"));
        // In favourites mode, number keeps the constructor's value and no table row is read.
        m_spin->hide();
        m_spinLabel->hide();
    }
    // Fixed at 260 x 80, or as much larger as the rows need to stay readable with
    // the fonts at hand.
    setFixedSize(QSize(260, 80).expandedTo(sizeHint()));
    m_edit->setFocus();
}

void tcPresetSaveDlg::slot_IndexChanged(int n)
{
    if (mode != Processor)
        return;
    // The value is clamped again because the slot is public and can be called with any value.
    number = std::clamp(n, 1, tcPresetTable::kRows);
    // With no table, every slot counts as empty.
    const tcPresetEntry row = m_table ? m_table->row(number - 1) : tcPresetEntry{};
    // An empty slot gets a default name from the 1-based number, zero-padded to three digits: slot
    // 7 gives "PSET 007", which exactly fills the eight-character field.
    if (m_table && row.isOccupied())
        m_edit->setText(row.displayName());
    else
        m_edit->setText(QString::asprintf("PSET %03d", number));
}

void tcPresetSaveDlg::OkClicked()
{
    // The name is cut to eight characters before the checks run.
    name = m_edit->text().left(8);
    // On any failure the dialog stays open, even though name may already hold the rejected text;
    // callers read it only after accept.
    switch (presetnames::checkSaveName(name)) {
    case 1: m_edit->setFocus(); return;
    case 2:
        rn38::information(this, QStringLiteral("Save preset"),
                          QStringLiteral("A preset name cannot start with a space."));
        return;
    case 3:
        rn38::information(this, QStringLiteral("Save preset"),
                          QStringLiteral("There are invalid characters in the name."));
        m_edit->setFocus();
        return;
    default: break;
    }
    if (mode == Processor)
        number = m_spin->value();
    accept();
}

// ---- Rename -------------------------------------------------------------------------

CPresetRenameDlg::CPresetRenameDlg(int mode_, QWidget *parent)
    : QDialog(parent), mode(mode_), maxLength(mode_ == FavoriteFolder ? 100 : 8)
{
    commonLook(this);
    setWindowTitle(mode == Preset           ? QStringLiteral("Rename Preset")
                   : mode == FavoriteFile   ? QStringLiteral("Rename Favorite File")
                   : mode == FavoriteFolder ? QStringLiteral("Rename Favorite Folder")
                                            : QStringLiteral("Rename"));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    // Folder names may be up to 100 characters; preset and file names up to 8, as set by maxLength
    // in the initializer.
    m_edit = nameRow(this, grid, QStringLiteral("Name:"), maxLength);
    outer->addLayout(grid);
    m_ok = buttons(this, outer);
    connect(m_ok, &QPushButton::clicked, this, &CPresetRenameDlg::OkClicked);
    m_edit->setFocus();
}

void CPresetRenameDlg::setName(const QString &text) { m_edit->setText(text); }

void CPresetRenameDlg::OkClicked()
{
    const QString text = m_edit->text();
    // An empty or over-long name is refused silently, with no box and no focus change.
    if (text.isEmpty() || text.size() > maxLength)
        return;
    if (!plainNameOk(this, m_edit, QStringLiteral("Rename"),
                     QStringLiteral("A name cannot start or end with a space.")))
        return;
    // name is set only after every check passes, so a rejected attempt leaves the previous value.
    name = text;
    accept();
}

// ---- New folder -----------------------------------------------------------------------

PresetsNewFolderDlg::PresetsNewFolderDlg(QWidget *parent) : QDialog(parent)
{
    commonLook(this);
    setWindowTitle(QStringLiteral("New Folder"));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    m_edit = nameRow(this, grid, QStringLiteral("Folder Name:"), 100);
    outer->addLayout(grid);
    m_ok = buttons(this, outer);
    connect(m_ok, &QPushButton::clicked, this, &PresetsNewFolderDlg::OkClicked);
    m_edit->setFocus();
}

void PresetsNewFolderDlg::OkClicked()
{
    const QString text = m_edit->text();
    // Unlike the rename dialog there is no separate length check here; the field's 100-character
    // limit is the only bound.
    if (!plainNameOk(this, m_edit, QStringLiteral("New Folder"),
                     QStringLiteral("A folder name cannot start or end with a space.")))
        return;
    name = text;
    accept();
}

// ---- Take -------------------------------------------------------------------------------

tcPresetTakeDlg::tcPresetTakeDlg(bool online_, const QString &deviceName, const tcPresetContext &ctx, QWidget *parent)
    : QDialog(parent), online(online_), m_ctx(ctx)
{
    Q_UNUSED(deviceName);
    commonLook(this);
    setWindowTitle(QStringLiteral("Take Preset"));
    setMinimumSize(159, 100);
    setMaximumSize(400, 480);
    auto *outer = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderLabels({QStringLiteral("Presets")});
    outer->addWidget(m_tree);
    // The store is a local built from the context's root and settings and lives only while the
    // tree is filled.
    const tcFavorites store(m_ctx.favoritesRoot, m_ctx.settings);
    // The favourites come first, as a folder-and-file tree under a root item named after the
    // favourites folder.
    favtree::populateTree(store, store.root(), m_tree, nullptr, true, true);
    if (online) {
        auto *rn38 = new QTreeWidgetItem(QStringList{QStringLiteral("RN38")});
        // The item is enabled but not selectable and has type 0, so double-clicking it does
        // nothing.
        rn38->setFlags(Qt::ItemIsEnabled);
        rn38->setData(0, favtree::kTypeRole, 0);
        m_tree->addTopLevelItem(rn38);
        if (m_ctx.table) {
            const auto rows = m_ctx.table->snapshot();
            for (int i = 0; i < tcPresetTable::kRows; ++i) {
                // Empty slots are skipped, so the children list only occupied presets, in slot
                // order.
                if (!rows[std::size_t(i)].isOccupied())
                    continue;
                auto *item = new QTreeWidgetItem(QStringList{rows[std::size_t(i)].displayName()});
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                // The 0-based slot index is kept in the low bits with kProcessorBit set, so slot 5
                // is stored as 0x8005.
                item->setData(0, favtree::kTypeRole, i | favtree::kProcessorBit);
                item->setIcon(0, QIcon(QStringLiteral(":/Resources/doc.bmp")));
                rn38->addChild(item);
            }
        }
        rn38->setExpanded(true);
    }
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &tcPresetTakeDlg::slot_tree_double_clicked);
}

void tcPresetTakeDlg::slot_tree_double_clicked(QTreeWidgetItem *item, int)
{
    const int type = favtree::itemType(item);
    // File items are tested first. Folders and the RN38 item match neither branch and are ignored.
    if (favtree::isFileItem(item)) {
        presetdlg::takePresetFile(this, favtree::itemPath(item), m_ctx.inputFollows());
    } else if (type & favtree::kProcessorBit) {
        // The low byte gives back the slot index, turning 0x8005 into 5; tx() is null while
        // off-line.
        takePreset(m_ctx.tx(), type & 0xFF);
    }
}

namespace presetdlg {
namespace {
ExecHook &hook()
{
    // One hook serves the whole process and is shared by every dialog that goes through exec.
    static ExecHook h;
    return h;
}
} // namespace

ExecHook setExecHook(ExecHook h)
{
    // The previous hook is returned so a test can put it back when it finishes.
    ExecHook old = std::move(hook());
    hook() = std::move(h);
    return old;
}

int exec(QDialog &dlg)
{
    // With a hook installed the dialog is never shown; the hook's return value stands in for the
    // dialog result.
    if (hook())
        return hook()(dlg);
    return dlg.exec();
}

bool confirmSlotOverwrite(QWidget *parent, int index, const tcPresetEntry &row)
{
    // An empty slot needs no question.
    if (!row.isOccupied())
        return true;
    // The message counts from 1, so index 0 is shown as "Preset 1".
    return rn38::confirmDestructive(parent, QMessageBox::Question, QStringLiteral("Save preset"),
                                    QStringLiteral("Preset %1 \"%2\" is in use.\nDo you want to overwrite it?")
                                        .arg(index + 1)
                                        .arg(row.displayName()));
}

bool confirmFileOverwrite(QWidget *parent, const QString &path)
{
    // When no file exists at the path, there is nothing to overwrite and no question is asked.
    if (!QFileInfo::exists(path))
        return true;
    // The favourite is named without its preset extension.
    return rn38::confirmDestructive(parent, QMessageBox::Question, QStringLiteral("Save preset"),
                                    QStringLiteral("The favorite \"%1\" already exists in this folder.\n"
                                                   "Do you want to overwrite it?")
                                        .arg(stripPresetExtension(QFileInfo(path).fileName())));
}

void takePresetFile(QWidget *parent, const QString &path, bool withInput)
{
    // record and map are locals, so nothing reaches the live settings unless the whole read
    // succeeds.
    tcPresetEntry record;
    tcParamMap map;
    const int r = readPresetFile(record, map, path);
    if (r != PRESET_OK) {
        rn38::showMessage(parent, QMessageBox::Warning, QStringLiteral("Error"),
                          QStringLiteral("Error taking preset:\n%1").arg(presetResultText(r)));
        return;
    }
    // This line is reached only on PRESET_OK, so a failed read leaves the live settings as they
    // were.
    applyToLive(map, withInput);
}
} // namespace presetdlg
