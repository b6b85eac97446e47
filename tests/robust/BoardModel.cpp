/*
 * Predicts, on a plain Snapshot, what a start, command, key press or tick does to the
 * falling-block board, and compares the prediction with a real TDispGroup. capture copies a board
 * into a Snapshot, the model functions change a Snapshot in place, and the comparing functions
 * return the first mismatch as text, an empty string meaning a match. A tick comes in two halves:
 * tickBeforeSpawn moves or lands the piece and removes full rows, then spawned places a new piece
 * once its kind and tile are known. checkInvariants needs no prediction and tests the board by
 * itself.
 */
#include "BoardModel.h"

#include "KeyCodes.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>

namespace {

using Cells = std::vector<std::vector<std::int32_t>>;
using model::cols;
using model::rows;

// The seven masks, written out again here so that the oracle does not share the engine's table.
constexpr std::array<std::array<int, 9>, 7> masks{{
    {0, 1, 0, 0, 1, 0, 0, 1, 0},
    {1, 1, 0, 0, 1, 0, 0, 1, 0},
    {0, 1, 1, 0, 1, 0, 0, 1, 0},
    {0, 1, 0, 1, 1, 1, 0, 0, 0},
    {1, 0, 0, 1, 1, 0, 0, 1, 0},
    {0, 0, 1, 0, 1, 1, 0, 1, 0},
    {1, 1, 0, 1, 1, 0, 0, 0, 0},
}};

// Covers the whole matrix, walls and margins included, unlike inPlayfield; it keeps fits from
// indexing out of range.
bool inside(int col, int row) {
    return col >= 0 && col < cols && row >= 0 && row < rows;
}

// The mask counts from 1, so square (1, 1) lands on the cell at s.row, s.col. Merging the same
// piece twice in one place changes nothing more.
void merge(Snapshot& s) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (s.shape(i, j) == 1)
                s.cells[s.row + i - 1][s.col + j - 1] = model::block;
}

bool rowFull(const Cells& cells, int r) {
    // A piece resting near the bottom has box rows on or below the floor; the floor is solid block
    // and would otherwise count as full.
    if (r >= model::bottom)
        return false;
    for (int c = model::left; c < model::right; ++c)
        if (cells[r][c] == model::empty)
            return false;
    return true;
}

// The shift overwrites the marks in row r with the row above, so they remain only when r is the
// top row. The top row is never refilled: after removing a lower row it keeps its contents, which
// now also stand in the row beneath it.
void removeRow(Cells& cells, int r) {
    for (int c = model::left; c < model::right; ++c)
        cells[r][c] = model::removed;
    for (int y = r; y > model::top; --y)
        for (int c = model::left; c < model::right; ++c)
            cells[y][c] = cells[y - 1][c];
}

// Down: one row further, or landing (merged, grey) when something is in the way.
void down(Snapshot& s) {
    if (model::fits(s, s.shape, s.col, s.row + 1)) {
        // A piece that is no longer falling stays where it is even if there is room below.
        if (s.state > 0)
            s.row += 1;
        return;
    }
    s.state = 0;
    s.tile = model::greyTile;
    merge(s);
}

std::string cellsDiffer(const Cells& expected, const Cells& actual) {
    // Equal row counts make actual[r] valid below; a row that is too short is reported as holding
    // -1.
    if (expected.size() != actual.size())
        return "the matrix changed size";
    for (std::size_t r = 0; r < expected.size(); ++r)
        for (std::size_t c = 0; c < expected[r].size(); ++c)
            if (c >= actual[r].size() || expected[r][c] != actual[r][c])
                return "cell is " + std::to_string(c < actual[r].size() ? actual[r][c] : -1) + ", expected " +
                       std::to_string(expected[r][c]) + model::at(int(c), int(r));
    return {};
}

// The scalar fields of a state, named, for a comparison that reads the board without copying it.
struct Fields {
    TMask shape;
    // Numbers and flags alike are widened to one type so that a single loop can compare them. The
    // order must match fieldNames and both fieldsOf overloads, or a mismatch is reported under the
    // wrong name.
    std::array<long long, 9> values;
};

constexpr std::array<const char*, 9> fieldNames{"kind",  "col",     "row",      "tile",  "state",
                                                "score", "running", "interval", "gridon"};

Fields fieldsOf(const Snapshot& s) {
    return {s.shape, {s.kind, s.col, s.row, s.tile, s.state, s.score, s.running, s.interval, s.gridon}};
}

// The board must hold a piece, as the pointer is followed unchecked.
Fields fieldsOf(const TDispGroup& b) {
    const TDiamonds& p = *b.piece;
    return {p.shape,
            {p.kind, p.col, p.row, p.tile, p.state, b.score, b.getrunning(), b.getinterval(), b.gridon}};
}

std::string fieldsDiffer(const Fields& expected, const Fields& actual) {
    if (expected.shape != actual.shape)
        return "piece shape differs";
    for (std::size_t k = 0; k < fieldNames.size(); ++k)
        if (expected.values[k] != actual.values[k]) {
            std::ostringstream out;
            out << fieldNames[k] << " is " << actual.values[k] << ", expected " << expected.values[k];
            return out.str();
        }
    return {};
}

