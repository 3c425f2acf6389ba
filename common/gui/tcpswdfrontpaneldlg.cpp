/*
 * Edits the front-panel settings: a 16-bit password shown as two numbers 0..255 (high byte first,
 * low byte second), the access the panel allows without the password (four radio buttons mapped to
 * kAccessValues), and the lock flag. The constructor fills the controls from its arguments, which
 * are also copied into the public fields. accept() writes the controls back into those fields only
 * when the password is not 0,0. Cancel leaves the fields exactly as they were passed in.
 */
#include "common/gui/tcpswdfrontpaneldlg.h"

#include "common/gui/msgbox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox *numberBox(QWidget *parent, const char *name, int value)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    // Wrapping makes stepping up from 255 land on 0 and down from 0 land on 255.
    s->setRange(0, 255);
    s->setWrapping(true);
    s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    s->setValue(value);
    return s;
}

} // namespace

tcPswdFrontPanelDlg::tcPswdFrontPanelDlg(QWidget *parent, uint32_t word_, uint32_t access_, bool locked_)
    : QDialog(parent), word(word_), access(access_), locked(locked_)
{
    setWindowTitle(QStringLiteral("Front Panel Password"));
    setMinimumSize(150, 200);
    auto *top = new QVBoxLayout(this);

    auto *pw = new QHBoxLayout;
    pw->addWidget(new QLabel(QStringLiteral("New Password:"), this));
    // Only the low 16 bits of the word are shown; for example word 0x1234 shows 18 and 52, and
    // accept() rebuilds the word from these two boxes alone.
    m_first = numberBox(this, "first", int((word >> 8) & 0xFF));
    m_second = numberBox(this, "second", int(word & 0xFF));
    pw->addWidget(m_first);
    pw->addWidget(m_second);
    top->addLayout(pw);

    static const char *const kTexts[4] = {"Access All Areas", "Preset && Gain Access Only", "Preset Access Only",
                                          "No User Access"};
    static const char *const kTips[4] = {"Without the password users may access all front panel controls. ",
                                         "Without the password users may adjust the gain and take presets. ",
                                         "Without the password users may only take presets. ",
                                         "Without the password users may not access the front panel controls. "};
    auto *group = new QGroupBox(QStringLiteral("User Access:"), this);
    auto *gl = new QVBoxLayout(group);
    // Index 0 ("Access All Areas") is the fallback: any access value other than those of entries 1
    // to 3 selects it, so the loop only needs to look at i > 0.
    int chosen = 0;
    for (int i = 0; i < 4; ++i) {
        m_access[i] = new QRadioButton(QString::fromLatin1(kTexts[i]), group);
        m_access[i]->setObjectName(QStringLiteral("access%1").arg(i));
        m_access[i]->setToolTip(QString::fromLatin1(kTips[i]));
        gl->addWidget(m_access[i]);
        if (i > 0 && access == kAccessValues[i])
            chosen = i;
    }
    // With one button of the group checked here and auto-exclusive radio buttons, exactly one
    // stays checked, which the loop in accept() relies on.
    m_access[chosen]->setChecked(true);
    top->addWidget(group);

    m_locked = new QCheckBox(QStringLiteral("Currently Locked"), this);
    m_locked->setObjectName(QStringLiteral("locked"));
    m_locked->setToolTip(QStringLiteral("Check to lock the front panel."));
    m_locked->setChecked(locked);
    top->addWidget(m_locked);

    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &tcPswdFrontPanelDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &tcPswdFrontPanelDlg::reject);

    adjustSize();
    if (parent)
        move(parent->frameGeometry().center() - rect().center());
}

void tcPswdFrontPanelDlg::accept()
{
    // 0,0 is refused with a message, and the dialog stays open with the public fields unchanged.
    if (m_first->value() == 0 && m_second->value() == 0) {
        rn38::critical(this, QStringLiteral("Illegal Password"), QStringLiteral("0,0 is an invalid password."));
        return;
    }
    // High box times 256 plus low box: 18 and 52 give 4660, that is 0x1234.
    word = uint32_t(m_first->value()) * 256u + uint32_t(m_second->value());
    // The checked button's position picks the value, so the order of kTexts must match
    // kAccessValues.
    for (int i = 0; i < 4; ++i)
        if (m_access[i]->isChecked())
            access = kAccessValues[i];
    locked = m_locked->isChecked();
    QDialog::accept();
}
