// The small preset dialogs: save (processor slot or favourite), rename, new folder, and
// the modeless take window. Owned by their caller for one question (the take window by
// the main window while it is open). GUI thread only.
#pragma once

#include <QDialog>
#include <QString>

#include "tcpresetcontext.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class tcPresetTable;
struct tcPresetEntry;

class tcPresetSaveDlg : public QDialog
{
    Q_OBJECT
public:
    enum Mode { Processor = 0, Favorites = 1 };
    // `table` names the processor rows the spin box points at (processor mode).
    tcPresetSaveDlg(int number, int mode, const tcPresetTable *table, QWidget *parent = nullptr);

    int number = 1;
    int mode = Processor;
    QString name;

    QLineEdit *nameEdit() const { return m_edit; }
    QSpinBox *spinBox() const { return m_spin; }
    QPushButton *okButton() const { return m_ok; }

public Q_SLOTS:
    void slot_IndexChanged(int n);
    void OkClicked();

private:
    const tcPresetTable *m_table;
    QLineEdit *m_edit;
    QLabel *m_spinLabel;
    QSpinBox *m_spin;
    QPushButton *m_ok;
};

class CPresetRenameDlg : public QDialog
{
    Q_OBJECT
public:
    enum Mode { Preset = 0, FavoriteFile = 1, FavoriteFolder = 2 };
    explicit CPresetRenameDlg(int mode, QWidget *parent = nullptr);

    void setName(const QString &text);
    int mode;
    int maxLength;
    QString name;

    QLineEdit *nameEdit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }

public Q_SLOTS:
    void OkClicked();

private:
    QLineEdit *m_edit;
    QPushButton *m_ok;
};

class PresetsNewFolderDlg : public QDialog
{
    Q_OBJECT
public:
    explicit PresetsNewFolderDlg(QWidget *parent = nullptr);
    QString name;

    QLineEdit *nameEdit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }

public Q_SLOTS:
    void OkClicked();

private:
    QLineEdit *m_edit;
    QPushButton *m_ok;
};

class tcPresetTakeDlg : public QDialog
{
    Q_OBJECT
public:
    tcPresetTakeDlg(bool online, const QString &deviceName, const tcPresetContext &ctx, QWidget *parent = nullptr);

    bool online;
    QTreeWidget *tree() const { return m_tree; }

public Q_SLOTS:
    void slot_tree_double_clicked(QTreeWidgetItem *item, int column);

private:
    tcPresetContext m_ctx;
    QTreeWidget *m_tree;
};

namespace presetnames {
// The save dialog's rule: nonempty, no leading space, none of \ / : * ? " < > |.
// 0 ok, 1 empty, 2 leading space, 3 invalid character.
int checkSaveName(const QString &name);
// The rename and new-folder rule: no leading or trailing space; only space, '#', '_',
// ASCII letters and digits. 0 ok, 1 empty, 2 space at an end, 3 invalid character.
int checkPlainName(const QString &name);
} // namespace presetnames

#include <functional>

namespace presetdlg {
// Runs a modal dialog; a test installs a hook that answers in its place (it may fill in
// fields and press buttons) and returns the dialog's result.
using ExecHook = std::function<int(QDialog &)>;
ExecHook setExecHook(ExecHook hook);
int exec(QDialog &dlg);
// A save asks before it replaces anything, with No as the default and escape answer.
// Processor preset `index` (shown as index + 1) holding `row`: true when the slot is empty
// or the user answers Yes.
bool confirmSlotOverwrite(QWidget *parent, int index, const tcPresetEntry &row);
// The favourite file at `path`: true when there is none or the user answers Yes.
bool confirmFileOverwrite(QWidget *parent, const QString &path);
// Reads the preset file at `path` into the live settings (the input settings too with
// `withInput`); a file that cannot be read is reported in a message box over `parent`.
void takePresetFile(QWidget *parent, const QString &path, bool withInput);
} // namespace presetdlg
