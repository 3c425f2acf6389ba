// The read-only preset views: CPresetsViewDlg (one preset's settings) and
// tcPresetsDiffDlg (two presets side by side, differing rows marked). Owned by their
// caller for one look; they keep copies of the values. GUI thread only.
#pragma once

#include <QDialog>

#include <memory>

#include "model/print/presetprint.h"
#include "model/tcparammap.h"

class QPushButton;
class QTreeWidget;

class CPresetsViewDlg : public QDialog
{
    Q_OBJECT
public:
    CPresetsViewDlg(const tcPresetEntry &record, const tcParamMap &map, QWidget *parent = nullptr);
    QTreeWidget *tree() const { return m_tree; }

private:
    QTreeWidget *m_tree;
};

class tcPresetsDiffDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr QRgb kMarked = 0xFFC00000;

    tcPresetsDiffDlg(const tcPresetSide &a, const tcPresetSide &b, QWidget *parent = nullptr);
    QTreeWidget *tree() const { return m_tree; }
    QPushButton *printButton() const { return m_print; }
    const tcPresetSide &sideA() const { return m_a; }
    const tcPresetSide &sideB() const { return m_b; }

public Q_SLOTS:
    void slot_print();

private:
    tcParamMap m_mapA;
    tcParamMap m_mapB;
    tcPresetSide m_a;
    tcPresetSide m_b;
    QTreeWidget *m_tree;
    QPushButton *m_print;
};

// Centres `dlg` over its parent's window (or the screen), kept on the screen.
void centreOverParent(QWidget *dlg);
