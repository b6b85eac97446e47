// What the board on a screenshot shows, for tests written in other languages (the web page's,
// in JavaScript): one JSON request a line on standard input, one JSON answer a line on standard
// output, every fact from BoardView.
//
//   board_reader TILE_SHEET
//   {"png": "<base64>", "scale": 1}             the board on a PNG picture, drawn at `scale`
//   {"image": "shot.png", "scale": 1}           the same from an image file
//   {"png": "<base64>", "blended": [x, y, w, h]} the first pixel of that area whose colour no
//                                                tile has, as a blend of them would leave, and
//                                                how many colours it holds
//   {"shift": [[c, r], ...], "columns": dc, "rows": dr}
//   {"tilePixel": [tile, x, y]}                 a pixel of the sheet's tile, as [r, g, b]
//
// A reading answers {"origin": null} when no board shows, otherwise its origin, what each cell
// shows (a piece's tile number; "wall", "block", "removed", "white", "tile N", or "?"), the walls'
// and the well's first mismatch (empty when none), the falling piece's cells and tile, the
// playfield's mismatch against that piece, whether the piece is a square, its cells turned about
// every cell that can be the centre of its box, and whether "失败!" shows. A request that cannot
// be read answers {"error": "..."}.

#include "BoardView.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

QJsonArray toJson(const Cells& cells) {
    QJsonArray out;
    for (const QPoint& cell : cells) {
        out.append(QJsonArray{cell.x(), cell.y()});
    }
    return out;
}

Cells fromJson(const QJsonArray& array) {
    Cells cells;
    for (const QJsonValue& value : array) {
        const QJsonArray pair = value.toArray();
        cells.append({pair.at(0).toInt(), pair.at(1).toInt()});
    }
    return cells;
}

QJsonValue cellShows(const BoardView& view, QPoint cell) {
    const int tile = view.tileAt(cell);
    if (tile >= firstPieceTile && tile <= lastPieceTile) {
        return tile;
    }
    switch (tile) {
    case tileWall:
        return QStringLiteral("wall");
    case tileBlock:
        return QStringLiteral("block");
    case tileRemoved:
        return QStringLiteral("removed");
    case -1:
        return view.isWhite(cell) ? QStringLiteral("white") : QStringLiteral("?");
    default:
        return QStringLiteral("tile %1").arg(tile);
    }
}

QJsonObject reading(const QImage& image, int scale, const TileSheet& sheet) {
    const std::optional<QPoint> origin = findBoard(image, image.rect(), sheet, scale);
    if (!origin) {
        return {{"origin", QJsonValue::Null}};
    }
    const BoardView view(image, *origin, sheet, scale);
    QJsonArray shown;
    for (int row = 0; row < board::rows; ++row) {
        QJsonArray line;
        for (int col = 0; col < board::columns; ++col) {
            const QPoint at = view.pixelOf({col, row}) + QPoint(board::tileSize, board::tileSize) * scale;
            line.append(image.rect().contains(at - QPoint(1, 1)) ? cellShows(view, {col, row}) : QJsonValue("?"));
        }
        shown.append(line);
    }
    const Cells piece = view.pieceCells();
    const int tile = piece.isEmpty() ? -1 : view.tileAt(piece.first());
    QJsonArray turns;
    for (const QPoint& centre : piece) {
        if (fitsBox(piece, centre)) {
            turns.append(toJson(turned(piece, centre)));
        }
    }
    return {{"origin", QJsonArray{origin->x(), origin->y()}},
            {"cells", shown},
            {"walls", view.wallMismatch()},
            {"well", view.wellMismatch(true)},
            {"piece", toJson(piece)},
            {"tile", tile},
            {"playfield", view.playfieldMismatch(piece, tile)},
            {"square", isSquare(piece)},
            {"turns", turns},
            {"lost", view.showsLostText()}};
}

QJsonObject answer(const QByteArray& line, const TileSheet& sheet) {
    QJsonParseError parsed;
    const QJsonObject request = QJsonDocument::fromJson(line, &parsed).object();
    if (parsed.error != QJsonParseError::NoError) {
        return {{"error", parsed.errorString()}};
    }
    if (request.contains("png") || request.contains("image")) {
        const int scale = request.value("scale").toInt(1);
        const QImage image = (request.contains("png") ? QImage::fromData(QByteArray::fromBase64(
                                                            request.value("png").toString().toLatin1()),
                                                        "PNG")
                                                  : QImage(request.value("image").toString()))
                                 .convertToFormat(QImage::Format_RGB32);
        if (image.isNull() || scale < 1) {
            return {{"error", QStringLiteral("no picture at scale %1 could be read").arg(scale)}};
        }
        if (request.contains("blended")) {
            const QJsonArray area = request.value("blended").toArray();
            int colours = 0;
            const QString blended = blendedPixel(
                image, QRect(area.at(0).toInt(), area.at(1).toInt(), area.at(2).toInt(), area.at(3).toInt()), sheet,
                &colours);
            return {{"blended", blended}, {"colours", colours}};
        }
        return reading(image, scale, sheet);
    }
    if (request.contains("shift")) {
        return {{"cells", toJson(shifted(fromJson(request.value("shift").toArray()), request.value("columns").toInt(),
                                         request.value("rows").toInt()))}};
    }
    if (request.contains("tilePixel")) {
        const QJsonArray at = request.value("tilePixel").toArray();
        const int tile = at.at(0).toInt(-1);
        const QPoint pixel(at.at(1).toInt(-1), at.at(2).toInt(-1));
        if (tile < 0 || tile >= standardTileCount || !QRect(0, 0, board::tileSize, board::tileSize).contains(pixel)) {
            return {{"error", QStringLiteral("no such tile pixel")}};
        }
        const QRgb rgb = sheet.tile(tile).pixel(pixel);
        return {{"rgb", QJsonArray{qRed(rgb), qGreen(rgb), qBlue(rgb)}}};
    }
    return {{"error", QStringLiteral("neither an image, cells to shift nor a tile pixel")}};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: board_reader TILE_SHEET\n");
        return 2;
    }
    const TileSheet sheet{QString::fromLocal8Bit(argv[1])};
    if (sheet.isNull()) {
        std::fprintf(stderr, "board_reader: %s is not the game's tile sheet\n", argv[1]);
        return 2;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        const QByteArray json = QJsonDocument(answer(QByteArray::fromStdString(line), sheet)).toJson(QJsonDocument::Compact);
        std::cout << json.toStdString() << '\n' << std::flush;
    }
    return 0;
}
