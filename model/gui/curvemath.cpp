// Response formulas of the curve editors, in double precision.
#include "curvemath.h"

#include <cmath>
#include <cstddef>

namespace curvemath {

void frequencyGrid(std::span<double> hz)
{
    const std::size_t n = hz.size();
    if (n == 0)
        return;
    if (n == 1) {
        hz[0] = kGridLowHz;
        return;
    }
    const float step = float(kLn1000 / double(n - 1));
    for (std::size_t k = 0; k < n; ++k)
        hz[k] = kGridLowHz * std::exp(double(k) * double(step));
}

namespace {

// 20 log10(1 / sqrt(x^4 + c x^2 + 1)), written as -10 log10(...).
inline double secondOrderDb(double x)
{
    const double x2 = x * x;
    return -10.0 * std::log10(x2 * x2 + kFilterX2 * x2 + 1.0);
}

// Peaking section at frequency ratio r with sharpness q and linear gain a1 + 1.
// With phi = atan(-t) and m = 1 / sqrt(1 + t^2): m cos(phi) = 1 / (1 + t^2) and
// m sin(phi) = -t / (1 + t^2), so the section needs no trigonometry.
inline double peakingCore(double r, double q, double a1)
{
    const double t = q * (r - 1.0 / r);
    const double s = 1.0 / (1.0 + t * t);
    const double re = 1.0 + a1 * s;
    const double im = -a1 * t * s;
    return 10.0 * std::log10(re * re + im * im);
}

} // namespace

double highPassDb(double f, double F) { return secondOrderDb(kHpfScale * F / f); }

double lowPassDb(double f, double F) { return secondOrderDb(f / (kLpfScale * F)); }

double peakingDb(double f, double F, double q, double gainDb)
{
    return peakingCore(f / F, q, std::exp(gainDb * kLn10 / 20.0) - 1.0);
}

double eqBandDb(double f, double F, double bandwidth, double gainDb)
{
    double q = 1.0 / bandwidth;
    if (gainDb < 0.0)
        q *= std::exp(gainDb * kLn10 / 20.0);
    return peakingDb(f, F, q, gainDb);
}

double bandPassDb(double f, double F, double q)
{
    const double r = f / F;
    const double t = q * (r - 1.0 / r);
    return -10.0 * std::log10(1.0 + t * t);
}

int firstPointAtOrAbove(std::span<const double> hz, double F)
{
    for (std::size_t k = 0; k < hz.size(); ++k)
        if (hz[k] >= F)
            return int(k);
    return int(hz.size());
}

void highPassCurve(std::span<const double> hz, double F, std::span<double> out)
{
    for (std::size_t k = 0; k < hz.size(); ++k)
        out[k] = highPassDb(hz[k], F);
}

void lowPassCurve(std::span<const double> hz, double F, std::span<double> out)
{
    for (std::size_t k = 0; k < hz.size(); ++k)
        out[k] = lowPassDb(hz[k], F);
}

void notchCurve(std::span<const double> hz, double F, std::span<double> out)
{
    const double a1 = std::exp(kNotchDb * kLn10 / 20.0) - 1.0;
    for (std::size_t k = 0; k < hz.size(); ++k)
        out[k] = peakingCore(hz[k] / F, kNotchQ, a1);
    // The grid rarely meets F exactly; the nearest point above shows the full depth.
    const int at = firstPointAtOrAbove(hz, F);
    if (at < int(out.size()))
        out[std::size_t(at)] = kNotchDb;
}

void eqBandCurve(std::span<const double> hz, double F, double bandwidth, double gainDb, std::span<double> out)
{
    // The section's constants once per curve, not per point.
    const double a = std::exp(gainDb * kLn10 / 20.0);
    const double q = gainDb < 0.0 ? a / bandwidth : 1.0 / bandwidth;
    for (std::size_t k = 0; k < hz.size(); ++k)
        out[k] = peakingCore(hz[k] / F, q, a - 1.0);
}

void bandPassCurve(std::span<const double> hz, double F, double q, std::span<double> out)
{
    for (std::size_t k = 0; k < hz.size(); ++k)
        out[k] = bandPassDb(hz[k], F, q);
}

} // namespace curvemath
