#include "Random.h"

#include <chrono>

namespace {

// A 32-bit linear congruential sequence; Random takes the high bits of seed * n.
std::uint32_t randSeed = 0;
std::optional<std::uint32_t> fixedSeed;

} // namespace

void FixRandomize(std::optional<std::uint32_t> seed) { fixedSeed = seed; }

void Randomize() {
    if (fixedSeed) {
        randSeed = *fixedSeed;
        return;
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    randSeed = static_cast<std::uint32_t>(now ^ (now >> 32));
}

int Random(int n) {
    randSeed = randSeed * 134775813u + 1u;
    if (n < 1)
        return 0;
    return static_cast<int>((static_cast<std::uint64_t>(randSeed) * static_cast<std::uint32_t>(n)) >> 32);
}
