// Helpers of the panel tests: a bounded wait on the event loop and the widget
// point of a skin object (the offscreen screen is smaller than the default skin,
// so the panel is drawn shrunk).
#pragma once

#include "gui/gui_object.h"
#include "gui/tczuzadwidget.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPoint>
#include <QTest>

#include <functional>

namespace paneltest {

constexpr int kWaitMs = 8000;

// Pumps events until `done` holds or `ms` pass; true when it holds.
inline bool waitFor(const std::function<bool()> &done, int ms = kWaitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

// The widget point of an object's centre at the window's skin scale.
inline QPoint centreOf(const tcZUZadWidget &w, tcGuiObject *o)
{
    const QPoint c = o->m_box.center();
    return QPoint(int((c.x() + 0.5) * w.skin_scale()), int((c.y() + 0.5) * w.skin_scale()));
}

} // namespace paneltest
