#pragma once
// An independent model of the standard board's rules, used as an oracle: it predicts what each
// key, tick and command does to the observable state, and states the invariants that must hold
// after every step whatever came before.

#include "RandomActions.h"
#include "Udiamonds.h"

#include <cstdint>
#include <string>
#include <vector>

// Everything about a board that the rules change, copied out so that a prediction can be
// compared with what the board really did.
struct Snapshot {
    std::vector<std::vector<std::int32_t>> cells;
    TMask shape;
    std::int32_t kind = 0;
    std::int32_t col = 0;
    std::int32_t row = 0;
    std::int32_t tile = 0;
    std::int32_t state = 0;
    std::int32_t score = 0;
    bool running = false;
    std::uint32_t interval = 0;
    bool gridon = false;

    bool operator==(const Snapshot&) const = default;
};

[[nodiscard]] Snapshot capture(const TDispGroup& board);

namespace model {

// The standard board: walls in columns 0 and 15 and rows 1 and 20, playfield rows 2..19.
constexpr int left = standardBoard.left;
constexpr int top = standardBoard.top;
constexpr int right = standardBoard.right;
constexpr int bottom = standardBoard.bottom;
constexpr int spawnCol = (right + left) / 2 - 1;
constexpr int spawnRow = top;
constexpr std::uint32_t startInterval = TDispGroup::startInterval;

[[nodiscard]] TMask shapeOf(int kind);
[[nodiscard]] TMask turned(const TMask& mask);
[[nodiscard]] bool isWall(int col, int row);
// An empty standard matrix: walls 1, everything else (row 0 included) 0.
[[nodiscard]] std::vector<std::vector<std::int32_t>> emptyCells();
// True when no cell of `mask` at (col, row) conflicts; cells outside the matrix are not looked at.
[[nodiscard]] bool fits(const Snapshot& s, const TMask& mask, int col, int row);

// The state after restart up to its new piece: empty cells, running; score, speed and grid kept.
void restarted(Snapshot& s);
// The state of a freshly started game up to its first piece: also score 0, 500 ms, grid off.
void started(Snapshot& s);
// The state after a menu command that changes no cells: pause or resume, the three speed
// commands, and the grid switched on (GridOn) or off (GridOff).
void command(Snapshot& s, Op op);
// The state after key `key` (any 16-bit code).
void key(Snapshot& s, int key);
// The state after a tick up to the spawn of the next piece; returns the rows removed.
int tickBeforeSpawn(Snapshot& s);

} // namespace model

// The rules that hold after every step; returns the first one broken, or an empty string.
// `removedRows` is the number of rows removed in this game as counted by the caller.
[[nodiscard]] std::string checkInvariants(const TDispGroup& board, long removedRows);
// Checks a freshly spawned piece against the state it was spawned into.
[[nodiscard]] std::string checkSpawn(const Snapshot& expected, const Snapshot& actual);
// Names the first difference between two snapshots, or an empty string.
[[nodiscard]] std::string difference(const Snapshot& expected, const Snapshot& actual);
