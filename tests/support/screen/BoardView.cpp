/*
 * Reads the state of a game board out of a screenshot by comparing pixels with tiles cut from a
 * sheet. A TileSheet has to be loaded first; findBoard then looks for its wall tile to get the
 * board's origin, and a BoardView built from that origin turns cells into pixel squares and names
 * the tile each one shows. The mismatch methods build on tileAt and isWhite and return a message
 * for the first wrong cell, or an empty string. The free functions on Cells produce sorted lists,
 * so that expected and seen shapes can be compared with ==.
 */
#include "BoardView.h"

#include "ScreenScan.h"

#include <QColor>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace {

constexpr int sheetSize = sheetColumns * board::tileSize;

} // namespace

// Takes its list by value, so the caller's own order stays as it was. Duplicates are kept.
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

// With centre (5,5), the cell (6,5) to its right has offset (1,0), which becomes (0,1): the cell
// (5,6) below. Turning changes which cell comes first by row, hence the sort at the end.
Cells turned(const Cells& cells, QPoint centre) {
    // Rows grow downwards, so clockwise on screen takes the offset (dx, dy) to (-dy, dx).
    Cells result;
    for (const QPoint& cell : cells) {
        const QPoint offset = cell - centre;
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

// The test for `centre` also makes an empty list fail, which all_of alone would accept.
bool fitsBox(const Cells& cells, QPoint centre) {
    return cells.contains(centre) && std::all_of(cells.begin(), cells.end(), [centre](QPoint cell) {
               return qAbs(cell.x() - centre.x()) <= 1 && qAbs(cell.y() - centre.y()) <= 1;
           });
}

bool isSquare(const Cells& cells) {
    if (cells.size() != 4) {
        return false;
    }
    // Once sorted, the first cell can only be the top-left corner, and the other three must follow
    // in row order. A list with a duplicate cell cannot equal these four distinct ones.
    const Cells inOrder = sorted(cells);
    const QPoint corner = inOrder.first();
    return inOrder == Cells{corner, corner + QPoint(1, 0), corner + QPoint(0, 1), corner + QPoint(1, 1)};
}

// `area` is not clipped here, so it must lie within the screen. The mask leaves alpha out of the
// comparison.
int blackIn(const QImage& screen, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += (screen.pixel(x, y) & RGB_MASK) == (qRgb(0, 0, 0) & RGB_MASK) ? 1 : 0;
        }
    }
    return count;
}

TileSheet::TileSheet() {
    take(QImage(QStringLiteral(":/bitmap/%1").arg(tileSheetResource)));
}

TileSheet::TileSheet(const QString& path) {
    take(QImage(path));
}

// An image that failed to load has width 0 and is turned away like one of the wrong size; sheet_
// then stays null, which is what isNull() reports.
void TileSheet::take(const QImage& loaded) {
    if (loaded.width() == sheetSize && loaded.height() == sheetSize) {
        sheet_ = loaded.convertToFormat(QImage::Format_RGB32);
    }
}

// Tiles are numbered row by row: index sheetColumns is the first tile of the second row.
QImage TileSheet::tile(int index, int scale) const {
    return magnified(sheet_.copy((index % sheetColumns) * board::tileSize,
                                 (index / sheetColumns) * board::tileSize, board::tileSize, board::tileSize),
                     scale);
}

QString blendedPixel(const QImage& screen, const QRect& area, const TileSheet& sheet, int* seen) {
    // White is allowed besides the sheet's colours because empty cells show it.
    QSet<QRgb> colours{qRgb(255, 255, 255) & RGB_MASK};
    for (int y = 0; y < sheet.image().height(); ++y) {
        for (int x = 0; x < sheet.image().width(); ++x) {
            colours.insert(sheet.image().pixel(x, y) & RGB_MASK);
        }
    }
    const QRect inside = area & screen.rect();
    QSet<QRgb> found;
    QString blended;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = screen.pixel(x, y) & RGB_MASK;
            found.insert(pixel);
            // Only the first blended pixel is described, but the scan runs on to the end so that
            // `seen` counts the colours of the whole area.
            if (blended.isEmpty() && !colours.contains(pixel)) {
                blended = QStringLiteral("pixel %1,%2 is %3, no colour of the tiles").arg(x).arg(y).arg(QColor(pixel).name());
            }
        }
    }
    if (seen) {
        *seen = int(found.size());
    }
    return blended;
}

std::optional<QPoint> findBoard(const QImage& screen, const QRect& area, const TileSheet& sheet, int scale) {
    // Scanning rows top to bottom, the first wall square found is cell (wallLeft, wallTop).
    const std::optional<QPoint> topLeftWall = findPattern(screen, sheet.tile(tileWall, scale), area);
    if (!topLeftWall) {
        return std::nullopt;
    }
    // Steps back from the wall tile to cell (0, 0). This holds only if `area` takes in the board's
    // top-left wall cell; otherwise a later wall cell is found first and the origin comes out
    // shifted.
    return *topLeftWall - QPoint(board::wallLeft, board::wallTop) * board::tileSize * scale;
}

