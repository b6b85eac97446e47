#pragma once
// What a standard board's screen must show, followed from what each step draws. The rules leave
// some cells open: the game-over text stays in the empty cells under it, and a blocked piece
// drawn in grey where it stands leaves grey squares the cells do not hold. Those cells are left
// out until the playfield is cleared; every other cell is checked both ways against the cells:
// landed blocks grey, empty cells blank (with the grid's lines once it has been drawn), a full
// top row red, the falling piece in its own tile, and the walls.

#include "BoardModel.h"

#include <QImage>
#include <array>
#include <string>

class BoardLook {
public:
    // `sheet` is the program's tile sheet, as loaded from its resource.
    explicit BoardLook(const QImage& sheet);

    // Start: the whole image drawn again, the piece included.
    void started();
    // Restart: the playfield erased; the new piece is not drawn until the next tick.
    void restarted();
    // The grid drawn over the playfield and the first pixels of the right wall and the floor.
    void gridDrawn();
    // The grid switched off: the playfield filled white.
    void gridCleared();
    // The piece drawn where it stands: a falling one in its tile, a landed or blocked one grey.
    void pieceDrawn(const Snapshot& s);
    // Full rows removed in one tick, top to bottom: painted red, then the rows from the one
    // under the top row down to each removed row erased by the shift.
    void rowsRemoved(const std::array<int, 3>& rows, int count);
    // The landed cells drawn in grey.
    void cellsDrawn() { textOverBlocks_ = false; }
    // The game-over text drawn over the middle of the well.
    void gameOverDrawn();

    // The first cell whose pixels differ from what the state `s` shows, or an empty string.
    [[nodiscard]] std::string fault(const QImage& surface, const Snapshot& s) const;

private:
    [[nodiscard]] bool shows(const QImage& surface, int tile, int col, int row, bool lineTop,
                             bool lineLeft) const;
    [[nodiscard]] std::string wallFault(const QImage& surface) const;
    // The tile a playfield cell must show, -1 for blank, or -2 when the rules leave it open.
    [[nodiscard]] int expectedTile(const Snapshot& s, int col, int row) const;

    QImage sheet_;
    std::array<bool, model::rows * model::cols> open_{};
    bool gridLines_ = false;      // the grid has been drawn on the playfield since it was last cleared
    bool wallLines_ = false;      // ... and on the right wall and the floor since the image was drawn
    bool topRowRed_ = false;      // a full top row has been painted red since the playfield was cleared
    bool textOverBlocks_ = false; // the game-over text is drawn over landed cells not redrawn since
    bool pieceShown_ = false;     // the falling piece has been drawn where it stands
};
