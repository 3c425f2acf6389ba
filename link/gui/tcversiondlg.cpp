/*
 * Shows the processor's version in four plain-text labels. The first label reads "Querying version
 * info..." until slot_recv_version() fills all four; lineText() lets callers read them back. Close
 * accepts the dialog.
 */
#include "tcversiondlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

tcVersionDlg::tcVersionDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Processor Version"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    auto *top = new QVBoxLayout(this);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        m_lines[i] = new QLabel(this);
        // The labels are named label_1 to label_4.
        m_lines[i]->setObjectName(QStringLiteral("label_%1").arg(i + 1));
        m_lines[i]->setTextFormat(Qt::PlainText);
        m_lines[i]->setMinimumWidth(260);
        top->addWidget(m_lines[i]);
    }
    m_lines[0]->setText(QStringLiteral("Querying version info..."));

    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("pushBtn_CLOSE"));
    connect(close, &QPushButton::clicked, this, &tcVersionDlg::accept);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    top->addLayout(row);
}

QString tcVersionDlg::lineText(int index) const
{
    // An index outside 0..3 gives an empty string instead of touching the array.
    return index >= 0 && index < int(m_lines.size()) ? m_lines[size_t(index)]->text() : QString();
}

void tcVersionDlg::slot_recv_version(int major, int minor, int build, const QString &text1, const QString &text2,
                                     const QString &text3)
{
    // Example: major 2, minor 5, build 103 shows "Version: 2.5.103".
    m_lines[0]->setText(QStringLiteral("Version: %1.%2.%3").arg(major).arg(minor).arg(build));
    m_lines[1]->setText(text1);
    m_lines[2]->setText(text2);
    m_lines[3]->setText(text3);
}
