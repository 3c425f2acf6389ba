// The preset dialogs offscreen: name rules of the save, rename and new-folder dialogs,
// the save dialog's slot proposal, the favourites lists' enabled commands under package
// protection, the view and difference dialogs, and printing to PDF.

#include "common/tcinifile.h"
#include "common/gui/cpresetsdlg.h"
#include "common/gui/msgbox.h"
#include "common/gui/tcfavtree.h"
#include "common/gui/tcgrabpushprogress.h"
#include "common/gui/tcpresetdialogs.h"
#include "common/gui/tcpresetviewdlgs.h"
#include "model/print/presetprint.h"
#include "model/tcglobalmap.h"
#include "model/print/tcpageprinter.h"
#include "model/tcparammap.h"
#include "store/presetfile.h"
#include "store/presetorder.h"
#include "store/tcfavorites.h"
#include "store/tcpresettable.h"

#include "presettest.h"

#include "tests/common/smalldisk.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using presettest::enabled;

// Records every message box and answers with `answer`.
struct Boxes
{
    // The whole request is kept, so tests can check icon, default and escape button as well as the
    // text.
    std::vector<rn38::MessageRequest> shown;
    // Tests change this before the box appears; a box that does not offer it is answered with Ok.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    rn38::MessageHook previous;
    Boxes()
    {
        previous = rn38::setMessageHook([this](const rn38::MessageRequest &r) {
            shown.push_back(r);
            return r.buttons.testFlag(answer) ? answer : QMessageBox::Ok;
        });
    }
    ~Boxes() { rn38::setMessageHook(previous); }
    // One "title/text" string per box in the order shown; tests join them with "|" to compare all
    // boxes at once.
    QStringList texts() const
    {
        QStringList t;
        for (const auto &r : shown)
            t << r.title + "/" + r.text;
        return t;
    }
};

// Types `text` into the dialog's field, clicks OK; returns the dialog's result.
template <class D>
int typeAndOk(D &dlg, const QString &text)
{
    // Cleared first because the processor save dialog proposes a name, and typed text would be
    // added to it.
    dlg.nameEdit()->clear();
    // Typed key by key, so the field's length limit cuts the text as it would for a user.
    QTest::keyClicks(dlg.nameEdit(), text);
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    // The OK click is handled at once: Accepted when the name passed, otherwise the dialog is
    // still open and reports a result other than Accepted.
    return dlg.result();
}

// Changes one value of (id, ch) by one control step.
void bump(tcParamMap &m, uint16_t id, uint16_t ch)
{
    // One raw step up, or one step down when the value is already at its maximum, so the new value
    // always differs: a raw 10 with maximum 10 becomes 9.
    const int32_t raw = m.getRaw(id, ch);
    m.setRaw(id, ch, raw < m.getRawMax(id, ch) ? raw + 1 : raw - 1, ORIGIN_USER);
}

} // namespace

