// tcZUZadWidget: the Qt widget that hosts one tcBenchMaster and turns mouse,
// wheel and paint events into calls on it. Owns the master (deleted on close
// and in the destructor). GUI thread only.
// The skin lives in its own logical pixels; the widget shows it at a skin
// scale (the user's choice, reduced to fit the screen), so every coordinate
// that reaches the master is a skin pixel whatever the scale.
#pragma once

#include <QSize>
#include <QTimer>
#include <QWidget>
#include <memory>

class tcBenchMaster;

class tcZUZadWidget : public QWidget
{
    Q_OBJECT
public:
    explicit tcZUZadWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~tcZUZadWidget() override;

    // Takes ownership of the master (null releases the old one) and gives it
    // the skin pixel ratio; the master follows every later change of it.
    void set_master(tcBenchMaster *master);
    tcBenchMaster *master() const { return m_master.get(); }

    // The skin's size in skin pixels; the widget takes that size times the
    // skin scale.
    void set_skin_size(QSize size);
    QSize skin_size() const { return m_skin_size; }
    // Skin pixels to widget pixels (1.0 shows the skin at Qt's logical size).
    // Clamped to [MIN_SCALE, MAX_SCALE]; resizes the widget and repaints.
    void set_skin_scale(qreal scale);
    qreal skin_scale() const { return m_scale; }
    // Device pixels per skin pixel: the screen's ratio times the skin scale.
    qreal skin_pixel_ratio() const;
    // Widget pixels covering a skin rectangle (rounded outwards).
    QRect skin_to_widget(const QRect &skin) const;
    // The skin pixel under the centre of a widget pixel.
    QPoint widget_to_skin(QPointF widget) const;
    // Invalidates the widget pixels of a skin rectangle.
    void update_skin_rect(const QRect &skin) { update(skin_to_widget(skin)); }

    static constexpr qreal MIN_SCALE = 0.25;
    static constexpr qreal MAX_SCALE = 4.0;

    // Called for a right press on empty skin; global screen coordinates.
    virtual void show_context_menu(int global_x, int global_y) {}

    void set_window_drag_allowed(bool allowed) { m_window_drag_allowed = allowed; }
    bool window_drag_allowed() const { return m_window_drag_allowed; }
    bool window_drag_active() const { return m_window_drag_active; }
    // Single-shot 100 ms move throttle; moves arriving while it runs are dropped.
    QTimer &move_throttle() { return m_move_timer; }

    static constexpr int MOVE_THROTTLE_MS = 100;
    static constexpr int DRAG_BAND = 30; // window drag band at the top, pixels

    // Gives the master the current skin pixel ratio (after a change of
    // screen) and repaints.
    void refresh_pixel_ratio();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    std::unique_ptr<tcBenchMaster> m_master;
    QSize m_skin_size;
    qreal m_scale = 1.0;
    int m_press_x = 0, m_press_y = 0;
    bool m_left_down = false;
    bool m_right_down = false;
    bool m_window_drag_active = false;
    bool m_window_drag_allowed = true;
    QTimer m_move_timer;
};

// For skin objects that hold only their parent widget: the same mapping when
// the widget is a tcZUZadWidget, skin = widget pixels otherwise.
void guiUpdateSkinRect(QWidget *host, const QRect &skin);
QPoint guiSkinToGlobal(const QWidget *host, QPoint skin);
