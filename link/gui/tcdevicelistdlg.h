// tcDeviceListDlg ("Devices"): lists the known devices, adds, edits and deletes them and
// picks the one to switch to (the dialog's result row). Modal, opened by the main window
// on its device list; GUI thread.
#pragma once

#include <QDialog>

class QListWidget;
class QListWidgetItem;
class tcDeviceList;

class tcDeviceListDlg final : public QDialog
{
    Q_OBJECT
public:
    explicit tcDeviceListDlg(tcDeviceList &list, QWidget *parent = nullptr);

    // The row chosen with "Select" (valid once the dialog was accepted), else -1.
    int selectedRow() const { return m_selected; }

private slots:
    void on_pushBtn_ADD_clicked();
    void on_pushBtn_EDIT_clicked();
    void on_pushBtn_DELETE_clicked();
    void on_pushBtn_SELECT_clicked();
    void on_listWidget_itemDoubleClicked(QListWidgetItem *item);

private:
    void refresh(int highlight);

    tcDeviceList &m_list;
    QListWidget *m_view = nullptr;
    int m_selected = -1;
};
