#include "BoardRun.h"

#include "KeyCodes.h"

#include <algorithm>
#include <random>

RunStats& RunStats::operator+=(const RunStats& other) {
    actions += other.actions;
    steps += other.steps;
    games += other.games;
    gameOvers += other.gameOvers;
    rowsRemoved += other.rowsRemoved;
    topRowFull += other.topRowFull;
    return *this;
}

BoardRun::BoardRun(std::uint32_t seed, Checks checks)
    : seed_(seed), checks_(checks), fixture_(seed), look_(fixture_.sheet().Image()) {
    if (const std::string fault = start(); !fault.empty())
        qFatal("the first board is already broken: %s", fault.c_str());
}

BoardRun::~BoardRun() = default;

// The top row is full but for the spawn box's three columns, which a piece blocked at its
// spawn fills when it lands there on resuming: that is how the top row's quirk comes about.
void BoardRun::crowd(std::uint32_t seed) {
    constexpr int boxRows = 3;
    constexpr int playfieldCols = model::right - model::left;
    std::mt19937 gen(seed);
    auto& cells = board().cells;
    for (int r = model::top; r < model::bottom; ++r) {
        const int gap = model::left + static_cast<int>(gen() % playfieldCols);
        for (int c = model::left; c < model::right; ++c) {
            const bool spawnBox = r < model::top + boxRows && c >= model::spawnCol && c < model::spawnCol + 3;
            const bool filled = r == model::top || gen() % 4 != 0;
            cells[r][c] = !spawnBox && (r == model::top || c != gap) && filled ? model::block : model::empty;
        }
    }
    board().drawcells(model::greyTile);
    resync();
}

void BoardRun::resync() {
    model_ = capture(board());
    blocked_ = board().isover();
}

std::string BoardRun::applyAll(const std::uint8_t* data, std::size_t size) {
    ActionReader reader(data, size);
    while (const auto action = reader.next())
        if (std::string fault = apply(*action); !fault.empty())
            return describe(*action) + ": " + fault;
    if (std::string fault = compareAll(); !fault.empty())
        return "at the end: " + fault;
    return {};
}

std::string BoardRun::apply(const Action& a) {
    ++stats_.actions;
    // Switching the grid off, Restart and Start wipe the playfield: a wrong cell on screen, or
    // a wrong cell the next game no longer has, is looked for before it goes.
    const bool wipes = a.op == Op::GridOff || a.op == Op::Restart || a.op == Op::Start || a.op == Op::Exit;
    if (wipes && checks_ == Checks::atGameOverAndEnd)
        if (std::string fault = compareAll(); !fault.empty())
            return "before it: " + fault;
    std::string fault = step(a);
    return fault.empty() ? afterAction() : fault;
}

std::string BoardRun::step(const Action& a) {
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
        return {};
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
    model::started(model_);
    look_.started();
    return spawn(true);
}

std::string BoardRun::restart() {
    board().restart();
    ++stats_.games;
    model::restarted(model_);
    look_.restarted();
    return spawn(false); // nothing is drawn until the next tick
}

std::string BoardRun::spawn(bool drawn) {
    model::spawned(model_, board().piece->kind, board().piece->tile);
    blocked_ = model_.state == 0;
    if (!blocked_) {
        if (drawn)
            look_.pieceDrawn(model_);
        return afterStep();
    }
    ++stats_.gameOvers;
    look_.gameOverDrawn();
    std::string fault = afterStep();
    return fault.empty() && checks_ == Checks::atGameOverAndEnd ? compareAll() : fault;
}

std::string BoardRun::key(int code) {
    const bool moves = model_.state > 0 && (code == vkSpace || code == vkUp || code == vkLeft ||
                                            code == vkRight || code == vkDown);
    model::key(model_, code);
    board().dokey(code);
    if (moves) {
        look_.pieceDrawn(model_);
        if (model_.state == 0)
            look_.cellsDrawn(); // landed by Down
    }
    return afterStep();
}

std::string BoardRun::tick() {
    std::array<int, 3> removedRows{};
    const int removed = model::tickBeforeSpawn(model_, &removedRows);
    board().ontick();
    blocked_ = false;
    removedThisGame_ += removed;
    stats_.rowsRemoved += removed;
    if (model_.gridon)
        look_.gridDrawn();
    look_.pieceDrawn(model_);
    look_.rowsRemoved(removedRows, removed);
    look_.cellsDrawn();
    const auto& topRow = model_.cells[model::top];
    if (std::all_of(topRow.begin() + model::left, topRow.begin() + model::right,
                    [](auto v) { return v != model::empty; }))
        ++stats_.topRowFull;
    if (model_.state > 0)
        return afterStep();
    return spawn(true);
}

std::string BoardRun::command(Op op) {
    // Switching the grid on when it is on does nothing; every other switch redraws the piece.
    const bool redraws = (op == Op::GridOn && !model_.gridon) || op == Op::GridOff;
    model::command(model_, op);
    docommand(board(), op);
    if (redraws) {
        op == Op::GridOn ? look_.gridDrawn() : look_.gridCleared();
        look_.pieceDrawn(model_);
        look_.cellsDrawn();
    }
    return afterStep();
}

std::string BoardRun::place(const Action& a) {
    std::string fault;
    placekeys(board(), a, [&](int code) {
        fault = key(code);
        return fault.empty();
    });
    return fault;
}

std::string BoardRun::afterStep() {
    ++stats_.steps;
    return checks_ == Checks::everyStep ? compareAll() : std::string();
}

// Cheap enough for every action: the invariants, and the model's fields but for the cells.
std::string BoardRun::afterAction() {
    if (std::string fault = checkInvariants(board(), removedThisGame_); !fault.empty())
        return fault;
    if (std::string fault = scalarDifference(model_, board()); !fault.empty())
        return fault;
    const bool over = blocked_ && !model_.running;
    if (board().isover() != over)
        return over ? "the game is not over" : "the game is over";
    return {};
}

std::string BoardRun::compareAll() {
    if (std::string fault = afterAction(); !fault.empty())
        return fault;
    if (std::string fault = difference(model_, capture(board())); !fault.empty())
        return fault;
    return look_.fault(fixture_.surface(), model_);
}
