// tcFILDragger: the filter block's curve editor on the main spectrum graph. Draws the
// high-pass, low-pass and notch responses and their sum; three handles move the section
// frequencies, a double click on a handle switches its section in or out.
// Owned by tcControlGroupFilter, which feeds it every shown frequency and In value.
// GUI thread only.
#pragma once

#include "tccurveeditor.h"

#include <array>

class tcFILDragger final : public tcCurveEditor
{
    Q_OBJECT
public:
    enum Section : int { HPF = 0, LPF = 1, NOTCH = 2, SECTIONS = 3, NONE = -1 };
    // Per section: the frequency knob and the In check box (tag 0: the map directly).
    struct Descriptor
    {
        std::array<tcCurveBinding, SECTIONS> freq;
        std::array<tcCurveBinding, SECTIONS> in;
    };
    // The filter group's knobs and check boxes.
    static const Descriptor kDescriptor;
    // Handles sit this many dB up the level axis, so they stay apart when frequencies meet.
    static constexpr std::array<double, SECTIONS> kHandleDb = {3.0, 2.0, 1.0};

    tcFILDragger(tcGuiApGraph *graph, tcControlGroup *group, tcPX7Bench *bench,
                 const Descriptor &binding = kDescriptor);

    // Values shown by the group; each does nothing when the value is unchanged.
    void setFreq(int section, double hz);
    void setIn(int section, bool on);
    double freq(int section) const { return m_freq[size_t(section)]; }
    bool isIn(int section) const { return m_in[size_t(section)]; }

    // Handle point in plot pixels; the section picked by the last press (NONE after release).
    QPoint handle(int section) const;
    int picked() const { return m_pick; }
    const tcCurveData &curve(int section)
    {
        recompute();
        return m_curves[size_t(section)];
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
    int left_release(int x, int y) override;
    int double_click(int x, int y) override;
    int drag(int dx, int dy) override;

private:
    void computeCurves() override;
    void resizeCurves(int n) override;
    int sectionAt(int x, int y) const;

    Descriptor m_binding;
    std::array<double, SECTIONS> m_freq = {80.0, 4000.0, 60.0};
    std::array<bool, SECTIONS> m_in = {false, false, false};
    std::array<tcCurveData, SECTIONS> m_curves;
    tcCurveData m_sum;
    std::array<QColor, SECTIONS> m_colour;
    QColor m_sumColour;
    int m_pick = NONE;
    QPoint m_point; // press point plus the movement since
};
