#include "BenchBoard.h"

namespace {

// Rows 12..19: 78 of 112 playfield cells (70%) landed, every row with a gap.
constexpr int firstFilledRow = 12;
const QStringList filledRows{
    "#....X...X.....#", "#X..XX.X.XXX.X.#", "#XX.XXXX.XXX.XX#", "#XXX..XXX..XXXX#",
    "#.XXX.XXXX.X.XX#", "#XXXXX.XXX.XXX.#", "#XXXXXXXXXXXX.X#", "#XXXX.XXXXXXXXX#",
};

// A T piece in sky blue, a few rows below the spawn, with room to fall.
constexpr int fallKind = 4;
constexpr int fallTile = 4;
constexpr int fallCol = 6;
constexpr int fallRow = 4;
constexpr int midgameScore = 1230;

} // namespace

void BenchBoard::newgame() {
    fixture_.startgame(seed); // the seed is fixed, so every new board sees the same pieces
    board().setrunning(false); // ticks come from the benchmark, never from the timer
}

void BenchBoard::midgame() {
    newgame();
    fixture_.setRows(firstFilledRow, filledRows);
    board().score = midgameScore;
    resetpiece();
    board().drawcells(tileBlock);
    board().drawpiece();
}

void BenchBoard::resetpiece() {
    TDiamonds& piece = *board().piece;
    piece.kind = fallKind;
    piece.loadshape();
    piece.tile = fallTile;
    piece.col = fallCol;
    piece.row = fallRow;
    piece.state = 1;
}
