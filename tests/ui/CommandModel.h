#pragma once
// What a menu command changes, as the player sees it or the game keeps it, and what the menu
// table says it leaves: the window tests' model of the commands, stated from the rules.

#include "WindowFixture.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class TFormMain;

struct Seen {
    bool started = false;
    bool board = false;
    bool visible = false;
    std::vector<std::vector<std::int32_t>> cells;
    std::array<std::int32_t, 9> shape{};
    std::array<std::int32_t, 5> piece{}; // kind, col, row, tile, state
    std::int32_t score = 0;
    bool running = false;
    std::uint32_t interval = 0;
    bool gridon = false;
    bool operator==(const Seen&) const = default;
};

[[nodiscard]] Seen seen(TFormMain& form);

// Brings a started game (when `state` asks for one) into `state`: "before Start", "running",
// "paused" or "over"; a game with a score, sped up to 300 ms and with the grid on, so that what
// a command keeps or resets shows.
void enter(WindowFixture& w, const QString& state);

// What the menu item's command (by designer name) leaves of `before`, as the menu table states
// it. A new piece (after Start and Restart) is at its spawn place, column 7 of row 2, falling,
// with the shape of its kind; its kind and tile are the seed's, taken from `after` once they are
// in range.
[[nodiscard]] Seen expectedAfter(const QString& item, const Seen& before, const Seen& after);
