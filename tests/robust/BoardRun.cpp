#include "BoardRun.h"

#include "KeyCodes.h"

#include <algorithm>
#include <random>

namespace {

constexpr int playfieldCols = model::right - model::left;
constexpr int tileCentre = 8;

} // namespace

BoardRun::BoardRun(std::uint32_t seed, bool checkScreen) : seed_(seed), checkScreen_(checkScreen), fixture_(seed) {
    if (const std::string fault = start(); !fault.empty())
        qFatal("the first board is already broken: %s", fault.c_str());
}

BoardRun::~BoardRun() = default;

// The top row is full but for the spawn box's three columns, which a piece blocked at its
// spawn fills when it lands there on resuming: that is how the top row's quirk comes about.
void BoardRun::crowd(std::uint32_t seed) {
    constexpr int boxRows = 3;
    std::mt19937 gen(seed);
    auto& cells = board().cells;
    for (int r = model::top; r < model::bottom; ++r) {
        const int gap = model::left + static_cast<int>(gen() % playfieldCols);
        for (int c = model::left; c < model::right; ++c) {
            const bool spawnBox = r < model::top + boxRows && c >= model::spawnCol && c < model::spawnCol + 3;
            const bool filled = r == model::top || gen() % 4 != 0;
            cells[r][c] = !spawnBox && (r == model::top || c != gap) && filled ? cellBlock : cellEmpty;
        }
    }
    board().drawcells(tileBlock);
}

std::string BoardRun::applyAll(const std::uint8_t* data, std::size_t size) {
    ActionReader reader(data, size);
    while (const auto action = reader.next())
        if (std::string fault = apply(*action); !fault.empty())
            return describe(*action) + ": " + fault;
    return {};
}

std::string BoardRun::apply(const Action& a) {
    switch (a.op) {
    case Op::Tick:
        return tick();
    case Op::Key:
        return key(a.key);
    case Op::Place:
        return place(a);
    case Op::Drop: {
        const Player::Move best = player_.choose(board(), a.target);
        return place({.op = Op::Place, .target = best.col, .turns = best.turns});
    }
    case Op::Restart:
        return restart();
    case Op::Start:
    case Op::Exit: // the board goes with the window: play goes on on the board the next Start builds
        return start();
    case Op::About:
    case Op::Wait: // without an event loop the timer never fires and no box opens: nothing changes
        return verify(capture(board()));
    default:
        return command(a.op);
    }
}

// Start as the main window does it: the old board goes, a new one is built from its own seed
// and started on the surface.
std::string BoardRun::start() {
    fixture_.startgame(seed_ * 2654435761u + static_cast<std::uint32_t>(stats_.games));
    ++stats_.games;
    removedThisGame_ = 0;
    pieceShown_ = true;

    Snapshot expected = capture(board());
    model::started(expected);
    return verifySpawn(expected);
}

std::string BoardRun::restart() {
    Snapshot expected = capture(board());
    board().restart();
    ++stats_.games;
    pieceShown_ = false; // nothing is drawn until the next tick
    model::restarted(expected);
    return verifySpawn(expected);
}

std::string BoardRun::key(int code) {
    Snapshot expected = capture(board());
    model::key(expected, code);
    board().dokey(code);
    if (board().piece->state > 0 && (code == vkSpace || code == vkUp || code == vkLeft || code == vkRight))
        pieceShown_ = true;
    return verify(expected);
}

std::string BoardRun::tick() {
    Snapshot expected = capture(board());
    const int removed = model::tickBeforeSpawn(expected);
    board().ontick();
    removedThisGame_ += removed;
    stats_.rowsRemoved += removed;
    pieceShown_ = true;
    const auto& topRow = expected.cells[model::top];
    if (std::all_of(topRow.begin() + model::left, topRow.begin() + model::right,
                    [](auto v) { return v != 0; }))
        ++stats_.topRowFull;
    if (expected.state > 0)
        return verify(expected);
    return verifySpawn(expected);
}

std::string BoardRun::command(Op op) {
    Snapshot expected = capture(board());
    // Switching the grid on when it is on does nothing; every other switch redraws the piece.
    if (op == Op::GridOn || op == Op::GridOff)
        pieceShown_ = pieceShown_ || !(op == Op::GridOn && board().gridon);
    model::command(expected, op);
    docommand(board(), op);
    return verify(expected);
}

std::string BoardRun::place(const Action& a) {
    std::string fault;
    placekeys(board(), a, [&](int code) {
        fault = key(code);
        return fault.empty();
    });
    return fault;
}

std::string BoardRun::verify(const Snapshot& expected) {
    return afterStep(difference(expected, capture(board())));
}

std::string BoardRun::verifySpawn(const Snapshot& expected) {
    const Snapshot actual = capture(board());
    if (actual.state == 0 && expected.running)
        ++stats_.gameOvers; // counted once per ending, not on every tick of a finished game
    return afterStep(checkSpawn(expected, actual));
}

std::string BoardRun::afterStep(std::string fault) {
    ++stats_.steps;
    if (fault.empty())
        fault = checkInvariants(board(), removedThisGame_);
    if (fault.empty() && checkScreen_)
        fault = screenFault();
    return fault;
}

// What the player sees must agree with the cells: walls always show the wall tile, and while a
// piece falls every landed cell shows the grey tile and the piece shows its own colour.
// Reads the surface directly: this runs after every step.
std::string BoardRun::screenFault() const {
    const TDispGroup& b = fixture_.board();
    const QImage& sheet = b.picture->Bitmap().Image();
    const auto colourOf = [&](int tile) {
        return sheet.pixel(tile % 4 * 16 + tileCentre, tile / 4 * 16 + tileCentre);
    };
    const auto screen = [&](int c, int r) {
        return fixture_.surface().pixel(c * 16 + tileCentre, r * 16 + tileCentre);
    };
    const auto at = [](int c, int r) {
        return " at (col " + std::to_string(c) + ", row " + std::to_string(r) + ")";
    };
    const QRgb wall = colourOf(tileWall);
    for (int r = model::top - 1; r <= model::bottom; ++r)
        for (int c = model::left - 1; c <= model::right; ++c)
            if (model::isWall(c, r) && screen(c, r) != wall)
                return "wall not shown" + at(c, r);
    const TDiamonds& p = *b.piece;
    if (p.state != 1)
        return {};
    const QRgb grey = colourOf(tileBlock);
    for (int r = model::top; r < model::bottom; ++r)
        for (int c = model::left; c < model::right; ++c)
            if (b.cells[r][c] == cellBlock && screen(c, r) != grey)
                return "landed cell not shown" + at(c, r);
    const QRgb colour = colourOf(p.tile);
    for (int i = 1; i <= 3 && pieceShown_; ++i)
        for (int j = 1; j <= 3; ++j)
            if (p.shape(i, j) == 1 && screen(p.col + j - 1, p.row + i - 1) != colour)
                return "falling piece not shown" + at(p.col + j - 1, p.row + i - 1);
    return {};
}
