/*
 * Hosts a tcBenchMaster in a widget whose size is the skin size times m_scale. Paint events are
 * split into rectangles, mapped to skin pixels and handed to the master; mouse and wheel events
 * are mapped to skin pixels and passed to the master's dispatch methods. A left press the master
 * does not consume inside the top band starts a window drag that later moves follow. Whenever the
 * master, the scale or the screen's ratio changes, the combined pixel ratio is pushed into the
 * master.
 */
#include "tczuzadwidget.h"

#include "tcbench.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>

namespace {
int guiModifiers(Qt::KeyboardModifiers m)
{
    // Only Shift and Control are passed on; other modifiers are dropped.
    return ((m & Qt::ShiftModifier) ? GUI_MOD_SHIFT : 0) | ((m & Qt::ControlModifier) ? GUI_MOD_CONTROL : 0);
}
} // namespace

tcZUZadWidget::tcZUZadWidget(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    // Moves arrive without a button held, so the bench sees hover.
    setMouseTracking(true);
    // The bench paints every pixel it is asked for (its background first), so
    // Qt need not clear the area before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_move_timer.setSingleShot(true);
    m_move_timer.setInterval(MOVE_THROTTLE_MS);
}

tcZUZadWidget::~tcZUZadWidget() = default;

void tcZUZadWidget::set_master(tcBenchMaster *master)
{
    // The previous master is destroyed; the new one gets the current ratio at once, so handing it
    // over before its load_skin loads the right pictures.
    m_master.reset(master);
    if (m_master)
        m_master->set_pixel_ratio(skin_pixel_ratio());
}

void tcZUZadWidget::set_skin_size(QSize size)
{
    m_skin_size = size;
    resize(skin_to_widget(QRect(QPoint(0, 0), size)).size());
    update();
}

void tcZUZadWidget::set_skin_scale(qreal scale)
{
    // Clamped first, so a request outside the range that clamps to the current scale does nothing.
    scale = std::clamp(scale, MIN_SCALE, MAX_SCALE);
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    if (m_skin_size.isValid())
        resize(skin_to_widget(QRect(QPoint(0, 0), m_skin_size)).size());
    if (m_master)
        m_master->set_pixel_ratio(skin_pixel_ratio());
    update();
}

// A screen ratio of 2.0 at scale 1.25 gives 2.5, so images take their @2x pictures.
qreal tcZUZadWidget::skin_pixel_ratio() const { return devicePixelRatioF() * m_scale; }

QRect tcZUZadWidget::skin_to_widget(const QRect &skin) const
{
    if (m_scale == 1.0)
        return skin;
    const QRectF r(skin.x() * m_scale, skin.y() * m_scale, skin.width() * m_scale, skin.height() * m_scale);
    // The rectangle is rounded outwards: skin (61,0,1,1) at 1.25 covers 76.25 to 77.5 and becomes
    // widget (76,0,2,2), so the update covers every touched pixel.
    return r.toAlignedRect();
}

QPoint tcZUZadWidget::widget_to_skin(QPointF widget) const
{
    // A widget pixel counts by its centre: at 125 % widget pixel 76 covers
    // skin 60.8 to 61.6 and is skin pixel 61.
    return QPoint(qFloor((widget.x() + 0.5) / m_scale), qFloor((widget.y() + 0.5) / m_scale));
}

void tcZUZadWidget::refresh_pixel_ratio()
{
    if (m_master)
        m_master->set_pixel_ratio(skin_pixel_ratio());
    update();
}

void guiUpdateSkinRect(QWidget *host, const QRect &skin)
{
    if (auto *w = qobject_cast<tcZUZadWidget *>(host))
        w->update_skin_rect(skin);
    else if (host)
        host->update(skin);
}

QPoint guiSkinToGlobal(const QWidget *host, QPoint skin)
{
    if (!host)
        return skin;
    if (auto *w = qobject_cast<const tcZUZadWidget *>(host))
        return w->mapToGlobal(w->skin_to_widget(QRect(skin, QSize(1, 1))).topLeft());
    return host->mapToGlobal(skin);
}

