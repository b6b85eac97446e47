#pragma once
// A random sequence owned by whoever plays it: each board has its own, so building one board
// never disturbs another's pieces.

#include <cstdint>
#include <optional>

class TRandom {
public:
    // A sequence that Randomize seeds from the clock, or from `fixedSeed` when one is given,
    // so that a test or a replay sees the same pieces every time.
    explicit TRandom(std::optional<std::uint32_t> fixedSeed = std::nullopt) : fixedSeed_(fixedSeed) {}

    // Seeds the sequence from the clock, or from the fixed seed.
    void Randomize();
    // A uniform integer in 0..n-1; 0 when n < 1.
    [[nodiscard]] int Random(int n);

private:
    std::uint32_t seed_ = 0;
    std::optional<std::uint32_t> fixedSeed_;
};
