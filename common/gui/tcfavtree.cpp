/*
 * Builds and reads the QTreeWidget items that mirror the favourites folders on disk. populateTree
 * drives the recursion: addFolders walks sub-directories depth first, making each item through
 * addFolderItem and makeItem, and addFiles lists a folder's preset files after its sub-folders.
 * Every item carries its type and absolute path in the kTypeRole and kPathRole data roles.
 * itemType, itemPath and the is* tests read those roles back, so items built elsewhere must set
 * them too. Folder icons switch between open and closed pictures through connections that
 * followExpansion makes once per tree.
 */
#include "tcfavtree.h"

#include "msgbox.h"
#include "store/presetfile.h"
#include "store/presetorder.h"
#include "store/tcfavorites.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace favtree {
namespace {

// A folder shows the open-folder picture while it is expanded.
void setFolderIcon(QTreeWidgetItem *item, bool open)
{
    // Items of any other type, files included, keep the icon they already have.
    const int type = itemType(item);
    if (type == kFolder)
        item->setIcon(
            0, QIcon(open ? QStringLiteral(":/Resources/ofolder.bmp") : QStringLiteral(":/Resources/folder.bmp")));
    else if (type == kProtectedFolder)
        item->setIcon(
            0, QIcon(open ? QStringLiteral(":/Resources/opfolder.bmp") : QStringLiteral(":/Resources/pfolder.bmp")));
}

// Lets the folder icons of `tree` follow expanding and collapsing (once per tree).
void followExpansion(QTreeWidget *tree)
{
    static const char kFollowing[] = "rn38FolderIconsFollow";
    // The flag is a dynamic property on the tree itself, so repeated populateTree calls on one
    // tree do not stack duplicate connections.
    if (tree->property(kFollowing).toBool())
        return;
    tree->setProperty(kFollowing, true);
    // The tree is the context object, so these connections end when the tree is destroyed.
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [](QTreeWidgetItem *item) { setFolderIcon(item, true); });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree,
                     [](QTreeWidgetItem *item) { setFolderIcon(item, false); });
}

QTreeWidgetItem *makeItem(const QString &text, int type, const QString &path)
{
    auto *item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, kTypeRole, type);
    item->setData(0, kPathRole, path);
    // No editable or drag flags are set, so in-place renaming and dragging stay off for every
    // item.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // Any type other than the three named here, such as kProtectedFile, gets the
    // protected-document picture.
    const char *icon = type == kFolder            ? ":/Resources/folder.bmp"
                       : type == kProtectedFolder ? ":/Resources/pfolder.bmp"
                       : type == kFile            ? ":/Resources/doc.bmp"
                                                  : ":/Resources/pdoc.bmp";
    item->setIcon(0, QIcon(QString::fromLatin1(icon)));
    return item;
}

void addFiles(const tcFavorites &store, const QString &dir, QTreeWidget *tree, QTreeWidgetItem *parent)
{
    // Protection is decided once per folder, so every file item in it shares one type.
    const bool prot = store.isProtectedPath(dir);
    const int type = prot ? kProtectedFile : kFile;
    auto add = [&](const QString &fileName) {
        QTreeWidgetItem *item = makeItem(stripPresetExtension(fileName), type, QDir(dir).absoluteFilePath(fileName));
        if (parent)
            parent->addChild(item);
        else
            tree->addTopLevelItem(item);
    };
    // Names from the order file come first, in their stored order. A listed name whose file no
    // longer exists is skipped, and a listed name need not match the *.rn38 pattern to be shown.
    const QStringList order = readOrder(dir);
    QDir folder(dir);
    for (const QString &name : order)
        if (QFileInfo(folder.filePath(name)).isFile())
            add(name);
    // The listing is unsorted, so files missing from the order file appear in whatever order the
    // file system returns them. orderAdd then records each one, so the next population finds it in
    // the order file.
    const QStringList files = folder.entryList(QStringList{QStringLiteral("*.rn38")}, QDir::Files, QDir::NoSort);
    for (const QString &name : files) {
        if (order.contains(name))
            continue;
        add(name);
        orderAdd(dir, name);
    }
}

