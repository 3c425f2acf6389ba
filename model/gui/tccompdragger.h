// tcCompDragger: the compressor's (and multiband limiter's) curve editor on the main
// spectrum graph. Shows each band's gain reduction in 500 columns split at the two
// crossover frequencies; the crossovers are handles that drag the XFR1 / XFR2 knobs.
// Owned by tcControlGroupCompressor or tcControlGroupMBLimiter, which feed it the shown
// crossovers and the reduction bytes of the meter packets. GUI thread only.
#pragma once

#include "tccurveeditor.h"

#include <array>
#include <cstdint>

class tcCompDragger final : public tcCurveEditor
{
    Q_OBJECT
public:
    enum Handle : int { XFR1 = 0, XFR2 = 1, NONE = -1 };
    static constexpr int BANDS = 3;
    static constexpr int COLUMNS = 500;
    static constexpr std::array<uint32_t, BANDS> kBandColours = {0xFFFF4020u, 0xFFFFFF00u, 0xFF0080FFu};

    using Descriptor = std::array<tcCurveBinding, 2>;
    // COMP_XFR1_KNOB / COMP_XFR2_KNOB and MBLIM_XFR1_KNOB / MBLIM_XFR2_KNOB.
    static const Descriptor kCompressor;
    static const Descriptor kLimiter;

    tcCompDragger(tcGuiApGraph *graph, tcControlGroup *group, tcPX7Bench *bench, const Descriptor &binding);

    void set_plot_size(int w, int h) override;

    // Values shown by the group; does nothing when the value is unchanged.
    void setCrossover(int which, double hz);
    double crossover(int which) const { return m_xfr[size_t(which)]; }
    // Gain reduction of the three bands (255 = none, 0.25 dB a step); redraws the plot
    // when a value changed and the graph shows gain reduction.
    void setReduction(const uint8_t *values, int count);
    uint8_t reduction(int band) const { return m_reduction[size_t(band)]; }

    // Plot y of a reduction byte (a 256-entry table on the "Gain Reduction dB" axis).
    int reductionY(uint8_t b) const { return m_grTable[b]; }
    // x of column i (0..499) and the band it shows.
    int columnX(int i) const;
    int bandOfColumn(int i) const;
    QPoint handle(int which) const;
    int picked() const { return m_pick; }

    void draw_above_grid(QPainter &p) override;
    void draw_top(QPainter &p) override;
    void draw_gain_reduction(QPainter &p) override;
    int left_press(int x, int y) override;
    int left_release(int x, int y) override;
    int drag(int dx, int dy) override;

private:
    void computeCurves() override {}
    void resizeCurves(int) override {}
    int handleAt(int x, int y) const;

    Descriptor m_binding;
    std::array<double, 2> m_xfr = {250.0, 4000.0};
    std::array<uint8_t, BANDS> m_reduction = {255, 255, 255};
    std::array<int, 256> m_grTable{};
    int m_pick = NONE;
    QPoint m_point;
};
