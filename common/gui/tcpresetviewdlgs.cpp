/*
 * Shows read-only preset contents in trees and places each dialog over its parent's window.
 * CPresetsViewDlg lists one preset's header values and setting lines. tcPresetsDiffDlg lists the
 * rows from presetDiffRows, marks those that differ, and hands both sides to printDifference. Both
 * dialogs set their size first and then call centreOverParent, which centres using that size.
 */
#include "tcpresetviewdlgs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

void centreOverParent(QWidget *dlg)
{
    // The parent may be a list deep inside a window: its own geometry is relative to
    // that window, so the window's frame (in screen coordinates) is the one to centre on.
    const QWidget *top = dlg->parentWidget() ? dlg->parentWidget()->window() : nullptr;
    // Without a parent window, or when the parent window reports no screen, the dialog's own
    // screen is used.
    const QScreen *screen = top && top->screen() ? top->screen() : dlg->screen();
    const QRect avail = screen ? screen->availableGeometry() : QRect();
    // With no parent, the dialog is centred on the available screen area. With neither a parent
    // nor a screen, the rectangle is invalid and the dialog is not moved.
    const QRect over = top ? top->frameGeometry() : avail;
    if (!over.isValid())
        return;
    // The box is at least the widget's own size, in case the frame geometry reports something
    // smaller.
    QRect box(QPoint(0, 0), dlg->frameGeometry().size().expandedTo(dlg->size()));
    box.moveCenter(over.center());
    // Kept on the screen: the right and bottom edges first, then the left and top,
    // which win when the dialog is larger than the screen.
    if (avail.isValid()) {
        // Example: on an available area whose right edge is 1919, a box whose right edge lands at
        // 2000 is shifted left by 81.
        if (box.right() > avail.right())
            box.moveRight(avail.right());
        if (box.bottom() > avail.bottom())
            box.moveBottom(avail.bottom());
        if (box.left() < avail.left())
            box.moveLeft(avail.left());
        // For a box taller than the screen, the bottom is moved first and the top last, so the top
        // edge, with the title bar, stays visible.
        if (box.top() < avail.top())
            box.moveTop(avail.top());
    }
    dlg->move(box.topLeft());
}

CPresetsViewDlg::CPresetsViewDlg(const tcPresetEntry &record, const tcParamMap &map, QWidget *parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Preset View"));
    auto *box = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setAlternatingRowColors(true);
    m_tree->setRootIsDecorated(false);
    box->addWidget(m_tree);
    // The stereo flag picks the layout: one value column when it is set, separate Ch 1 and Ch 2
    // columns otherwise.
    const bool stereo = map.getBool(PID_STEREO, 0);
    if (stereo)
        m_tree->setHeaderLabels({QStringLiteral("Setting"), QStringLiteral("Value")});
    else
        m_tree->setHeaderLabels({QStringLiteral("Setting"), QStringLiteral("Ch 1"), QStringLiteral("Ch 2")});
    auto row = [&](const QStringList &cols) { m_tree->addTopLevelItem(new QTreeWidgetItem(cols)); };
    row({QStringLiteral("Name"), record.displayName()});
    row({QStringLiteral("Num IDs"), QString::number(record.settingsCount)});
    // The CRC is shown as eight upper-case hex digits, so 0x1A2B reads "00001A2B".
    row({QStringLiteral("CRC"), QString::asprintf("%08X", record.settingsCrc)});
    for (const tcPresetViewLine &l : presetViewLines(map))
        row(stereo ? QStringList{l.name, l.ch1} : QStringList{l.name, l.ch1, l.ch2});
    // The dialog is sized before centring because centreOverParent uses the current size.
    resize(420, 500);
    centreOverParent(this);
}

tcPresetsDiffDlg::tcPresetsDiffDlg(const tcPresetSide &a, const tcPresetSide &b, QWidget *parent)
    : QDialog(parent), m_a(a), m_b(b)
{
    // The maps are copied into members and both sides are repointed at them, so the dialog and its
    // print button keep working after the caller's maps are gone. A side without a map compares
    // against a default-constructed map.
    if (a.map)
        m_mapA.copyFrom(*a.map);
    if (b.map)
        m_mapB.copyFrom(*b.map);
    m_a.map = &m_mapA;
    m_b.map = &m_mapB;
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Preset Difference"));
    auto *box = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("diff_tree"));
    m_tree->setAlternatingRowColors(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setHeaderLabels({QStringLiteral("Setting"), QStringLiteral("Ch"), m_a.label, m_b.label});
    m_tree->setColumnWidth(0, 110);
    m_tree->setColumnWidth(1, 30);
    m_tree->setColumnWidth(2, 100);
    box->addWidget(m_tree);
    for (const tcPresetDiffRow &r : presetDiffRows(m_a, m_b)) {
        auto *item = new QTreeWidgetItem(QStringList{r.setting, r.channel, r.a, r.b});
        // All four columns of a differing row get the kMarked background with white text.
        if (r.differs) {
            for (int c = 0; c < 4; ++c) {
                item->setBackground(c, QColor::fromRgba(kMarked));
                item->setForeground(c, Qt::white);
            }
        }
        m_tree->addTopLevelItem(item);
    }
    auto *row = new QHBoxLayout;
    m_print = new QPushButton(QStringLiteral("Print..."), this);
    row->addStretch();
    row->addWidget(m_print);
    box->addLayout(row);
    connect(m_print, &QPushButton::clicked, this, &tcPresetsDiffDlg::slot_print);
    resize(460, 500);
    centreOverParent(this);
}

// Printing uses the dialog's own copies, not the caller's maps.
void tcPresetsDiffDlg::slot_print() { printDifference(m_a, m_b, this); }
