// Response formulas of the curve editors: values at chosen frequencies, the plot grid and
// the notch's full-depth point.
#include "model/gui/curvemath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace {

using namespace curvemath;

// One row of the table-driven response test: the formula under test, the frequency f it is
// evaluated at, the section frequency F and the expected level in dB.
struct ResponseCase
{
    const char *name;
    double (*response)(double f, double F);
    double f, F;
    double db;
};
// Makes gtest print only the case name when a case fails, instead of the raw bytes of the struct
// and its function pointer.
void PrintTo(const ResponseCase &c, std::ostream *os) { *os << c.name; }

// These adapters fix Q and gain so that every section fits the two-argument response pointer of
// ResponseCase.
double hpf(double f, double F) { return highPassDb(f, F); }
double lpf(double f, double F) { return lowPassDb(f, F); }
double boost6(double f, double F) { return peakingDb(f, F, 1.0, 6.0); }
double eqCut6(double f, double F) { return eqBandDb(f, F, 1.0, -6.0); }
// With Q 2 and one octave above, r - 1/r is 1.5 and Q times that is 3, so -10·log10(1 + 3²) gives
// -10 dB. The edge case solves Q(r - 1/r) = 1, giving r ≈ 1.2808 and -10·log10(2) ≈ -3.0103 dB.
double bandPassQ2(double f, double F) { return bandPassDb(f, F, 2.0); }

class ResponseTest : public ::testing::TestWithParam<ResponseCase>
{};

TEST_P(ResponseTest, MatchesTheSectionFormula)
{
    const ResponseCase c = GetParam();
    // The 1e-9 tolerance means the expected values must carry the sections' own constants to full
    // precision: PeakAtF expects 6.0000000833, not 6.0.
    EXPECT_NEAR(c.response(c.f, c.F), c.db, 1e-9);
}

// Expected values worked out from the section formulas with their constants.
INSTANTIATE_TEST_SUITE_P(Sections, ResponseTest,
                         ::testing::Values(ResponseCase{"HpfAtF", hpf, 100, 100, -1.451570401338331},
                                           ResponseCase{"HpfOctaveAbove", hpf, 200, 100, -0.10642980414011641},
                                           ResponseCase{"HpfOctaveBelow", hpf, 50, 100, -8.66268669294773},
                                           ResponseCase{"LpfAtF", lpf, 5000, 5000, -1.4670262107020438},
                                           ResponseCase{"LpfTwoOctavesAbove", lpf, 20000, 5000, -20.164844968613004},
                                           ResponseCase{"LpfOctaveBelow", lpf, 2500, 5000, -0.10774876662007718},
                                           ResponseCase{"PeakAtFGivesTheGain", boost6, 1000, 1000, 6.0000000833205345},
                                           ResponseCase{"PeakOctaveAbove", boost6, 2000, 1000, 2.826793933747633},
                                           ResponseCase{"EqCutNarrowedByA", eqCut6, 1500, 1000, -4.408022343086367},
                                           ResponseCase{"BandPassAtF", bandPassQ2, 3000, 3000, 0.0},
                                           ResponseCase{"BandPassOctaveAbove", bandPassQ2, 6000, 3000, -10.0},
                                           ResponseCase{"BandPassEdge", bandPassQ2, 3000 * 1.2807764064044151, 3000,
                                                        -3.0102999566398125}),
                         [](const auto &info) { return std::string(info.param.name); });

// The peaking section as written with the phase angle: m cos(phi) and m sin(phi).
double peakingByAngle(double f, double F, double q, double g)
{
    // Linear amplitude of the gain g, which is given in dB.
    const double a = std::exp(g * 2.3025851249694824 / 20.0);
    const double r = f / F;
    // d is 0 at f = F and changes sign across it. For example, r = 2 gives d = 1.5 and r = 0.5
    // gives -1.5.
    const double d = r - 1.0 / r;
    // Magnitude of a second-order band-pass with this Q: 1 at f = F, falling as |q·d| grows.
    const double m = 1.0 / std::sqrt(1.0 + q * q * d * d);
    const double phi = std::atan(-q * d);
    // Adds the band-pass, scaled by a - 1, to a flat unity path. At f = F, m = 1 and phi = 0, so
    // re = a, im = 0 and the result is 20·log10(a).
    const double re = 1.0 + (a - 1.0) * m * std::cos(phi);
    const double im = (a - 1.0) * m * std::sin(phi);
    return 20.0 * std::log10(std::sqrt(re * re + im * im));
}

