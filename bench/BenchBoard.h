#pragma once
// The standard board of the tests' fixture, started as the main window starts a game, with a
// fixed seed so that every run does the same work, and a mid-game position to tick through.

#include "BoardFixture.h"

class BenchBoard {
public:
    static constexpr std::uint32_t seed = 20260101;

    BenchBoard() { newgame(); }

    [[nodiscard]] TDispGroup& board() { return fixture_.board(); }
    [[nodiscard]] TCanvas& canvas() { return fixture_.canvas(); }
    [[nodiscard]] const QImage& surface() const { return fixture_.surface(); }
    [[nodiscard]] const TBitmap& sheet() const { return fixture_.sheet(); }

    // A fresh board on a blank surface, drawn as a new game starts: walls, score and piece.
    void newgame();
    // The lower eight playfield rows about 70% full without a full row, a score in the
    // thousands, and a piece falling in the upper part of the well, all drawn.
    void midgame();
    // Puts the falling piece back where midgame() left it, so each tick does the same work.
    void resetpiece();

private:
    BoardFixture fixture_{seed};
};
