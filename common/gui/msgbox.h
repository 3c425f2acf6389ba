#pragma once
// Modal message boxes for every dialog and window of the program. A test (or
// a scripted run) installs a hook that answers in place of the user, so no
// test ever waits on a modal box. GUI thread only.

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace rn38 {

struct MessageRequest
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    // Taken by Enter and by Escape; NoButton leaves the box's own choice.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
};

// Returns the button pressed.
using MessageHook = std::function<QMessageBox::StandardButton(const MessageRequest &)>;

// Installs a hook (an empty function removes it). Returns the previous one.
MessageHook setMessageHook(MessageHook hook);

QMessageBox::StandardButton showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                        const QString &text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                        QMessageBox::StandardButton escapeButton = QMessageBox::NoButton);

inline void information(QWidget *parent, const QString &title, const QString &text)
{
    showMessage(parent, QMessageBox::Information, title, text);
}

inline void critical(QWidget *parent, const QString &title, const QString &text)
{
    showMessage(parent, QMessageBox::Critical, title, text);
}

// A destructive action asks first: Yes and No, with No taken by Enter and by
// Escape. True only when the user answers Yes.
inline bool confirmDestructive(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    return showMessage(parent, icon, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

// True when the user answers Yes (No is the default and the escape button).
inline bool confirm(QWidget *parent, const QString &title, const QString &text)
{
    return confirmDestructive(parent, QMessageBox::Question, title, text);
}

} // namespace rn38
