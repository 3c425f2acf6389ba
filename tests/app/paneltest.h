// Helpers of the panel tests: a bounded wait on the event loop and the widget
// point of a skin object (the offscreen screen is smaller than the default skin,
// so the panel is drawn shrunk).
#pragma once

#include "gui/gui_object.h"
#include "gui/tczuzadwidget.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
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

// Drags `o` up with the left button held: `steps` moves of 6 widget pixels, each sent
// once the window's move throttle has let the previous one through, `pauseMs` apart.
// Returns false when the throttle stayed busy.
inline bool dragUp(tcZUZadWidget &w, tcGuiObject *o, int steps = 3, int pauseMs = 0)
{
    const QPoint c = centreOf(w, o);
    QTest::mousePress(&w, Qt::LeftButton, {}, c);
    bool ok = true;
    for (int i = 1; i <= steps; ++i) {
        ok = ok && waitFor([&w] { return !w.move_throttle().isActive(); });
        const QPointF at(c.x(), c.y() - 6 * i);
        QMouseEvent move(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &move);
        if (pauseMs > 0)
            QTest::qWait(pauseMs);
    }
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(c.x(), c.y() - 6 * steps));
    return ok;
}

} // namespace paneltest
