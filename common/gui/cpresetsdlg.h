// CPresetsDlg: the modal "Presets" window with three lists (processor presets, favourite
// folders, favourite files), their menus, shortcuts, context menus and drag and drop
// through a drag clipboard. Created by the main window for one session; GUI thread only.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QTreeWidget>

#include <array>
#include <functional>
#include <map>

#include "store/tcpresetclipboard.h"
#include "tcpresetcontext.h"

class QMenu;
class QMenuBar;
class QAction;
class QSplitter;
class CPresetsDlg;
class tcFavorites;

inline constexpr const char *kPresetDragText = "Granbell_TQ4400_Presets";

// The commands of the three lists. kPresetCommands (cpresetsdlg.cpp) holds each one's
// menu text and shortcut; a list has the commands it added.
enum class tcPresetCommand : int {
    Save,
    Take,
    Copy,
    Paste,
    Delete,
    Rename,
    Lock,
    Unlock,
    FactoryLock,
    Settings,
    Diff,
    Print,
    NewFolder,
    InstallPackage,
    BuildPackage,
    SortUp,
    SortDown,
    Count,
    Separator = Count, // in a menu listing: a separator line
};

// Menu text of a command ("Rename..."), without the shortcut.
const char *presetCommandText(tcPresetCommand c);

// Base of the three lists.
class tcPDlgListBox : public QTreeWidget
{
    Q_OBJECT
public:
    tcPDlgListBox(CPresetsDlg *dlg, QWidget *parent, bool online);

    virtual void buildMenuBar(QMenuBar *bar) = 0;
    virtual void slot_save() = 0;
    virtual void slot_paste(const tcPresetClipboard &clip) = 0;
    virtual void slot_copy(tcPresetClipboard &clip) = 0;
    virtual void updateEnabled() = 0;

    // The list's command, or null when it has none.
    QAction *command(tcPresetCommand c) const;
    // The same by its menu text without the shortcut ("Copy", "Sort Up").
    QAction *command(const QString &text) const;
    QMenu *contextMenu() const { return m_context; }
    // Copies the selection into the dialog's drag clipboard (the start of a drag).
    void prepareDrag();

    bool singleTarget = true;

Q_SIGNALS:
    void sig_take_my_menu(tcPDlgListBox *);

protected:
    QAction *addCommand(tcPresetCommand c, std::function<void()> fn);
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;

    CPresetsDlg *m_dlg;
    bool m_online;
    QMenu *m_context;
    std::array<QAction *, std::size_t(tcPresetCommand::Count)> m_commands{};
    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_dragging = false;
    // The current row when a drag came in, restored when it leaves: kept as its row
    // numbers from the top, so a list refresh during the drag (the processor's table
    // changed) finds the row of the same place instead of a deleted item.
    QList<int> m_savedCurrent;
};

class tcPDlgArcBox : public tcPDlgListBox
{
    Q_OBJECT
public:
    tcPDlgArcBox(CPresetsDlg *dlg, QWidget *parent, bool online);
    void buildMenuBar(QMenuBar *bar) override;
    void slot_save() override;
    void slot_paste(const tcPresetClipboard &clip) override;
    void slot_copy(tcPresetClipboard &clip) override;
    void updateEnabled() override;

    void populate();
    // Selected preset indexes in selection order.
    QList<int> selectedPresets() const;
    void selectPresets(const QList<int> &indexes);

    void slot_take();
    void slot_delete();
    void slot_rename();
    void slot_lock();
    void slot_unlock();
    void slot_factory_lock();
    void slot_view();
    void slot_diff();
    void slot_print();

Q_SIGNALS:
    void sig_summary_changed();

private:
    // Grabs every selected occupied row in turn and hands it to `use`.
    void forEachGrabbed(const std::function<void(const tcPresetEntry &, const tcParamMap &)> &use);
};

class tcPDlgFavFoldersBox : public tcPDlgListBox
{
    Q_OBJECT
public:
    tcPDlgFavFoldersBox(CPresetsDlg *dlg, QWidget *parent, bool online);
    void buildMenuBar(QMenuBar *bar) override;
    void slot_save() override;
    void slot_paste(const tcPresetClipboard &clip) override;
    void slot_copy(tcPresetClipboard &) override {}
    void updateEnabled() override;

    void populate();
    QString selectedDir();
    void selectPath(const QString &path);

    void slot_new_folder();
    void slot_delete();
    void slot_rename();
    void slot_install();
    void slot_build();
};

class tcPDlgFavFilesBox : public tcPDlgListBox
{
    Q_OBJECT
public:
    tcPDlgFavFilesBox(CPresetsDlg *dlg, QWidget *parent, bool online);
    void buildMenuBar(QMenuBar *bar) override;
    void slot_save() override;
    void slot_paste(const tcPresetClipboard &clip) override;
    void slot_copy(tcPresetClipboard &clip) override;
    void updateEnabled() override;

    // Fills the list with the files of `dir` (empty: nothing).
    void populate(const QString &dir);
    const QString &folder() const { return m_dir; }
    void selectTexts(const QStringList &texts);

    void slot_take();
    void slot_delete();
    void slot_rename();
    void slot_sort_up();
    void slot_sort_down();
    void slot_view();
    void slot_diff();
    void slot_print();

private:
    void sort(bool up);
    QString m_dir;
};

class CPresetsDlg : public QDialog
{
    Q_OBJECT
public:
    // Answers the package file questions in place of the file dialogs (tests).
    using FileAsker = std::function<QString(bool save, const QString &title, const QString &start)>;
    static FileAsker setFileAsker(FileAsker asker);
    static QString askFile(QWidget *parent, bool save, const QString &title, const QString &start);

    CPresetsDlg(bool online, const tcPresetContext &ctx, QWidget *parent = nullptr);
    ~CPresetsDlg() override;

    const tcPresetContext &context() const { return m_ctx; }
    tcFavorites &favorites() { return *m_fav; }
    tcPresetClipboard &copyClip() { return m_copyClip; }
    tcPresetClipboard &dragClip() { return m_dragClip; }
    bool online() const { return m_online; }
    bool busy = false;

    tcPDlgArcBox *arcList() const { return m_arc; }
    tcPDlgFavFoldersBox *folderList() const { return m_folders; }
    tcPDlgFavFilesBox *fileList() const { return m_files; }
    QMenuBar *menuBar() const { return m_menuBar; }

    // A drop on `list` made `item` current: the dependent list follows.
    void itemDropped(tcPDlgListBox *list, QTreeWidgetItem *item);
    // Every list updates its enabled commands (the clipboard changed).
    void updateAll();

public Q_SLOTS:
    void slot_take_my_menu(tcPDlgListBox *list);
    void slot_fav_folder_item_changed(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void slot_fav_file_selection_changed();
    void slot_archive_selection_changed();
    void slot_populate_arc_list();

private:
    tcPresetContext m_ctx;
    std::unique_ptr<tcFavorites> m_fav;
    tcPresetClipboard m_copyClip;
    tcPresetClipboard m_dragClip;
    bool m_online;
    QMenuBar *m_menuBar;
    tcPDlgArcBox *m_arc;
    tcPDlgFavFoldersBox *m_folders;
    tcPDlgFavFilesBox *m_files;
    QSplitter *m_vsplit;
};
