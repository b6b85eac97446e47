#include "Udiamonds.h"

#include "Bitmap.h"
#include "KeyCodes.h"
#include "Text.h"
#include "Timer.h"

#include <algorithm>

namespace {

constexpr int kindCount = 7;
constexpr int squareKind = 7; // the square never turns
constexpr TColor gridColor = 0xFFF0F0;
constexpr int gameOverFontSize = 20;

// The seven shapes, by kind, mask rows 1..3 left to right. The straight piece has three cells.
constexpr std::array<TMask, kindCount> shapeTable{{
    {{0, 1, 0, 0, 1, 0, 0, 1, 0}},
    {{1, 1, 0, 0, 1, 0, 0, 1, 0}},
    {{0, 1, 1, 0, 1, 0, 0, 1, 0}},
    {{0, 1, 0, 1, 1, 1, 0, 0, 0}},
    {{1, 0, 0, 1, 1, 0, 0, 1, 0}},
    {{0, 0, 1, 0, 1, 1, 0, 1, 0}},
    {{1, 1, 0, 1, 1, 0, 0, 0, 0}},
}};

const std::string scoreText = "得分:%d";
const std::string gameOverText = "失败!";
const std::string gameOverMeasure = "失败"; // the width is measured without the mark

} // namespace

// ---- Walking a piece's box ----

TBoxCells boxcells(const TMask& mask, int col, int row, TWalk walk) {
    const bool byRows = walk == TWalk::rowsdown || walk == TWalk::rowsup;
    const bool backwards = walk == TWalk::rowsup || walk == TWalk::columnsleft;
    TBoxCells cells;
    for (int outer = 1; outer <= 3; ++outer)
        for (int inner = 1; inner <= 3; ++inner) {
            const int line = backwards ? 4 - outer : outer; // the mask row or column walked
            const int i = byRows ? line : inner;           // mask row
            const int j = byRows ? inner : line;           // mask column
            cells.push({mask(i, j), col + j - 1, row + i - 1});
        }
    return cells;
}

// ---- TDiamonds ----

TDiamonds::TDiamonds(int tile_, int col_, int row_, int kind_)
    : kind(kind_), col(col_), row(row_), tile(tile_) {
    loadshape();
    state = 1;
}

void TDiamonds::loadshape() {
    if (kind >= 1 && kind <= kindCount)
        shape = shapeTable[static_cast<std::size_t>(kind - 1)];
}

TMask TDiamonds::rotated(const TMask& mask) {
    // Mask row i, read left to right, becomes result column 4 - i, read top to bottom.
    TMask result;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            result(j, 4 - i) = mask(i, j);
    return result;
}

TBoxCells TDiamonds::filledcells() const {
    TBoxCells filled;
    for (const TMaskCell& cell : boxcells(shape, col, row, TWalk::rowsdown))
        if (cell.value == 1)
            filled.push(cell);
    return filled;
}

// ---- TDispGroup: building and releasing ----

TDispGroup::TDispGroup(const TBitmap& sheet, int left_, int top_, int right_, int bottom_,
                       std::optional<std::uint32_t> seed)
    : random(seed) {
    random.Randomize();
    picture = std::make_unique<TPicture>();
    picture->OnChange = [this] { sheetchanged(); };
    picture->Assign(sheet);
    timer = std::make_unique<TTimer>();
    timer->SetEnabled(false);
    timer->SetInterval(startInterval);
    timer->SetOnTimer([this] { ontick(); });
    left = left_;
    top = top_;
    right = right_;
    bottom = bottom_;
    cells.assign(static_cast<std::size_t>(bottom + 1), std::vector<std::int32_t>(static_cast<std::size_t>(right + 1)));
    resetcells();
    newpiece(); // draws nothing: the canvas is not set yet
}

TDispGroup::~TDispGroup() {
    timer->SetEnabled(false);
    timer.reset();
    cells.clear();
    picture.reset();
    piece.reset();
}

bool TDispGroup::iswall(int col, int row) const {
    const bool inside = row >= top - 1 && row <= bottom && col >= left - 1 && col <= right;
    return inside && (col == left - 1 || col == right || row == top - 1 || row == bottom);
}

// ---- Painting ----

void TDispGroup::sheetchanged() {
    const TBitmap& sheet = picture->Bitmap();
    tilesize = sheet.Width() / sheetColumns;
    // An empty or too narrow sheet has no tiles rather than a division by zero.
    tilecount = tilesize > 0 ? sheet.Height() / tilesize * sheetColumns : 0;
}

void TDispGroup::drawtile(int tile, int col, int row, bool keyed) {
    if (!canvas)
        return;
    const int t = tilesize;
    const TRect s{tile % sheetColumns * t, tile / sheetColumns * t, tile % sheetColumns * t + t,
                  tile / sheetColumns * t + t};
    const TRect d{col * t, row * t, col * t + t, row * t + t};
    const TCanvas& sheet = picture->Bitmap().Canvas();
    if (keyed)
        canvas->CopyRectKeyed(d, sheet, s.Left, s.Top, keyColor); // the key colour's pixels let the board show
    else
        canvas->CopyRect(d, sheet, s);
}

