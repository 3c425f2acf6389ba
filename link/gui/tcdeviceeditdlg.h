// tcDeviceEditDlg ("Edit Device"): name and IP address of one device, for adding (name
// editable) or editing (name fixed). Modal, owned by the device list dialog; GUI thread.
#pragma once

#include <QDialog>

class QLineEdit;

class tcDeviceEditDlg final : public QDialog
{
    Q_OBJECT
public:
    explicit tcDeviceEditDlg(QWidget *parent = nullptr);

    void setName(const QString &name);
    void setNameEditable(bool editable);
    void setAddress(const QString &address);
    QString name() const;
    QString address() const;

public slots:
    // Accepts only a valid device name and an address of four numbers 0-255;
    // otherwise the dialog stays open.
    void accept() override;

private:
    QLineEdit *m_name = nullptr;
    QLineEdit *m_address = nullptr;
};
