#pragma once
// The front-panel password dialog: the two numbers a user types on the
// processor's own panel, the access the panel allows without them, and the
// lock. Values in and out through the public fields. GUI thread only.

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QRadioButton;
class QSpinBox;

class tcPswdFrontPanelDlg : public QDialog
{
    Q_OBJECT
public:
    tcPswdFrontPanelDlg(QWidget *parent, uint32_t word, uint32_t access, bool locked);

    uint32_t word;
    uint32_t access;
    bool locked;

    // The four access choices, in the order they are shown.
    static constexpr uint32_t kAccessValues[4] = {0xFFFFFFFFu, 14u, 6u, 0u};

public Q_SLOTS:
    void accept() override;

private:
    QSpinBox *m_first;
    QSpinBox *m_second;
    QRadioButton *m_access[4];
    QCheckBox *m_locked;
};
