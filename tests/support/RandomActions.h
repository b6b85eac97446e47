#pragma once
// The one random driver of the robustness tests, the fuzzer and the benchmarks: an alphabet of
// everything a player does to the game, read from bytes, so that a seed's bytes and a fuzzer's
// input mean the same actions to a board alone and to the whole window.

#include "KeyCodes.h"
#include "Udiamonds.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Every input the game receives: timer ticks, keys, the menu commands and waiting.
enum class Op : std::uint8_t {
    Tick,
    Key,
    Place, // turn, walk towards a column and push down until the piece lands: a string of keys
    Drop,  // a Place at the best spot a fair player would pick, to fill and remove rows
    Restart,
    GridOn,
    GridOff,
    Slower,
    Faster,
    NormalSpeed,
    PauseResume,
    Start,
    // The window's own. A board driven without an event loop sees nothing of About or Wait;
    // Exit takes the board away with the window, so a board run goes on with a new board as
    // Start builds it.
    About, // the About box, with a key sent to it, closed after `ms` if the key did not close it
    Exit,
    Wait, // `ms` of the event loop, in which the board's own timer may tick
};

struct Action {
    Op op = Op::Tick;
    int key = 0;    // Key: any 16-bit code; About: the game key sent to the box
    int target = 0; // Place, Drop: the column the piece walks to
    int turns = 0;  // Place: quarter turns first
    int style = 0;  // Key, About: how a window sends the key (raw, typed, with Shift...); a board
                    // sees the code alone
    int ms = 0;     // About, Wait: milliseconds
};

// Reads actions from bytes: one byte picks the action; a few actions read one or two more
// bytes (a missing byte reads as 0). Ticks, the game's six keys and drops come most often, the
// other menu commands, Wait and About less often, and Restart, Start and Exit, which end a game,
// once or twice in a thousand actions.
class ActionReader {
public:
    ActionReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    explicit ActionReader(const std::vector<std::uint8_t>& bytes)
        : ActionReader(bytes.data(), bytes.size()) {}
    [[nodiscard]] std::optional<Action> next();
    [[nodiscard]] std::size_t offset() const { return pos_; }

private:
    [[nodiscard]] std::uint8_t byte();

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

[[nodiscard]] std::string describe(const Action& action);

// The bytes a seed stands for; mt19937 is the same everywhere, so a seed replays exactly.
[[nodiscard]] std::vector<std::uint8_t> bytesFor(std::uint32_t seed, std::size_t count);

// What a menu command (Restart, GridOn, GridOff, Slower, Faster, NormalSpeed, PauseResume) does
// to a board, as the main window does it.
void docommand(TDispGroup& board, Op op);

// The keys of a Place, pressed through `press` one at a time, the piece read again after each:
// the quarter turns, then sideways towards the target column until the piece stops moving, then
// Down until it lands. Stops at the first press that returns false.
template <typename Press> void placekeys(const TDispGroup& board, const Action& place, Press press) {
    const int maxDownPresses = board.bottom + 2;
    for (int t = 0; t < place.turns; ++t)
        if (!press(vkUp))
            return;
    while (board.piece->state > 0 && board.piece->col != place.target) {
        const int col = board.piece->col;
        if (!press(col < place.target ? vkRight : vkLeft))
            return;
        if (board.piece->col == col)
            break;
    }
    for (int k = 0; k < maxDownPresses && board.piece->state > 0; ++k)
        if (!press(vkDown))
            return;
}