TEST(PresetDialogs, SaveRenameAndNewFolderNameRules)
{
    struct Case
    {
        QString name;
        QString save;   // the box shown by the save dialog, empty when accepted ("-": stays open silently)
        QString rename; // the same for the rename dialog (preset mode)
    };
    // The rename and new-folder dialogs add a second line listing the allowed characters; the save
    // dialog's message has only the first line.
    const QString invalidPlain = "Rename/There are invalid characters in the name.\nUse characters A-Z a-z _ # space";
    // The save dialog and the name dialogs disagree on a trailing space and on "." ("trail ",
    // "a.b"); only the empty name is turned down with no box at all.
    const Case cases[] = {
        {"Rock 1", "", ""},
        {"ab:cd", "Save preset/There are invalid characters in the name.", invalidPlain},
        {"trail ", "", "Rename/A name cannot start or end with a space."},
        {" lead", "Save preset/A preset name cannot start with a space.",
         "Rename/A name cannot start or end with a space."},
        {"x#_9", "", ""},
        {"a.b", "", invalidPlain},
        {"a|b", "Save preset/There are invalid characters in the name.", invalidPlain},
        {"", "-", "-"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        {
            Boxes boxes;
            tcPresetSaveDlg dlg(1, tcPresetSaveDlg::Favorites, nullptr);
            const int r = typeAndOk(dlg, c.name);
            // Accepted exactly when no box is expected; "-" is not empty, so the empty name must
            // not be accepted either.
            EXPECT_EQ(r == QDialog::Accepted, c.save.isEmpty());
            // "-" stands for no box, so it is compared against an empty join.
            EXPECT_EQ(boxes.texts().join("|"), c.save == "-" ? QString() : c.save);
            if (r == QDialog::Accepted)
                EXPECT_EQ(dlg.name, c.name);
        }
        {
            Boxes boxes;
            CPresetRenameDlg dlg(CPresetRenameDlg::Preset);
            const int r = typeAndOk(dlg, c.name);
            EXPECT_EQ(r == QDialog::Accepted, c.rename.isEmpty());
            EXPECT_EQ(boxes.texts().join("|"), c.rename == "-" ? QString() : c.rename);
        }
        {
            Boxes boxes;
            PresetsNewFolderDlg dlg;
            const int r = typeAndOk(dlg, c.name);
            EXPECT_EQ(r == QDialog::Accepted, c.rename.isEmpty());
            QString expected = c.rename == "-" ? QString() : c.rename;
            // The new-folder dialog shows the rename messages with its own title and "A folder
            // name"; the longer replacement must go first, else "Rename/" is already gone and "A
            // name" stays unchanged.
            expected.replace("Rename/A name", "New Folder/A folder name").replace("Rename/", "New Folder/");
            EXPECT_EQ(boxes.texts().join("|"), expected);
        }
    }
    // Field lengths: 8 for names, 100 for folders.
    PresetsNewFolderDlg folder;
    // 101 characters typed, one more than the folder field takes.
    QTest::keyClicks(folder.nameEdit(), QString(101, 'f'));
    EXPECT_EQ(folder.nameEdit()->text().size(), 100);
    QTest::mouseClick(folder.okButton(), Qt::LeftButton);
    EXPECT_EQ(folder.result(), QDialog::Accepted);
    CPresetRenameDlg folderRename(CPresetRenameDlg::FavoriteFolder);
    EXPECT_EQ(folderRename.windowTitle(), "Rename Favorite Folder");
    EXPECT_EQ(folderRename.maxLength, 100);
    // In favourites mode the dialog has no slot number, so the spin box stays hidden and the name
    // field takes 8 characters.
    tcPresetSaveDlg save(1, tcPresetSaveDlg::Favorites, nullptr);
    QTest::keyClicks(save.nameEdit(), "123456789");
    EXPECT_EQ(save.nameEdit()->text(), "12345678");
    EXPECT_EQ(save.windowTitle(), "Save as Preset in Favorites");
    EXPECT_TRUE(save.spinBox()->isHidden());
}

TEST(PresetDialogs, ProcessorSaveDialogProposesTheRowNameOrPsetNumber)
{
    tcPresetTable table;
    tcPresetEntry rock;
    rock.setName("Rock");
    // Row 0 holds the entry shown for preset number 1, as the proposal below shows.
    table.setRow(0, rock);
    tcPresetSaveDlg dlg(1, tcPresetSaveDlg::Processor, &table);
    EXPECT_EQ(dlg.windowTitle(), "Save as Preset in RN38");
    EXPECT_EQ(dlg.nameEdit()->text(), "Rock");
    // A number whose row is empty proposes "PSET" and the number padded to three digits.
    dlg.spinBox()->setValue(7);
    EXPECT_EQ(dlg.nameEdit()->text(), "PSET 007");
    EXPECT_EQ(dlg.number, 7);
    // QSpinBox clamps 500 to its maximum, and the dialog's number follows the clamped value, 132.
    dlg.spinBox()->setValue(500);
    EXPECT_EQ(dlg.number, 132);
    const tcPresetTable none;
    // A table with no entries has no row name to offer, so even number 1 gets "PSET 001".
    tcPresetSaveDlg empty(1, tcPresetSaveDlg::Processor, &none);
    EXPECT_EQ(empty.nameEdit()->text(), "PSET 001");
}

namespace {

// A temporary favourites tree: Mine with an empty Sub, and a package folder pack with inner, each
// holding One, Two and Three; the settings file lists pack as an installed package.
struct Favs : ::testing::Test
{
    QTemporaryDir tmp;
    QString root;
    std::unique_ptr<tcIniFile> ini;
    tcPresetTable table;
    tcParamMap live;
    tcGlobalMap globals;
    tcPresetContext ctx;

    void SetUp() override
    {
        root = tmp.filePath("favorites");
        QDir().mkpath(root + "/Mine/Sub");
        QDir().mkpath(root + "/pack/inner");
        // The settings file sits in the temporary folder, so changes to the package list stay
        // inside the test.
        ini = std::make_unique<tcIniFile>(tmp.filePath("PX7QT.ini"));
        // The list of installed packages; after installs the tests expect names joined with ";".
        ini->setText("PRESETS", "packages", "pack");
        for (const QString &f : {root + "/Mine", root + "/pack/inner"})
            for (const char *n : {"One", "Two", "Three"}) {
                tcPresetEntry e;
                e.setName(n);
                writePresetFile(e, live, f + "/" + n + ".rn38");
            }
        // Two is left out of Mine's order file so tests can see an unlisted file appended at the
        // end.
        writeOrder(root + "/Mine", {"Three.rn38", "One.rn38"});
        // The context holds plain pointers to fixture members, so every dialog built from it has
        // to be gone before the fixture is.
        ctx.table = &table;
        ctx.live = &live;
        ctx.globals = &globals;
        ctx.settings = ini.get();
        ctx.favoritesRoot = root;
        ctx.workDir = tmp.path();
    }
    static void selectFolder(CPresetsDlg &dlg, const QString &path) { dlg.folderList()->selectPath(path); }
};

// The command texts asked for; enabled() keeps this order, so expectations must list commands in
// the same order.
const QStringList kFolderCmds{
    "Save", "New Folder...", "Paste", "Delete", "Rename...", "Install Preset Package...", "Build Preset Package..."};
const QStringList kFileCmds{"Save",    "Take",      "Copy",        "Paste",   "Delete",  "Rename...",
                            "Sort Up", "Sort Down", "Settings...", "Diff...", "Print..."};

} // namespace

TEST_F(Favs, FolderAndFileCommandsFollowSelectionAndProtection)
{
    // The first argument false means offline: the processor list is disabled, as the next check
    // shows.
    CPresetsDlg dlg(false, ctx);
    EXPECT_FALSE(dlg.arcList()->isEnabled()) << "offline: the processor list is greyed";
    QTreeWidget *folders = dlg.folderList();
    ASSERT_EQ(folders->topLevelItemCount(), 1);
    EXPECT_EQ(folders->topLevelItem(0)->text(0), "favorites");

    // With no folder selected the enabled states are recomputed, and only installing a package
    // stays on.
    folders->clearSelection();
    dlg.folderList()->updateEnabled();
    EXPECT_EQ(enabled(dlg.folderList(), kFolderCmds), QStringList{"Install Preset Package..."});

    // The root folder can take new files and folders but cannot be deleted, renamed or built.
    selectFolder(dlg, root);
    EXPECT_EQ(enabled(dlg.folderList(), kFolderCmds),
              (QStringList{"Save", "New Folder...", "Install Preset Package..."}));

    selectFolder(dlg, root + "/Mine");
    EXPECT_EQ(enabled(dlg.folderList(), kFolderCmds),
              (QStringList{"Save", "New Folder...", "Delete", "Rename...", "Install Preset Package...",
                           "Build Preset Package..."}));
    // The order file decides the order; the unlisted file is appended to it.
    QStringList texts;
    for (int i = 0; i < dlg.fileList()->topLevelItemCount(); ++i)
        texts << dlg.fileList()->topLevelItem(i)->text(0);
    EXPECT_EQ(texts, (QStringList{"Three", "One", "Two"}));
    // Showing the folder also rewrote its order file with the unlisted Two appended.
    EXPECT_EQ(readOrder(root + "/Mine"), (QStringList{"Three.rn38", "One.rn38", "Two.rn38"}));
    EXPECT_EQ(dlg.fileList()->headerItem()->text(0), "Mine");

    dlg.fileList()->selectTexts({"Three"});
    // Three is first in the order, so Sort Up is off; Paste is off until something has been
    // copied.
    EXPECT_EQ(enabled(dlg.fileList(), kFileCmds), (QStringList{"Save", "Take", "Copy", "Delete", "Rename...",
                                                               "Sort Down", "Settings...", "Diff...", "Print..."}));
    // Copy fills the clipboard: Paste follows.
    dlg.fileList()->command("Copy")->trigger();
    EXPECT_EQ(dlg.copyClip().count(), 1);
    EXPECT_TRUE(dlg.fileList()->command("Paste")->isEnabled());

    // The package top folder: delete allowed, nothing else that changes it.
    selectFolder(dlg, root + "/pack");
    EXPECT_EQ(enabled(dlg.folderList(), kFolderCmds),
              (QStringList{"Delete", "Install Preset Package...", "Build Preset Package..."}));
    selectFolder(dlg, root + "/pack/inner");
    EXPECT_EQ(enabled(dlg.folderList(), kFolderCmds),
              (QStringList{"Install Preset Package...", "Build Preset Package..."}));
    // Inside a package every folder and file is protected; only commands that read the presets
    // stay enabled.
    EXPECT_TRUE(favtree::isProtectedItem(dlg.folderList()->currentItem()));
    dlg.fileList()->selectTexts({"One", "Two"});
    EXPECT_EQ(enabled(dlg.fileList(), kFileCmds), (QStringList{"Copy", "Settings...", "Diff...", "Print..."}));
    EXPECT_EQ(favtree::itemType(dlg.fileList()->topLevelItem(0)), favtree::kProtectedFile);

    // Deleting a folder inside a package is refused; the package top folder asks first.
    Boxes boxes;
    selectFolder(dlg, root + "/pack/inner");
    dlg.folderList()->slot_delete();
    EXPECT_EQ(boxes.texts(), QStringList{"Delete Folder/You must delete the entire package at once."});
    EXPECT_TRUE(QFileInfo::exists(root + "/pack/inner/One.rn38"));
    boxes.shown.clear();
    // The package's top folder asks first; the Yes answer deletes it and takes it off the
    // settings' package list.
    selectFolder(dlg, root + "/pack");
    dlg.folderList()->slot_delete();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "Are you sure you want to delete the selected folder?\n\nThis is a preset package folder!!!");
    EXPECT_FALSE(QFileInfo::exists(root + "/pack"));
    EXPECT_EQ(ini->getString("PRESETS", "packages"), "");
}