void TDispGroup::erasecell(int col, int row) {
    if (!canvas)
        return;
    const int t = tilesize;
    canvas->FillRect({col * t, row * t, col * t + t, row * t + t});
}

void TDispGroup::eraserow(int row) {
    for (int c = left; c <= right - 1; ++c)
        erasecell(c, row);
}

void TDispGroup::paintrow(int tile, int row) {
    for (int c = left; c <= right - 1; ++c)
        drawtile(tile, c, row, false);
}

void TDispGroup::drawwalls() {
    for (int r = top - 1; r <= bottom; ++r)
        for (int c = left - 1; c <= right; ++c)
            if (iswall(c, r))
                drawtile(tileWall, c, r, false);
}

void TDispGroup::drawgrid() {
    if (!canvas)
        return;
    const int t = tilesize;
    canvas->Pen.Color = gridColor;
    for (int x = left; x <= right; ++x) {
        canvas->MoveTo(x * t, top * t);
        canvas->LineTo(x * t, bottom * t);
    }
    for (int y = top; y <= bottom; ++y) {
        canvas->MoveTo(left * t, y * t);
        canvas->LineTo(right * t, y * t);
    }
    canvas->Pen.Color = clBlack;
}

void TDispGroup::drawcells(int tile) {
    if (!canvas)
        return;
    for (int r = top; r <= bottom - 1; ++r)
        for (int c = left; c <= right - 1; ++c)
            if (cells[r][c] == cellBlock)
                drawtile(tile, c, r, false);
    // The score goes in row 0 above the top wall, `left` pixels in.
    canvas->TextOut(left, 0, Format(scoreText, score));
}

void TDispGroup::erasepiece() {
    for (const TMaskCell& cell : piece->filledcells())
        erasecell(cell.col, cell.row);
}

void TDispGroup::drawpiece() {
    for (const TMaskCell& cell : piece->filledcells())
        drawtile(piece->tile, cell.col, cell.row, true);
}

void TDispGroup::setgrid(bool on) {
    if (on && gridon)
        return;
    gridon = on;
    const int t = tilesize;
    if (on)
        drawgrid();
    else if (canvas)
        canvas->FillRect({left * t, top * t, right * t, bottom * t});
    drawpiece();
    drawcells(tileBlock);
}

// ---- Speed and running state ----

std::uint32_t TDispGroup::getinterval() const { return timer->Interval(); }

void TDispGroup::setinterval(std::uint32_t ms) {
    if (ms != timer->Interval())
        timer->SetInterval(ms);
}

bool TDispGroup::getrunning() const { return timer->Enabled(); }

void TDispGroup::setrunning(bool on) {
    if (on && timer->Enabled())
        return;
    timer->SetEnabled(on);
}

// ---- Rules ----

void TDispGroup::resetcells() {
    // Row 0, above the top wall, is never touched.
    for (int r = top - 1; r <= bottom; ++r)
        for (int c = left - 1; c <= right; ++c)
            cells[r][c] = iswall(c, r) ? cellBlock : cellEmpty;
}

void TDispGroup::newpiece() {
    // Kind first, then tile: the order of the draws fixes which pieces a seed gives.
    blocked_ = false;
    const int kind = random.Random(kindCount) + 1;
    const int tile = random.Random(piecetilecount(tilecount)) + firstPieceTile;
    piece = std::make_unique<TDiamonds>(tile, (right + left) / 2 - 1, top, kind);
    checkover();
}

bool TDispGroup::conflicts(std::int32_t maskCell, int col, int row) const {
    // An empty mask cell conflicts only with a cell of a row being removed.
    return maskCell + cells[row][col] > 1;
}

void TDispGroup::checkover() {
    for (const TMaskCell& cell : boxcells(piece->shape, piece->col, piece->row, TWalk::rowsup))
        if (conflicts(cell.value, cell.col, cell.row)) {
            blocked_ = true;
            piece->state = 0;
            piece->tile = tileBlock;
            timer->SetEnabled(false);
            drawgameover();
            return;
        }
}

void TDispGroup::drawgameover() {
    if (!canvas)
        return;
    const int savedSize = canvas->Font.Size;
    canvas->Font.Size = gameOverFontSize;
    const int w = canvas->TextWidth(gameOverMeasure) / 2;
    canvas->TextOut(right / 2 * tilesize - w, bottom / 2 * tilesize, gameOverText);
    canvas->Font.Size = savedSize;
}

// The three moves test each mask cell against the cell it would cover after the move: the box
// one column or row over. Columns left of the left wall, right of the right wall and rows below
// the floor are not looked at.

