#pragma once
// The program's one random sequence.

#include <cstdint>
#include <optional>

// Seeds the sequence from the clock, or from the fixed seed while one is set.
void Randomize();
// A uniform integer in 0..n-1; 0 when n < 1.
[[nodiscard]] int Random(int n);
// Makes every later Randomize start from `seed` (or from the clock again with nullopt),
// so that tests and replays see the same pieces every time.
void FixRandomize(std::optional<std::uint32_t> seed);
