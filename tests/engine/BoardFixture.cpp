/*
 * Builds a standard board that paints into a memory image, and turns its cell matrix into text
 * rows and back. The constructor fixes the random seed before it creates the board, loads the tile
 * sheet, and hands the board a canvas over the image; the destructor lifts the fixed seed. Tests
 * write cells with setRows, put a piece down with place, run the board, then compare the matrix
 * through rows or the pixels sampled from cells and tiles.
 */
#include "BoardFixture.h"

#include "Random.h"

#include <QtTest>

BoardFixture::BoardFixture(std::uint32_t seed) : surface_(256, 336, QImage::Format_RGB32) {
    FixRandomize(seed);
    if (!sheet_.LoadFromResourceID(101))
        qFatal("tile sheet 101 is missing");
    surface_.fill(Qt::white);
    canvas_ = std::make_unique<TCanvas>(surface_);
    board_ = std::make_unique<TDispGroup>(sheet_, standardBoard.left, standardBoard.top, standardBoard.right,
                                          standardBoard.bottom);
    board_->canvas = canvas_.get();
}

BoardFixture::~BoardFixture() {
    FixRandomize(std::nullopt);
}

void BoardFixture::setRows(int firstRow, const QStringList& rows) {
    for (int k = 0; k < rows.size(); ++k) {
        const QString& row = rows[k];
        Q_ASSERT(row.size() == 16);
        for (int c = 0; c < 16; ++c) {
            const QChar ch = row[c];
            board_->cells[firstRow + k][c] = ch == '2'                  ? cellRemoved
                                             : (ch == '#' || ch == 'X') ? cellBlock
                                                                        : cellEmpty;
        }
    }
}

QStringList BoardFixture::rows(int firstRow, int count) const {
    QStringList out;
    for (int r = firstRow; r < firstRow + count; ++r) {
        QString line;
        for (int c = 0; c < 16; ++c) {
            const int v = board_->cells[r][c];
            // Walls and landed blocks share one cell value, so only the position, through iswall,
            // tells '#' from 'X'.
            line += v == cellRemoved ? '2' : v == cellBlock ? (board_->iswall(c, r) ? '#' : 'X') : '.';
        }
        out << line;
    }
    return out;
}

TDiamonds& BoardFixture::place(int kind, int col, int row, int tile) {
    board_->piece = std::make_unique<TDiamonds>(tile, col, row, kind);
    return *board_->piece;
}

TColor BoardFixture::screenAt(int col, int row) const {
    return canvas_->Pixels(col * 16 + 8, row * 16 + 8);
}

TColor BoardFixture::tileColour(int tile) const {
    // The sheet has four tiles to a row: tile 6 is column 2 of row 1, so its centre is (40, 24).
    return sheet_.Canvas().Pixels(tile % 4 * 16 + 8, tile / 4 * 16 + 8);
}

bool BoardFixture::cellBlank(int col, int row) const {
    for (int y = row * 16; y < row * 16 + 16; ++y)
        for (int x = col * 16; x < col * 16 + 16; ++x)
            if (canvas_->Pixels(x, y) != clWhite)
                return false;
    return true;
}
