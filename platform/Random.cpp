#include "Random.h"

#include <chrono>

// A 32-bit linear congruential sequence; Random takes the high bits of seed * n.

void TRandom::Randomize() {
    if (fixedSeed_) {
        seed_ = *fixedSeed_;
        return;
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    seed_ = static_cast<std::uint32_t>(now ^ (now >> 32));
}

int TRandom::Random(int n) {
    seed_ = seed_ * 134775813u + 1u;
    if (n < 1)
        return 0;
    return static_cast<int>((static_cast<std::uint64_t>(seed_) * static_cast<std::uint32_t>(n)) >> 32);
}
