#pragma once
// A standard board drawing on an off-screen surface of the board's image size, with a fixed
// random seed, and helpers that read and write the cells as pictures: '#' a wall cell, 'X' a
// landed block (both value 1), '2' a removed-row cell, '.' empty.

#include "Bitmap.h"
#include "Udiamonds.h"

#include <QImage>
#include <QStringList>
#include <cstdint>
#include <memory>

// Writes whole matrix rows from `firstRow` on, one 16-character picture per row.
void setpicture(TDispGroup& board, int firstRow, const QStringList& rows);
// The same rows read back as pictures.
[[nodiscard]] QStringList picture(const TDispGroup& board, int firstRow, int count);

class BoardFixture {
public:
    // A board built from `seed` on a white surface, not yet started: nothing drawn, timer off.
    explicit BoardFixture(std::uint32_t seed = 1);
    ~BoardFixture();
    BoardFixture(const BoardFixture&) = delete;
    BoardFixture& operator=(const BoardFixture&) = delete;

    TDispGroup& board() { return *board_; }
    const TDispGroup& board() const { return *board_; }
    TDispGroup* operator->() { return board_.get(); }
    TCanvas& canvas() { return *canvas_; }
    QImage& surface() { return surface_; }
    const QImage& surface() const { return surface_; }
    const TBitmap& sheet() const { return sheet_; }

    // Replaces the board by a new one from `seed` and starts it as the main window starts a game.
    void startgame(std::uint32_t seed);

    void setRows(int firstRow, const QStringList& rows) { setpicture(*board_, firstRow, rows); }
    [[nodiscard]] QStringList rows(int firstRow, int count) const { return picture(*board_, firstRow, count); }
    // Replaces the current piece by one of `kind` at (col, row).
    TDiamonds& place(int kind, int col, int row, int tile = firstPieceTile);

    // The colour on screen at the centre of a cell, and at the centre of a sheet tile.
    [[nodiscard]] TColor screenAt(int col, int row) const;
    [[nodiscard]] TColor tileColour(int tile) const;
    // True when every pixel of the cell's square is white.
    [[nodiscard]] bool cellBlank(int col, int row) const;

private:
    void build(std::uint32_t seed);

    TBitmap sheet_;
    QImage surface_;
    std::unique_ptr<TCanvas> canvas_;
    std::unique_ptr<TDispGroup> board_;
};
