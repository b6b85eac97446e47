#pragma once
// A deterministic player, for the robustness tests and the whole-game benchmarks alike. It plans
// each new piece on a scratch board without a canvas, using the engine's own moves: the quarter
// turns and the column that land it deep, fill rows and leave few holes. It can also play a whole
// game and record the keys it pressed before every tick; replaying the recording on a board
// built from the same seed plays the same game again without the cost of the planning.

#include "Udiamonds.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

class Player {
public:
    // Keys pressed before one tick, in order.
    using Keys = std::vector<int>;

    // Where a piece should go: quarter turns first, then the column of its box.
    struct Move {
        int turns = 0;
        int col = 0;
    };

    // Builds its scratch board from the program's tile sheet.
    Player();

    // The best move for the board's piece; among equally good ones, the first found, or the one
    // nearest column `hint` when one is given.
    [[nodiscard]] Move choose(const TDispGroup& board, std::optional<int> hint = std::nullopt);
    // The keys that make `move` from where the piece stands: turns, then steps sideways.
    [[nodiscard]] static Keys keysfor(const TDispGroup& board, Move move);

    // Plays `board` by ticks until the game is over (or `tickLimit` ticks) and returns the
    // keys pressed before each tick.
    [[nodiscard]] std::vector<Keys> play(TDispGroup& board, std::size_t tickLimit);

private:
    // The values of landing the piece after `turns` at every column it can walk to, by column
    // from the board's left wall; a column it cannot reach keeps no value.
    using Values = std::array<std::optional<int>, 16>;
    void evaluateturns(const TDispGroup& board, int turns, Values& values);
    // Walks the scratch piece one column at a time in `step`'s direction, valuing every column
    // it reaches, until it stops moving.
    void walk(const TDispGroup& board, void (TDispGroup::*step)(), Values& values);
    // How good it is to land the scratch piece from where it stands; the landing is undone.
    [[nodiscard]] int landingvalue(const TDispGroup& board);
    [[nodiscard]] int boardvalue() const;

    std::unique_ptr<TDispGroup> scratch_;
};
