#include "BoardModel.h"

#include "KeyCodes.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace {

using Cells = std::vector<std::vector<std::int32_t>>;

constexpr int rows = model::bottom + 1;
constexpr int cols = model::right + 1;
constexpr int squareKind = 7;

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

bool inside(int col, int row) {
    return col >= 0 && col < cols && row >= 0 && row < rows;
}

void merge(Snapshot& s) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (s.shape(i, j) == 1)
                s.cells[s.row + i - 1][s.col + j - 1] = cellBlock;
}

bool rowFull(const Cells& cells, int r) {
    if (r >= model::bottom)
        return false;
    for (int c = model::left; c < model::right; ++c)
        if (cells[r][c] == cellEmpty)
            return false;
    return true;
}

void removeRow(Cells& cells, int r) {
    for (int c = model::left; c < model::right; ++c)
        cells[r][c] = cellRemoved;
    for (int y = r; y > model::top; --y)
        for (int c = model::left; c < model::right; ++c)
            cells[y][c] = cells[y - 1][c];
}

// Down: one row further, or landing (merged, grey) when something is in the way.
void down(Snapshot& s) {
    if (model::fits(s, s.shape, s.col, s.row + 1)) {
        if (s.state > 0)
            s.row += 1;
        return;
    }
    s.state = 0;
    s.tile = tileBlock;
    merge(s);
}

template <typename T> std::string differs(const char* what, const T& expected, const T& actual) {
    std::ostringstream out;
    out << what << " is " << actual << ", expected " << expected;
    return out.str();
}

std::string cellsDiffer(const Cells& expected, const Cells& actual) {
    if (expected.size() != actual.size())
        return "the matrix changed size";
    for (std::size_t r = 0; r < expected.size(); ++r)
        for (std::size_t c = 0; c < expected[r].size(); ++c)
            if (c >= actual[r].size() || expected[r][c] != actual[r][c]) {
                std::ostringstream out;
                out << "cell (col " << c << ", row " << r << ") is "
                    << (c < actual[r].size() ? actual[r][c] : -1) << ", expected " << expected[r][c];
                return out.str();
            }
    return {};
}

} // namespace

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

TMask shapeOf(int kind) {
    TMask m;
    if (kind >= 1 && kind <= 7)
        for (std::size_t k = 0; k < 9; ++k)
            m.cells[k] = masks[static_cast<std::size_t>(kind - 1)][k];
    return m;
}

TMask turned(const TMask& mask) {
    TMask out;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            out(j, 4 - i) = mask(i, j);
    return out;
}

bool isWall(int col, int row) {
    const bool box = row >= top - 1 && row <= bottom && col >= left - 1 && col <= right;
    return box && (col == left - 1 || col == right || row == top - 1 || row == bottom);
}

std::vector<std::vector<std::int32_t>> emptyCells() {
    Cells cells(rows, std::vector<std::int32_t>(cols, cellEmpty));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (isWall(c, r))
                cells[r][c] = cellBlock;
    return cells;
}

bool fits(const Snapshot& s, const TMask& mask, int col, int row) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            const int c = col + j - 1;
            const int r = row + i - 1;
            if (inside(c, r) && mask(i, j) + s.cells[r][c] > 1)
                return false;
        }
    return true;
}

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

void command(Snapshot& s, Op op) {
    switch (op) {
    case Op::PauseResume:
        s.running = !s.running;
        break;
    case Op::Slower:
        s.interval = slowerinterval(s.interval);
        break;
    case Op::Faster:
        s.interval = fasterinterval(s.interval);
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
    if (code == vkReturn) {
        s.running = !s.running;
        return;
    }
    if (s.state <= 0)
        return;
    switch (code) {
    case vkSpace:
    case vkUp:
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
        down(s);
        break;
    default:
        break;
    }
}

int tickBeforeSpawn(Snapshot& s) {
    down(s);
    int removed = 0;
    for (int r = s.row; r <= s.row + 2; ++r)
        if (rowFull(s.cells, r)) {
            removeRow(s.cells, r);
            ++removed;
        }
    s.score += TDispGroup::rowScore * removed;
    return removed;
}

} // namespace model

