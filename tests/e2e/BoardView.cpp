/*
 * Does arithmetic on sets of board cells and reads cells back from a screenshot by comparing
 * pixels. The functions that return a set sort it by row, then column, so two results can be
 * compared with ==. A BoardView magnifies the tiles of its sheet once, when it is built.
 * pieceCells() then asks tileAt() about one playfield cell after another and keeps those whose
 * tile index is in the piece range.
 */
#include "BoardView.h"

#include "ScreenScan.h"

#include <QStringList>
#include <algorithm>

namespace {

constexpr int sheetTilesAcross = 4;
constexpr int sheetSize = sheetTilesAcross * board::tileSize;

} // namespace

Cells sorted(Cells cells) {
    std::sort(cells.begin(), cells.end(),
              [](QPoint a, QPoint b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
    return cells;
}

Cells shifted(const Cells& cells, int columns, int rows) {
    Cells moved;
    for (const QPoint& cell : cells) {
        moved.append(cell + QPoint(columns, rows));
    }
    return sorted(moved);
}

Cells turned(const Cells& cells, QPoint centre) {
    // Rows grow downwards, so clockwise on screen takes the offset (dx, dy) to (-dy, dx).
    Cells result;
    for (const QPoint& cell : cells) {
        const QPoint offset = cell - centre;
        // About centre (8, 3), the cell (9, 3) has offset (1, 0), which becomes (0, 1): the right
        // neighbour moves below, to (8, 4).
        result.append(centre + QPoint(-offset.y(), offset.x()));
    }
    return sorted(result);
}

QString describe(const Cells& cells) {
    QStringList parts;
    for (const QPoint& cell : cells) {
        parts << QStringLiteral("(%1,%2)").arg(cell.x()).arg(cell.y());
    }
    return QStringLiteral("{") + parts.join(QLatin1Char(' ')) + QStringLiteral("}");
}

bool fitsBox(const Cells& cells, QPoint centre) {
    // An empty list fails at contains(); all_of alone would be true for it.
    return cells.contains(centre) && std::all_of(cells.begin(), cells.end(), [centre](QPoint cell) {
               return qAbs(cell.x() - centre.x()) <= 1 && qAbs(cell.y() - centre.y()) <= 1;
           });
}

bool isSquare(const Cells& cells) {
    if (cells.size() != 4) {
        return false;
    }
    const Cells inOrder = sorted(cells);
    const QPoint corner = inOrder.first();
    // Sorting puts the topmost, then leftmost cell first, so the input order does not matter.
    // Cells (4,3) (3,2) (4,2) (3,3) give corner (3,2) and match.
    return inOrder == Cells{corner, corner + QPoint(1, 0), corner + QPoint(0, 1), corner + QPoint(1, 1)};
}

TileSheet::TileSheet(const QString& path) {
    QImage loaded(path);
    // A file that does not load has size 0 x 0, so it too leaves sheet_ null.
    if (loaded.width() == sheetSize && loaded.height() == sheetSize) {
        sheet_ = loaded.convertToFormat(QImage::Format_RGB32);
    }
}

QImage TileSheet::tile(int index, int scale) const {
    // Tiles are numbered row by row: index 6 is column 2, row 1, copied from pixel (32, 16).
    return magnified(sheet_.copy((index % sheetTilesAcross) * board::tileSize,
                                 (index / sheetTilesAcross) * board::tileSize, board::tileSize,
                                 board::tileSize),
                     scale);
}

// The view keeps a reference to `screen`, not a copy, so that image must outlive it.
BoardView::BoardView(const QImage& screen, QPoint origin, const TileSheet& sheet, int scale)
    : screen_(screen), origin_(origin), scale_(scale) {
    for (int index = 0; index < sheetTilesAcross * sheetTilesAcross; ++index) {
        tiles_.append(sheet.tile(index, scale));
    }
}

int BoardView::tileAt(QPoint cell) const {
    for (int index = 0; index < tiles_.size(); ++index) {
        if (matchesAt(screen_, pixelOf(cell), tiles_[index])) {
            return index;
        }
    }
    return -1;
}

bool BoardView::isWhite(QPoint cell) const {
    const QPoint at = pixelOf(cell);
    const int size = board::tileSize * scale_;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The mask drops the alpha byte, so only the colour counts.
            if ((screen_.pixel(at.x() + x, at.y() + y) & RGB_MASK) != (qRgb(255, 255, 255) & RGB_MASK)) {
                return false;
            }
        }
    }
    return true;
}

Cells BoardView::pieceCells() const {
    Cells cells;
    // The walls are left out: rows 2 to 19 and columns 1 to 14 are read.
    for (int row = board::wallTop + 1; row < board::wallBottom; ++row) {
        for (int col = 1; col < board::columns - 1; ++col) {
            const int tile = tileAt({col, row});
            if (tile >= board::firstPieceTile && tile <= board::lastPieceTile) {
                cells.append({col, row});
            }
        }
    }
    return sorted(cells);
}
