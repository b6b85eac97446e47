#pragma once
// The falling piece and the board: cells, rules, drop cycle and the drawing of the game.
// The board draws straight onto its canvas as each step changes the state; there is no
// separate repaint pass, so the order of every step below is part of what the player sees.

#include "Random.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TBitmap;
class TCanvas;
class TPicture;
class TTimer;

// A piece's 3 x 3 shape, addressed as in the rules: mask row i and mask column j, both 1..3.
struct TMask {
    std::array<std::int32_t, 9> cells{};

    [[nodiscard]] std::int32_t operator()(int i, int j) const { return cells[index(i, j)]; }
    [[nodiscard]] std::int32_t& operator()(int i, int j) { return cells[index(i, j)]; }
    bool operator==(const TMask&) const = default;

private:
    [[nodiscard]] static std::size_t index(int i, int j) {
        return static_cast<std::size_t>((i - 1) * 3 + (j - 1));
    }
};

// Cell values of the board.
constexpr std::int32_t cellEmpty = 0;
constexpr std::int32_t cellBlock = 1;   // wall or landed block
constexpr std::int32_t cellRemoved = 2; // a full row while it is removed

// The board every game is played on: walls in columns 0 and 15 and rows 1 and 20 around a
// well 14 columns wide and 18 rows deep; row 0 above it holds the score.
struct TBoardGeometry {
    int left;
    int top;
    int right;
    int bottom;

    // The image the board draws on: cells 0..right by 0..bottom.
    [[nodiscard]] constexpr int imagewidth(int tilesize) const { return (right + left) * tilesize; }
    [[nodiscard]] constexpr int imageheight(int tilesize) const { return (bottom + 1) * tilesize; }
};
constexpr TBoardGeometry standardBoard{1, 2, 15, 20};

// The tile sheet is bitmap resource 101 of the program: 16 x 16 tiles, four to a row, so the
// standard board's image is 256 x 336 pixels.
constexpr int tileSheetResource = 101;
constexpr int sheetColumns = 4;
constexpr int standardTileSize = 16;

// Tiles of the sheet.
constexpr int tileWall = 0;
constexpr int tileBlock = 1;
constexpr int tileRemoved = 2;
// Falling pieces take a tile from firstPieceTile up to the sheet's last but one; the sheet's
// last tile is never used. With the 16 tiles of the standard sheet: tiles 4..14.
constexpr int firstPieceTile = 4;
constexpr int unusedLastTiles = 1;
[[nodiscard]] constexpr int piecetilecount(int tilecount) { return tilecount - firstPieceTile - unusedLastTiles; }
constexpr int standardTileCount = 16;
constexpr int lastPieceTile = firstPieceTile + piecetilecount(standardTileCount) - 1;

// One cell of a piece's 3 x 3 box: its mask value and the board cell it covers.
struct TMaskCell {
    std::int32_t value;
    int col;
    int row;
};

// The orders in which the rules walk a box; the first conflict found ends a walk, so the order
// decides which cell a check looks at first.
enum class TWalk {
    rowsdown,     // mask rows 1..3, each left to right
    rowsup,       // mask rows 3..1, each left to right
    columnsright, // mask columns 1..3, each top to bottom
    columnsleft,  // mask columns 3..1, each top to bottom
};

// Up to nine cells of a box, in the order they were walked.
class TBoxCells {
public:
    void push(TMaskCell cell) { cells_[count_++] = cell; }
    [[nodiscard]] const TMaskCell* begin() const { return cells_.data(); }
    [[nodiscard]] const TMaskCell* end() const { return cells_.data() + count_; }

private:
    std::array<TMaskCell, 9> cells_{};
    std::size_t count_ = 0;
};

// The nine cells of `mask` placed with mask row 1, column 1 on board cell (col, row), in the
// order of `walk`. Empty mask cells are included: they still conflict with a removed row.
[[nodiscard]] TBoxCells boxcells(const TMask& mask, int col, int row, TWalk walk);

class TDiamonds {
public:
    // A piece of `kind` (1..7) whose mask row 1, column 1 stands on board cell (col, row).
    // Any other kind leaves the mask empty.
    TDiamonds(int tile, int col, int row, int kind);

