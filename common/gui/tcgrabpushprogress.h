// tcGrabPushProgress: the small "Preset Transfer" window shown while presets move between
// the processor and the computer. Owned by the operation that shows it; GUI thread only.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

class tcGrabPushProgress : public QWidget
{
    Q_OBJECT
public:
    explicit tcGrabPushProgress(QWidget *parent = nullptr);
    // Bar to k * 100 / count (0 when count is 0), label to `text`.
    void update(int k, int count, const QString &text);

    int value() const;
    QString text() const;

private:
    QProgressBar *m_bar;
    QLabel *m_label;
};
