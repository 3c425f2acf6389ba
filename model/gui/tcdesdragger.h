// tcDESDragger: the de-esser's curve editor on the main spectrum graph. Draws the
// band-pass of the sibilance band; one handle moves its frequency (a double click on it
// switches the de-esser in or out), the other its bandwidth.
// Owned by tcControlGroupDeEsser, which feeds it the shown frequency, bandwidth and In.
// GUI thread only.
#pragma once

#include "tccurveeditor.h"

class tcDESDragger final : public tcCurveEditor
{
    Q_OBJECT
public:
    enum Handle : int { FREQ = 0, WIDTH = 1, NONE = -1 };
    struct Descriptor
    {
        tcCurveBinding freq, width, in;
    };
    // The de-esser group's knobs and check box.
    static const Descriptor kDescriptor;
    // The curve is drawn this much above the computed response; the area shows this level
    // while the de-esser is out (below the axis: nothing).
    static constexpr double CURVE_LIFT_DB = 3.0;
    static constexpr double OUT_DB = -40.0;
    // Bandwidth rows per pixel of horizontal movement of the bandwidth handle.
    static constexpr int WIDTH_ROWS_PER_PIXEL = 1;

    tcDESDragger(tcGuiApGraph *graph, tcControlGroup *group, tcPX7Bench *bench,
                 const Descriptor &binding = kDescriptor);

    // Values shown by the group; each does nothing when the value is unchanged.
    void setFreq(double hz);
    void setWidth(double octaves);
    void setIn(bool on);
    // The de-esser's gain reduction byte from the meter stream (255 none, 0.25 dB a
    // step below it); repaints the graph's plot when it is shown and changed.
    void setReduction(uint8_t value);
    uint8_t reduction() const { return m_reduction; }
    // The gain the de-esser applies at grid point k for the current reduction, in dB
    // (0 far from the band, the whole reduction at its centre).
    double reductionDb(size_t k);
    double freq() const { return m_freq; }
    double width() const { return m_width; }
    double q() const { return 1.0 / m_width; }
    bool isIn() const { return m_in; }

    // FREQ: at the top of the drawn curve; WIDTH: at the upper edge of the band (where the
    // response is 3 dB down), on the drawn curve.
    QPoint handle(int which) const;
    int picked() const { return m_pick; }
    const tcCurveData &curve()
    {
        recompute();
        return m_curve;
    }
    const tcCurveData &sum()
    {
        recompute();
        return m_sum;
    }

    void draw_below_grid(QPainter &p) override;
    void draw_above_grid(QPainter &p) override;
    void draw_top(QPainter &p) override;
    void draw_gain_reduction(QPainter &p) override;
    int left_press(int x, int y) override;
    int left_release(int x, int y) override;
    int double_click(int x, int y) override;
    int drag(int dx, int dy) override;

private:
    void computeCurves() override;
    void resizeCurves(int n) override;
    int handleAt(int x, int y) const;

    Descriptor m_binding;
    double m_freq = 4000.0;
    double m_width = 0.15; // octaves: q = 6.6666665
    bool m_in = false;
    uint8_t m_reduction = 255;
    tcCurveData m_curve; // response + CURVE_LIFT_DB
    tcCurveData m_sum;   // response, or OUT_DB while out
    QColor m_colour;
    int m_pick = NONE;
    QPoint m_point;
};
