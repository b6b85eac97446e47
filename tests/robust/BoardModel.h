#pragma once
// An independent model of the standard board's rules, used as an oracle: it predicts what each
// key, tick and command does to the observable state, and states the invariants that must hold
// after every step whatever came before. Its numbers are its own, written from the rules: it
// takes nothing from the engine but the types it reads the board through.

#include "RandomActions.h"
#include "Udiamonds.h"

#include <array>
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

// The well: 14 columns by 18 rows inside walls in columns 0 and 15 and rows 1 and 20; row 0
// above the walls holds the score. A new piece's box stands at column 7, row 2.
constexpr int left = 1;
constexpr int top = 2;
constexpr int right = 15;
constexpr int bottom = 20;
constexpr int rows = bottom + 1;
constexpr int cols = right + 1;
constexpr int spawnCol = 7;
constexpr int spawnRow = top;

// Cell values, and the tiles of the sheet the rules name.
constexpr std::int32_t empty = 0;
constexpr std::int32_t block = 1;
constexpr std::int32_t removed = 2;
constexpr int wallTile = 0;
constexpr int greyTile = 1;
constexpr int redTile = 2;
constexpr int firstPieceTile = 4;
constexpr int lastPieceTile = 14;

constexpr int squareKind = 7;
constexpr std::int32_t pointsPerRow = 15;

// Speed in milliseconds: 500 at the start, steps of 100, never faster than 1 (so 1 slowed down
// gives 101) and never slower than the longest interval a timer keeps, 2^31 - 1.
constexpr std::uint32_t startInterval = 500;
constexpr std::uint32_t speedStep = 100;
constexpr std::uint32_t fastest = 1;
constexpr std::uint32_t slowest = 2147483647;

[[nodiscard]] TMask shapeOf(int kind);
[[nodiscard]] TMask turned(const TMask& mask);
[[nodiscard]] bool isWall(int col, int row);
[[nodiscard]] bool inPlayfield(int col, int row);
// " at (col C, row R)", where a fault's description names a cell.
[[nodiscard]] std::string at(int col, int row);
// An empty standard matrix: walls 1, everything else (row 0 included) 0.
[[nodiscard]] std::vector<std::vector<std::int32_t>> emptyCells();
// True when no cell of `mask` at (col, row) conflicts; cells outside the matrix are not looked at.
[[nodiscard]] bool fits(const Snapshot& s, const TMask& mask, int col, int row);

// The state after restart up to its new piece: empty cells, running; score, speed and grid kept.
void restarted(Snapshot& s);
// The state of a freshly started game up to its first piece: also score 0, 500 ms, grid off.
void started(Snapshot& s);
// A new piece of `kind` in `tile` at the spawn: falling, or blocked, which ends the game. The
// kind and tile are the board's own random draws; everything else follows from the rules.
void spawned(Snapshot& s, int kind, int tile);
// The state after a menu command that changes no cells: pause or resume, the three speed
// commands, and the grid switched on (GridOn) or off (GridOff).
void command(Snapshot& s, Op op);
// The state after key `key` (any 16-bit code).
void key(Snapshot& s, int key);
// The state after a tick up to the spawn of the next piece; returns the rows removed, and
// writes which rows they were (top to bottom) to `which` when it is given.
int tickBeforeSpawn(Snapshot& s, std::array<int, 3>* which = nullptr);

} // namespace model

// The rules that hold after every step, cheap enough to check after every action: the matrix's
// size and its cells' legal values, the piece's box inside the matrix and a falling piece inside
// the well over empty cells, the piece's kind, state and tile agreeing with whether the game is
// over, the score 15 times the rows removed, the interval within 1 .. 2^31 - 1. Returns the first
// one broken, or an empty string. `removedRows` is the number of rows removed in this game as
// counted by the caller.
[[nodiscard]] std::string checkInvariants(const TDispGroup& board, long removedRows);
// Checks a freshly spawned piece against the state it was spawned into.
[[nodiscard]] std::string checkSpawn(const Snapshot& expected, const Snapshot& actual);
// Names the first difference between two snapshots, or an empty string.
[[nodiscard]] std::string difference(const Snapshot& expected, const Snapshot& actual);
// The same for everything but the cells, which is cheap enough for every action.
[[nodiscard]] std::string scalarDifference(const Snapshot& expected, const TDispGroup& board);