std::string cellFault(const Cells& cells) {
    // Sizes are tested before contents, so later checks can index the matrix freely.
    if (cells.size() != rows)
        return "the matrix has " + std::to_string(cells.size()) + " rows";
    for (std::size_t r = 0; r < cells.size(); ++r) {
        if (cells[r].size() != cols)
            return "row " + std::to_string(r) + " has " + std::to_string(cells[r].size()) + " columns";
        for (std::size_t c = 0; c < cols; ++c) {
            const std::int32_t v = cells[r][c];
            // The first condition that holds names the fault, so a wall cell with a value out of
            // range is reported as out of range.
            const char* broken = v < model::empty || v > model::removed ? "cell value out of range"
                                 : model::isWall(int(c), int(r)) && v != model::block ? "wall cell broken"
                                 : r == 0 && v != model::empty                        ? "row 0 written"
                                                                                      : nullptr;
            if (broken)
                return std::string(broken) + ": " + std::to_string(v) + model::at(int(c), int(r));
        }
    }
    return {};
}

// A falling piece in a piece tile, inside the well and over empty cells only; a landed or blocked
// one in grey; blocked only when the game is over or was resumed since.
std::string pieceFault(const TDispGroup& board) {
    const TDiamonds& p = *board.piece;
    // col and row are the top-left corner of a 3 by 3 box, hence the + 2. The box must lie in the
    // matrix even where its squares are clear, and this keeps the cell reads below in range.
    if (p.col < 0 || p.col + 2 >= cols || p.row < 0 || p.row + 2 >= rows)
        return "piece box" + model::at(p.col, p.row) + " leaves the matrix";
    if (p.kind < 1 || p.kind > 7 || (p.state != 0 && p.state != 1))
        return "piece kind " + std::to_string(p.kind) + " state " + std::to_string(p.state);
    // A landed piece is already merged and a blocked one overlaps filled cells, so the tests for
    // empty cells below apply only to a falling piece.
    if (p.state == 0)
        return p.tile == model::greyTile ? std::string() : "landed piece in tile " + std::to_string(p.tile);
    if (p.tile < model::firstPieceTile || p.tile > model::lastPieceTile)
        return "falling piece in tile " + std::to_string(p.tile);
    if (board.isover())
        return "the game is over with a falling piece";
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            const int c = p.col + j - 1;
            const int r = p.row + i - 1;
            if (p.shape(i, j) == 1 && !model::inPlayfield(c, r))
                return "falling piece outside the well" + model::at(c, r);
            if (p.shape(i, j) == 1 && board.cells[r][c] != model::empty)
                return "falling piece covers a filled cell" + model::at(c, r);
        }
    return {};
}

} // namespace

// Values are given by position, so this list must follow the member order of Snapshot.
Snapshot capture(const TDispGroup& board) {
    const TDiamonds& p = *board.piece;
    return {board.cells,
            p.shape,
            p.kind,
            p.col,
            p.row,
            p.tile,
            p.state,
            board.score,
            board.getrunning(),
            board.getinterval(),
            board.gridon};
}

namespace model {

// A kind outside 1 to 7 gives a default TMask.
TMask shapeOf(int kind) {
    TMask m;
    if (kind >= 1 && kind <= 7)
        for (std::size_t k = 0; k < 9; ++k)
            m.cells[k] = masks[static_cast<std::size_t>(kind - 1)][k];
    return m;
}

// A quarter turn clockwise about the centre square: (1, 1) goes to (1, 3), (1, 2) to (2, 3), and
// (2, 2) stays.
TMask turned(const TMask& mask) {
    TMask out;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            out(j, 4 - i) = mask(i, j);
    return out;
}

// The walls are a frame one cell thick around the playfield; cells beyond the frame are not wall.
bool isWall(int col, int row) {
    const bool box = row >= top - 1 && row <= bottom && col >= left - 1 && col <= right;
    return box && (col == left - 1 || col == right || row == top - 1 || row == bottom);
}

std::string at(int col, int row) {
    return " at (col " + std::to_string(col) + ", row " + std::to_string(row) + ")";
}

// right and bottom are excluded, being the wall column and the floor row.
bool inPlayfield(int col, int row) {
    return col >= left && col < right && row >= top && row < bottom;
}

std::vector<std::vector<std::int32_t>> emptyCells() {
    Cells cells(rows, std::vector<std::int32_t>(cols, empty));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (isWall(c, r))
                cells[r][c] = block;
    return cells;
}

bool fits(const Snapshot& s, const TMask& mask, int col, int row) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            const int c = col + j - 1;
            const int r = row + i - 1;
            // A set square counts 1, so a positive cell under it blocks; under a clear square only
            // a value above 1 does. Squares outside the matrix are ignored, so it is the wall
            // cells that hold a piece in.
            if (inside(c, r) && mask(i, j) + s.cells[r][c] > 1)
                return false;
        }
    return true;
}

