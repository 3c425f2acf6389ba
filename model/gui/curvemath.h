// Frequency responses drawn by the curve editors: the frequency grid of a plot and the
// filter, peaking and band-pass sections in dB. Pure functions, no Qt; safe on any thread.
// Used by tcFILDragger, tcPEQDragger and tcDESDragger (and their tests and benchmarks).
#pragma once

#include <span>

namespace curvemath {

// ln(1000): the grid spans 20 Hz to 20 kHz, three decades.
inline constexpr double kLn1000 = 6.907755374908447;
inline constexpr double kGridLowHz = 20.0;
// ln(10), as the processor's float constant.
inline constexpr double kLn10 = 2.3025851249694824;
// Shape of the 2nd-order filter sections: x^4 + kFilterX2 * x^2 + 1.
inline constexpr double kFilterX2 = 3.836073575902432e-5;
inline constexpr double kHpfScale = 0.7937; // x = kHpfScale * F / f
inline constexpr double kLpfScale = 1.256;  // x = f / (kLpfScale * F)
// Notch section: a peaking cut of -60 dB with this sharpness.
inline constexpr double kNotchQ = 11.999999642372142;
inline constexpr double kNotchDb = -60.0;

// Fills `hz` with the grid of a plot hz.size() points wide: point k at
// 20 * exp(k * ln(1000) / (N - 1)) Hz (the exponent step taken in single precision).
// One point is 20 Hz.
void frequencyGrid(std::span<double> hz);

// Responses in dB at frequency f of a section at F.
double highPassDb(double f, double F);
double lowPassDb(double f, double F);
// Peaking section, centre F, sharpness q, gain g dB.
double peakingDb(double f, double F, double q, double gainDb);
// One EQ band: the peaking section with q = 1 / bandwidth (octaves), or
// q = A / bandwidth for a cut, A = 10^(g / 20).
double eqBandDb(double f, double F, double bandwidth, double gainDb);
// Band-pass with sharpness q (0 dB at F).
double bandPassDb(double f, double F, double q);

// Whole-curve helpers over a grid (out.size() == hz.size()).
void highPassCurve(std::span<const double> hz, double F, std::span<double> out);
void lowPassCurve(std::span<const double> hz, double F, std::span<double> out);
// The notch: the peaking cut, and exactly -60 dB at the first point at or above F.
void notchCurve(std::span<const double> hz, double F, std::span<double> out);
void eqBandCurve(std::span<const double> hz, double F, double bandwidth, double gainDb, std::span<double> out);
void bandPassCurve(std::span<const double> hz, double F, double q, std::span<double> out);

// Index of the first grid point at or above F (hz.size() when none).
int firstPointAtOrAbove(std::span<const double> hz, double F);

} // namespace curvemath
