#pragma once
// The log-in password dialog: asks for the password after a refused log-in,
// or (change mode) for the current, new and verify passwords. It hands out
// only the derived word; the typed text stays in the fields and is cleared
// with the dialog. GUI thread only.

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QLineEdit;
class QLabel;

class tcPswdEntryDlg : public QDialog
{
    Q_OBJECT
public:
    // In change mode `currentWord` is the word the first field must match.
    tcPswdEntryDlg(QWidget *parent, bool changeMode, uint32_t currentWord = 0);

    uint32_t word = 0;     // out: the accepted word
    bool remember = false; // out: "Remember This Password" was checked
    const bool changeMode;

    // A line above the fields saying why the password is asked for (empty: none).
    void setReason(const QString &text);
    QString reason() const;

public Q_SLOTS:
    void accept() override;

private:
    void clearFields();

    uint32_t m_currentWord;
    QLineEdit *m_password;
    QLineEdit *m_newPassword;
    QLineEdit *m_verify;
    QCheckBox *m_remember;
    QLabel *m_reason;
};
