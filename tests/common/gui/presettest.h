// Helpers shared by the preset tests: a message-box recorder and the enabled commands of
// a presets list. GUI thread only.
#pragma once

#include "common/gui/cpresetsdlg.h"
#include "common/gui/msgbox.h"

#include <QAction>
#include <QStringList>

namespace presettest {

// Records every message box as "title/text" while it lives and answers with `answer`
// where the box offers it, else with OK.
struct Boxes
{
    QStringList shown;
    QMessageBox::StandardButton answer;
    rn38::MessageHook previous;
    explicit Boxes(QMessageBox::StandardButton a = QMessageBox::Yes) : answer(a)
    {
        previous = rn38::setMessageHook([this](const rn38::MessageRequest &r) {
            shown << r.title + "/" + r.text;
            return r.buttons.testFlag(answer) ? answer : QMessageBox::Ok;
        });
    }
    ~Boxes() { rn38::setMessageHook(previous); }
    Boxes(const Boxes &) = delete;
    Boxes &operator=(const Boxes &) = delete;
};

// Those of `names` whose commands in `list` are enabled, in the order given.
inline QStringList enabled(const tcPDlgListBox *list, const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        if (QAction *a = list->command(n); a && a->isEnabled())
            out << n;
    return out;
}

} // namespace presettest
