#include "BenchBoard.h"

#include "Random.h"

#include <QtGlobal>
#include <array>
#include <string_view>

namespace {

constexpr int sheetResource = 101;
constexpr int surfaceWidth = 256;
constexpr int surfaceHeight = 336;

// Rows 12..19: 78 of 112 playfield cells (70%) landed, every row with a gap.
constexpr int firstFilledRow = 12;
constexpr std::array<std::string_view, 8> filledRows{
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

BenchBoard::BenchBoard() : surface_(surfaceWidth, surfaceHeight, QImage::Format_RGB32) {
    FixRandomize(seed);
    if (!sheet_.LoadFromResourceID(sheetResource))
        qFatal("tile sheet %d is missing", sheetResource);
    canvas_ = std::make_unique<TCanvas>(surface_);
    newgame();
}

BenchBoard::~BenchBoard() {
    FixRandomize(std::nullopt);
}

void BenchBoard::newgame() {
    board_.reset(); // the seed is fixed, so every new board sees the same pieces
    board_ = std::make_unique<TDispGroup>(sheet_, standardBoard.left, standardBoard.top, standardBoard.right,
                                          standardBoard.bottom);
    board_->canvas = canvas_.get();
    surface_.fill(Qt::white);
    board_->drawwalls();
    board_->drawcells(tileBlock);
    board_->drawpiece();
}

void BenchBoard::midgame() {
    newgame();
    for (std::size_t k = 0; k < filledRows.size(); ++k)
        for (std::size_t c = 0; c < filledRows[k].size(); ++c)
            board_->cells[firstFilledRow + k][c] = filledRows[k][c] == '.' ? cellEmpty : cellBlock;
    board_->score = midgameScore;
    resetpiece();
    board_->drawcells(tileBlock);
    board_->drawpiece();
}

void BenchBoard::resetpiece() {
    TDiamonds& piece = *board_->piece;
    piece.kind = fallKind;
    piece.loadshape();
    piece.tile = fallTile;
    piece.col = fallCol;
    piece.row = fallRow;
    piece.state = 1;
}
