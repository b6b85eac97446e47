#pragma once
// A standard board (left 1, top 2, right 15, bottom 20) drawing on an off-screen 256 x 336
// surface, with a fixed random seed, and helpers that read and write the cells as pictures:
// '#' a wall cell, 'X' a landed block (both value 1), '2' a removed-row cell, '.' empty.

#include "Bitmap.h"
#include "Udiamonds.h"

#include <QImage>
#include <QStringList>
#include <memory>

class BoardFixture {
public:
    explicit BoardFixture(std::uint32_t seed = 1);
    ~BoardFixture();

    TDispGroup& board() { return *board_; }
    TDispGroup* operator->() { return board_.get(); }
    TCanvas& canvas() { return *canvas_; }
    QImage& surface() { return surface_; }
    const TBitmap& sheet() const { return sheet_; }

    // Writes whole matrix rows from `firstRow` on, one 16-character string per row.
    void setRows(int firstRow, const QStringList& rows);
    // The same rows read back as pictures.
    [[nodiscard]] QStringList rows(int firstRow, int count) const;
    // Replaces the current piece by one of `kind` at (col, row).
    TDiamonds& place(int kind, int col, int row, int tile = firstPieceTile);

    // The colour on screen at the centre of a cell, and at the centre of a sheet tile.
    [[nodiscard]] TColor screenAt(int col, int row) const;
    [[nodiscard]] TColor tileColour(int tile) const;
    // True when every pixel of the cell's square is white.
    [[nodiscard]] bool cellBlank(int col, int row) const;

private:
    TBitmap sheet_;
    QImage surface_;
    std::unique_ptr<TCanvas> canvas_;
    std::unique_ptr<TDispGroup> board_;
};