std::string checkInvariants(const TDispGroup& board, long removedRows) {
    const Cells& cells = board.cells;
    if (cells.size() != rows)
        return "the matrix has " + std::to_string(cells.size()) + " rows";
    for (int r = 0; r < rows; ++r) {
        if (cells[r].size() != cols)
            return "row " + std::to_string(r) + " has " + std::to_string(cells[r].size()) + " columns";
        for (int c = 0; c < cols; ++c) {
            const std::int32_t v = cells[r][c];
            const char* broken = v < cellEmpty || v > cellRemoved        ? "cell value out of range"
                                 : model::isWall(c, r) && v != cellBlock ? "wall cell broken"
                                 : r == 0 && v != cellEmpty              ? "row 0 written"
                                                                         : nullptr;
            if (broken)
                return std::string(broken) + ": " + std::to_string(v) + " at (col " + std::to_string(c) +
                       ", row " + std::to_string(r) + ")";
        }
    }
    const TDiamonds& p = *board.piece;
    if (p.col < 0 || p.col + 2 >= cols || p.row < 0 || p.row + 2 >= rows)
        return "piece box at (col " + std::to_string(p.col) + ", row " + std::to_string(p.row) +
               ") leaves the matrix";
    if (p.kind < 1 || p.kind > 7 || (p.state != 0 && p.state != 1))
        return "piece kind " + std::to_string(p.kind) + " state " + std::to_string(p.state);
    if (p.state == 1 && (p.tile < firstPieceTile || p.tile > lastPieceTile))
        return "falling piece in tile " + std::to_string(p.tile);
    if (p.state == 0 && p.tile != tileBlock)
        return "landed piece in tile " + std::to_string(p.tile);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (p.state == 1 && p.shape(i, j) == 1 && cells[p.row + i - 1][p.col + j - 1] != cellEmpty)
                return "falling piece covers a filled cell at mask (" + std::to_string(i) + "," +
                       std::to_string(j) + ")";
    if (board.score != TDispGroup::rowScore * removedRows)
        return "score " + std::to_string(board.score) + " after " + std::to_string(removedRows) +
               " rows removed";
    if (board.getinterval() < 1)
        return "interval 0";
    return {};
}

std::string checkSpawn(const Snapshot& expected, const Snapshot& actual) {
    Snapshot want = expected;
    want.kind = actual.kind;
    want.shape = model::shapeOf(actual.kind);
    want.col = model::spawnCol;
    want.row = model::spawnRow;
    if (actual.kind < 1 || actual.kind > 7)
        return "spawned kind " + std::to_string(actual.kind);
    if (model::fits(want, want.shape, want.col, want.row)) {
        if (actual.tile < firstPieceTile || actual.tile > lastPieceTile)
            return "spawned tile " + std::to_string(actual.tile);
        want.state = 1;
        want.tile = actual.tile;
    } else {
        want.state = 0; // blocked: the game is over
        want.tile = tileBlock;
        want.running = false;
    }
    return difference(want, actual);
}

std::string difference(const Snapshot& expected, const Snapshot& actual) {
    if (std::string d = cellsDiffer(expected.cells, actual.cells); !d.empty())
        return d;
    if (expected.shape != actual.shape)
        return "piece shape differs";
    const std::array<std::pair<const char*, std::pair<long long, long long>>, 9> fields{{
        {"kind", {expected.kind, actual.kind}},
        {"col", {expected.col, actual.col}},
        {"row", {expected.row, actual.row}},
        {"tile", {expected.tile, actual.tile}},
        {"state", {expected.state, actual.state}},
        {"score", {expected.score, actual.score}},
        {"running", {expected.running, actual.running}},
        {"interval", {expected.interval, actual.interval}},
        {"gridon", {expected.gridon, actual.gridon}},
    }};
    for (const auto& [name, values] : fields)
        if (values.first != values.second)
            return differs(name, values.first, values.second);
    return {};
}
