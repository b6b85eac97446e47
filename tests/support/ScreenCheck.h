#pragma once
// The whole playfield checked both ways against the cells: every landed block shows the grey
// tile, every empty cell is white, with the grid's lines along its top and left edges where the
// grid has been drawn, and the falling piece shows in its own tile where it stands. A stray
// block is caught as surely as a missing one.

#include "Udiamonds.h"

#include <QImage>
#include <string>

struct PlayfieldLook {
    bool gridLines = false; // the grid has been drawn over the empty cells since they were erased
    bool pieceShown = true; // the current piece has been drawn where it stands
};

// The first playfield cell whose pixels differ from what the board's state says it shows, or an
// empty string. Cells of a removed row show its red tile in the top playfield row, which is never
// shifted, and are white below it, where the shift erased them.
[[nodiscard]] std::string playfieldfault(const QImage& surface, const TDispGroup& board, PlayfieldLook look);
