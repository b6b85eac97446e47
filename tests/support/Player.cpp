/*
 * Picks a landing place for a piece by trying the reachable ones on a scratch board and scoring
 * the cells each leaves. choose() copies the board's cells once, evaluateturns() turns a copy of
 * the piece, walk() moves it sideways, and landingvalue() drops it, has boardvalue() score the
 * result and then puts cells and piece back. That undoing lets one copy of the cells serve all the
 * trials, so a change to any step must keep it. play() joins planning, key presses and ticks into
 * a game.
 */
#include "Player.h"

#include "Bitmap.h"
#include "KeyCodes.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

namespace {

constexpr int turnsToTry = 4;
constexpr int fullRowWeight = 100;
constexpr int holeWeight = 40;
constexpr int heightWeight = 4;
constexpr int raggedWeight = 3;

} // namespace

Player::Player() {
    TBitmap sheet;
    if (!sheet.LoadFromResourceID(tileSheetResource))
        qFatal("tile sheet %d is missing", tileSheetResource);
    // qFatal() ends the program, so a constructed Player has its scratch board and the other
    // methods use scratch_ without a null check.
    scratch_ = std::make_unique<TDispGroup>(sheet, standardBoard, 0);
}

std::vector<Player::Keys> Player::play(TDispGroup& board, std::size_t tickLimit) {
    std::vector<Keys> recording;
    do {
        // A piece stands in the top row only before its first tick: plan it then.
        Keys keys = board.piece->row == board.top && board.piece->state > 0 ? keysfor(board, choose(board)) : Keys{};
        for (const int key : keys)
            board.dokey(key);
        // A tick without keys adds an empty entry, so the index of an entry is the number of its
        // tick and size() counts the ticks. The limit is tested after the tick: even a limit of 0
        // plays one.
        recording.push_back(std::move(keys));
        board.ontick();
    } while (board.piece->state > 0 && recording.size() < tickLimit); // state 0 after a tick: over
    return recording;
}

Player::Move Player::choose(const TDispGroup& board, std::optional<int> hint) {
    std::array<Values, turnsToTry> values{};
    scratch_->cells = board.cells;
    for (int turns = 0; turns < turnsToTry; ++turns)
        evaluateturns(board, turns, values[static_cast<std::size_t>(turns)]);
    Move best{0, board.piece->col};
    long bestValue = std::numeric_limits<long>::min();
    for (int turns = 0; turns < turnsToTry; ++turns)
        for (int col = board.left - 1; col <= board.right - 1; ++col) {
            // The column is used as an index as it stands, so the board needs left >= 1 and right
            // <= 16.
            const std::optional<int> value =
                values[static_cast<std::size_t>(turns)][static_cast<std::size_t>(col)];
            if (!value)
                continue;
            // The factor 100 leaves the hint to break ties only, while distances stay below 100.
            // With hint 5, value -18 at column 8 ranks -1803 and still beats value -19 at column 5
            // with -1900.
            const long ranked = hint ? 100L * *value - std::abs(col - *hint) : *value;
            if (ranked > bestValue) {
                bestValue = ranked;
                best = {turns, col};
            }
        }
    return best;
}

Player::Keys Player::keysfor(const TDispGroup& board, Move move) {
    // Parentheses, not braces: move.turns copies of vkUp. From column 5 the move {2, 3} gives Up,
    // Up, Left, Left.
    Keys keys(static_cast<std::size_t>(move.turns), vkUp);
    const int step = move.col < board.piece->col ? vkLeft : vkRight;
    for (int n = std::abs(move.col - board.piece->col); n > 0; --n)
        keys.push_back(step);
    return keys;
}

// The turns are tried on the board's piece where it stands, as its keys would turn it; each
// column is then reached by steps from there, so a column past a blocked step is never reached.
void Player::evaluateturns(const TDispGroup& board, int turns, Values& values) {
    scratch_->piece = std::make_unique<TDiamonds>(*board.piece);
    for (int n = 0; n < turns; ++n)
        scratch_->rotate();
    // The walk to the left leaves the piece at its far end, so the walk to the right starts again
    // from this copy.
    const TDiamonds turned = *scratch_->piece;
    values[static_cast<std::size_t>(turned.col)] = landingvalue(board);
    walk(board, &TDispGroup::moveleft, values);
    *scratch_->piece = turned;
    walk(board, &TDispGroup::moveright, values);
}

void Player::walk(const TDispGroup& board, void (TDispGroup::*step)(), Values& values) {
    TDiamonds& piece = *scratch_->piece;
    for (;;) {
        const int before = piece.col;
        (scratch_.get()->*step)();
        // An unchanged column means the step was blocked; the other two tests keep the index
        // within the columns choose() reads.
        if (piece.col == before || piece.col < board.left - 1 || piece.col > board.right - 1)
            return;
        values[static_cast<std::size_t>(piece.col)] = landingvalue(board);
    }
}

int Player::landingvalue(const TDispGroup& board) {
    TDiamonds& piece = *scratch_->piece;
    const TDiamonds standing = piece;
    while (piece.state > 0)
        scratch_->movedown();
    // Scored while the landed piece is still in the cells. The cells go back before the piece
    // does, because filledcells() must still name the landing place.
    const int value = boardvalue();
    for (const TMaskCell& cell : piece.filledcells())
        scratch_->cells[cell.row][cell.col] = board.cells[cell.row][cell.col];
    piece = standing;
    return value;
}

// Full rows are good; holes under blocks, a tall stack and a ragged surface are bad.
int Player::boardvalue() const {
    const TDispGroup& b = *scratch_;
    int full = 0;
    for (int r = b.top; r < b.bottom; ++r) {
        int filled = 0;
        for (int c = b.left; c < b.right; ++c)
            filled += b.cells[r][c] != cellEmpty ? 1 : 0;
        full += filled == b.right - b.left ? 1 : 0;
    }
    int holes = 0;
    int tallest = 0;
    int ragged = 0;
    // No height is negative, so -1 marks the first column, which has no neighbour to differ from.
    int previous = -1;
    for (int c = b.left; c < b.right; ++c) {
        int r = b.top;
        while (r < b.bottom && b.cells[r][c] == cellEmpty)
            ++r;
        // An empty column stops at r == bottom: height 0, and no holes are counted below.
        const int height = b.bottom - r;
        tallest = std::max(tallest, height);
        ragged += previous < 0 ? 0 : std::abs(height - previous);
        previous = height;
        for (; r < b.bottom; ++r)
            holes += b.cells[r][c] == cellEmpty ? 1 : 0;
    }
    // One full row, 2 holes, a tallest column of 5 and raggedness 6 give 100 - 80 - 20 - 18 = -18.
    return fullRowWeight * full - holeWeight * holes - heightWeight * tallest - raggedWeight * ragged;
}
