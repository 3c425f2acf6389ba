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

MessageHook setMessageHook(MessageHook h)
{
    return std::exchange(hook(), std::move(h));
}

QMessageBox::StandardButton showMessage(QWidget *parent, QMessageBox::Icon icon,
                                        const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons)
{
    if (hook())
        return hook()(MessageRequest{icon, title, text, buttons});
    QMessageBox box(icon, title, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace rn38
