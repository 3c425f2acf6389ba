// tcVersionDlg ("Processor Version"): shows the processor's version once VERSION_INFO has
// arrived. Modal, opened by the main window after it sent VERSION_QUERY; GUI thread.
#pragma once

#include <array>

#include <QDialog>

class QLabel;

class tcVersionDlg final : public QDialog
{
    Q_OBJECT
public:
    explicit tcVersionDlg(QWidget *parent = nullptr);

    QString lineText(int index) const;

public slots:
    // Connected (queued) to the main window's sig_recv_version with the stored fields.
    void slot_recv_version(int major, int minor, int build, const QString &text1, const QString &text2,
                           const QString &text3);

private:
    std::array<QLabel *, 4> m_lines{};
};
