#pragma once
// A deterministic player for whole-game benchmarks. It plans each new piece on a scratch
// board without a canvas, using the engine's own moves, and records the keys it would press
// before every tick. Replaying the recording on a board built from the same seed plays the
// same game again without the cost of the planning.

#include "Udiamonds.h"

#include <vector>

class TBitmap;

class Player {
public:
    // Keys pressed before one tick, in order.
    using Keys = std::vector<int>;

    // Builds its scratch board from `sheet`. Build the player before the board it plays:
    // every new board restarts the random sequence from the fixed seed.
    explicit Player(const TBitmap& sheet);

    // Plays `board` by ticks until the game is over (or `tickLimit` ticks) and returns the
    // keys pressed before each tick.
    [[nodiscard]] std::vector<Keys> play(TDispGroup& board, std::size_t tickLimit);

private:
    struct Move {
        int turns = 0;
        int col = 0;
    };

    [[nodiscard]] Keys plan(const TDispGroup& board);
    // How good landing the piece after `move` would be; false when the move cannot be made.
    [[nodiscard]] bool evaluate(const TDispGroup& board, Move move, int& value);
    [[nodiscard]] int boardvalue() const;

    TDispGroup scratch_;
};
