/*
 * Compares a drawn surface with the state of a board, cell by cell and pixel by pixel, and
 * describes the first difference in words. playfieldfault() works out which tile each playfield
 * cell should show, or none, then has showsTile() or showsBlank() check that square. Cells outside
 * the playfield are not compared.
 */
#include "ScreenCheck.h"

#include "Bitmap.h"

#include <QColor>

namespace {

// The grid's pen, $00BBGGRR 0xFFF0F0.
const QRgb gridRgb = qRgb(0xF0, 0xF0, 0xFF);
const QRgb whiteRgb = qRgb(0xFF, 0xFF, 0xFF);

enum class Look { tile, blank };

std::string where(int col, int row) {
    return " at (col " + std::to_string(col) + ", row " + std::to_string(row) + ")";
}

// True when the cell's square shows `tile` of the sheet, pixel for pixel.
bool showsTile(const QImage& surface, const QImage& sheet, int tile, int col, int row, int t) {
    // The sheet is laid out row by row. With 4 columns and 16-pixel tiles, tile 6 would start at x
    // = 6 % 4 * 16 = 32, y = 6 / 4 * 16 = 16.
    const int sx = tile % sheetColumns * t;
    const int sy = tile / sheetColumns * t;
    for (int y = 0; y < t; ++y)
        for (int x = 0; x < t; ++x)
            if (surface.pixel(col * t + x, row * t + y) != sheet.pixel(sx + x, sy + y))
                return false;
    return true;
}

// True when the cell's square is white, with the grid's colour on its first pixel row and column
// when `grid` is set.
bool showsBlank(const QImage& surface, int col, int row, int t, bool grid) {
    for (int y = 0; y < t; ++y)
        for (int x = 0; x < t; ++x) {
            // Only the top and left edges carry the line; the right and bottom ones belong to the
            // neighbouring cells.
            const QRgb want = grid && (x == 0 || y == 0) ? gridRgb : whiteRgb;
            if (surface.pixel(col * t + x, row * t + y) != want)
                return false;
        }
    return true;
}

} // namespace

std::string playfieldfault(const QImage& surface, const TDispGroup& board, PlayfieldLook look) {
    const int t = board.tilesize;
    const QImage sheet = board.picture->Bitmap().Image().convertToFormat(QImage::Format_RGB32);
    // Checked before any pixel is read, since pixel() must not be asked for a position outside the
    // image.
    if (surface.width() < board.imagewidth() || surface.height() < board.imageheight())
        return "the surface is smaller than the board";
    // A tile number for each cell the piece covers, -1 elsewhere, so the loop below can look the
    // piece up by cell.
    std::vector<std::vector<int>> pieceTile(board.cells.size(), std::vector<int>(board.cells[0].size(), -1));
    if (look.pieceShown)
        for (const TMaskCell& cell : board.piece->filledcells())
            pieceTile[cell.row][cell.col] = board.piece->tile;
    for (int r = board.top; r < board.bottom; ++r)
        for (int c = board.left; c < board.right; ++c) {
            const int value = board.cells[r][c];
            // The piece comes first, then a landed block, then a removed cell in the top row.
            // Whatever is left at -1 must be blank.
            int tile = pieceTile[r][c];
            if (tile < 0 && value == cellBlock)
                tile = tileBlock;
            if (tile < 0 && value == cellRemoved && r == board.top)
                tile = tileRemoved;
            if (tile >= 0 && !showsTile(surface, sheet, tile, c, r, t))
                return "tile " + std::to_string(tile) + " not shown" + where(c, r);
            if (tile < 0 && !showsBlank(surface, c, r, t, look.gridLines))
                return std::string(look.gridLines ? "empty cell not blank with its grid lines"
                                                  : "empty cell not blank") +
                       where(c, r);
        }
    return {};
}