    // Copies the mask of `kind` from the shape table; any other kind changes nothing.
    void loadshape();
    // The clockwise quarter turn of a mask about its centre cell.
    [[nodiscard]] static TMask rotated(const TMask& mask);
    // The board cells the piece fills, mask rows 1..3, each left to right.
    [[nodiscard]] TBoxCells filledcells() const;

    TMask shape;
    std::int32_t kind = 0;
    std::int32_t col = 0;
    std::int32_t row = 0;
    std::int32_t tile = 0;
    std::int32_t state = 0; // 1 while falling, 0 once landed or blocked at its spawn
};

class TDispGroup {
public:
    static constexpr int rowScore = 15;
    static constexpr std::uint32_t startInterval = 500; // ms
    static constexpr std::int32_t keyColor = 0xFF00FF;  // sheet pixels never copied in keyed drawing

    // Builds a board over columns left-1..right and rows top-1..bottom of walls and playfield.
    // The sheet is copied; the caller keeps it. The board's pieces come from its own random
    // sequence, seeded from the clock, or from `seed` when a test or a replay gives one.
    TDispGroup(const TBitmap& sheet, int left, int top, int right, int bottom,
               std::optional<std::uint32_t> seed = std::nullopt);
    TDispGroup(const TBitmap& sheet, const TBoardGeometry& geometry,
               std::optional<std::uint32_t> seed = std::nullopt)
        : TDispGroup(sheet, geometry.left, geometry.top, geometry.right, geometry.bottom, seed) {}
    ~TDispGroup();
    TDispGroup(const TDispGroup&) = delete;
    TDispGroup& operator=(const TDispGroup&) = delete;

    // Painting. Nothing is drawn while `canvas` is unset.
    void sheetchanged();
    void drawtile(int tile, int col, int row, bool keyed);
    void erasecell(int col, int row);
    void eraserow(int row);
    void paintrow(int tile, int row);
    void drawwalls();
    void drawgrid();
    void drawcells(int tile);
    void erasepiece();
    void drawpiece();
    void setgrid(bool on);

    // Speed and running state are the drop timer's interval and enabled flag.
    [[nodiscard]] std::uint32_t getinterval() const;
    void setinterval(std::uint32_t ms);
    [[nodiscard]] bool getrunning() const;
    void setrunning(bool on);

    // Rules.
    void resetcells();
    void newpiece();
    void checkover();
    void moveleft();
    void moveright();
    void movedown();
    void rotate();
    void landpiece();
    void clearrows();
    void restart();
    void dokey(int key);
    void ontick();

    [[nodiscard]] bool iswall(int col, int row) const;
    // Over: the last piece spawned was blocked, and the timer has not run since.
    [[nodiscard]] bool isover() const { return blocked_ && !getrunning(); }
    [[nodiscard]] TBoardGeometry geometry() const { return {left, top, right, bottom}; }
    [[nodiscard]] int imagewidth() const { return geometry().imagewidth(tilesize); }
    [[nodiscard]] int imageheight() const { return geometry().imageheight(tilesize); }

    std::unique_ptr<TPicture> picture;
    TCanvas* canvas = nullptr; // not owned
    std::unique_ptr<TTimer> timer;
    std::int32_t score = 0;
    std::unique_ptr<TDiamonds> piece;
    std::vector<std::vector<std::int32_t>> cells; // [row][column]
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t tilesize = 0;
    std::int32_t tilecount = 0;
    bool gridon = false;
    TRandom random;

private:
    [[nodiscard]] bool conflicts(std::int32_t maskCell, int col, int row) const;
    [[nodiscard]] bool rowfull(int row) const;
    void removerow(int row);
    void drawgameover();

    bool blocked_ = false; // the current piece was blocked at its spawn
};

// The speed commands: the drop interval one step slower or faster. Slowing down stops at the
// longest interval the timer keeps; speeding up never stops the game: the floor is 1 ms.
constexpr std::uint32_t speedStep = 100; // ms
constexpr std::uint32_t fastestInterval = 1;
[[nodiscard]] std::uint32_t slowerinterval(std::uint32_t ms);
[[nodiscard]] std::uint32_t fasterinterval(std::uint32_t ms);

// Starts a game on the board's canvas, which already has the board's image size: clears the
// whole image, draws the walls, the cells with the score and the piece, and sets it running.
void startgame(TDispGroup& board);