TEST_F(Favs, NewFolderRenameFolderAndSortThroughTheLists)
{
    // Created before the dialog, so any box it shows, from its start onwards, is recorded.
    Boxes boxes;
    CPresetsDlg dlg(false, ctx);
    QString typed;
    // Replaces the modal run of the name dialogs: the first line edit gets `typed`, the first push
    // button is clicked, and the dialog's result is returned.
    auto prev = presetdlg::setExecHook([&](QDialog &d) {
        auto *edit = d.findChild<QLineEdit *>();
        edit->setText(typed);
        QTest::mouseClick(d.findChildren<QPushButton *>().front(), Qt::LeftButton);
        return d.result();
    });
    selectFolder(dlg, root + "/Mine");
    typed = "Live Sets";
    // The new folder is created on disk and becomes the current folder in the list.
    dlg.folderList()->slot_new_folder();
    EXPECT_TRUE(QFileInfo(root + "/Mine/Live Sets").isDir());
    EXPECT_EQ(favtree::itemPath(dlg.folderList()->currentItem()), root + "/Mine/Live Sets");

    typed = "Renamed";
    dlg.folderList()->slot_rename();
    EXPECT_TRUE(QFileInfo(root + "/Mine/Renamed").isDir());
    EXPECT_FALSE(QFileInfo::exists(root + "/Mine/Live Sets"));

    selectFolder(dlg, root);
    // Renaming the root is refused with a box before any name is asked for.
    dlg.folderList()->slot_rename();
    EXPECT_EQ(boxes.texts().last(), "Rename Folder/Cannot rename the root folder.");

    selectFolder(dlg, root + "/Mine");
    dlg.fileList()->selectTexts({"Two"});
    // Two moves from third to second place in the order file, and stays the single selected row.
    dlg.fileList()->slot_sort_up();
    EXPECT_EQ(readOrder(root + "/Mine"), (QStringList{"Three.rn38", "Two.rn38", "One.rn38"}));
    ASSERT_EQ(dlg.fileList()->selectedItems().size(), 1);
    EXPECT_EQ(dlg.fileList()->selectedItems().front()->text(0), "Two");

    // Favourites save: the live settings as a file at the end of the order.
    typed = "Fresh";
    // Save from the file list asks for a name through the same hook; the new file is added last in
    // the order.
    dlg.fileList()->slot_save();
    EXPECT_TRUE(QFileInfo::exists(root + "/Mine/Fresh.rn38"));
    EXPECT_EQ(readOrder(root + "/Mine").last(), "Fresh.rn38");
    // The previous hook is restored so later tests run the dialogs normally.
    presetdlg::setExecHook(prev);
}

