#include "tczuzadwidget.h"

#include "tcbench.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {
int guiModifiers(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) ? GUI_MOD_SHIFT : 0) | ((m & Qt::ControlModifier) ? GUI_MOD_CONTROL : 0);
}
} // namespace

tcZUZadWidget::tcZUZadWidget(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setMouseTracking(true);
    // The bench paints every pixel it is asked for (its background first), so
    // Qt need not clear the area before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_move_timer.setSingleShot(true);
    m_move_timer.setInterval(MOVE_THROTTLE_MS);
}

tcZUZadWidget::~tcZUZadWidget() = default;

void tcZUZadWidget::set_master(tcBenchMaster *master) { m_master.reset(master); }

void tcZUZadWidget::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    if (!m_master) {
        p.fillRect(e->rect(), palette().window());
        return;
    }
    // Rectangle by rectangle: a meter tick asks for a few narrow bars far
    // apart, whose bounding box would be most of the window's height.
    for (const QRect &r : e->region()) {
        p.setClipRect(r);
        m_master->paint(p, r);
    }
}

void tcZUZadWidget::mousePressEvent(QMouseEvent *e)
{
    const QPoint pt = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        m_left_down = true;
        m_press_x = pt.x();
        m_press_y = pt.y();
        if (m_master && m_master->mouse_left_press(pt.x(), pt.y())) {
            e->accept();
        } else if (m_window_drag_allowed && pt.y() < DRAG_BAND) {
            m_window_drag_active = true;
            e->accept();
        } else {
            e->ignore();
        }
    } else if (e->button() == Qt::RightButton) {
        m_right_down = true;
        m_press_x = pt.x();
        m_press_y = pt.y();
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
    if (m_move_timer.isActive())
        return; // throttled: at most one move per interval
    m_move_timer.start();
    const QPoint pt = e->position().toPoint();
    const bool consumed = m_master && m_master->mouse_move(pt.x(), pt.y(), guiModifiers(e->modifiers()));
    if (!consumed && m_window_drag_active) {
        QWidget *w = window();
        w->move(w->pos() + QPoint(pt.x() - m_press_x, pt.y() - m_press_y));
    }
    e->accept();
}

void tcZUZadWidget::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint pt = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        m_left_down = false;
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
    const QPoint pt = e->position().toPoint();
    if (e->button() == Qt::LeftButton && m_master)
        m_master->mouse_double_click(pt.x(), pt.y());
    e->accept();
}

void tcZUZadWidget::wheelEvent(QWheelEvent *e)
{
    e->accept();
    if (m_left_down || !m_master)
        return;
    const int delta = e->angleDelta().y();
    const int steps = delta >= 2 ? 1 : delta < -1 ? -1 : 0;
    if (steps == 0)
        return;
    const QPoint pt = e->position().toPoint();
    m_master->mouse_wheel(pt.x(), pt.y(), steps, guiModifiers(e->modifiers()));
}

void tcZUZadWidget::closeEvent(QCloseEvent *e)
{
    set_master(nullptr);
    QWidget::closeEvent(e);
}