void TDispGroup::moveleft() {
    for (const TMaskCell& cell : boxcells(piece->shape, piece->col - 1, piece->row, TWalk::columnsright))
        if (cell.col >= left - 1 && conflicts(cell.value, cell.col, cell.row))
            return;
    if (piece->state > 0)
        piece->col -= 1;
}

void TDispGroup::moveright() {
    for (const TMaskCell& cell : boxcells(piece->shape, piece->col + 1, piece->row, TWalk::columnsleft))
        if (cell.col <= right && conflicts(cell.value, cell.col, cell.row))
            return;
    if (piece->state > 0)
        piece->col += 1;
}

void TDispGroup::movedown() {
    // A piece that is already down lands again where it stands when blocked, and otherwise stays.
    for (const TMaskCell& cell : boxcells(piece->shape, piece->col, piece->row + 1, TWalk::rowsup))
        if (cell.row <= bottom && conflicts(cell.value, cell.col, cell.row)) {
            piece->state = 0;
            piece->tile = tileBlock;
            landpiece();
            return;
        }
    if (piece->state > 0)
        piece->row += 1;
}

void TDispGroup::rotate() {
    // The piece never shifts to make room: a turn that does not fit is refused.
    const TMask turned = TDiamonds::rotated(piece->shape);
    for (const TMaskCell& cell : boxcells(turned, piece->col, piece->row, TWalk::rowsdown))
        if (conflicts(cell.value, cell.col, cell.row))
            return;
    if (piece->kind != squareKind)
        piece->shape = turned;
}

void TDispGroup::landpiece() {
    for (const TMaskCell& cell : piece->filledcells()) {
        cells[cell.row][cell.col] = cellBlock;
        drawcells(tileBlock);
    }
}

bool TDispGroup::rowfull(int row) const {
    // A row at or below the floor is never full.
    if (row >= bottom)
        return false;
    for (int c = left; c <= right - 1; ++c)
        if (cells[row][c] == cellEmpty)
            return false;
    return true;
}

void TDispGroup::removerow(int row) {
    paintrow(tileRemoved, row);
    for (int c = left; c <= right - 1; ++c)
        cells[row][c] = cellRemoved;
    // Rows above move down one; the top playfield row is copied but never itself shifted.
    for (int y = row; y >= top + 1; --y)
        for (int c = left; c <= right - 1; ++c) {
            erasecell(c, y);
            cells[y][c] = cells[y - 1][c];
        }
}

void TDispGroup::clearrows() {
    // Only the rows of the piece's box are looked at, top to bottom.
    int removed = 0;
    for (int r = piece->row; r <= piece->row + 2; ++r)
        if (rowfull(r)) {
            removerow(r);
            removed += 1;
        }
    // The score wraps round at 32 bits rather than overflowing.
    score = static_cast<std::int32_t>(static_cast<std::uint32_t>(score) + static_cast<std::uint32_t>(rowScore * removed));
}

void TDispGroup::restart() {
    // Score, speed and grid stay; nothing more is drawn until the next tick.
    for (int r = top; r <= bottom - 1; ++r)
        eraserow(r);
    resetcells();
    newpiece();
    setrunning(true);
}

void TDispGroup::dokey(int key) {
    if (key == vkReturn) {
        timer->SetEnabled(!timer->Enabled());
        return;
    }
    void (TDispGroup::*move)() = nullptr;
    switch (key) {
    case vkSpace:
    case vkUp: move = &TDispGroup::rotate; break;
    case vkLeft: move = &TDispGroup::moveleft; break;
    case vkRight: move = &TDispGroup::moveright; break;
    case vkDown: move = &TDispGroup::movedown; break;
    default: return;
    }
    // Keys act whether the timer runs or not, and never redraw the grid.
    if (piece->state > 0) {
        erasepiece();
        (this->*move)();
        drawpiece();
    }
}

void TDispGroup::ontick() {
    erasepiece();
    movedown();
    if (gridon)
        drawgrid();
    drawpiece(); // a piece that has just landed shows in its grey tile
    clearrows();
    drawcells(tileBlock);
    if (piece->state == 0) {
        newpiece();
        if (piece->state > 0)
            drawpiece();
    }
}

// ---- Speed and the start of a game ----

std::uint32_t slowerinterval(std::uint32_t ms) {
    const std::uint64_t slower = std::uint64_t{ms} + speedStep;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(slower, TTimer::MaxInterval));
}

std::uint32_t fasterinterval(std::uint32_t ms) {
    // Computed as a signed number, so that 1..100 ms all become the floor.
    const std::int64_t faster = std::int64_t{ms} - std::int64_t{speedStep};
    return static_cast<std::uint32_t>(std::max<std::int64_t>(faster, fastestInterval));
}

void startgame(TDispGroup& board) {
    if (board.canvas != nullptr)
        board.canvas->FillRect({0, 0, board.canvas->Width(), board.canvas->Height()});
    board.drawwalls();
    board.drawcells(tileBlock);
    board.drawpiece();
    board.setrunning(true);
}
