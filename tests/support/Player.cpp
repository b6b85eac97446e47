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
    scratch_ = std::make_unique<TDispGroup>(sheet, standardBoard, 0);
}

std::vector<Player::Keys> Player::play(TDispGroup& board, std::size_t tickLimit) {
    std::vector<Keys> recording;
    do {
        // A piece stands in the top row only before its first tick: plan it then.
        Keys keys = board.piece->row == board.top && board.piece->state > 0 ? keysfor(board, choose(board)) : Keys{};
        for (const int key : keys)
            board.dokey(key);
        recording.push_back(std::move(keys));
        board.ontick();
    } while (board.piece->state > 0 && recording.size() < tickLimit); // state 0 after a tick: over
    return recording;
}

Player::Move Player::choose(const TDispGroup& board, std::optional<int> hint) {
    Move best{0, board.piece->col};
    long bestValue = std::numeric_limits<long>::min();
    for (int turns = 0; turns < turnsToTry; ++turns)
        for (int col = board.left - 1; col <= board.right - 1; ++col) {
            int value = 0;
            if (!evaluate(board, {turns, col}, value))
                continue;
            const long ranked = hint ? 100L * value - std::abs(col - *hint) : value;
            if (ranked > bestValue) {
                bestValue = ranked;
                best = {turns, col};
            }
        }
    return best;
}

Player::Keys Player::keysfor(const TDispGroup& board, Move move) {
    Keys keys(static_cast<std::size_t>(move.turns), vkUp);
    const int step = move.col < board.piece->col ? vkLeft : vkRight;
    for (int n = std::abs(move.col - board.piece->col); n > 0; --n)
        keys.push_back(step);
    return keys;
}

bool Player::evaluate(const TDispGroup& board, Move move, int& value) {
    scratch_->cells = board.cells;
    scratch_->piece = std::make_unique<TDiamonds>(*board.piece);
    TDiamonds& piece = *scratch_->piece;
    for (int n = 0; n < move.turns; ++n)
        scratch_->rotate();
    while (piece.col != move.col) {
        const int before = piece.col;
        piece.col < move.col ? scratch_->moveright() : scratch_->moveleft();
        if (piece.col == before)
            return false;
    }
    while (piece.state > 0)
        scratch_->movedown();
    value = boardvalue();
    return true;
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
    int previous = -1;
    for (int c = b.left; c < b.right; ++c) {
        int r = b.top;
        while (r < b.bottom && b.cells[r][c] == cellEmpty)
            ++r;
        const int height = b.bottom - r;
        tallest = std::max(tallest, height);
        ragged += previous < 0 ? 0 : std::abs(height - previous);
        previous = height;
        for (; r < b.bottom; ++r)
            holes += b.cells[r][c] == cellEmpty ? 1 : 0;
    }
    return fullRowWeight * full - holeWeight * holes - heightWeight * tallest - raggedWeight * ragged;
}
