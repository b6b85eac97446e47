/*
 * Lets a test set up cells from text pictures, run a board that draws into an in-memory image, and
 * read back cells or pixels. The sheet is loaded once, while each new game replaces the board. The
 * image and its canvas outlive the boards, so a rebuild leaves earlier drawing in place.
 */
#include "BoardFixture.h"

#include <QtGlobal>

namespace {

constexpr int pictureWidth = standardBoard.right + 1;

} // namespace

void setpicture(TDispGroup& board, int firstRow, const QStringList& rows) {
    for (int k = 0; k < rows.size(); ++k) {
        const QString& row = rows[k];
        Q_ASSERT(row.size() == pictureWidth);
        for (int c = 0; c < pictureWidth; ++c) {
            const QChar ch = row[c];
            // Any character other than '2', '#' and 'X' empties the cell.
            board.cells[firstRow + k][c] = ch == '2'                  ? cellRemoved
                                           : (ch == '#' || ch == 'X') ? cellBlock
                                                                      : cellEmpty;
        }
    }
}

QStringList picture(const TDispGroup& board, int firstRow, int count) {
    QStringList out;
    for (int r = firstRow; r < firstRow + count; ++r) {
        QString line;
        for (int c = 0; c < pictureWidth; ++c) {
            const int v = board.cells[r][c];
            // Walls and landed blocks share one value, so position decides: an 'X' written on a
            // wall cell reads back as '#'.
            line += v == cellRemoved ? '2' : v == cellBlock ? (board.iswall(c, r) ? '#' : 'X') : '.';
        }
        out << line;
    }
    return out;
}

BoardFixture::BoardFixture(std::uint32_t seed) {
    if (!sheet_.LoadFromResourceID(tileSheetResource))
        qFatal("tile sheet %d is missing", tileSheetResource);
    build(seed);
}

BoardFixture::~BoardFixture() = default;

void BoardFixture::build(std::uint32_t seed) {
    // Destroys the old board before the new one is constructed, so the two never coexist.
    board_.reset();
    board_ = std::make_unique<TDispGroup>(sheet_, standardBoard, seed);
    // Only the first build gets here, because the size comes from a board.
    if (surface_.isNull()) {
        surface_ = QImage(board_->imagewidth(), board_->imageheight(), QImage::Format_RGB32);
        surface_.fill(Qt::white);
        canvas_ = std::make_unique<TCanvas>(surface_);
    }
    board_->canvas = canvas_.get();
}

void BoardFixture::startgame(std::uint32_t seed) {
    build(seed);
    ::startgame(*board_);
}

TDiamonds& BoardFixture::place(int kind, int col, int row, int tile) {
    // The constructor takes the tile first and the kind last, unlike this method.
    board_->piece = std::make_unique<TDiamonds>(tile, col, row, kind);
    return *board_->piece;
}

TColor BoardFixture::screenAt(int col, int row) const {
    const int t = board_->tilesize;
    return canvas_->Pixels(col * t + t / 2, row * t + t / 2);
}

TColor BoardFixture::tileColour(int tile) const {
    const int t = board_->tilesize;
    // Tiles are numbered row by row: with 4 columns, tile 6 is column 2, row 1.
    return sheet_.Canvas().Pixels(tile % sheetColumns * t + t / 2, tile / sheetColumns * t + t / 2);
}

bool BoardFixture::cellBlank(int col, int row) const {
    const int t = board_->tilesize;
    for (int y = row * t; y < row * t + t; ++y)
        for (int x = col * t; x < col * t + t; ++x)
            if (canvas_->Pixels(x, y) != clWhite)
                return false;
    return true;
}
