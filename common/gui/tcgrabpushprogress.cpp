/*
 * Shows a top-level "Preset Transfer" window that pairs a percentage bar with a status line. The
 * transfer calls update after each step, and value and text read the shown state back.
 */
#include "tcgrabpushprogress.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

tcGrabPushProgress::tcGrabPushProgress(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Preset Transfer"));
    auto *box = new QVBoxLayout(this);
    m_bar = new QProgressBar(this);
    m_bar->setOrientation(Qt::Horizontal);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(true);
    m_label = new QLabel(this);
    box->addWidget(m_bar);
    box->addWidget(m_label);
}

void tcGrabPushProgress::update(int k, int count, const QString &text)
{
    // The percentage uses integer division: step 3 of 8 gives 300 / 8 = 37.
    m_bar->setValue(count > 0 ? k * 100 / count : 0);
    m_label->setText(text);
}

int tcGrabPushProgress::value() const { return m_bar->value(); }

QString tcGrabPushProgress::text() const { return m_label->text(); }