// Sweeps Q values including kNotchQ, gains from a -60 dB cut to a 14 dB boost, and frequencies on
// both sides of F. The closed form in peakingDb must therefore agree with the angle form
// everywhere, not only at F.
TEST(CurveMath, PeakingSectionAgreesWithThePhaseForm)
{
    for (double q : {0.33, 1.0, 5.0, kNotchQ})
        for (double g : {-60.0, -14.0, -0.5, 3.0, 14.0})
            for (double f : {20.0, 97.0, 1000.0, 1234.5, 19999.0})
                EXPECT_NEAR(peakingDb(f, 1000.0, q, g), peakingByAngle(f, 1000.0, q, g), 1e-9)
                    << "q " << q << " g " << g << " f " << f;
}

TEST(CurveMath, EqBandCurveMatchesPointwiseBand)
{
    // hz and out have the same size because eqBandCurve writes one value per grid point.
    std::vector<double> hz(560), out(560);
    frequencyGrid(hz);
    for (double g : {-9.0, 0.0, 7.5}) {
        eqBandCurve(hz, 700.0, 0.67, g, out);
        // Samples every 37th point, 16 of the 560 starting at index 0, and holds the batch curve
        // to the single-point formula within 1e-12.
        for (size_t k = 0; k < hz.size(); k += 37)
            EXPECT_NEAR(out[k], eqBandDb(hz[k], 700.0, 0.67, g), 1e-12) << k;
    }
}

// A plot 300 pixels wide gets one frequency per pixel, spaced geometrically from 20 Hz to 20 kHz.
TEST(CurveMath, GridOfA300PixelPlot)
{
    std::vector<double> hz(300);
    frequencyGrid(hz);
    EXPECT_DOUBLE_EQ(hz.front(), 20.0);
    EXPECT_NEAR(hz.back(), 20000.0, 20000.0 * 1e-6);
    // 20 kHz over 20 Hz is 1000, spread over 299 steps between 300 points, so each point is about
    // 1.0234 times the one before.
    const double ratio = std::pow(1000.0, 1.0 / 299.0);
    for (size_t k = 1; k < hz.size(); ++k)
        ASSERT_NEAR(hz[k] / hz[k - 1], ratio, 1e-7) << k;
}

TEST(CurveMath, DegenerateGrids)
{
    std::vector<double> one(1);
    frequencyGrid(one);
    // A single point gets the lower end, 20 Hz, with no step to compute.
    EXPECT_EQ(one[0], 20.0);
    frequencyGrid(std::span<double>()); // nothing to do, no division by zero
}

TEST(CurveMath, NotchReachesFullDepthAtTheFirstPointAtOrAboveItsFrequency)
{
    std::vector<double> hz(300), out(300);
    frequencyGrid(hz);
    const double notch = 1000.0;
    notchCurve(hz, notch, out);
    const int at = firstPointAtOrAbove(hz, notch);
    // at must exceed 0, or hz[at - 1] below would read before the grid.
    ASSERT_GT(at, 0);
    EXPECT_LT(hz[size_t(at) - 1], notch);
    EXPECT_GE(hz[size_t(at)], notch);
    // Compared with EXPECT_EQ: that point is set to exactly -60 dB rather than left to the
    // formula.
    EXPECT_EQ(out[size_t(at)], -60.0);
    EXPECT_NEAR(out.front(), 0.0, 0.01);
    EXPECT_NEAR(out.back(), 0.0, 0.01);
    // A notch above the grid leaves every point to the formula.
    notchCurve(hz, 30000.0, out);
    // With no point at or above 30 kHz, the index equals the grid size, one past the last point.
    EXPECT_EQ(firstPointAtOrAbove(hz, 30000.0), 300);
    // No point is forced to -60 dB, so the last one stays above it.
    EXPECT_GT(out.back(), -60.0);
}

} // namespace