TEST(PresetViews, DiffMarksOnlyDifferingRowsAndChannelIndependentShowsDash)
{
    tcParamMap a, b;
    tcPresetEntry ea, eb;
    ea.setName("Same");
    eb.setName("Same");
    {
        // Both sides use the same map, so no row may carry the marking colour; column 3 is headed
        // by the second side's label.
        tcPresetsDiffDlg self(tcPresetSide{"Current", ea, &a}, tcPresetSide{"Favorite", eb, &a});
        int marked = 0;
        for (int i = 0; i < self.tree()->topLevelItemCount(); ++i)
            marked +=
                self.tree()->topLevelItem(i)->background(0).color() == QColor::fromRgba(tcPresetsDiffDlg::kMarked);
        EXPECT_EQ(marked, 0);
        EXPECT_EQ(self.tree()->headerItem()->text(3), "Favorite");
    }
    // Find a channel-independent parameter and change only it.
    uint16_t single = 0;
    // Walks the parameter ids from firstId until PID_END and takes the first channel-independent
    // one other than Stereo; zero is left when there is none.
    for (uint16_t id = tcParamMap::firstId(); id != PID_END; id = tcParamMap::nextId(id))
        if (tcParamMap::isChannelIndependent(id) && id != PID_STEREO) {
            single = id;
            break;
        }
    ASSERT_NE(single, 0);
    // Only b changes, on channel 0, so exactly one row of the diff should differ.
    bump(b, single, 0);
    tcPresetsDiffDlg dlg(tcPresetSide{"Current", ea, &a}, tcPresetSide{"On RN38", eb, &b});
    EXPECT_EQ(dlg.tree()->objectName(), "diff_tree");
    QStringList marked;
    for (int i = 0; i < dlg.tree()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = dlg.tree()->topLevelItem(i);
        // Marked rows also show column 3 in white; each is kept as "name|second column".
        if (it->background(0).color() == QColor::fromRgba(tcPresetsDiffDlg::kMarked)) {
            EXPECT_EQ(it->foreground(3).color(), QColor(Qt::white));
            marked << it->text(0) + "|" + it->text(1);
        }
    }
    // The single marked row is the changed parameter, with "-" in column 1, the dash the test name
    // refers to.
    EXPECT_EQ(marked, QStringList{QString::fromStdString(a.getName(single, 0)) + "|-"});
    EXPECT_EQ(dlg.tree()->topLevelItem(1)->text(0), "Num Parameters");

    // The view dialog: one value column with Stereo on.
    a.setBool(PID_STEREO, 0, true, ORIGIN_USER);
    // With Stereo on the view shows one value column headed "Value"; with it off the view has two
    // value columns.
    CPresetsViewDlg view(ea, a);
    EXPECT_EQ(view.tree()->columnCount(), 2);
    EXPECT_EQ(view.tree()->headerItem()->text(1), "Value");
    // One row per parameter plus three leading rows; the split view's third row is the CRC.
    EXPECT_EQ(view.tree()->topLevelItemCount(), 3 + tcParamMap::count());
    a.setBool(PID_STEREO, 0, false, ORIGIN_USER);
    CPresetsViewDlg split(ea, a);
    EXPECT_EQ(split.tree()->columnCount(), 3);
    EXPECT_EQ(split.tree()->topLevelItem(2)->text(0), "CRC");
}

TEST(PresetPrint, ListingBreaksPagesWithRepeatedHeadersAndCancelPrintsNothing)
{
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath("out.pdf");
    QStringList headers;
    int pages = 0;
    // Stands in for the print dialog: output goes to a PDF file in the temporary folder on small
    // A6 pages so the listing needs at least two pages; returning true means go on and print.
    auto prev = tcPagePrinter::setChooser([&](QPrinter &p, QWidget *) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        p.setPageSize(QPageSize(QPageSize::A6));
        return true;
    });
    tcParamMap map;
    {
        tcPagePrinter printer;
        // beginPrint returns 0 when the chooser agreed.
        ASSERT_EQ(printer.beginPrint("Warm.rn38", "Tavrel RN38", nullptr), 0);
        for (const tcPresetViewLine &l : presetViewLines(map))
            printer.printLine(settingsLineText(l));
        // Headers and page count are read before endPrint; each page gets "product|document|Page
        // n".
        headers = printer.headers();
        pages = printer.pageNumber();
        printer.endPrint();
    }
    EXPECT_GE(pages, 2);
    ASSERT_EQ(headers.size(), pages);
    EXPECT_EQ(headers[0], "Tavrel RN38|Warm.rn38|Page 1");
    EXPECT_EQ(headers[1], "Tavrel RN38|Warm.rn38|Page 2");
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Counting "/Type /Page" entries in the written file gives the pages it holds, which must
    // equal the printer's own count.
    EXPECT_EQ(f.readAll().count("/Type /Page\n") + 0, pages) << "one PDF page per printed page";
    f.close();

    // Both listings print through the same chooser and return 0 on success.
    EXPECT_EQ(printPreset(map, "Warm.rn38"), 0);
    tcPresetEntry e;
    tcParamMap other;
    bump(other, PID_INPUT_SOURCE, 0);
    EXPECT_EQ(printDifference(tcPresetSide{"Current", e, &map}, tcPresetSide{"Favorite", e, &other}), 0);

    // Lines: Stereo on leaves the second column empty; differing lines carry "**".
    map.setBool(PID_STEREO, 0, true, ORIGIN_USER);
    // The text after position 41 is the second value column, blank when Stereo is on.
    EXPECT_EQ(settingsLineText(presetViewLines(map)[0]).mid(41).trimmed(), "");
    const auto rows = presetDiffRows(tcPresetSide{"Current", e, &map}, tcPresetSide{"Favorite", e, &other});
    int starred = 0;
    for (const auto &r : rows)
        starred += diffLineText(r).startsWith("**");
    EXPECT_GE(starred, 1);

    // The file is removed first, so its absence afterwards shows the cancelled print wrote
    // nothing.
    QFile::remove(pdf);
    // A chooser that returns false acts as a cancelled print dialog: printPreset returns -1.
    tcPagePrinter::setChooser([](QPrinter &, QWidget *) { return false; });
    EXPECT_EQ(printPreset(map, "x"), -1);
    EXPECT_FALSE(QFileInfo::exists(pdf)) << "cancelled: no page";
    tcPagePrinter::setChooser(prev);
}

