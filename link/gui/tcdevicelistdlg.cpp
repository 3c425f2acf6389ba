/*
 * Implements the modal Devices dialog, a list of the device names in tcDeviceList with buttons
 * beside it. Add, Edit and Delete change the list directly and then redraw it through refresh.
 * Select, or a double-click, stores the chosen row in m_selected and accepts. Close rejects.
 */
#include "tcdevicelistdlg.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "tcdeviceeditdlg.h"
#include "link/tcdevicelist.h"

tcDeviceListDlg::tcDeviceListDlg(tcDeviceList &list, QWidget *parent) : QDialog(parent), m_list(list)
{
    setWindowTitle(QStringLiteral("Devices"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    m_view = new QListWidget(this);
    m_view->setObjectName(QStringLiteral("listWidget"));
    connect(m_view, &QListWidget::itemDoubleClicked, this, &tcDeviceListDlg::on_listWidget_itemDoubleClicked);

    auto *buttons = new QVBoxLayout;
    // The buttons are not auto-default, so pressing Enter in the list does not trigger any of
    // them.
    auto addButton = [&](const char *text, const char *name, void (tcDeviceListDlg::*slot)()) {
        auto *b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    addButton("Add...", "pushBtn_ADD", &tcDeviceListDlg::on_pushBtn_ADD_clicked);
    addButton("Edit...", "pushBtn_EDIT", &tcDeviceListDlg::on_pushBtn_EDIT_clicked);
    addButton("Delete", "pushBtn_DELETE", &tcDeviceListDlg::on_pushBtn_DELETE_clicked);
    addButton("Select", "pushBtn_SELECT", &tcDeviceListDlg::on_pushBtn_SELECT_clicked);
    buttons->addStretch();
    addButton("Close", "pushBtn_CLOSE", &tcDeviceListDlg::reject);

    auto *top = new QHBoxLayout(this);
    top->addWidget(m_view, 1);
    top->addLayout(buttons);

    // Opens with the current device highlighted.
    refresh(m_list.current());
}

void tcDeviceListDlg::refresh(int highlight)
{
    // Every row is rebuilt, so rows always match the list's order after an add or remove.
    m_view->clear();
    for (int i = 0; i < m_list.count(); ++i)
        m_view->addItem(m_list.nameAt(i));
    // An out-of-range highlight, such as -1 for an empty list, leaves no row selected.
    if (highlight >= 0 && highlight < m_view->count())
        m_view->setCurrentRow(highlight);
}

void tcDeviceListDlg::on_pushBtn_ADD_clicked()
{
    tcDeviceEditDlg dlg(this);
    dlg.setName(QString());
    // Starts with a partial address for the user to complete. accept() refuses it until four
    // groups are filled.
    dlg.setAddress(QStringLiteral("192.168.1"));
    // A duplicate shows a warning and reopens the dialog with the typed values kept. InvalidName
    // reopens it silently. Only Cancel or a successful add leaves the loop.
    while (dlg.exec() == QDialog::Accepted) {
        int index = -1;
        switch (m_list.add(dlg.name(), dlg.address(), &index)) {
        case tcDeviceList::AddResult::Added: refresh(index); return;
        case tcDeviceList::AddResult::Duplicate:
            QMessageBox::warning(
                this, QStringLiteral("Add Device"),
                QStringLiteral("A device named \"%1\" already exists.").arg(tcDeviceEntry::cutName(dlg.name())));
            break; // back to the edit dialog
        case tcDeviceList::AddResult::InvalidName: break;
        }
    }
}

void tcDeviceListDlg::on_pushBtn_EDIT_clicked()
{
    const int row = m_view->currentRow();
    tcDeviceEntry *e = m_list.entryAt(row);
    // Nothing happens when no row is selected or entryAt gives no entry.
    if (!e)
        return;
    tcDeviceEditDlg dlg(this);
    dlg.setName(e->nameText());
    dlg.setNameEditable(false);
    dlg.setAddress(e->address());
    // Only the address can change here, so the visible names, and therefore the rows, stay as they
    // are.
    if (dlg.exec() == QDialog::Accepted)
        e->setAddress(dlg.address());
}

void tcDeviceListDlg::on_pushBtn_DELETE_clicked()
{
    const int row = m_view->currentRow();
    if (!m_list.entryAt(row))
        return;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Delete Device"),
                    QStringLiteral("Are you sure you want to delete the \"") + m_list.nameAt(row)
                        + QStringLiteral("\" ?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    // No is both the default and the escape button, so Enter or Esc keeps the device.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
        return;
    m_list.remove(row);
    // After deleting row 2 of three, row 1 is highlighted. After deleting the only entry, min(0,
    // -1) gives -1 and no row is highlighted.
    refresh(std::min(row, m_list.count() - 1));
}

void tcDeviceListDlg::on_pushBtn_SELECT_clicked()
{
    const int row = m_view->currentRow();
    // Choosing the device that is already current leaves the dialog open without accepting.
    if (!m_list.entryAt(row) || row == m_list.current())
        return;
    m_selected = row;
    accept();
}

void tcDeviceListDlg::on_listWidget_itemDoubleClicked(QListWidgetItem *) { on_pushBtn_SELECT_clicked(); }
