// tcSkinDlg: the modal "Choose Skin" dialog. Lists the skin folders or the
// ".skin" archives of the skins folder, packs a folder into an archive with
// the SkinBundler tool and unpacks an archive into a folder. Created on the
// stack by the main window; GUI thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QListWidget;
class QListWidgetItem;
class QPushButton;

class tcSkinDlg : public QDialog
{
    Q_OBJECT
public:
    // Which controls the dialog offers (the list, "Ok" and "Cancel" always).
    enum : int {
        SKINDLG_CHOOSE = 0x1,     // choosing a skin
        SKINDLG_LIST_MODES = 0x2, // "Show Folders" and "Show Files"
        SKINDLG_PACK = 0x4,       // "Pack" (needs the SkinBundler tool)
        SKINDLG_UNPACK = 0x8,     // "Un-Pack"
        SKINDLG_ALL = 0xF,
    };

    // Answers a yes/no question; true goes ahead.
    using ConfirmFn = std::function<bool(const QString &title, const QString &text)>;
    // Shows a message and returns when the user closed it.
    using InformFn = std::function<void(const QString &title, const QString &text)>;

    tcSkinDlg(QWidget *parent, const QString &skins_folder, int flags);
    ~tcSkinDlg() override;

    // The chosen skin: "default" until the user accepts a list item.
    QString chosen_name() const { return m_chosen; }
    // True when the accepted item was an archive rather than a folder.
    bool chosen_is_file() const { return m_chosen_is_file; }
    bool files_mode() const { return m_files_mode; }

    // Message boxes go through these; the defaults use QMessageBox.
    void set_confirm(ConfirmFn fn) { m_confirm = std::move(fn); }
    void set_inform(InformFn fn) { m_inform = std::move(fn); }
    // Folders searched, in order, for the packer tool; default: the current
    // directory, then the program's own directory.
    void set_tool_folders(const QStringList &folders) { m_tool_folders = folders; }
    // A second folder of skins shipped beside the program, listed after the
    // skins folder's own (a name the skins folder also holds is listed once).
    // Empty (the default): none. Refills the list.
    void set_shipped_folder(const QString &folder);
    // Where the packer's output goes; default "skin_bundler_results.txt" in
    // the current directory.
    void set_results_file(const QString &path) { m_results_file = path; }
    static QStringList default_tool_folders();

    QListWidget *list() const { return m_list; }
    QPushButton *button_ok() const { return m_ok; }
    QPushButton *button_cancel() const { return m_cancel; }
    QPushButton *button_folders() const { return m_folders; }
    QPushButton *button_files() const { return m_files; }
    QPushButton *button_pack() const { return m_pack; }
    QPushButton *button_unpack() const { return m_unpack; }

public slots:
    void accept() override;
    void slot_folder_click();
    void slot_file_click();
    void slot_pack_click();
    void slot_unpack_click();

private:
    void refill();
    // "Ok" (and a double click) needs a list item to choose.
    void update_ok();
    // Where the current item lives: the skins folder or the shipped one.
    QString folder_of(const QListWidgetItem *item) const;
    // Pack / unpack work; true on success. Each reports its own failures.
    bool pack(const QString &folder_name);
    // The archive is read from `from_folder` and unpacked into the skins folder.
    bool unpack(const QString &archive_name, const QString &from_folder);

    QString m_skins_folder;
    QString m_shipped_folder;
    QString m_chosen = QStringLiteral("default");
    bool m_chosen_is_file = false;
    bool m_files_mode = false;
    QStringList m_tool_folders;
    QString m_results_file;
    ConfirmFn m_confirm;
    InformFn m_inform;

    QListWidget *m_list = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_folders = nullptr;
    QPushButton *m_files = nullptr;
    QPushButton *m_pack = nullptr;
    QPushButton *m_unpack = nullptr;
};
