#pragma once
// Plays the real game from its screenshots, as far as a test needs it to fill rows: reads the
// falling piece and the landed blocks off a paused board and gives the keys that turn, move and
// land the piece where the tests' Player would put it. The piece must not have been moved or
// turned yet: it is read as a new piece, in the column the board spawns it in.

#include "BoardView.h"
#include "Player.h"

#include <QStringList>
#include <memory>
#include <optional>

class ScreenPlayer {
public:
    ScreenPlayer();
    ~ScreenPlayer();
    ScreenPlayer(const ScreenPlayer&) = delete;
    ScreenPlayer& operator=(const ScreenPlayer&) = delete;

    // The keys (X key names: "Up", "Left", "Right", "Down") that place the piece `view` shows and
    // land it. Nothing, with `failure` saying why, when the board shows no new piece.
    [[nodiscard]] std::optional<QStringList> keysFor(const BoardView& view, QString* failure);

private:
    // Reads the cells and the piece off `view` into the scratch board; false when the piece
    // cells are no piece of the game at its spawn column.
    bool read(const BoardView& view, QString* failure);

    Player player_;
    std::unique_ptr<TDispGroup> board_; // scratch: no canvas, no timer running
};
