#include "common/gui/msgbox.h"

#include <utility>

namespace rn38 {

namespace {
MessageHook &hook()
{
    static MessageHook h;
    return h;
}
} // namespace

MessageHook setMessageHook(MessageHook h) { return std::exchange(hook(), std::move(h)); }

QMessageBox::StandardButton showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                        const QString &text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton,
                                        QMessageBox::StandardButton escapeButton)
{
    if (hook())
        return hook()(MessageRequest{icon, title, text, buttons, defaultButton, escapeButton});
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    if (escapeButton != QMessageBox::NoButton)
        box.setEscapeButton(escapeButton);
    const int answer = box.exec();
    // A box closed without a button (Escape with no escape button, the window
    // closing) answers with its escape button, else with nothing.
    if (box.clickedButton() == nullptr)
        return escapeButton;
    return static_cast<QMessageBox::StandardButton>(answer);
}

} // namespace rn38
