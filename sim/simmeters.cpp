#include "simmeters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr char kMagic[] = "GBMAP_METERMSG__";
uint8_t toByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
// Gain reduction in dB as a meter byte.
uint8_t grByte(float db) { return uint8_t(255 - std::clamp(int(std::lround(db * 4.0f)), 0, 255)); }
} // namespace

tcSimMeters::tcSimMeters(uint32_t seed) : m_rng(seed ? seed : 1) {}

float tcSimMeters::noise()
{
    m_rng ^= m_rng << 13;
    m_rng ^= m_rng >> 17;
    m_rng ^= m_rng << 5;
    return float(m_rng & 0xFFFF) / 32767.5f - 1.0f;
}

void tcSimMeters::makePacket(uint8_t streamNumber, std::array<uint8_t, kPacketSize> &out)
{
    const double dt = 0.1;
    m_t += dt;
    // Phrases: every few seconds the music aims for a new loudness, reached smoothly.
    if (std::fmod(m_t, 3.7) < dt)
        m_target = 0.45f + 0.4f * (0.5f + 0.5f * noise());
    m_envelope += (m_target - m_envelope) * 0.15f;
    // Beat: a soft pulse at 2 Hz on top of the phrase loudness.
    const float beat = 0.08f * float(std::pow(std::max(0.0, std::sin(m_t * 2.0 * M_PI * 2.0)), 4.0));
    for (std::size_t ch = 0; ch < 2; ++ch) {
        const float want = m_envelope + beat + 0.04f * noise() + (ch ? -0.02f : 0.0f);
        m_level[ch] += (want - m_level[ch]) * 0.5f;
    }
    // Gain reduction follows the level above a threshold, per band with its own speed.
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t ch = i / 3, band = i % 3;
        const float over = std::max(0.0f, m_level[ch] - (0.45f + 0.05f * float(band)));
        m_gainReduction[i] += (over * 1.6f - m_gainReduction[i]) * (0.2f + 0.1f * float(band));
    }
    // Spectrum: a falling (pink-like) tilt scaled by the loudness, with three slowly
    // drifting resonances, smoothed over time.
    const double f1 = 60 + 40 * std::sin(m_t * 0.31), f2 = 180 + 90 * std::sin(m_t * 0.17 + 1.0),
                 f3 = 330 + 60 * std::sin(m_t * 0.23 + 2.0);
    for (std::size_t b = 0; b < kSpectrumBands; ++b) {
        const double x = double(b);
        const double tilt = 1.0 - 0.8 * x / double(kSpectrumBands);
        const double peaks = 0.25 * std::exp(-std::pow((x - f1) / 25.0, 2))
                             + 0.18 * std::exp(-std::pow((x - f2) / 35.0, 2))
                             + 0.12 * std::exp(-std::pow((x - f3) / 30.0, 2));
        const float want = float((tilt * 0.7 + peaks) * double(m_envelope + beat) + 0.02 * double(noise()));
        m_spectrum[b] += (want - m_spectrum[b]) * 0.35f;
    }

    out.fill(0);
    std::memcpy(out.data(), kMagic, 16);
    out[16] = 1;
    out[17] = streamNumber;
    // Levels: 255 is full scale. Gain reduction: 255 is none, 0.25 dB a step
    // below it (those bars hang from the top).
    out[20] = toByte(m_level[0]); // input levels
    out[22] = toByte(m_level[1]);
    out[24] = uint8_t((m_level[0] > 0.95f ? 1 : 0) | (m_level[1] > 0.95f ? 2 : 0)); // input overloads
    for (std::size_t ch = 0; ch < 2; ++ch) {
        // The expander works in the quiet passages, the de-esser on the beat.
        out[26 + ch] = grByte(std::max(0.0f, 0.5f - m_level[ch]) * 12.0f);
        out[28 + ch] = grByte(beat * 25.0f);
    }
    out[30] = grByte(std::max(0.0f, m_level[0] - 0.8f) * 20.0f); // final limiter
    for (std::size_t i = 0; i < 6; ++i) {
        out[32 + i] = grByte(m_gainReduction[i] * 12.0f);                // compressor bands
        out[38 + i] = grByte(std::max(0.0f, m_envelope - 0.4f) * 10.0f); // AGC
    }
    out[44] = toByte(m_level[0] * 0.95f); // output levels
    out[46] = toByte(m_level[1] * 0.95f);
    for (std::size_t b = 0; b < kSpectrumBands; ++b)
        out[kSpectrumFirst + b] = toByte(m_spectrum[b]);
    // The first spectrum byte is sent as it comes, odd or even, as a processor does.
    if (m_programme == Programme::Silence) {
        out[20] = out[22] = out[44] = out[46] = 0;
        out[24] = 0;
    } else if (m_programme == Programme::Overload) {
        out[44] = out[46] = 255;
    }
    out[548] = 1; // AES input valid
    out[549] = 1; // 48 kHz
}