TEST(PresetViews, ProgressShowsIntegerPercentages)
{
    tcGrabPushProgress p;
    EXPECT_EQ(p.windowTitle(), "Preset Transfer");
    p.update(1, 3, "Rock");
    // Percentages are cut, not rounded: 1 of 3 gives 33 and 2 of 3 gives 66.
    EXPECT_EQ(p.value(), 33);
    EXPECT_EQ(p.text(), "Rock");
    p.update(2, 3, "Pop");
    EXPECT_EQ(p.value(), 66);
    // A total of 0 gives 0 per cent.
    p.update(0, 0, "");
    EXPECT_EQ(p.value(), 0);
}

TEST_F(Favs, FocusedListOwnsTheMenuBarAndItsShortcuts)
{
    CPresetsDlg dlg(false, ctx);
    dlg.show();
    // The window must be shown and exposed before the lists can take keyboard focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto menuTexts = [&] {
        QStringList t;
        for (QAction *a : dlg.menuBar()->actions())
            t << a->text();
        return t;
    };
    selectFolder(dlg, root + "/Mine");
    dlg.folderList()->setFocus();
    // Focus moves through the event loop, so the test waits up to 2 s for it before reading the
    // menu bar.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.folderList()->hasFocus(); }, 2000));
    EXPECT_EQ(menuTexts(), (QStringList{"&File", "&Edit"}));
    dlg.fileList()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.fileList()->hasFocus(); }, 2000));
    EXPECT_EQ(menuTexts(), (QStringList{"&File", "&Edit", "&View"}));
    // Action 1 of the menu bar is the Edit menu here; its last entry shows its shortcut after a
    // tab.
    const QList<QAction *> edit = dlg.menuBar()->actions()[1]->menu()->actions();
    ASSERT_GE(edit.size(), 8);
    EXPECT_EQ(edit.last()->text(), "Sort Down\tCtrl+D");

    // Ctrl+C in the file list copies its selection; Del asks before deleting.
    dlg.fileList()->selectTexts({"One", "Two"});
    QTest::keyClick(dlg.fileList(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(dlg.copyClip().count(), 2);
    Boxes boxes;
    // No keeps both files; the same key with Yes then deletes them and drops them from the order
    // file.
    boxes.answer = QMessageBox::No;
    QTest::keyClick(dlg.fileList(), Qt::Key_Delete);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Delete presets");
    EXPECT_EQ(boxes.shown[0].text, "Are you sure you wish to delete the presets?\n     One\n     Two\n");
    EXPECT_TRUE(QFileInfo::exists(root + "/Mine/One.rn38"));
    boxes.answer = QMessageBox::Yes;
    QTest::keyClick(dlg.fileList(), Qt::Key_Delete);
    EXPECT_FALSE(QFileInfo::exists(root + "/Mine/One.rn38"));
    EXPECT_EQ(readOrder(root + "/Mine"), QStringList{"Three.rn38"});

    // Paste the copied presets into the folder through the folder list.
    selectFolder(dlg, root + "/Mine/Sub");
    dlg.folderList()->setFocus();
    // Ctrl+V in the folder list pastes the two copied presets into Sub, and Sub's order file lists
    // them in copied order.
    QTest::keyClick(dlg.folderList(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(readOrder(root + "/Mine/Sub"), (QStringList{"One.rn38", "Two.rn38"}));
    // ... but never into a package.
    boxes.shown.clear();
    selectFolder(dlg, root + "/pack/inner");
    // The slot is called directly, since the Paste command is off for a protected folder; the slot
    // refuses with a box all the same.
    dlg.folderList()->slot_paste(dlg.copyClip());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "You can not copy presets to a protected folder.");
}

TEST_F(Favs, TakeWindowListsFavouritesOfflineAndTakesFiles)
{
    tcParamMap warm;
    warm.setFloat(PID_PEQ_1_LIFT, 0, 6.0f, ORIGIN_USER);
    tcPresetEntry e;
    e.setName("Warm");
    // Warm differs from the defaults in one value so taking it shows up in liveTarget; Bad.rn38
    // holds text that is not a preset.
    writePresetFile(e, warm, root + "/Mine/Sub/Warm.rn38");
    QFile bad(root + "/Mine/Bad.rn38");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a preset\n");
    bad.close();
    tcParamMap liveTarget;
    // Taken presets are written to liveTarget; the target is reset to nullptr at the end so later
    // tests do not write to this map.
    setLivePresetTarget(&liveTarget);

    tcPresetEntry rock;
    rock.setName("Rock");
    table.setRow(3, rock);
    // Offline the take window lists only the favourites; online a second top row, "RN38", holds
    // the table's one filled row.
    tcPresetTakeDlg off(false, "DEMO", ctx);
    EXPECT_EQ(off.windowTitle(), "Take Preset");
    ASSERT_EQ(off.tree()->topLevelItemCount(), 1) << "offline: only the favourites";
    tcPresetTakeDlg on(true, "DEMO", ctx);
    ASSERT_EQ(on.tree()->topLevelItemCount(), 2);
    QTreeWidgetItem *rn38 = on.tree()->topLevelItem(1);
    EXPECT_EQ(rn38->text(0), "RN38");
    ASSERT_EQ(rn38->childCount(), 1);
    EXPECT_EQ(favtree::itemType(rn38->child(0)), 3 | 0x8000);

    QTreeWidgetItem *warmItem = favtree::findByPath(off.tree(), root + "/Mine/Sub/Warm.rn38");
    ASSERT_NE(warmItem, nullptr);
    QTreeWidgetItem *folder = favtree::findByPath(off.tree(), root + "/Mine");
    ASSERT_NE(folder, nullptr);
    Boxes boxes;
    // Double-clicking a folder takes nothing; the live value keeps its default.
    off.slot_tree_double_clicked(folder, 0);
    EXPECT_EQ(liveTarget.getFloat(PID_PEQ_1_LIFT, 0), tcParamMap().getFloat(PID_PEQ_1_LIFT, 0));
    off.slot_tree_double_clicked(warmItem, 0);
    EXPECT_EQ(liveTarget.getFloat(PID_PEQ_1_LIFT, 0), warm.getFloat(PID_PEQ_1_LIFT, 0));
    EXPECT_TRUE(boxes.shown.empty());
    // A file that cannot be read as a preset gives one error box and changes nothing.
    off.slot_tree_double_clicked(favtree::findByPath(off.tree(), root + "/Mine/Bad.rn38"), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title + "/" + boxes.shown[0].text, "Error/Error taking preset:\nInvalid File Type");
    setLivePresetTarget(nullptr);
}

TEST_F(Favs, BuildOntoAFullDiskSaysSoAndKeepsTheOldPackage)
{
    const QString disk = tmp.filePath("disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    // A small file system mounted on `disk`; when mounting is not possible the test is skipped
    // with the reason.
    testfiles::SmallDisk small(disk, 1024);
    if (!small.mounted())
        GTEST_SKIP() << small.why();
    // Enough presets that the package outgrows the room left on the disk.
    for (int i = 0; i < 12; ++i) {
        tcPresetEntry e;
        e.setName(QString("P%1").arg(i).toLatin1().constData());
        writePresetFile(e, live, root + QString("/Mine/P%1.rn38").arg(i));
    }
    const QString pkg = disk + "/Mine.pkg";
    QFile old(pkg);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("OLD PACKAGE");
    old.close();
    // Fills the disk with the filler file, the argument setting how much room is kept.
    ASSERT_TRUE(small.fill(8192));

    Boxes boxes;
    CPresetsDlg dlg(false, ctx);
    // Returns the package path without a file dialog; it is restored right after the build.
    auto prev = CPresetsDlg::setFileAsker([&](bool, const QString &, const QString &) { return pkg; });
    selectFolder(dlg, root + "/Mine");
    dlg.folderList()->slot_build();
    CPresetsDlg::setFileAsker(prev);
    EXPECT_EQ(boxes.texts(), QStringList{"Error/Unable to build preset package"});
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "OLD PACKAGE");
    // Only the filler and the old package remain, so the failed build leaves no partial file.
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), (QStringList{".filler", "Mine.pkg"}));
}

