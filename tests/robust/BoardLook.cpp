#include "BoardLook.h"

#include "Canvas.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int tileSize = 16;
constexpr int tilesAcross = 4; // tiles in a row of the sheet
constexpr int unknown = -2;
constexpr int blank = -1;
// The grid's pen, $00BBGGRR 0xFFF0F0, and the brush.
const QRgb gridRgb = qRgb(0xF0, 0xF0, 0xFF);
const QRgb whiteRgb = qRgb(0xFF, 0xFF, 0xFF);

constexpr std::size_t index(int col, int row) {
    return static_cast<std::size_t>(row * model::cols + col);
}

// The cells under the game-over text: "失败!" in 20-point type with its top-left corner at
// (right div 2 * tile - w, bottom div 2 * tile), w half the width of "失败". Found once by
// drawing the text alone on a ground of another colour, as its box is opaque.
const std::array<bool, model::rows * model::cols>& textCells() {
    static const std::array<bool, model::rows* model::cols> cells = [] {
        const QRgb ground = qRgb(0x12, 0x34, 0x56);
        QImage probe(model::cols * tileSize, model::rows * tileSize, QImage::Format_RGB32);
        probe.fill(ground);
        TCanvas canvas(probe);
        canvas.Font.Size = 20;
        const int w = canvas.TextWidth("失败") / 2;
        canvas.TextOut(model::right / 2 * tileSize - w, model::bottom / 2 * tileSize, "失败!");
        std::array<bool, model::rows * model::cols> under{};
        for (int y = 0; y < probe.height(); ++y)
            for (int x = 0; x < probe.width(); ++x)
                if (probe.pixel(x, y) != ground)
                    under[index(x / tileSize, y / tileSize)] = true;
        return under;
    }();
    return cells;
}

bool pieceCovers(const Snapshot& s, int col, int row) {
    const int i = row - s.row + 1;
    const int j = col - s.col + 1;
    return i >= 1 && i <= 3 && j >= 1 && j <= 3 && s.shape(i, j) == 1;
}

} // namespace

BoardLook::BoardLook(const QImage& sheet) : sheet_(sheet.convertToFormat(QImage::Format_RGB32)) {}

void BoardLook::started() {
    restarted();
    wallLines_ = false;
    pieceShown_ = true;
}

void BoardLook::restarted() {
    gridCleared(); // the playfield erased row by row looks as the grid switched off leaves it
    pieceShown_ = false;
}

void BoardLook::gridDrawn() {
    gridLines_ = true;
    wallLines_ = true;
}

void BoardLook::gridCleared() {
    open_.fill(false);
    gridLines_ = false;
    topRowRed_ = false;
    textOverBlocks_ = false;
}

void BoardLook::pieceDrawn(const Snapshot& s) {
    if (s.state > 0) {
        pieceShown_ = true;
        return;
    }
    // Grey squares where it stands; only landed cells under them show what they hold.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (s.shape(i, j) == 1 && s.cells[s.row + i - 1][s.col + j - 1] != model::block)
                open_[index(s.col + j - 1, s.row + i - 1)] = true;
}

void BoardLook::rowsRemoved(const std::array<int, 3>& rows, int count) {
    for (int k = 0; k < count; ++k) {
        const int r = rows[static_cast<std::size_t>(k)];
        topRowRed_ = topRowRed_ || r == model::top;
        // The removed row is painted red; the shift then erases every row from it up to the one
        // under the top row, so only a removed top row stays red.
        for (int y = r == model::top ? r : model::top + 1; y <= r; ++y)
            for (int c = model::left; c < model::right; ++c)
                open_[index(c, y)] = false;
    }
}

void BoardLook::gameOverDrawn() {
    const auto& under = textCells();
    for (std::size_t k = 0; k < open_.size(); ++k)
        open_[k] = open_[k] || under[k];
    textOverBlocks_ = true;
}

int BoardLook::expectedTile(const Snapshot& s, int col, int row) const {
    if (s.state > 0 && pieceShown_ && pieceCovers(s, col, row))
        return s.tile;
    const std::int32_t v = s.cells[row][col];
    if (v == model::block)
        return textOverBlocks_ && textCells()[index(col, row)] ? unknown : model::greyTile;
    if (open_[index(col, row)])
        return unknown;
    return v == model::removed && row == model::top && topRowRed_ ? model::redTile : blank;
}

std::string BoardLook::fault(const QImage& surface, const Snapshot& s) const {
    if (surface.width() < model::cols * tileSize || surface.height() < model::rows * tileSize)
        return "the surface is smaller than the board";
    if (std::string f = wallFault(surface); !f.empty())
        return f;
    for (int r = model::top; r < model::bottom; ++r)
        for (int c = model::left; c < model::right; ++c) {
            const int tile = expectedTile(s, c, r);
            // Grid lines can stay only on cells that no drawing of a tile covered since.
            const bool lines = gridLines_ && (tile == blank || tile == model::redTile);
            if (tile != unknown && !shows(surface, tile, c, r, lines, lines))
                return (tile == blank ? std::string("empty cell not blank")
                                      : "tile " + std::to_string(tile) + " not shown") +
                       model::at(c, r);
        }
    return {};
}

// The walls show the wall tile; the grid's last lines lie on the right wall's first pixel column
// and the floor's first pixel row.
std::string BoardLook::wallFault(const QImage& surface) const {
    for (int r = model::top - 1; r <= model::bottom; ++r)
        for (int c = model::left - 1; c <= model::right; ++c) {
            if (!model::isWall(c, r))
                continue;
            const bool lineTop = wallLines_ && r == model::bottom && c < model::right && c >= model::left;
            const bool lineLeft = wallLines_ && c == model::right && r < model::bottom && r >= model::top;
            if (!shows(surface, model::wallTile, c, r, lineTop, lineLeft))
                return "wall not shown" + model::at(c, r);
        }
    return {};
}

// True when the cell's square shows `tile` of the sheet pixel for pixel (white for a blank), but
// for the grid's colour allowed on its first pixel row and column. Rows are compared whole where
// no line can lie: this runs over every cell of the well at every full check.
bool BoardLook::shows(const QImage& surface, int tile, int col, int row, bool lineTop, bool lineLeft) const {
    static const std::array<QRgb, tileSize> whiteRow = [] {
        std::array<QRgb, tileSize> white{};
        white.fill(whiteRgb);
        return white;
    }();
    const int sx = tile % tilesAcross * tileSize;
    const int sy = tile / tilesAcross * tileSize;
    const auto lineOr = [](QRgb seen, QRgb want, bool line) {
        return seen == want || (line && seen == gridRgb);
    };
    for (int y = 0; y < tileSize; ++y) {
        const auto* seen =
            reinterpret_cast<const QRgb*>(surface.constScanLine(row * tileSize + y)) + col * tileSize;
        const QRgb* want =
            tile >= 0 ? reinterpret_cast<const QRgb*>(sheet_.constScanLine(sy + y)) + sx : whiteRow.data();
        if (lineTop && y == 0) {
            for (int x = 0; x < tileSize; ++x)
                if (!lineOr(seen[x], want[x], true))
                    return false;
            continue;
        }
        if (!lineOr(seen[0], want[0], lineLeft) ||
            std::memcmp(seen + 1, want + 1, (tileSize - 1) * sizeof(QRgb)) != 0)
            return false;
    }
    return true;
}