// Score, interval, grid and piece are kept; started resets the first three as well.
void restarted(Snapshot& s) {
    s.cells = emptyCells();
    s.running = true;
}

void started(Snapshot& s) {
    restarted(s);
    s.score = 0;
    s.interval = startInterval;
    s.gridon = false;
}

void spawned(Snapshot& s, int kind, int tile) {
    s.kind = kind;
    s.shape = shapeOf(kind);
    s.col = spawnCol;
    s.row = spawnRow;
    s.state = 1;
    s.tile = tile;
    // A blocked piece keeps its position but is not merged here, so the cells stay as they were.
    if (!fits(s, s.shape, s.col, s.row)) {
        s.state = 0; // blocked: the game is over
        s.tile = greyTile;
        s.running = false;
    }
}

void command(Snapshot& s, Op op) {
    switch (op) {
    case Op::PauseResume:
        s.running = !s.running;
        break;
    case Op::Slower:
        // A longer interval is a slower game. When less than a full step remains, the interval
        // goes to the limit itself instead of past it.
        s.interval = s.interval >= slowest - speedStep ? slowest : s.interval + speedStep;
        break;
    case Op::Faster:
        s.interval = s.interval <= fastest + speedStep ? fastest : s.interval - speedStep;
        break;
    case Op::NormalSpeed:
        s.interval = startInterval;
        break;
    case Op::GridOn:
    case Op::GridOff:
        s.gridon = op == Op::GridOn;
        break;
    default:
        break;
    }
}

void key(Snapshot& s, int code) {
    // Handled before the state test, so it toggles running even when no piece is falling. The
    // other keys do not look at running.
    if (code == vkReturn) {
        s.running = !s.running;
        return;
    }
    if (s.state <= 0)
        return;
    switch (code) {
    case vkSpace:
    case vkUp:
        // The turn is tried in place, with no sideways shift to make it fit. A square filling one
        // corner of its box would jump to another corner, so it is left alone.
        if (s.kind != squareKind && fits(s, turned(s.shape), s.col, s.row))
            s.shape = turned(s.shape);
        break;
    case vkLeft:
        if (fits(s, s.shape, s.col - 1, s.row))
            s.col -= 1;
        break;
    case vkRight:
        if (fits(s, s.shape, s.col + 1, s.row))
            s.col += 1;
        break;
    case vkDown:
        // This can land and merge the piece, but full rows are removed and scored only in
        // tickBeforeSpawn.
        down(s);
        break;
    default:
        break;
    }
}

// Returns the number of rows removed. If which is given, that many entries are filled from the
// front and the rest are left untouched.
int tickBeforeSpawn(Snapshot& s, std::array<int, 3>* which) {
    down(s);
    int count = 0;
    // Going from top to bottom matters: removing a row shifts only the rows above it, so rows
    // still to be tested keep their numbers. If the first and third box rows are full, which gets
    // s.row and s.row + 2, and the score grows by twice pointsPerRow.
    for (int r = s.row; r <= s.row + 2; ++r)
        if (rowFull(s.cells, r)) {
            removeRow(s.cells, r);
            if (which)
                (*which)[static_cast<std::size_t>(count)] = r;
            ++count;
        }
    s.score += pointsPerRow * count;
    return count;
}

} // namespace model

// cellFault must run first, because pieceFault reads cells by index. removedRows has to be counted
// from the moment the score was last zero.
std::string checkInvariants(const TDispGroup& board, long removedRows) {
    if (std::string fault = cellFault(board.cells); !fault.empty())
        return fault;
    if (std::string fault = pieceFault(board); !fault.empty())
        return fault;
    if (board.score != model::pointsPerRow * removedRows)
        return "score " + std::to_string(board.score) + " after " + std::to_string(removedRows) +
               " rows removed";
    if (board.getinterval() < model::fastest || board.getinterval() > model::slowest)
        return "interval " + std::to_string(board.getinterval());
    return {};
}

// expected is the state just before the spawn. Kind and tile are taken from the actual board,
// since the model cannot predict them, and all else must follow from them.
std::string checkSpawn(const Snapshot& expected, const Snapshot& actual) {
    if (actual.kind < 1 || actual.kind > 7)
        return "spawned kind " + std::to_string(actual.kind);
    Snapshot want = expected;
    model::spawned(want, actual.kind, actual.tile);
    // A blocked piece is exempt, as spawned has made its wanted tile grey and difference compares
    // that.
    if (want.state > 0 && (actual.tile < model::firstPieceTile || actual.tile > model::lastPieceTile))
        return "spawned tile " + std::to_string(actual.tile);
    return difference(want, actual);
}

std::string difference(const Snapshot& expected, const Snapshot& actual) {
    if (std::string d = cellsDiffer(expected.cells, actual.cells); !d.empty())
        return d;
    return fieldsDiffer(fieldsOf(expected), fieldsOf(actual));
}

// Leaves the cells uncompared, so a match here says nothing about them.
std::string scalarDifference(const Snapshot& expected, const TDispGroup& board) {
    return fieldsDiffer(fieldsOf(expected), fieldsOf(board));
}