// screen_ is a reference, so the screenshot must outlive the view. The sheet is needed only during
// construction, as the tiles are cut and magnified here once.
BoardView::BoardView(const QImage& screen, QPoint origin, const TileSheet& sheet, int scale)
    : screen_(screen), origin_(origin), scale_(scale) {
    for (int index = 0; index < standardTileCount; ++index) {
        tiles_.append(sheet.tile(index, scale));
    }
}

// A tile's position in tiles_ is its number. If two tiles look alike the lower number wins, and a
// cell reaching past the screenshot gives -1 because matchesAt rejects it.
int BoardView::tileAt(QPoint cell) const {
    for (int index = 0; index < tiles_.size(); ++index) {
        if (matchesAt(screen_, pixelOf(cell), tiles_[index])) {
            return index;
        }
    }
    return -1;
}

// Reads pixels without a bounds check, so the whole cell must lie on the screenshot.
bool BoardView::isWhite(QPoint cell) const {
    const QPoint at = pixelOf(cell);
    const int size = board::tileSize * scale_;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if ((screen_.pixel(at.x() + x, at.y() + y) & RGB_MASK) != (qRgb(255, 255, 255) & RGB_MASK)) {
                return false;
            }
        }
    }
    return true;
}

Cells BoardView::pieceCells() const {
    Cells cells;
    // Both loops stay strictly between the walls, and the range of piece tiles includes both its
    // ends.
    for (int row = board::wallTop + 1; row < board::wallBottom; ++row) {
        for (int col = board::wallLeft + 1; col < board::wallRight; ++col) {
            const int tile = tileAt({col, row});
            if (tile >= firstPieceTile && tile <= lastPieceTile) {
                cells.append({col, row});
            }
        }
    }
    return sorted(cells);
}

QString BoardView::playfieldMismatch(const Cells& piece, int tile) const {
    for (int row = board::wallTop + 1; row < board::wallBottom; ++row) {
        for (int col = board::wallLeft + 1; col < board::wallRight; ++col) {
            const QPoint cell(col, row);
            // A cell of `piece` must show `tile`, any other must be white. Only playfield cells
            // are visited, so a piece cell outside the playfield is not reported. In the message,
            // tile -1 means the cell matched no tile.
            if (piece.contains(cell) ? tileAt(cell) != tile : !isWhite(cell)) {
                return QStringLiteral("cell %1,%2 shows tile %3 where %4 belongs")
                    .arg(col)
                    .arg(row)
                    .arg(tileAt(cell))
                    .arg(piece.contains(cell) ? QStringLiteral("tile %1").arg(tile)
                                              : QStringLiteral("white"));
            }
        }
    }
    return {};
}

QString BoardView::wallMismatch() const {
    for (int row = board::wallTop; row <= board::wallBottom; ++row) {
        for (int col = board::wallLeft; col <= board::wallRight; ++col) {
            // The loops cover the whole rectangle including its border, and isWall comes first so
            // that inner cells are never compared with tiles.
            if (board::isWall(col, row) && tileAt({col, row}) != tileWall) {
                return QStringLiteral("wall cell %1,%2 shows tile %3")
                    .arg(col)
                    .arg(row)
                    .arg(tileAt({col, row}));
            }
        }
    }
    return {};
}

QString BoardView::wellMismatch(bool pieceShows, const QRect& skipped) const {
    for (int row = board::wallTop + 1; row < board::wallBottom; ++row) {
        for (int col = board::wallLeft + 1; col < board::wallRight; ++col) {
            const QPoint cell(col, row);
            const int tile = tileAt(cell);
            const bool piece = tile >= firstPieceTile && tile <= lastPieceTile;
            // `skipped` is in cells, not pixels; the default null rectangle contains none. The
            // pixel scan for white comes last and runs only for cells that nothing else has
            // accepted.
            if (!skipped.contains(cell) && tile != tileBlock && tile != tileRemoved && !(pieceShows && piece) &&
                !isWhite(cell)) {
                return QStringLiteral("cell %1,%2 shows tile %3").arg(col).arg(row).arg(tile);
            }
        }
    }
    return {};
}

bool BoardView::showsLostText() const {
    const int side = board::tileSize * scale_;
    const QRect band(pixelOf(board::lostTextCells.topLeft()), board::lostTextCells.size() * side);
    // The ink limit grows with the area of a magnified pixel: 60 black pixels at scale 1 become 60
    // * 2 * 2 = 240 at scale 2.
    return blackIn(screen_, band) >= board::lostTextInk * scale_ * scale_;
}
