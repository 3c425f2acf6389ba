// Tree items of the favourites store: population from disk, item types and paths,
// protection. Used by the presets dialog's folder and file lists and the take dialog.
// GUI thread only.
#pragma once

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class tcFavorites;

namespace favtree {

enum : int {
    kTypeRole = Qt::UserRole,     // role 32: item type
    kPathRole = Qt::UserRole + 1, // role 33: absolute path
};
enum : int {
    kFolder = 0x2001,
    kProtectedFolder = 0x2004,
    kFile = 0x2002,
    kProtectedFile = 0x2008,
    kProcessorBit = 0x8000,
};

// Fills `tree` from `dir` (see the presets dialog): with folders, a root item for
// `dir` when `parent` is null and the sub-folders recursively; with files, the folder's
// preset files in order-file order, files missing from the order file appended to it.
void populateTree(const tcFavorites &store, const QString &dir, QTreeWidget *tree, QTreeWidgetItem *parent,
                  bool withFolders, bool withFiles);

int itemType(const QTreeWidgetItem *item);
QString itemPath(const QTreeWidgetItem *item);
bool isFolderItem(const QTreeWidgetItem *item);
bool isFileItem(const QTreeWidgetItem *item);
bool isProtectedItem(const QTreeWidgetItem *item);
bool isPackageFolder(const tcFavorites &store, const QTreeWidgetItem *item);
// The folder of a folder item, walking from the favourites folder through the texts of
// its ancestors (from the nearest one named "favorites"). An empty string, after the
// "New Folder" / "Error in tree structure." box, when a folder on the way is missing.
QString itemDir(const tcFavorites &store, const QTreeWidgetItem *item, QWidget *parent);
// A folder item (icon and type by protection) under `parent`.
QTreeWidgetItem *addFolderItem(QTreeWidgetItem *parent, const QString &name, const QString &path, bool prot);
// The item of `tree` whose path is `path`, or null.
QTreeWidgetItem *findByPath(QTreeWidget *tree, const QString &path);

} // namespace favtree
