#pragma once
// A standard board (left 1, top 2, right 15, bottom 20) drawing on an off-screen 256 x 336
// surface, as the main window builds it, with a fixed random seed so that every run does the
// same work.

#include "Bitmap.h"
#include "Udiamonds.h"

#include <QImage>
#include <memory>

class BenchBoard {
public:
    static constexpr std::uint32_t seed = 20260101;

    BenchBoard();
    ~BenchBoard();
    BenchBoard(const BenchBoard&) = delete;
    BenchBoard& operator=(const BenchBoard&) = delete;

    [[nodiscard]] TDispGroup& board() { return *board_; }
    [[nodiscard]] TCanvas& canvas() { return *canvas_; }
    [[nodiscard]] const QImage& surface() const { return surface_; }
    [[nodiscard]] const TBitmap& sheet() const { return sheet_; }

    // A fresh board on a blank surface, drawn as a new game starts: walls, score and piece.
    void newgame();
    // The lower eight playfield rows about 70% full without a full row, a score in the
    // thousands, and a piece falling in the upper part of the well, all drawn.
    void midgame();
    // Puts the falling piece back where midgame() left it, so each tick does the same work.
    void resetpiece();

private:
    TBitmap sheet_;
    QImage surface_;
    std::unique_ptr<TCanvas> canvas_;
    std::unique_ptr<TDispGroup> board_;
};