TEST_F(Favs, SaveAndPasteOntoAFullDiskSayWhatWasNotWrittenAndKeepTheOldFavorite)
{
    const QString disk = root + "/Disk";
    ASSERT_TRUE(QDir().mkpath(disk));
    testfiles::SmallDisk small(disk, 1024);
    if (!small.mounted())
        GTEST_SKIP() << small.why();
    const QString keep = disk + "/Keep.rn38";
    tcPresetEntry e;
    e.setName("Keep");
    ASSERT_TRUE(writePresetFile(e, live, keep));
    auto bytes = [&] {
        QFile f(keep);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    ASSERT_TRUE(small.fill());
    // Changed so a written favourite would differ from the bytes kept in `before`.
    bump(live, PID_PEQ_1_LIFT, 0);

    CPresetsDlg dlg(false, ctx);
    selectFolder(dlg, disk);
    Boxes boxes; // Yes: replace the favourite of that name
    auto prev = presetdlg::setExecHook([&](QDialog &d) {
        auto &save = dynamic_cast<tcPresetSaveDlg &>(d);
        save.nameEdit()->setText("Keep");
        QTest::mouseClick(save.okButton(), Qt::LeftButton);
        return save.result();
    });
    dlg.folderList()->command("Save")->trigger();
    presetdlg::setExecHook(prev);
    // Two boxes: the question about replacing Keep, answered Yes, then the warning that it could
    // not be written.
    ASSERT_EQ(boxes.shown.size(), 2u) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(boxes.shown[1].title + "/" + boxes.shown[1].text,
              "Save preset/The favorite \"Keep\" could not be written to " + keep + ".");
    EXPECT_EQ(boxes.shown[1].icon, QMessageBox::Warning);

    // Pasting one preset names it; pasting several counts them.
    tcPresetEntry fresh;
    fresh.setName("Fresh");
    // One preset in the clipboard: the file-list paste names it; after Fresh is added the
    // folder-list paste reports "2 of 2".
    dlg.copyClip().add(e, live);
    boxes.shown.clear();
    dlg.fileList()->slot_paste(dlg.copyClip());
    dlg.copyClip().add(fresh, live);
    dlg.folderList()->slot_paste(dlg.copyClip());
    EXPECT_EQ(boxes.texts(), (QStringList{"Copy Files/The preset \"Keep\" could not be written to " + disk + ".",
                                          "Copy Files/2 of 2 presets could not be written to " + disk + "."}));

    // The old favourite is byte for byte unchanged and no new file was left on the full disk.
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), (QStringList{".filler", "Keep.rn38"}));
}

TEST_F(Favs, BuildAndInstallThroughTheFolderList)
{
    Boxes boxes;
    CPresetsDlg dlg(false, ctx);
    QString answer;
    QStringList asked;
    auto prev = CPresetsDlg::setFileAsker([&](bool save, const QString &title, const QString &start) {
        // The flag is formatted as 1 for saving and 0 for opening, then the title and the start
        // path.
        asked << QString("%1|%2|%3").arg(save).arg(title, start);
        return answer;
    });
    selectFolder(dlg, root + "/Mine");
    answer = tmp.filePath("rock.pkg");
    dlg.folderList()->slot_build();
    // The proposed file name is the folder's name with ".pkg".
    EXPECT_EQ(asked.last(), "1|Build Preset Package|Mine.pkg");
    ASSERT_TRUE(QFileInfo::exists(answer));

    // Installing the same package twice gives the second copy the folder name "rock (2)"; both are
    // added to the package list.
    dlg.folderList()->slot_install();
    dlg.folderList()->slot_install();
    // The open dialog for installing starts in tmp.path(), the folder the package was built in.
    EXPECT_EQ(asked.last(), "0|Install Preset Package|" + tmp.path());
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(ini->getString("PRESETS", "packages"), "pack;rock;rock (2)");
    QTreeWidgetItem *rock2 = favtree::findByPath(dlg.folderList(), root + "/rock (2)");
    ASSERT_NE(rock2, nullptr);
    EXPECT_EQ(favtree::itemType(rock2), favtree::kProtectedFolder);
    EXPECT_TRUE(dlg.folderList()->topLevelItem(0)->isSelected()) << "the root is selected after an install";
    EXPECT_TRUE(QFileInfo::exists(root + "/rock (2)/Three.rn38"));

    // A file that is no package: both messages, an empty folder left behind.
    answer = tmp.filePath("junk.pkg");
    QFile junk(answer);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("nothing here at all");
    junk.close();
    // A file that is no package shows both messages, leaves an empty folder named after it, and is
    // not listed as a package.
    dlg.folderList()->slot_install();
    EXPECT_EQ(boxes.texts(), (QStringList{"Install Preset/This is not an RN38 preset package.",
                                          "Error/Unable to install preset package"}));
    EXPECT_TRUE(QFileInfo(root + "/junk").isDir());
    EXPECT_FALSE(ini->getString("PRESETS", "packages").contains("junk"));
    CPresetsDlg::setFileAsker(prev);
}