void addFolders(const tcFavorites &store, const QString &dir, QTreeWidget *tree, QTreeWidgetItem *parent,
                bool withFiles)
{
    // Symbolic links are left out, so a link to an ancestor cannot send the recursion round in a
    // loop.
    const QFileInfoList subs =
        QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo &fi : subs) {
        const QString path = fi.absoluteFilePath();
        QTreeWidgetItem *item = addFolderItem(parent, fi.fileName(), path, store.isProtectedPath(path));
        // Sub-folders are added before the folder's own files, so under each folder item the child
        // folders come first.
        addFolders(store, path, tree, item, withFiles);
        if (withFiles)
            addFiles(store, path, tree, item);
    }
}

} // namespace

QTreeWidgetItem *addFolderItem(QTreeWidgetItem *parent, const QString &name, const QString &path, bool prot)
{
    QTreeWidgetItem *item = makeItem(name, prot ? kProtectedFolder : kFolder, path);
    // parent must not be null; the top-level root folder item is made by populateTree instead.
    parent->addChild(item);
    return item;
}

void populateTree(const tcFavorites &store, const QString &dir, QTreeWidget *tree, QTreeWidgetItem *parent,
                  bool withFolders, bool withFiles)
{
    // With folders, an existing parent keeps its children and the new ones are appended. Without
    // folders, the whole tree is cleared and files go to the top level, whatever parent was
    // passed.
    if (withFolders) {
        followExpansion(tree);
        if (!parent) {
            tree->clear();
            // The root item is always an unprotected folder, whatever the store says about dir
            // itself.
            parent = makeItem(QDir(dir).dirName(), kFolder, QDir(dir).absolutePath());
            tree->addTopLevelItem(parent);
        }
        addFolders(store, dir, tree, parent, withFiles);
    } else {
        tree->clear();
        parent = nullptr;
    }
    if (withFiles)
        addFiles(store, dir, tree, parent);
}

// A null item, or one without a type role, reads as 0, which matches none of the type constants.
int itemType(const QTreeWidgetItem *item) { return item ? item->data(0, kTypeRole).toInt() : 0; }

QString itemPath(const QTreeWidgetItem *item) { return item ? item->data(0, kPathRole).toString() : QString(); }

bool isFolderItem(const QTreeWidgetItem *item)
{
    const int t = itemType(item);
    return t == kFolder || t == kProtectedFolder;
}

bool isFileItem(const QTreeWidgetItem *item)
{
    const int t = itemType(item);
    // Both file types carry 0x2000 together with 0x0002 (kFile) or 0x0008 (kProtectedFile).
    // Folders (0x2001, 0x2004) fail the second test.
    return (t & 0x2000) && (t & (0x0002 | 0x0008));
}

bool isProtectedItem(const QTreeWidgetItem *item) { return (itemType(item) & 0x0004) != 0; }

bool isPackageFolder(const tcFavorites &store, const QTreeWidgetItem *item)
{
    return isFolderItem(item) && store.isPackageTopPath(itemPath(item));
}

QString itemDir(const tcFavorites &store, const QTreeWidgetItem *item, QWidget *parent)
{
    QStringList names;
    // The walk goes upward from the item. The first ancestor named "favorites" ends it and is
    // itself left out; without such an ancestor, every item up to the top level is included.
    for (const QTreeWidgetItem *p = item; p; p = p->parent()) {
        if (p->text(0) == QLatin1String("favorites"))
            break;
        names.prepend(p->text(0));
    }
    // Example: item "b" under "a" under "favorites" gives the names a, b and the result root/a/b.
    // Starting at the "favorites" item itself gives no names, so the result is the root unchanged.
    QString dir = store.root();
    for (const QString &n : names) {
        dir += QLatin1Char('/') + n;
        // Each step is checked as the path is built. The first missing directory, or the first
        // name that fails isPlainFileName, stops the walk with the box and an empty result.
        if (!QFileInfo(dir).isDir() || !isPlainFileName(n)) {
            rn38::information(parent, QStringLiteral("New Folder"), QStringLiteral("Error in tree structure."));
            return {};
        }
    }
    return dir;
}

QTreeWidgetItem *findByPath(QTreeWidget *tree, const QString &path)
{
    // Both sides go through cleanPath, so "a//b/" and "a/b" match; the first matching item in
    // pre-order wins.
    const QString want = QDir::cleanPath(path);
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (QDir::cleanPath(itemPath(*it)) == want)
            return *it;
    return nullptr;
}

} // namespace favtree
