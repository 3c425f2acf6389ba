#pragma once
// tcSimMeters: makes the simulated processor's meter packets: levels, gain reduction and
// a spectrum that move like programme material (smooth, phrase-like), not like noise.
// Owner: tcSimServer. Thread: the simulator's main thread. Deterministic for a seed.

#include <array>
#include <cstdint>

class tcSimMeters
{
public:
    static constexpr std::size_t kPacketSize = 550;
    static constexpr std::size_t kSpectrumFirst = 48;
    static constexpr std::size_t kSpectrumBands = 500; // bytes 48..547

    explicit tcSimMeters(uint32_t seed = 1);

    // What the levels show: music, nothing at all, or outputs pinned at full scale.
    enum class Programme { Music, Silence, Overload };
    void setProgramme(Programme p) { m_programme = p; }

    // Advances the signal by one tick (100 ms) and writes a whole packet with the given
    // stream number.
    void makePacket(uint8_t streamNumber, std::array<uint8_t, kPacketSize> &out);

private:
    float noise(); // uniform in [-1, 1]
    uint32_t m_rng;
    Programme m_programme = Programme::Music;
    double m_t = 0.0;        // seconds
    float m_envelope = 0.5f; // slow loudness of the "music", 0..1
    float m_target = 0.6f;
    std::array<float, 2> m_level{};         // per channel, 0..1
    std::array<float, 6> m_gainReduction{}; // 2 channels x 3 bands, 0..1
    std::array<float, kSpectrumBands> m_spectrum{};
};
