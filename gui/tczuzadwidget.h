// tcZUZadWidget: the Qt widget that hosts one tcBenchMaster and turns mouse,
// wheel and paint events into calls on it. Owns the master (deleted on close
// and in the destructor). GUI thread only.
#pragma once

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

    // Takes ownership of the master (null releases the old one).
    void set_master(tcBenchMaster *master);
    tcBenchMaster *master() const { return m_master.get(); }

    // Called for a right press on empty skin; global screen coordinates.
    virtual void show_context_menu(int global_x, int global_y) {}

    void set_window_drag_allowed(bool allowed) { m_window_drag_allowed = allowed; }
    bool window_drag_allowed() const { return m_window_drag_allowed; }
    bool window_drag_active() const { return m_window_drag_active; }
    // Single-shot 100 ms move throttle; moves arriving while it runs are dropped.
    QTimer &move_throttle() { return m_move_timer; }

    static constexpr int MOVE_THROTTLE_MS = 100;
    static constexpr int DRAG_BAND = 30; // window drag band at the top, pixels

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
    int m_press_x = 0, m_press_y = 0;
    bool m_left_down = false;
    bool m_right_down = false;
    bool m_window_drag_active = false;
    bool m_window_drag_allowed = true;
    QTimer m_move_timer;
};
