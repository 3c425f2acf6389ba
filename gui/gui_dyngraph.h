// tcGuiDynGraph (kind 15): up to five dynamics transfer curves (output level
// against input level) of one curve type, in one of three level ranges.
// Owned by the bench's list; the owning control group pushes the curve
// parameters. GUI thread only.
#pragma once

#include "gui_graph.h"

#include <QPoint>

#include <array>

inline constexpr int MAX_DYNGRAPH_CURVES = 5;
inline constexpr int MAX_DYNGRAPH_POINTS = 5;

// One curve's parameters (dB, or ratios).
struct tcDynCurveParams
{
    float threshold = 0.0f;
    float ratio = 3.0f;
    float gain = 0.0f;
    float ceiling = 0.0f;
    float lower_threshold = 0.0f;
    float depth = 0.0f;
    float lower_ratio = 1.0f;
};

// A breakpoint in dB: input level, output level.
struct tcDynPoint
{
    double in = 0.0;
    double out = 0.0;
};

struct tcDynBreakpoints
{
    std::array<tcDynPoint, MAX_DYNGRAPH_POINTS> pts{};
    int count = 0;
};

class tcGuiDynGraph final : public tcGuiGraph
{
public:
    enum Mode : int { MODE_80_0 = 0, MODE_60_20 = 1, MODE_80_20 = 2, MODE_COUNT };
    static constexpr int CURVE_TYPES = 7; // 0 to 6

    tcGuiDynGraph(tcBenchMaster *owner, std::string_view id, int index);

    void prepare() override;
    void draw_layer_background(QPainter &p) override;
    void draw_layer_over_grid(QPainter &p) override;
    bool accepts_left() const override { return false; }

    // Curve type (0 to 6), level range (Mode) and number of curves (1 to 5,
    // asserted). Nothing happens when all three are as before; otherwise
    // every curve's parameters are reset and the graph is redrawn.
    void set_mode(int curve_type, int mode, int curves);
    // Ignored for a curve outside 0 .. number of curves - 1.
    void set_curve(int curve, float threshold, float ratio, float gain, float ceiling, float lower_threshold,
                   float depth, float lower_ratio);
    void set_curve_visible(int curve, bool visible);

    // Breakpoints in dB of a curve type over the input range lo .. hi.
    static tcDynBreakpoints breakpoints(int curve_type, const tcDynCurveParams &c, double lo, double hi);

    int curve_type() const { return m_curve_type; }
    int mode() const { return m_mode; }
    int curves() const { return m_curves; }
    double input_min() const { return m_in_min; }
    double input_max() const { return m_in_max; }
    // The curve's polyline in skin pixels.
    const std::array<QPoint, MAX_DYNGRAPH_POINTS> &polyline(int curve) const { return m_poly[curve]; }
    int polyline_count(int curve) const { return m_poly_count[curve]; }
    const tcDynCurveParams &params(int curve) const { return m_params[curve]; }

    std::array<uint32_t, MAX_DYNGRAPH_CURVES> m_curve_color{0xFFFF0000u, 0xFFFF8020u, 0xFFFFFF00u, 0xFF40FF40u,
                                                            0xFF4080FFu};

private:
    void build_axes();
    void compute(int curve);

    int m_curve_type = -1; // none until set_mode
    int m_mode = -1;
    int m_curves = 0;
    double m_in_min = -200.0, m_in_max = 200.0;
    std::array<tcDynCurveParams, MAX_DYNGRAPH_CURVES> m_params{};
    std::array<bool, MAX_DYNGRAPH_CURVES> m_curve_visible{true, true, true, true, true};
    std::array<std::array<QPoint, MAX_DYNGRAPH_POINTS>, MAX_DYNGRAPH_CURVES> m_poly{};
    std::array<int, MAX_DYNGRAPH_CURVES> m_poly_count{};
};