// ---- dialogs that fit, and questions that default to No ------------------------------

namespace {

// Presses Enter on the next real message box (the answer a hurried user gives) and
// keeps its text.
void enterOnNextBox(QString &text)
{
    // Polls every 10 ms because the box's exec blocks the caller; on the first message box found
    // the timer stops, deletes itself, keeps the text and presses Return, which picks the box's
    // default button.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, &text] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            text = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    poll->start(10);
}

// Every visible child of `w` lies inside it and is at least as tall as it needs.
bool rowsReadable(QWidget *w, QString &why)
{
    // Only direct children are checked; the first one outside the dialog or lower than its minimum
    // size hint is named in `why` with its height and the height it needs.
    for (QWidget *c : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!c->isVisible())
            continue;
        if (!w->rect().contains(c->geometry()) || c->height() < c->minimumSizeHint().height()) {
            why = QString::fromLatin1(c->metaObject()->className()) + " " + QString::number(c->height()) + "<"
                  + QString::number(c->minimumSizeHint().height());
            return false;
        }
    }
    return true;
}

} // namespace

TEST(PresetDialogs, SaveDialogRowsAreReadableInBothModes)
{
    tcPresetTable table;
    // Both modes with preset number 7 and an empty table.
    for (int mode : {int(tcPresetSaveDlg::Processor), int(tcPresetSaveDlg::Favorites)}) {
        tcPresetSaveDlg dlg(7, mode, &table);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_GE(dlg.width(), 260);
        EXPECT_GE(dlg.height(), 80);
        QString why;
        EXPECT_TRUE(rowsReadable(&dlg, why)) << mode << " " << why.toStdString();
        // The name field and the spin box do not overlap.
        if (mode == tcPresetSaveDlg::Processor)
            EXPECT_FALSE(dlg.nameEdit()->geometry().intersects(dlg.spinBox()->geometry()));
    }
}

