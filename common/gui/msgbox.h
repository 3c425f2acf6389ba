#pragma once
// Modal message boxes for every dialog and window of the program. A test (or
// a scripted run) installs a hook that answers in place of the user, so no
// test ever waits on a modal box. GUI thread only.

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace rn38 {

struct MessageRequest {
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
};

// Returns the button pressed.
using MessageHook = std::function<QMessageBox::StandardButton(const MessageRequest &)>;

// Installs a hook (an empty function removes it). Returns the previous one.
MessageHook setMessageHook(MessageHook hook);

QMessageBox::StandardButton showMessage(QWidget *parent, QMessageBox::Icon icon,
                                        const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

inline void information(QWidget *parent, const QString &title, const QString &text)
{
    showMessage(parent, QMessageBox::Information, title, text);
}

inline void critical(QWidget *parent, const QString &title, const QString &text)
{
    showMessage(parent, QMessageBox::Critical, title, text);
}

// True when the user answers Yes.
inline bool confirm(QWidget *parent, const QString &title, const QString &text)
{
    return showMessage(parent, QMessageBox::Question, title, text,
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace rn38
