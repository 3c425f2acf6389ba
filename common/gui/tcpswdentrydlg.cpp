/*
 * Builds the log-in password dialog and turns what is typed into a 32-bit word with
 * rn38::loginWord, so only words leave the dialog. The constructor lays out a grid: an optional
 * reason line, the password field, the new and verify fields (shown only in change mode), the
 * remember box and OK/Cancel. accept() derives the word. In change mode it first checks the
 * current password's word against the one given at construction, and the new text against the
 * verify text. All three exits of accept() clear the fields; the caller reads word and remember
 * after the dialog ends.
 */
#include "common/gui/tcpswdentrydlg.h"

#include "common/gui/msgbox.h"
#include "common/loginword.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A masked field in a fixed-width font; the object name lets findChild locate it.
QLineEdit *passwordField(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setEchoMode(QLineEdit::Password);
    e->setFont(QFont(QStringLiteral("Lucida Console")));
    return e;
}

uint32_t wordOf(const QLineEdit *e)
{
    // Only the Latin-1 bytes of the text feed the word, and empty text gives word 0 (loginWord
    // returns 0 for no bytes).
    const QByteArray bytes = e->text().toLatin1();
    return rn38::loginWord(std::string_view(bytes.constData(), size_t(bytes.size())));
}

void centreOver(QWidget *dlg, QWidget *parent)
{
    // adjustSize comes first so that rect() is the final size when the centre is computed; with no
    // parent the window system places the dialog.
    dlg->adjustSize();
    if (parent)
        dlg->move(parent->frameGeometry().center() - dlg->rect().center());
}

} // namespace

tcPswdEntryDlg::tcPswdEntryDlg(QWidget *parent, bool changeMode_, uint32_t currentWord)
    : QDialog(parent), changeMode(changeMode_), m_currentWord(currentWord)
{
    setWindowTitle(QStringLiteral("Login Password"));
    auto *grid = new QGridLayout(this);

    m_password = passwordField(this, "password");
    m_newPassword = passwordField(this, "newPassword");
    m_verify = passwordField(this, "verify");
    auto *newLabel = new QLabel(QStringLiteral("New Password:"), this);
    auto *verifyLabel = new QLabel(QStringLiteral("Verify:"), this);

    m_reason = new QLabel(this);
    m_reason->setObjectName(QStringLiteral("reason"));
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setWordWrap(true);
    m_reason->hide();
    grid->addWidget(m_reason, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Password:"), this), 1, 0);
    grid->addWidget(m_password, 1, 1);
    grid->addWidget(newLabel, 2, 0);
    grid->addWidget(m_newPassword, 2, 1);
    grid->addWidget(verifyLabel, 3, 0);
    grid->addWidget(m_verify, 3, 1);
    // Outside change mode only the single password row shows, and the grid closes up around the
    // hidden rows.
    newLabel->setVisible(changeMode);
    m_newPassword->setVisible(changeMode);
    verifyLabel->setVisible(changeMode);
    m_verify->setVisible(changeMode);

    m_remember = new QCheckBox(QStringLiteral("Remember This Password"), this);
    m_remember->setObjectName(QStringLiteral("remember"));
    grid->addWidget(m_remember, 4, 0, 1, 2);

    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 5, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &tcPswdEntryDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &tcPswdEntryDlg::reject);

    centreOver(this, parent);
}

void tcPswdEntryDlg::setReason(const QString &text)
{
    m_reason->setText(text);
    // Empty text hides the line; the dialog is re-centred because its height changes with it.
    m_reason->setVisible(!text.isEmpty());
    centreOver(this, parentWidget());
}

// isVisibleTo(this) rather than isVisible(), so the answer is right even before the dialog itself
// is shown.
QString tcPswdEntryDlg::reason() const { return m_reason->isVisibleTo(this) ? m_reason->text() : QString(); }

void tcPswdEntryDlg::clearFields()
{
    m_password->clear();
    m_newPassword->clear();
    m_verify->clear();
    m_password->setFocus();
    // Focus returns to the first field, so after a refusal the user can type again at once.
    activateWindow();
}

void tcPswdEntryDlg::accept()
{
    const uint32_t entered = wordOf(m_password);
    if (!changeMode) {
        word = entered;
        remember = m_remember->isChecked();
        clearFields();
        QDialog::accept();
        return;
    }
    // Words are compared, not texts; returning without QDialog::accept keeps the dialog open for
    // another try, with word and remember unchanged.
    if (entered != m_currentWord) {
        rn38::information(this, QStringLiteral("Incorrect Password"), QStringLiteral("Incorrect current password.\n"));
        clearFields();
        return;
    }
    // The new and verify texts are compared as typed, before any word is derived from them.
    if (m_newPassword->text() != m_verify->text()) {
        rn38::information(this, QStringLiteral("Incorrect Password"),
                          QStringLiteral("The new password did not match the verify password.\n"
                                         "Please re-enter the new password.\n"));
        clearFields();
        return;
    }
    // In change mode the word handed out is the new password's, not the current one's.
    word = wordOf(m_newPassword);
    remember = m_remember->isChecked();
    clearFields();
    QDialog::accept();
}
