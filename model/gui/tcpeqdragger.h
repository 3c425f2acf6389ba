// tcPEQDragger: the parametric EQ's curve editor on the main spectrum graph. Draws the
// four peaking bands and the sum of those that are in. The left button drags the
// selected band (x frequency, y lift), the right button drags its bandwidth, and a right
// click chooses the selected band from a menu.
// Owned by tcControlGroupParametric, which feeds it every shown band value.
// GUI thread only.
#pragma once

#include "tccurveeditor.h"

#include <QPointer>

#include <array>

#include <QMenu>

class tcPEQDragger final : public tcCurveEditor
{
    Q_OBJECT
public:
    static constexpr int BANDS = 4;
    // The selected band's marker sits this far from its handle on the level axis.
    static constexpr double MARKER_DB = 2.0;

    struct Band
    {
        tcCurveBinding freq, width, lift, in;
    };
    using Descriptor = std::array<Band, BANDS>;
    // The parametric EQ group's knobs and check boxes.
    static const Descriptor kDescriptor;

    tcPEQDragger(tcGuiApGraph *graph, tcControlGroup *group, tcPX7Bench *bench,
                 const Descriptor &binding = kDescriptor);
    ~tcPEQDragger() override;

    // Values shown by the group; each does nothing when the value is unchanged.
    void setFreq(int band, double hz);
    void setWidth(int band, double octaves);
    void setLift(int band, double db);
    void setIn(int band, bool on);
    double freq(int band) const { return m_band[size_t(band)].freq; }
    double width(int band) const { return m_band[size_t(band)].width; }
    double lift(int band) const { return m_band[size_t(band)].lift; }
    bool isIn(int band) const { return m_band[size_t(band)].in; }

    int selected() const { return m_selected; }
    QPoint handle(int band) const;
    // Where the selected band's marker is drawn.
    QPoint marker() const;
    // The band menu while it exists (made on the first right click).
    QMenu *bandMenu() const { return m_menu; }
    const tcCurveData &curve(int band)
    {
        recompute();
        return m_curves[size_t(band)];
    }
    const tcCurveData &sum()
    {
        recompute();
        return m_sum;
    }

    void draw_below_grid(QPainter &p) override;
    void draw_above_grid(QPainter &p) override;
    void draw_top(QPainter &p) override;
    int left_press(int x, int y) override;
    int right_press(int x, int y) override;
    // Both buttons' releases arrive here.
    int left_release(int x, int y) override;
    int drag(int dx, int dy) override;
    // Moves while the right button is down arrive as hovers.
    int hover(int x, int y) override;

public slots:
    void slot_select_eq1();
    void slot_select_eq2();
    void slot_select_eq3();
    void slot_select_eq4();

private:
    struct Values
    {
        double freq;
        double width;
        double lift;
        bool in;
    };
    enum class Button { None, Left, Right };

    void computeCurves() override;
    void resizeCurves(int n) override;
    void selectBand(int band);
    void setValue(double Values::*field, int band, double v);
    // Adds `rows` to the selected band's bandwidth row.
    int widen(int rows);
    void openMenu(int x, int y);

    Descriptor m_binding;
    std::array<Values, BANDS> m_band = {
        {{50.0, 1.0, 0.0, false}, {800.0, 1.0, 0.0, false}, {2800.0, 1.0, 0.0, false}, {16000.0, 1.0, 0.0, false}}};
    std::array<tcCurveData, BANDS> m_curves;
    tcCurveData m_sum;
    std::array<QColor, BANDS> m_colour;
    QColor m_sumColour;
    int m_selected = 0;
    Button m_button = Button::None;
    bool m_rightMoved = false;
    QPoint m_point; // left: press point plus movement; right: last position
    QPointer<QMenu> m_menu;
};
