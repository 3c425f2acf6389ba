/*
 * Implements the skin chooser: the constructor builds a list beside a column of buttons, shown or
 * hidden by the flags, and refill rebuilds the list from the skins folder and, when set, the
 * shipped folder. refill is the one place the list is rebuilt; the mode buttons and
 * set_shipped_folder go through it, and it also resets the Pack, Un-Pack and Ok enablement. Pack
 * and unpack act on the current item, ask m_confirm before replacing an existing folder or
 * archive, do the work through the archive helpers and report through m_inform. accept records the
 * current item's text and kind for the caller.
 */
#include "tcskindlg.h"

#include "gui/archive/skinarchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A folder name taken from a list entry must name a child of the skins folder.
bool plain_child_name(const QString &name)
{
    // Rejects empty names, "." and ".." and any name with a separator, so filePath(name) can only
    // be a direct child of the skins folder; "../x" and "a\\b" both fail.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
           && !name.contains(u'\\');
}

} // namespace

// The skins folder is made absolute so that refill can compare it with the shipped folder, which
// set_shipped_folder also makes absolute.
tcSkinDlg::tcSkinDlg(QWidget *parent, const QString &skins_folder, int flags)
    : QDialog(parent), m_skins_folder(QDir(skins_folder).absolutePath()), m_tool_folders(default_tool_folders()),
      m_results_file(QDir::current().filePath(QStringLiteral("skin_bundler_results.txt")))
{
    setWindowTitle(QStringLiteral("Choose Skin"));
    setModal(true);

    // No is the default button, so pressing Enter declines the overwrite.
    m_confirm = [this](const QString &title, const QString &text) {
        return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    };
    m_inform = [this](const QString &title, const QString &text) { QMessageBox::information(this, title, text); };

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listWidget"));
    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_ok->setObjectName(QStringLiteral("pushBtn_OK"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("pushBtn_CANCEL"));
    m_folders = new QPushButton(QStringLiteral("Show Folders"), this);
    m_folders->setObjectName(QStringLiteral("pushBtn_FOLDERS"));
    m_files = new QPushButton(QStringLiteral("Show Files"), this);
    m_files->setObjectName(QStringLiteral("pushBtn_FILES"));
    m_unpack = new QPushButton(QStringLiteral("Un-Pack"), this);
    m_unpack->setObjectName(QStringLiteral("pushBtn_UNPACK"));
    m_pack = new QPushButton(QStringLiteral("Pack"), this);
    m_pack->setObjectName(QStringLiteral("pushBtn_PACK"));
    m_ok->setDefault(true);

    // Hidden buttons stay connected; the list and Cancel are always shown.
    m_ok->setVisible(flags & SKINDLG_CHOOSE);
    m_folders->setVisible(flags & SKINDLG_LIST_MODES);
    m_files->setVisible(flags & SKINDLG_LIST_MODES);
    m_pack->setVisible(flags & SKINDLG_PACK);
    m_unpack->setVisible(flags & SKINDLG_UNPACK);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {m_ok, m_cancel, m_folders, m_files, m_unpack, m_pack})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto *top = new QHBoxLayout(this);
    top->addWidget(m_list, 1);
    top->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &tcSkinDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &tcSkinDlg::reject);
    connect(m_folders, &QPushButton::clicked, this, &tcSkinDlg::slot_folder_click);
    connect(m_files, &QPushButton::clicked, this, &tcSkinDlg::slot_file_click);
    connect(m_pack, &QPushButton::clicked, this, &tcSkinDlg::slot_pack_click);
    connect(m_unpack, &QPushButton::clicked, this, &tcSkinDlg::slot_unpack_click);
    // accept itself ignores a click when no item is current.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *) { accept(); });
    connect(m_list, &QListWidget::currentItemChanged, this, &tcSkinDlg::update_ok);

    // The shipped folder is still empty here; set_shipped_folder refills the list again.
    refill();
}

tcSkinDlg::~tcSkinDlg() = default;

QStringList tcSkinDlg::default_tool_folders() { return {QDir::currentPath(), QCoreApplication::applicationDirPath()}; }

