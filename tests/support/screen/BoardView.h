#pragma once
// The game's board as it shows on a screenshot, with its facts taken from the engine: the
// image's top-left pixel is the origin of cell (0, 0), and cell (c, r) covers the tile square at
// origin + tile size * (c, r). Cells are read by exact comparison with the squares of the
// program's own tile sheet. On a screen of device pixel ratio `scale` every length is `scale`
// times longer and every sheet pixel an exact `scale` x `scale` block.

#include "Udiamonds.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

namespace board {
constexpr int tileSize = standardTileSize;
constexpr int columns = standardBoard.right + 1; // walls in the first and the last
constexpr int rows = standardBoard.bottom + 1;   // row 0 holds the score
constexpr int wallLeft = standardBoard.left - 1;
constexpr int wallRight = standardBoard.right;
constexpr int wallTop = standardBoard.top - 1;
constexpr int wallBottom = standardBoard.bottom;
// The centre cell of a new piece's 3 x 3 box, whose top-left cell the board puts at
// ((left + right) / 2 - 1, top).
constexpr QPoint spawnCentre{(standardBoard.left + standardBoard.right) / 2, standardBoard.top + 1};
constexpr int imageWidth = standardBoard.imagewidth(tileSize);
constexpr int imageHeight = standardBoard.imageheight(tileSize);

[[nodiscard]] constexpr bool isWall(int col, int row) {
    return col == wallLeft || col == wallRight || row == wallTop || row == wallBottom;
}
[[nodiscard]] constexpr bool isPlayfield(int col, int row) {
    return col > wallLeft && col < wallRight && row > wallTop && row < wallBottom;
}
// Where "失败!" is written on the board (its top-left corner at (112 - w, 160), w half the width
// of "失败"): the cells of the band its 20 points cover in any font, and the least pure black ink
// its three characters leave at scale 1. No tile has any pure black.
inline const QRect lostTextCells(2, 10, 11, 3);
constexpr int lostTextInk = 60;
} // namespace board

// The pure black pixels of `area` of `screen`: the ink of the board's texts.
[[nodiscard]] int blackIn(const QImage& screen, const QRect& area);

// Board cells as (column, row) points, kept sorted by row, then column.
using Cells = QList<QPoint>;
[[nodiscard]] Cells sorted(Cells cells);
[[nodiscard]] Cells shifted(const Cells& cells, int columns, int rows);
// The cells turned a quarter turn clockwise on screen about `centre`.
[[nodiscard]] Cells turned(const Cells& cells, QPoint centre);
[[nodiscard]] QString describe(const Cells& cells);
// True when `centre` is one of the cells and all of them lie in the 3 x 3 box around it.
[[nodiscard]] bool fitsBox(const Cells& cells, QPoint centre);
// True for the four cells of a 2 x 2 square.
[[nodiscard]] bool isSquare(const Cells& cells);

class TileSheet {
public:
    // The sheet compiled into the program (bitmap resource tileSheetResource).
    TileSheet();
    // The sheet from an image file; isNull() when it is not a sheet of the standard size.
    explicit TileSheet(const QString& path);
    [[nodiscard]] bool isNull() const { return sheet_.isNull(); }
    // Tile `index`, each pixel magnified to a `scale` x `scale` block.
    [[nodiscard]] QImage tile(int index, int scale = 1) const;
    [[nodiscard]] const QImage& image() const { return sheet_; }

private:
    void take(const QImage& loaded);

    QImage sheet_;
};

// Empty when every pixel of `area` of `screen` is white or one of the sheet's colours, as tiles
// magnified pixel by pixel to any size leave them; otherwise the first pixel that blends them.
// `seen`, when given, is set to the number of colours the area holds.
[[nodiscard]] QString blendedPixel(const QImage& screen, const QRect& area, const TileSheet& sheet,
                                   int* seen = nullptr);

// Where the board's cell (0, 0) lies on `screen`: found by its first wall tile inside `area`,
// drawn at `scale`. Empty when no wall tile shows there.
[[nodiscard]] std::optional<QPoint> findBoard(const QImage& screen, const QRect& area, const TileSheet& sheet,
                                              int scale = 1);

class BoardView {
public:
    BoardView(const QImage& screen, QPoint origin, const TileSheet& sheet, int scale = 1);

    [[nodiscard]] QPoint pixelOf(QPoint cell) const { return origin_ + cell * board::tileSize * scale_; }
    // The tile the cell shows exactly, or -1.
    [[nodiscard]] int tileAt(QPoint cell) const;
    [[nodiscard]] bool isWhite(QPoint cell) const;
    // The playfield cells that show a falling piece's tile.
    [[nodiscard]] Cells pieceCells() const;
    // Empty when the playfield shows exactly `piece` in tile `tile` and white everywhere else,
    // otherwise the first cell that differs and what it shows.
    [[nodiscard]] QString playfieldMismatch(const Cells& piece, int tile) const;
    // Empty when every wall cell shows the wall tile, otherwise the first that does not.
    [[nodiscard]] QString wallMismatch() const;
    // Empty when every playfield cell outside `skipped` shows a landed block, the red of a removed
    // row, white or, where `pieceShows`, a falling piece's tile; otherwise the first that does not.
    [[nodiscard]] QString wellMismatch(bool pieceShows, const QRect& skipped = {}) const;
    // True when "失败!" shows in its place on the board.
    [[nodiscard]] bool showsLostText() const;

private:
    const QImage& screen_;
    QPoint origin_;
    int scale_;
    QList<QImage> tiles_; // the sheet's tiles at this scale
};