void tcZUZadWidget::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    // With opaque painting Qt does not clear the area, so without a master it is filled here.
    if (!m_master) {
        p.fillRect(e->rect(), palette().window());
        return;
    }
    // Rectangle by rectangle: a meter tick asks for a few narrow bars far
    // apart, whose bounding box would be most of the window's height.
    if (m_scale == 1.0) {
        for (const QRect &r : e->region()) {
            p.setClipRect(r);
            m_master->paint(p, r);
        }
        return;
    }
    // At other scales the painter maps skin pixels to widget pixels; pictures
    // without a picture of the device's density are scaled smoothly, and
    // text and lines are drawn at the device's resolution.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const QRect &r : e->region()) {
        p.setClipRect(r);
        p.save();
        p.scale(m_scale, m_scale);
        // Rounded outwards as well: widget (76,0,2,2) at 1.25 becomes skin (60.8,0,1.6,1.6), then
        // (60,0,3,2).
        const QRectF skin(r.x() / m_scale, r.y() / m_scale, r.width() / m_scale, r.height() / m_scale);
        m_master->paint(p, skin.toAlignedRect());
        p.restore();
    }
}

void tcZUZadWidget::mousePressEvent(QMouseEvent *e)
{
    const QPoint wpt = e->position().toPoint();
    const QPoint pt = widget_to_skin(e->position());
    if (e->button() == Qt::LeftButton) {
        m_left_down = true;
        m_press_x = wpt.x();
        // The press point is kept in widget pixels for the window drag in mouseMoveEvent.
        m_press_y = wpt.y();
        if (m_master && m_master->mouse_left_press(pt.x(), pt.y())) {
            e->accept();
        } else if (m_window_drag_allowed && pt.y() < DRAG_BAND) {
            m_window_drag_active = true;
            e->accept();
        } else {
            // An ignored press propagates to the parent widget.
            e->ignore();
        }
    } else if (e->button() == Qt::RightButton) {
        m_right_down = true;
        m_press_x = wpt.x();
        m_press_y = wpt.y();
        // A right press the master does not consume opens the context menu, and is accepted either
        // way.
        if (!m_master || !m_master->mouse_right_press(pt.x(), pt.y())) {
            const QPoint g = e->globalPosition().toPoint();
            show_context_menu(g.x(), g.y());
        }
        e->accept();
    } else {
        e->ignore();
    }
}

void tcZUZadWidget::mouseMoveEvent(QMouseEvent *e)
{
    // Moves within the interval are dropped, drag moves included; presses and releases are never
    // throttled.
    if (m_move_timer.isActive())
        return; // throttled: at most one move per interval
    m_move_timer.start();
    const QPoint pt = widget_to_skin(e->position());
    const bool consumed = m_master && m_master->mouse_move(pt.x(), pt.y(), guiModifiers(e->modifiers()));
    if (!consumed && m_window_drag_active) {
        // The press point stays under the pointer: widget pixels.
        const QPoint wpt = e->position().toPoint();
        QWidget *w = window();
        // The window moves by the pointer's offset from the press point, and the widget moves with
        // it, so the offset returns to zero.
        w->move(w->pos() + QPoint(wpt.x() - m_press_x, wpt.y() - m_press_y));
    }
    e->accept();
}

void tcZUZadWidget::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint pt = widget_to_skin(e->position());
    if (e->button() == Qt::LeftButton) {
        m_left_down = false;
        // Releasing the left button always ends a window drag.
        m_window_drag_active = false;
        if (m_master)
            m_master->mouse_left_release(pt.x(), pt.y());
    } else if (e->button() == Qt::RightButton) {
        m_right_down = false;
        if (m_master)
            m_master->mouse_right_release(pt.x(), pt.y());
    }
    e->accept();
}

void tcZUZadWidget::mouseDoubleClickEvent(QMouseEvent *e)
{
    const QPoint pt = widget_to_skin(e->position());
    if (e->button() == Qt::LeftButton && m_master)
        m_master->mouse_double_click(pt.x(), pt.y());
    e->accept();
}

void tcZUZadWidget::wheelEvent(QWheelEvent *e)
{
    e->accept();
    // Wheel events are ignored while the left button is held.
    if (m_left_down || !m_master)
        return;
    const int delta = e->angleDelta().y();
    // Each event is at most one step: 120 gives 1, -240 gives -1, and 1 or -1 give 0 and are
    // dropped.
    const int steps = delta >= 2 ? 1 : delta < -1 ? -1 : 0;
    if (steps == 0)
        return;
    const QPoint pt = widget_to_skin(e->position());
    m_master->mouse_wheel(pt.x(), pt.y(), steps, guiModifiers(e->modifiers()));
}

void tcZUZadWidget::closeEvent(QCloseEvent *e)
{
    // Closing destroys the master before the base class handles the close.
    set_master(nullptr);
    QWidget::closeEvent(e);
}
