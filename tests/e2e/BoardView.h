#pragma once
// The game's board as it shows on a screenshot: the image's top-left pixel is the origin of
// cell (0, 0), and cell (c, r) covers the 16 x 16 square at origin + (16 c, 16 r). Cells are
// read by exact comparison with the squares of the tile sheet. On a screen of device pixel
// ratio `scale` every length is `scale` times longer and every sheet pixel an exact
// `scale` x `scale` block.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>

namespace board {
constexpr int tileSize = 16;
constexpr int columns = 16;    // walls in columns 0 and 15
constexpr int rows = 21;       // row 0 holds the score, walls in rows 1 and 20
constexpr int wallTop = 1;     // the top wall row
constexpr int wallBottom = 20; // the floor row
constexpr int wallTile = 0;
constexpr int firstPieceTile = 4;
constexpr int lastPieceTile = 14;
constexpr QPoint spawnCentre{8, 3}; // the centre cell of a new piece's 3 x 3 box
constexpr int imageWidth = columns * tileSize;
constexpr int imageHeight = rows * tileSize;
} // namespace board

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
    // Loads the 64 x 64 sheet of 16 x 16 tiles; isNull() when that fails.
    explicit TileSheet(const QString& path);
    [[nodiscard]] bool isNull() const { return sheet_.isNull(); }
    // Tile `index`, each pixel magnified to a `scale` x `scale` block.
    [[nodiscard]] QImage tile(int index, int scale = 1) const;

private:
    QImage sheet_;
};

class BoardView {
public:
    BoardView(const QImage& screen, QPoint origin, const TileSheet& sheet, int scale = 1);

    [[nodiscard]] QPoint pixelOf(QPoint cell) const { return origin_ + cell * board::tileSize * scale_; }
    // The tile the cell shows exactly, or -1.
    [[nodiscard]] int tileAt(QPoint cell) const;
    [[nodiscard]] bool isWhite(QPoint cell) const;
    // The playfield cells that show a falling piece's tile (4..14).
    [[nodiscard]] Cells pieceCells() const;

private:
    const QImage& screen_;
    QPoint origin_;
    int scale_;
    QList<QImage> tiles_; // the sheet's tiles at this scale
};
