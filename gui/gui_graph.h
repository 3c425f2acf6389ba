// tcGuiGraph: base of the plot objects (dynamics and spectrum graphs): three
// axes with ticks, a grid, and a cached plot pixmap rebuilt only when dirty.
// tcGuiGraphDragger: the mouse handler a graph hands its input to; curve
// editors derive from it. Owned by the bench's list (graph) and by the
// graph or the owning control group (draggers). GUI thread only.
#pragma once

#include "gui_object.h"

#include <QObject>
#include <QPixmap>
#include <QString>

#include <array>
#include <vector>

class tcGuiGraph;

struct tcGraphTick
{
    enum : int { MAJOR = 1, MINOR = 2, LABELLED = 8 };
    int pos = 0; // plot pixels along the axis
    int flags = 0;
    QString label;
};

// An axis maps values to plot pixels. Vertical linear axes put the maximum at
// pixel 0 (values grow upward); horizontal axes grow to the right.
struct tcGraphAxis
{
    enum Kind : int { LINEAR = 0, LOG = 1 };
    int kind = LINEAR;
    bool horizontal = false;
    int length = 0; // pixels
    double min = 0.0;
    double max = 1.0;
    QString title;
    std::vector<tcGraphTick> ticks;

    int to_pixel(double v) const;
    double to_value(int pixel) const;
    // Adds a tick at value v.
    void add_tick(double v, int flags, const QString &label = {});
};

// Results of the dragger's input operations.
enum : int { DRAG_REPAINT = 1, DRAG_DIRTY = 2 };

// Input and drawing hooks of a graph's mouse handler. Positions are plot
// pixels (relative to the plot's top-left corner).
class tcGuiGraphDragger : public QObject
{
    Q_OBJECT
public:
    explicit tcGuiGraphDragger(tcGuiGraph *graph, QObject *parent = nullptr);
    ~tcGuiGraphDragger() override;

    virtual void set_plot_size(int w, int h);
    // Drawing hooks, each called with the painter at the plot origin:
    // under the grid, over the grid, on top of the cached plot, and the
    // live gain-reduction layer (clipped to the plot).
    virtual void draw_below_grid(QPainter &p) {}
    virtual void draw_above_grid(QPainter &p) {}
    virtual void draw_top(QPainter &p) {}
    virtual void draw_gain_reduction(QPainter &p) {}
    // Input; each returns DRAG_* bits.
    virtual int left_press(int x, int y);
    virtual int left_release(int x, int y) { return 0; }
    virtual int right_press(int x, int y);
    virtual int right_release(int x, int y) { return 0; }
    virtual int double_click(int x, int y) { return 0; }
    virtual int hover(int x, int y) { return 0; }
    virtual int drag(int dx, int dy) { return 0; }
    virtual int wheel(int steps) { return 0; }

    tcGuiGraph *graph() const { return m_graph; }
    int plot_width() const { return m_plot_w; }
    int plot_height() const { return m_plot_h; }

protected:
    tcGuiGraph *m_graph;
    int m_plot_w = 0;
    int m_plot_h = 0;
    int m_press_x = 0, m_press_y = 0;
    int m_rpress_x = 0, m_rpress_y = 0;
};

class tcGuiGraph : public tcGuiObject
{
public:
    enum AxisId : int { AXIS_LEFT = 0, AXIS_RIGHT = 1, AXIS_BOTTOM = 2, AXIS_COUNT };

    tcGuiGraph(tcBenchMaster *owner, std::string_view id, int kind, int index);
    ~tcGuiGraph() override;

    void prepare() override;
    void paint(QPainter &p) override;

    // Drawing layers. 37 to 40 draw into the cached plot pixmap (object
    // coordinates: the pixmap's 0,0 is the object's corner); 41 draws live
    // content over it in skin coordinates.
    virtual void draw_layer_background(QPainter &p) {}
    virtual void draw_layer_under_grid(QPainter &p) {}
    virtual void draw_layer_over_grid(QPainter &p) {}
    virtual void draw_layer_top(QPainter &p) {}
    virtual void draw_layer_live(QPainter &p) {}

    // Asks for the cached plot to be rebuilt on the next paint.
    void mark_dirty() { m_dirty = true; }
    bool is_dirty() const { return m_dirty; }
    const tcGraphAxis &axis(int a) const { return m_axes[a]; }
    // The plot inside the object (offset and size) and in skin pixels.
    QRect plot_area() const { return QRect(m_plot_x, m_plot_y, m_plot_w, m_plot_h); }
    QRect plot_rect() const { return m_plot_rect; }
    int plot_width() const { return m_plot_w; }
    int plot_height() const { return m_plot_h; }
    const QString &title() const { return m_title; }
    // Number of times the cached plot was rebuilt (diagnostics and tests).
    int plot_builds() const { return m_builds; }

    QString m_title;
    int m_gutter_left = 30, m_gutter_right = 30, m_gutter_top = 15, m_gutter_bottom = 20;
    std::array<tcGraphAxis, AXIS_COUNT> m_axes;
    int m_anchor_left = 15, m_anchor_right = 15, m_anchor_bottom = 20;
    uint32_t m_plot_bg = 0xFF000000u;
    uint32_t m_gutter_fg = 0xFFFFFFFFu;
    uint32_t m_gutter_bg = 0xFF000000u;
    uint32_t m_axis_major = 0xFFC0C0C0u;
    uint32_t m_axis_minor = 0xFF606060u;

protected:
    // Plot offset and size from the gutters and the object's size.
    void layout_plot();
    // Gutters in gutter_bg, the plot in plot_bg (object coordinates).
    void fill_background(QPainter &p) const;
    void draw_grid_and_axes(QPainter &p) const;
    void rebuild_plot(qreal ratio);
    const QFont &heading_font() const;

    QPixmap m_plot;
    bool m_dirty = true;
    int m_plot_x = 30, m_plot_y = 15, m_plot_w = 0, m_plot_h = 0;
    QRect m_plot_rect;
    int m_builds = 0;
};
