#include "ScreenPlayer.h"

#include "Bitmap.h"
#include "KeyCodes.h"


namespace {

// The kinds of piece, 1 to 7.
constexpr int kinds = 7;

// A new piece stands in this column: its box's first column, left of the spawn centre.
constexpr int spawnColumn = board::spawnCentre.x() - 1;

// The piece's mask when its box's top-left cell is `corner`; nothing when a cell lies outside.
std::optional<TMask> maskAt(const Cells& cells, QPoint corner) {
    TMask mask;
    for (const QPoint& cell : cells) {
        const QPoint at = cell - corner;
        if (at.x() < 0 || at.x() > 2 || at.y() < 0 || at.y() > 2)
            return std::nullopt;
        mask(at.y() + 1, at.x() + 1) = 1;
    }
    return mask;
}

QString keyName(int key) {
    switch (key) {
    case vkUp:
        return QStringLiteral("Up");
    case vkLeft:
        return QStringLiteral("Left");
    default:
        return QStringLiteral("Right");
    }
}

} // namespace

ScreenPlayer::ScreenPlayer() {
    TBitmap sheet;
    if (!sheet.LoadFromResourceID(tileSheetResource))
        qFatal("tile sheet %d is missing", tileSheetResource);
    board_ = std::make_unique<TDispGroup>(sheet, standardBoard, 0);
}

ScreenPlayer::~ScreenPlayer() = default;

bool ScreenPlayer::read(const BoardView& view, QString* failure) {
    TDispGroup& b = *board_;
    b.resetcells();
    for (int row = b.top; row < b.bottom; ++row)
        for (int col = b.left; col < b.right; ++col) {
            const int tile = view.tileAt({col, row});
            const bool piece = tile >= firstPieceTile && tile <= lastPieceTile;
            if (!piece && tile != tileBlock && tile != tileRemoved && !view.isWhite({col, row})) {
                *failure = QStringLiteral("cell %1,%2 shows neither a tile nor white").arg(col).arg(row);
                return false;
            }
            b.cells[row][col] = tile == tileBlock ? cellBlock : tile == tileRemoved ? cellRemoved : cellEmpty;
        }
    const Cells cells = view.pieceCells();
    for (int row = b.top; row + 2 < b.bottom && !cells.isEmpty(); ++row) {
        const std::optional<TMask> mask = maskAt(cells, {spawnColumn, row});
        for (int kind = 1; mask && kind <= kinds; ++kind) {
            // The game's own new piece of each kind, as a player knows the pieces by sight.
            auto piece = std::make_unique<TDiamonds>(view.tileAt(cells.first()), spawnColumn, row, kind);
            if (piece->shape == *mask) {
                b.piece = std::move(piece);
                return true;
            }
        }
    }
    *failure =
        QStringLiteral("no new piece in column %1: piece cells %2").arg(spawnColumn).arg(describe(cells));
    return false;
}

std::optional<QStringList> ScreenPlayer::keysFor(const BoardView& view, QString* failure) {
    if (!read(view, failure))
        return std::nullopt;
    TDispGroup& b = *board_;
    const Player::Move move = player_.choose(b);
    QStringList keys;
    for (const int key : Player::keysfor(b, move))
        keys << keyName(key);
    // The same moves on the scratch board, then Down until the piece lands: the last press
    // lands it where it rests.
    for (int turn = 0; turn < move.turns; ++turn)
        b.rotate();
    while (b.piece->col != move.col) {
        const int before = b.piece->col;
        move.col < before ? b.moveleft() : b.moveright();
        if (b.piece->col == before) {
            *failure = QStringLiteral("the chosen column %1 cannot be reached").arg(move.col);
            return std::nullopt;
        }
    }
    for (int presses = 0; b.piece->state > 0 && presses <= b.bottom; ++presses) {
        b.movedown();
        keys << QStringLiteral("Down");
    }
    return keys;
}
