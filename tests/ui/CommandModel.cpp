#include "CommandModel.h"

#include "UFormMain.h"
#include "Udiamonds.h"

#include <string_view>

namespace {

// The cells of a new or restarted board, from the rules: walls in columns 0 and 15 and rows 1 and
// 20, between them empty, and row 0 above the top wall empty.
std::vector<std::vector<std::int32_t>> freshCells() {
    std::vector<std::vector<std::int32_t>> cells(21, std::vector<std::int32_t>(16, 0));
    for (int row = 1; row <= 20; ++row)
        for (int col = 0; col <= 15; ++col)
            cells[row][col] = row == 1 || row == 20 || col == 0 || col == 15 ? 1 : 0;
    return cells;
}

// The rules' shape table, kinds 1 to 7, each a 3 x 3 mask written row by row ('X': a cell).
constexpr std::array<std::string_view, 7> shapeTable{"·X··X··X·", "XX··X··X·", "·XX·X··X·", "·X·XXX···",
                                                     "X··XX··X·", "··X·XX·X·", "XX·XX····"};

std::array<std::int32_t, 9> shapeOf(int kind) {
    std::array<std::int32_t, 9> mask{};
    const QString rows = QString::fromUtf8(shapeTable[static_cast<std::size_t>(kind - 1)]);
    for (qsizetype i = 0; i < rows.size(); ++i)
        mask[static_cast<std::size_t>(i)] = rows[i] == QLatin1Char('X') ? 1 : 0;
    return mask;
}

} // namespace

Seen seen(TFormMain& form) {
    Seen s;
    s.started = form.started;
    s.board = form.board != nullptr;
    s.visible = form.isVisible();
    if (const TDispGroup* b = form.board.get()) {
        const TDiamonds& p = *b->piece;
        s.cells = b->cells;
        s.shape = p.shape.cells;
        s.piece = {p.kind, p.col, p.row, p.tile, p.state};
        s.score = b->score;
        s.running = b->getrunning();
        s.interval = b->getinterval();
        s.gridon = b->gridon;
    }
    return s;
}

void enter(WindowFixture& w, const QString& state) {
    if (state == "before Start")
        return;
    w.start();
    w.board().setinterval(300);
    w.board().setgrid(true);
    w.board().score = 45;
    if (state == "paused" || state == "over")
        w.enterState(state);
}

Seen expectedAfter(const QString& item, const Seen& before, const Seen& after) {
    Seen e = before;
    const auto newPiece = [&] {
        e.cells = freshCells();
        const bool inRange = after.piece[0] >= 1 && after.piece[0] <= 7 && after.piece[3] >= 4 && after.piece[3] <= 14;
        e.piece = {inRange ? after.piece[0] : 0, 7, 2, inRange ? after.piece[3] : 0, 1};
        e.shape = inRange ? shapeOf(after.piece[0]) : std::array<std::int32_t, 9>{};
        e.running = true;
    };
    if (item == "N2") { // Start: a new game at the start speed, without the grid, at score 0
        e.started = e.board = true;
        newPiece();
        e.score = 0;
        e.interval = 500;
        e.gridon = false;
    } else if (item == "N7") { // Exit: the board released and the window closed
        e = Seen{};
        e.started = before.started;
    } else if (!before.started || item == "N9") {
        // nothing before a game; About only shows its box
    } else if (item == "N13") {
        newPiece(); // score, speed and grid kept
    } else if (item == "N21") {
        e.running = !before.running;
    } else if (item == "N10") {
        e.interval = before.interval + 100;
    } else if (item == "N11") {
        e.interval = before.interval > 101 ? before.interval - 100 : 1;
    } else if (item == "N12") {
        e.interval = 500;
    } else if (item == "N14") {
        e.gridon = !before.gridon;
    }
    return e;
}
