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
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(u'/') && !name.contains(u'\\');
}

} // namespace

tcSkinDlg::tcSkinDlg(QWidget *parent, const QString &skins_folder, int flags)
    : QDialog(parent),
      m_skins_folder(QDir(skins_folder).absolutePath()),
      m_tool_folders(default_tool_folders()),
      m_results_file(QDir::current().filePath(QStringLiteral("skin_bundler_results.txt")))
{
    setWindowTitle(QStringLiteral("Choose Skin"));
    setModal(true);

    m_confirm = [this](const QString &title, const QString &text) {
        return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    };
    m_inform = [this](const QString &title, const QString &text) {
        QMessageBox::information(this, title, text);
    };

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
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *) { accept(); });

    refill();
}

tcSkinDlg::~tcSkinDlg() = default;

QStringList tcSkinDlg::default_tool_folders()
{
    return {QDir::currentPath(), QCoreApplication::applicationDirPath()};
}

void tcSkinDlg::refill()
{
    m_list->clear();
    const QDir dir(m_skins_folder);
    const QStringList names = m_files_mode
        ? dir.entryList({QStringLiteral("*.skin")}, QDir::Files, QDir::Name)
        : dir.entryList({QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    m_list->addItems(names);
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_pack->setEnabled(!m_files_mode);
    m_unpack->setEnabled(m_files_mode);
}

void tcSkinDlg::accept()
{
    if (QListWidgetItem *item = m_list->currentItem()) {
        m_chosen = item->text();
        m_chosen_is_file = m_files_mode;
    }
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
    if (m_files_mode || !item)
        return;
    const QString name = item->text();
    const QString archive_name = name + QLatin1String(kSkinArchiveSuffix);
    if (QFileInfo::exists(QDir(m_skins_folder).filePath(archive_name))
        && !m_confirm(QStringLiteral("Pack Skin"),
                      QStringLiteral("Are you sure\nYou will overwrite your existing \"") + archive_name
                          + QStringLiteral("\" file."))) {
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
    const QString images = QDir::cleanPath(skin_folder + QStringLiteral("/../../") + QLatin1String(kSkinImagesFolder));
    const QString archive = skins.filePath(folder_name + QLatin1String(kSkinArchiveSuffix));
    const QString tool = find_skin_bundler(m_tool_folders);
    if (tool.isEmpty())
        return false;
    return run_skin_bundler(tool, skin_folder, images, archive, m_results_file);
}

void tcSkinDlg::slot_unpack_click()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!m_files_mode || !item)
        return;
    const QString archive_name = item->text();
    QString folder_name = archive_name;
    if (folder_name.endsWith(QLatin1String(kSkinArchiveSuffix)))
        folder_name.chop(int(qstrlen(kSkinArchiveSuffix)));
    if (plain_child_name(folder_name) && QFileInfo::exists(QDir(m_skins_folder).filePath(folder_name))
        && !m_confirm(QStringLiteral("UnPack Skin"),
                      QStringLiteral("Are you sure\nYou will overwrite your existing \"") + folder_name
                          + QStringLiteral("\" folder."))) {
        return;
    }
    const bool ok = unpack(archive_name);
    m_inform(QStringLiteral("UnPack Skin"), ok ? QStringLiteral("Okay") : QStringLiteral("Error"));
}

bool tcSkinDlg::unpack(const QString &archive_name)
{
    QString folder_name = archive_name;
    if (folder_name.endsWith(QLatin1String(kSkinArchiveSuffix)))
        folder_name.chop(int(qstrlen(kSkinArchiveSuffix)));
    // "x/.skin" or "..skin" would unpack into the skins folder or above it.
    if (!plain_child_name(folder_name) || !plain_child_name(archive_name))
        return false;
    const QDir skins(m_skins_folder);
    const QString folder = skins.filePath(folder_name);
    skins.mkdir(folder_name);
    const tcSkinUnpackResult r = unpack_skin_archive(skins.filePath(archive_name), folder);
    if (r.status == tcSkinUnpackStatus::no_folder) {
        m_inform(QStringLiteral("Pack Skin Error"),
                 QStringLiteral("Failed attempting to create temporary skin directory"));
    } else if (r.status == tcSkinUnpackStatus::bad_archive) {
        m_inform(QStringLiteral("Pack Skin Error"),
                 QStringLiteral("Failed attempting to unpack skin \"%1\"").arg(archive_name));
    }
    return r.ok();
}