TEST_F(Favs, ViewAndDiffCentreOverTheWindowAndStayOnScreen)
{
    CPresetsDlg dlg(false, ctx);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QRect screen = dlg.screen()->availableGeometry();
    // One place near the screen centre and one near the right edge, where a centred dialog would
    // leave the screen.
    for (const QPoint at : {screen.center() - QPoint(225, 200), QPoint(screen.right() - 300, screen.top() + 40)}) {
        dlg.move(at);
        // A short wait lets the move reach the window before the dialogs are placed.
        QTest::qWait(20);
        selectFolder(dlg, root + "/Mine");
        dlg.fileList()->selectTexts({"One"});
        QRect viewBox, diffBox;
        // Records where each dialog would appear without running it: the view dialog into viewBox,
        // any other into diffBox, sized by the larger of frame and client size.
        auto prev = presetdlg::setExecHook([&](QDialog &d) {
            (qobject_cast<CPresetsViewDlg *>(&d) ? viewBox : diffBox) =
                QRect(d.pos(), d.frameGeometry().size().expandedTo(d.size()));
            return int(QDialog::Accepted);
        });
        dlg.fileList()->command("Settings...")->trigger();
        dlg.fileList()->command("Diff...")->trigger();
        presetdlg::setExecHook(prev);
        for (const QRect &box : {viewBox, diffBox}) {
            ASSERT_TRUE(box.isValid());
            EXPECT_TRUE(screen.contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
            // Centred over the presets window wherever the screen allows it.
            const QRect wanted(dlg.frameGeometry().center() - QPoint(box.width() / 2, box.height() / 2), box.size());
            if (screen.contains(wanted))
                EXPECT_LE((box.center() - dlg.frameGeometry().center()).manhattanLength(), 2);
        }
    }
}

TEST_F(Favs, ReplacingAFavouriteOrDeletingAPackageDefaultsToNo)
{
    CPresetsDlg dlg(false, ctx);
    // A changed live value makes an overwritten One.rn38 differ from `before`.
    live.setFloat(PID_PEQ_1_LIFT, 0, 4.0f, ORIGIN_USER);
    selectFolder(dlg, root + "/Mine");
    const QByteArray before = [&] {
        QFile f(root + "/Mine/One.rn38");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    auto prev = presetdlg::setExecHook([&](QDialog &d) {
        auto &save = dynamic_cast<tcPresetSaveDlg &>(d);
        save.nameEdit()->setText("One");
        QTest::mouseClick(save.okButton(), Qt::LeftButton);
        return save.result();
    });
    {
        Boxes boxes;
        boxes.answer = QMessageBox::No;
        dlg.folderList()->command("Save")->trigger();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, "Save preset");
        EXPECT_EQ(boxes.shown[0].text,
                  "The favorite \"One\" already exists in this folder.\nDo you want to overwrite it?");
        // Both the default and the escape button are No, so Enter or Escape keeps the old file.
        EXPECT_EQ(boxes.shown[0].defaultButton, QMessageBox::No);
        EXPECT_EQ(boxes.shown[0].escapeButton, QMessageBox::No);
    }
    QFile f(root + "/Mine/One.rn38");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << "No keeps the file";
    f.close();
    {
        Boxes boxes; // Yes
        dlg.folderList()->command("Save")->trigger();
        // The default answer Yes overwrites; the same single question is shown.
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
    presetdlg::setExecHook(prev);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NE(f.readAll(), before);
    f.close();

    // Enter on the real question leaves the package, and a folder, where they are.
    QDir().mkpath(root + "/Plain");
    for (const QString &folder : {root + "/pack", root + "/Plain"}) {
        dlg.folderList()->populate();
        selectFolder(dlg, folder);
        QString asked;
        // Set up before the slot runs, since the slot blocks inside the box until Return is
        // pressed.
        enterOnNextBox(asked);
        dlg.folderList()->slot_delete();
        EXPECT_TRUE(asked.startsWith("Are you sure you want to delete the selected folder?")) << asked.toStdString();
        EXPECT_TRUE(QFileInfo::exists(folder)) << folder.toStdString();
    }
    // So do the presets of the file list and of the processor.
    selectFolder(dlg, root + "/Mine");
    dlg.fileList()->selectTexts({"Two"});
    QString asked;
    enterOnNextBox(asked);
    dlg.fileList()->slot_delete();
    EXPECT_TRUE(asked.startsWith("Are you sure you wish to delete the presets?"));
    EXPECT_TRUE(QFileInfo::exists(root + "/Mine/Two.rn38"));
}

TEST_F(Favs, ListBehaviourIconsRenameFailurePrintTitleAndNames)
{
    CPresetsDlg dlg(false, ctx);
    // An expanded folder shows the open-folder picture, a collapsed one the closed.
    QTreeWidgetItem *rootItem = dlg.folderList()->topLevelItem(0);
    ASSERT_NE(rootItem, nullptr);
    // Icons are compared as 16 by 16 images of their pixmaps.
    auto image = [](const QIcon &i) { return i.pixmap(16, 16).toImage(); };
    const QImage open = image(QIcon(":/Resources/ofolder.bmp"));
    const QImage closed = image(QIcon(":/Resources/folder.bmp"));
    ASSERT_FALSE(open.isNull());
    ASSERT_NE(open, closed);
    rootItem->setExpanded(false);
    EXPECT_EQ(image(rootItem->icon(0)), closed);
    rootItem->setExpanded(true);
    EXPECT_EQ(image(rootItem->icon(0)), open);
    QTreeWidgetItem *pack = favtree::findByPath(dlg.folderList(), root + "/pack");
    ASSERT_NE(pack, nullptr);
    pack->setExpanded(true);
    // An expanded package folder shows its own open picture.
    EXPECT_EQ(image(pack->icon(0)), image(QIcon(":/Resources/opfolder.bmp")));

    // A rename that fails on disk is reported in an information box.
    selectFolder(dlg, root + "/Mine");
    dlg.fileList()->selectTexts({"Two"});
    // The row still shows Two, so the rename reaches the disk and fails there.
    ASSERT_TRUE(QFile::remove(root + "/Mine/Two.rn38")); // gone behind the list's back
    auto prev = presetdlg::setExecHook([](QDialog &d) {
        auto &ren = dynamic_cast<CPresetRenameDlg &>(d);
        ren.nameEdit()->setText("Other");
        QTest::mouseClick(ren.okButton(), Qt::LeftButton);
        return ren.result();
    });
    {
        Boxes boxes;
        dlg.fileList()->slot_rename();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Unable to rename file.");
        EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Information);
    }
    presetdlg::setExecHook(prev);

    // A printed favourite is titled with its list text and ".rn38".
    QTemporaryDir out;
    QString docName;
    auto chooser = tcPagePrinter::setChooser([&](QPrinter &p, QWidget *) {
        docName = p.docName();
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(out.filePath("p.pdf"));
        return true;
    });
    // Reloads the list after the removal so "Three" is found fresh for printing.
    dlg.fileList()->populate(root + "/Mine");
    dlg.fileList()->selectTexts({"Three"});
    dlg.fileList()->command("Print...")->trigger();
    tcPagePrinter::setChooser(chooser);
    // The document name is the list text with ".rn38", followed by " - Tavrel RN38".
    EXPECT_EQ(docName, "Three.rn38 - Tavrel RN38");

    // A name of 8 characters beyond ASCII is stored as the file's 8-bit text, whole.
    const QString name = QString::fromUtf8("Café Été");
    auto save = presetdlg::setExecHook([&](QDialog &d) {
        auto &s = dynamic_cast<tcPresetSaveDlg &>(d);
        s.nameEdit()->setText(name);
        QTest::mouseClick(s.okButton(), Qt::LeftButton);
        return s.result();
    });
    dlg.folderList()->command("Save")->trigger();
    presetdlg::setExecHook(save);
    QFile f(root + "/Mine/" + name + ".rn38");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The first line of the file is compared byte for byte.
    EXPECT_EQ(f.readLine(), QByteArray("RN38 PRESET FILE:Caf\xe9 \xc9t\xe9: \n"));
    f.close();
    tcPresetEntry back;
    tcParamMap map;
    // Reading the file back gives the same display name, so the characters outside ASCII survive.
    ASSERT_EQ(readPresetFile(back, map, f.fileName()), PRESET_OK);
    EXPECT_EQ(back.displayName(), name);
}

TEST_F(Favs, ARefreshDuringADragLeavesNoDanglingRow)
{
    // Online, so the processor list is enabled and accepts drags.
    CPresetsDlg dlg(true, ctx);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    tcPDlgArcBox *arc = dlg.arcList();
    arc->selectPresets({4});
    QMimeData mime;
    // The drag carries the presets drag text, which the list accepts.
    mime.setText(kPresetDragText);
    const QPoint at = arc->visualItemRect(arc->topLevelItem(2)).center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(arc->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    // The processor's table changes while the drag is over the list.
    dlg.slot_populate_arc_list();
    // Leaving makes the row of the same slot current again, in the refreshed list.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(arc->viewport(), &leave);
    // After the leave, row 4, the row of the selected preset 4, is current again, and the list
    // still has all kRows rows.
    EXPECT_EQ(arc->currentItem(), arc->topLevelItem(4));
    EXPECT_EQ(arc->topLevelItemCount(), tcPresetTable::kRows);
}