void tcSkinDlg::set_shipped_folder(const QString &folder)
{
    // An empty folder stays empty, which refill reads as no shipped folder.
    m_shipped_folder = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
    refill();
}

namespace {
// Item data: whether the item is an archive, and whether it is a shipped skin.
constexpr int kIsFileRole = Qt::UserRole;
// Both roles are set by refill and read back by accept, folder_of and the pack and unpack slots.
constexpr int kShippedRole = Qt::UserRole + 1;
} // namespace

void tcSkinDlg::refill()
{
    m_list->clear();
    // seen is shared across calls, so a name listed from an earlier folder is skipped in later
    // ones; the skins folder is listed first and wins.
    auto list = [this](const QString &folder, bool shipped, QStringList &seen) {
        const QDir dir(folder);
        const QStringList archives = dir.entryList({QStringLiteral("*.skin")}, QDir::Files, QDir::Name);
        const QStringList folders = dir.entryList({QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        // The shipped skins are offered in either mode: on a fresh working
        // folder they are the only ones there are.
        QList<std::pair<QString, bool>> names;
        // In folders mode the skins folder contributes its folders, in files mode its archives;
        // the shipped folder contributes both in either mode.
        if (!m_files_mode || shipped)
            for (const QString &n : folders)
                if (!shipped || n != QLatin1String(kSkinImagesFolder))
                    names.append({n, false});
        if (m_files_mode || shipped)
            for (const QString &n : archives)
                names.append({n, true});
        for (const auto &[name, is_file] : names) {
            if (seen.contains(name))
                continue;
            seen << name;
            auto *item = new QListWidgetItem(name, m_list);
            item->setData(kIsFileRole, is_file);
            item->setData(kShippedRole, shipped);
            if (shipped)
                item->setToolTip(QStringLiteral("Shipped with the program"));
        }
    };
    QStringList seen;
    // Listed first so that its entries take precedence over shipped ones of the same name.
    list(m_skins_folder, false, seen);
    // Every skin of the skins folder hides a shipped one of the same name (the
    // loader looks there first), listed in this mode or not.
    if (!m_files_mode)
        seen << QDir(m_skins_folder).entryList({QStringLiteral("*.skin")}, QDir::Files);
    // A shipped folder equal to the skins folder is skipped, as it would add nothing new.
    if (!m_shipped_folder.isEmpty() && m_shipped_folder != m_skins_folder)
        list(m_shipped_folder, true, seen);
    // Selecting the first row makes Ok usable at once.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    // Packing needs a folder item and unpacking an archive item; the slots check the same rules
    // again.
    m_pack->setEnabled(!m_files_mode);
    m_unpack->setEnabled(m_files_mode);
    update_ok();
}

void tcSkinDlg::update_ok() { m_ok->setEnabled(m_list->currentItem() != nullptr); }

QString tcSkinDlg::folder_of(const QListWidgetItem *item) const
{
    // A null item falls back to the skins folder.
    return item && item->data(kShippedRole).toBool() ? m_shipped_folder : m_skins_folder;
}

void tcSkinDlg::accept()
{
    // Accepting nothing would store an empty choice and load no skin.
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // For an archive the stored name keeps its suffix; chosen_is_file tells the caller which kind
    // it is.
    m_chosen = item->text();
    m_chosen_is_file = item->data(kIsFileRole).toBool();
    QDialog::accept();
}

void tcSkinDlg::slot_folder_click()
{
    m_files_mode = false;
    refill();
}

void tcSkinDlg::slot_file_click()
{
    m_files_mode = true;
    refill();
}

void tcSkinDlg::slot_pack_click()
{
    QListWidgetItem *item = m_list->currentItem();
    // Only a non-shipped folder item in folders mode can be packed, so the archive is always
    // written into the skins folder.
    if (m_files_mode || !item || item->data(kIsFileRole).toBool() || item->data(kShippedRole).toBool())
        return;
    const QString name = item->text();
    const QString archive_name = name + QLatin1String(kSkinArchiveSuffix);
    // The question is asked only when the archive already exists; declining returns without any
    // message.
    if (QFileInfo::exists(QDir(m_skins_folder).filePath(archive_name))
        && !m_confirm(QStringLiteral("Pack Skin"), QStringLiteral("Are you sure\nYou will overwrite your existing \"")
                                                       + archive_name + QStringLiteral("\" file."))) {
        return;
    }
    const bool ok = pack(name);
    m_inform(QStringLiteral("Pack Skin"), ok ? QStringLiteral("Okay") : QStringLiteral("Error"));
}

bool tcSkinDlg::pack(const QString &folder_name)
{
    if (!plain_child_name(folder_name))
        return false;
    const QDir skins(m_skins_folder);
    const QString skin_folder = skins.filePath(folder_name);
    // The images folder is two levels above the skin folder: skins folder /a/skins and name x give
    // /a/skins/x/../../ plus kSkinImagesFolder, which cleans to that name under /a.
    const QString images = QDir::cleanPath(skin_folder + QStringLiteral("/../../") + QLatin1String(kSkinImagesFolder));
    const QString archive = skins.filePath(folder_name + QLatin1String(kSkinArchiveSuffix));
    const QString tool = find_skin_bundler(m_tool_folders);
    // With no tool found, packing fails without a message of its own; the caller then shows
    // "Error".
    if (tool.isEmpty())
        return false;
    return run_skin_bundler(tool, skin_folder, images, archive, m_results_file);
}

void tcSkinDlg::slot_unpack_click()
{
    QListWidgetItem *item = m_list->currentItem();
    // Shipped archives may be unpacked too; folder_of makes the archive be read from the shipped
    // folder.
    if (!m_files_mode || !item || !item->data(kIsFileRole).toBool())
        return;
    const QString archive_name = item->text();
    QString folder_name = archive_name;
    if (folder_name.endsWith(QLatin1String(kSkinArchiveSuffix)))
        folder_name.chop(int(qstrlen(kSkinArchiveSuffix)));
    // A name that is not a plain child skips the question here; unpack then rejects it.
    if (plain_child_name(folder_name) && QFileInfo::exists(QDir(m_skins_folder).filePath(folder_name))
        && !m_confirm(QStringLiteral("UnPack Skin"), QStringLiteral("Are you sure\nYou will overwrite your existing \"")
                                                         + folder_name + QStringLiteral("\" folder."))) {
        return;
    }
    // The archive is read where the item lives, but the folder is always created in the skins
    // folder.
    const bool ok = unpack(archive_name, folder_of(item));
    m_inform(QStringLiteral("UnPack Skin"), ok ? QStringLiteral("Okay") : QStringLiteral("Error"));
}

bool tcSkinDlg::unpack(const QString &archive_name, const QString &from_folder)
{
    QString folder_name = archive_name;
    if (folder_name.endsWith(QLatin1String(kSkinArchiveSuffix)))
        folder_name.chop(int(qstrlen(kSkinArchiveSuffix)));
    // "x/.skin" or "..skin" would unpack into the skins folder or above it.
    if (!plain_child_name(folder_name) || !plain_child_name(archive_name))
        return false;
    const QDir skins(m_skins_folder);
    const QString folder = skins.filePath(folder_name);
    // The return of mkdir is not checked; the status returned by unpack_skin_archive decides
    // success.
    skins.mkdir(folder_name);
    const tcSkinUnpackResult r = unpack_skin_archive(QDir(from_folder).filePath(archive_name), folder);
    // Other failing statuses get no message here; the caller's "Error" is the only report.
    if (r.status == tcSkinUnpackStatus::no_folder) {
        m_inform(QStringLiteral("Pack Skin Error"),
                 QStringLiteral("Failed attempting to create temporary skin directory"));
    } else if (r.status == tcSkinUnpackStatus::bad_archive) {
        m_inform(QStringLiteral("Pack Skin Error"),
                 QStringLiteral("Failed attempting to unpack skin \"%1\"").arg(archive_name));
    }
    return r.ok();
}
