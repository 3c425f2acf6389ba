/*
 * Implements the Edit Device dialog: a name field limited by a validator and an address field
 * shaped by an input mask. The caller fills it with setName and setAddress, runs exec, and on
 * acceptance reads name() and address(). accept() keeps the dialog open until
 * tcDeviceEntry::isValidName accepts the name and tcNetServerDlg::parseAddress accepts the
 * address. address() rewrites each numeric group without leading zeros.
 */
#include "tcdeviceeditdlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "link/tcdeviceentry.h"
#include "tcnetserverdlg.h"

tcDeviceEditDlg::tcDeviceEditDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit Device"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // If that font is missing, the style hint makes Qt fall back to a monospace font.
    QFont mono(QStringLiteral("Lucida Console"));
    mono.setStyleHint(QFont::Monospace);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("lineEdit_NAME"));
    m_name->setFont(mono);
    // Letters, digits, space and underscore only: the name becomes a file and folder name.
    m_name->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[a-zA-Z0-9 _]{1,40}")), m_name));

    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("lineEdit_ADDRESS"));
    m_address->setFont(mono);
    // Each group takes up to three digits. Unfilled positions show as spaces, which address()
    // trims.
    m_address->setInputMask(QStringLiteral("009.009.009.009; "));

    auto *group = new QGroupBox(QStringLiteral("Device Info: "), this);
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("Name:"), m_name);
    form->addRow(QStringLiteral("IP Address:"), m_address);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("pushBtn_OK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("pushBtn_CANCEL"));
    connect(buttons, &QDialogButtonBox::accepted, this, &tcDeviceEditDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &tcDeviceEditDlg::reject);

    auto *top = new QVBoxLayout(this);
    top->addWidget(group);
    top->addWidget(buttons);
}

void tcDeviceEditDlg::setName(const QString &name) { m_name->setText(name); }

void tcDeviceEditDlg::setNameEditable(bool editable)
{
    m_name->setReadOnly(!editable);
    // Being both read-only and disabled keeps the fixed name out of focus and unchanged.
    m_name->setEnabled(editable);
}

void tcDeviceEditDlg::setAddress(const QString &address) { m_address->setText(address); }

QString tcDeviceEditDlg::name() const { return m_name->text(); }

QString tcDeviceEditDlg::address() const
{
    // The mask lets groups carry leading zeros ("192.168.001.010"), which address parsers
    // read as octal; store each group as a plain decimal number.
    QStringList groups = m_address->text().split(QLatin1Char('.'));
    // A group that is not a number, such as an empty one, is left as it is. The check in accept()
    // rejects such an address, so it is never stored.
    for (QString &g : groups) {
        g = g.trimmed();
        bool ok = false;
        const uint v = g.toUInt(&ok, 10);
        if (ok)
            g = QString::number(v);
    }
    return groups.join(QLatin1Char('.'));
}

void tcDeviceEditDlg::accept()
{
    if (!tcDeviceEntry::isValidName(m_name->text())) {
        // A bad name gets only a beep and focus, with no message.
        QApplication::beep();
        m_name->setFocus();
        return;
    }
    // A half-filled address would be stored as something else ("10.0..1" connects
    // nowhere, a blank group reads as 0): refused, as the IP assignment dialog does.
    if (!tcNetServerDlg::parseAddress(m_address->text())) {
        QMessageBox::warning(this, QStringLiteral("Edit Device"),
                             QStringLiteral("The IP address must be four numbers from 0 to 255."));
        m_address->setFocus();
        return;
    }
    QDialog::accept();
}
