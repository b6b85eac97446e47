// The rules and the drop cycle, on boards written as pictures.
#include "BoardFixture.h"
#include "ScreenCheck.h"

#include "Timer.h"

#include <QtTest>

namespace {

const QString emptyRow = "#..............#";
const QString fullRow = "#XXXXXXXXXXXXXX#";

// Presses `key` until the piece stops moving; returns how many presses moved it.
int pushAll(TDispGroup& board, int key) {
    int moves = 0;
    for (int k = 0; k < 30; ++k) {
        const int col = board.piece->col;
        const int row = board.piece->row;
        board.dokey(key);
        if (board.piece->col == col && board.piece->row == row)
            break;
        ++moves;
    }
    return moves;
}

} // namespace

class TestRules : public QObject {
    Q_OBJECT

private slots:
    void newBoard() {
        BoardFixture f;
        QCOMPARE(f->cells.size(), std::size_t(21));
        QCOMPARE(f->cells[0].size(), std::size_t(16));
        QCOMPARE(f.rows(0, 3), (QStringList{"................", "################", emptyRow}));
        QCOMPARE(f.rows(19, 2), (QStringList{emptyRow, "################"}));
        QCOMPARE(f->getinterval(), 500u);
        QVERIFY(!f->getrunning());
        QCOMPARE(f->score, 0);
        QVERIFY(!f->gridon);
        QCOMPARE(f->piece->col, 7);
        QCOMPARE(f->piece->row, 2);
        QCOMPARE(f->piece->state, 1);
    }

    void piecesComeFromTheSeed() {
        std::vector<std::pair<int, int>> first;
        std::array<int, 8> kinds{};
        std::array<int, 16> tiles{};
        {
            BoardFixture f(42);
            for (int k = 0; k < 700; ++k) {
                f->newpiece();
                first.emplace_back(f->piece->kind, f->piece->tile);
                ++kinds[static_cast<std::size_t>(f->piece->kind)];
                ++tiles[static_cast<std::size_t>(f->piece->tile)];
            }
        }
        BoardFixture again(42);
        for (const auto& [kind, tile] : first) {
            again->newpiece();
            QCOMPARE(again->piece->kind, kind);
            QCOMPARE(again->piece->tile, tile);
        }
        QCOMPARE(kinds[0], 0);
        for (int kind = 1; kind <= 7; ++kind)
            QVERIFY(kinds[static_cast<std::size_t>(kind)] > 50);
        for (int tile = 0; tile < 16; ++tile)
            QCOMPARE(tiles[static_cast<std::size_t>(tile)] > 0, tile >= 4 && tile <= 14);
    }

    void straightPieceReachesBothWalls() {
        BoardFixture f;
        f.place(1, 7, 8);
        QCOMPARE(pushAll(f.board(), 37), 7);
        QCOMPARE(f->piece->col, 0); // its cells in column 1
        QCOMPARE(pushAll(f.board(), 39), 13);
        QCOMPARE(f->piece->col, 13); // its cells in column 14
    }

    void movesStopAtBlocks() {
        BoardFixture f;
        f.setRows(9, {"#...X.....X....#"});
        f.place(4, 7, 8); // 010 / 111 / 000: its lower row lies in row 9
        QCOMPARE(pushAll(f.board(), 37), 2);
        QCOMPARE(pushAll(f.board(), 39), 2);
        QCOMPARE(f->piece->col, 7);
    }

    void rotationAtWallsAndFloor_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("turns");
        // Only the shapes that fit at each place: col 0 and col 13 need an empty side column.
        for (int kind : {1, 3, 6})
            QTest::addRow("kind %d over the left wall", kind) << kind << 0 << 8 << false;
        for (int kind : {1, 2, 5})
            QTest::addRow("kind %d over the right wall", kind) << kind << 13 << 8 << false;
        for (int kind : {4})
            QTest::addRow("kind %d over the floor", kind) << kind << 5 << 18 << false;
        for (int kind = 1; kind <= 6; ++kind) {
            QTest::addRow("kind %d next to the left wall", kind) << kind << 1 << 8 << true;
            QTest::addRow("kind %d next to the right wall", kind) << kind << 12 << 8 << true;
            QTest::addRow("kind %d just above the floor", kind) << kind << 5 << 17 << true;
        }
    }
    void rotationAtWallsAndFloor() {
        QFETCH(int, kind);
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(bool, turns);
        BoardFixture f;
        const TMask before = f.place(kind, col, row).shape;
        f->dokey(38);
        QCOMPARE(f->piece->shape == TDiamonds::rotated(before), turns);
        QCOMPARE(f->piece->shape == before, !turns);
        QCOMPARE(f->piece->col, col); // it never shifts to make room
        QCOMPARE(f->piece->row, row);
    }

    void rotationRefusedByABlock() {
        BoardFixture f;
        f.setRows(9, {"#.....X........#"});
        f.place(1, 5, 8); // upright in column 6; turning would lie across row 9
        f->dokey(32);
        QCOMPARE(f->piece->shape, TDiamonds(0, 0, 0, 1).shape);
    }

    void squareNeverTurns() {
        BoardFixture f;
        const TMask square = f.place(7, 6, 8).shape;
        f->dokey(38);
        f->dokey(32);
        QCOMPARE(f->piece->shape, square);
    }

    void downLandsAPieceThatRests() {
        BoardFixture f;
        f.place(7, 6, 18, 9); // the square's lower cells lie in row 19, on the floor
        f->dokey(40);
        QCOMPARE(f->piece->state, 0);
        QCOMPARE(f->piece->tile, tileBlock);
        QCOMPARE(f.rows(18, 2), (QStringList{"#.....XX.......#", "#.....XX.......#"}));
        QCOMPARE(f.screenAt(6, 18), f.tileColour(tileBlock)); // drawn grey at once
        TDiamonds* landed = f->piece.get();
        f->dokey(40); // a landed piece ignores the arrows
        f->dokey(37);
        QCOMPARE(f->piece->col, 6);
        // The next tick lands it again (no change), examines its rows and spawns.
        f->ontick();
        QVERIFY(f->piece.get() != landed);
        QCOMPARE(f->piece->row, 2);
        QCOMPARE(f.rows(18, 2), (QStringList{"#.....XX.......#", "#.....XX.......#"}));
    }

    void tickDropsOneRow() {
        BoardFixture f;
        f.place(4, 7, 2, 5);
        f->ontick();
        QCOMPARE(f->piece->row, 3);
        QVERIFY(f.cellBlank(8, 2));
        QCOMPARE(f.screenAt(8, 3), f.tileColour(5));
    }

    void removingRowsScores_data() {
        QTest::addColumn<QStringList>("stack"); // rows 17..19
        QTest::addColumn<int>("score");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("one") << QStringList{"#..............#", "#X.............#", "#XXXX.XXXXXXXXX#"} << 15
                             << QStringList{"#..............#", "#....X.........#", "#X...X.........#"};
        QTest::newRow("two") << QStringList{"#...X..........#", "#XXXX.XXXXXXXXX#", "#XXXX.XXXXXXXXX#"} << 30
                             << QStringList{"#..............#", "#..............#", "#...XX.........#"};
        QTest::newRow("three") << QStringList{"#XXXX.XXXXXXXXX#", "#XXXX.XXXXXXXXX#", "#XXXX.XXXXXXXXX#"} << 45
                               << QStringList{emptyRow, emptyRow, emptyRow};
    }
    void removingRowsScores() {
        QFETCH(QStringList, stack);
        QFETCH(int, score);
        QFETCH(QStringList, after);
        BoardFixture f;
        f->score = 30;
        f.setRows(17, stack);
        f.place(1, 4, 17); // upright straight piece in column 5, resting on the floor
        f->drawcells(tileBlock);
        f->ontick();
        QCOMPARE(f->score, 30 + score);
        QCOMPARE(f.rows(17, 3), after);
        QCOMPARE(f.rows(20, 1), QStringList{"################"});
        // The screen shows the shifted cells and the new piece, and nothing where a cell is empty.
        QCOMPARE(playfieldfault(f.surface(), f.board(), {.gridLines = false, .pieceShown = true}), std::string());
    }

    void scoreWrapsRoundAt32Bits() {
        BoardFixture f;
        f->score = std::numeric_limits<std::int32_t>::max() - 10;
        f.setRows(19, {"#XXXX.XXXXXXXXX#"});
        f.place(1, 4, 17);
        f->ontick();
        QCOMPARE(f->score, std::numeric_limits<std::int32_t>::min() + 4);
    }

    void topRowIsCopiedDownOncePerRemoval_data() {
        QTest::addColumn<QStringList>("stack"); // rows 17..19
        QTest::addColumn<QStringList>("top");   // rows 2..5 afterwards
        QTest::newRow("one removal") << QStringList{emptyRow, emptyRow, "#XXXX.XXXXXXXXX#"}
                                     << QStringList{"#..X...........#", "#..X...........#", emptyRow, emptyRow};
        QTest::newRow("two removals") << QStringList{emptyRow, "#XXXX.XXXXXXXXX#", "#XXXX.XXXXXXXXX#"}
                                      << QStringList{"#..X...........#", "#..X...........#", "#..X...........#", emptyRow};
    }
    void topRowIsCopiedDownOncePerRemoval() {
        QFETCH(QStringList, stack);
        QFETCH(QStringList, top);
        BoardFixture f;
        f.setRows(2, {"#..X...........#"});
        f.setRows(17, stack);
        f.place(1, 4, 17);
        f->ontick();
        QCOMPARE(f.rows(2, 4), top);
    }

    void gameOverWhenTheNewPieceDoesNotFit() {
        BoardFixture f;
        f->setrunning(true);
        f.setRows(3, {"#.......X......#"}); // every shape has its centre in the spawn's (8, 3)
        f.place(1, 4, 17);
        f->ontick(); // lands on the floor; the next piece does not fit
        QCOMPARE(f->piece->state, 0);
        QCOMPARE(f->piece->tile, tileBlock);
        QVERIFY(!f->getrunning());
        QVERIFY(f.cellBlank(8, 2)); // the blocked piece is not drawn
        // "失败!" in 20-point type, top-left corner at (112 - w, 160), w half the width of "失败".
        f->canvas->Font.Size = 20;
        const int w = f->canvas->TextWidth("失败") / 2;
        f->canvas->Font.Size = 8;
        QCOMPARE(f->canvas->Font.Size, 8);
        // Exactly there: the empty rows 9..12 show the text as it is drawn at (112 - w, 160) alone.
        QImage expected(f.surface().size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        TCanvas alone(expected);
        alone.Font.Size = 20;
        alone.TextOut(112 - w, 160, "失败!");
        const QRect rows9to12(16, 144, 224, 64);
        QCOMPARE(f.surface().copy(rows9to12), expected.copy(rows9to12));
        int dark = 0;
        for (int y = 160; y < 190; ++y)
            for (int x = 112 - w; x < 112 + 2 * w; ++x)
                dark += f.canvas().Pixels(x, y) == clBlack;
        QVERIFY(dark > 40);
        QCOMPARE(TColor(f.canvas().Pixels(112 - w, 160)), clWhite);
        // Grid switching draws the blocked piece in grey where it stands.
        f->setgrid(true);
        QCOMPARE(f.screenAt(8, 2), f.tileColour(tileBlock));
    }

    void fullTopRowIsCountedAgainAtEveryResume() {
        BoardFixture f;
        f.setRows(2, {"#22222222222222#"});
        f->newpiece();
        QCOMPARE(f->piece->state, 0);
        QVERIFY(!f->getrunning());
        for (int resume = 1; resume <= 3; ++resume) {
            f->setrunning(true);
            f->ontick();
            QCOMPARE(f->score, 15 * resume);
            QCOMPARE(f->piece->state, 0); // and over again
            QVERIFY(!f->getrunning());
            QCOMPARE(f.rows(2, 1), QStringList{"#22222222222222#"});
        }
    }

    void blockedPieceLandsAgainOnResume() {
        BoardFixture f;
        f.setRows(3, {"#......XXX.....#", "#......XXX.....#"});
        f.place(1, 7, 2);
        f->checkover(); // its centre and lower cells lie on blocks
        QCOMPARE(f->piece->state, 0);
        f->setrunning(true);
        f->ontick(); // it lands where it stands, overwriting what it covers
        QCOMPARE(f.rows(2, 3), (QStringList{"#.......X......#", "#......XXX.....#", "#......XXX.....#"}));
        QCOMPARE(f.screenAt(8, 2), f.tileColour(tileBlock));
        QCOMPARE(f->piece->state, 0); // the next one is blocked too
        QVERIFY(!f->getrunning());
    }

    void unblockedOverPieceStaysUnmerged() {
        BoardFixture f;
        f.setRows(2, {"#.......2......#"}); // only the empty side cells meet it: no landing below
        f.place(1, 6, 2);
        f->checkover();
        QCOMPARE(f->piece->state, 0);
        f->setrunning(true);
        f->ontick();
        QCOMPARE(f.rows(3, 2), (QStringList{emptyRow, emptyRow})); // neither moved nor merged
        QCOMPARE(f.screenAt(7, 3), f.tileColour(tileBlock));      // but drawn grey where it stood
    }

    void pausedKeysStillMoveAndLand() {
        BoardFixture f;
        QVERIFY(!f->getrunning());
        f.place(1, 7, 16);
        f->dokey(37);
        f->dokey(38);
        QCOMPARE(f->piece->col, 6);
        f->dokey(40);
        f->dokey(40);
        QCOMPARE(f->piece->state, 1);
        f->dokey(40); // rests on the floor now: lands
        QCOMPARE(f->piece->state, 0);
        QCOMPARE(f.rows(19, 1), QStringList{"#.....XXX......#"});
        QVERIFY(!f->getrunning()); // no new piece until the timer runs
    }

    void otherKeysChangeNothing() {
        BoardFixture f;
        f.setRows(19, {"#X.X.X.X.X.X.X.#"});
        const QStringList cells = f.rows(0, 21);
        const TDiamonds before = *f->piece;
        const QImage screen = f.surface().copy();
        for (int key = 0; key <= 0xFFFF; ++key)
            if (key != 13 && key != 32 && (key < 37 || key > 40))
                f->dokey(key);
        f->dokey(-1);
        f->dokey(1 << 20);
        QCOMPARE(f.rows(0, 21), cells);
        QCOMPARE(f->piece->shape, before.shape);
        QCOMPARE(f->piece->col, before.col);
        QCOMPARE(f->piece->row, before.row);
        QVERIFY(!f->getrunning());
        QCOMPARE(f.surface(), screen);
        f->dokey(13);
        QVERIFY(f->getrunning());
        f->dokey(13);
        QVERIFY(!f->getrunning());
    }

    void restartKeepsScoreSpeedAndGrid() {
        BoardFixture f;
        f->score = 45;
        f->setinterval(200);
        f->setgrid(true);
        f.setRows(17, {"#XX............#", fullRow, "#XXXXXXXXXXXXX.#"});
        f->drawcells(tileBlock);
        f->drawpiece();
        f->restart();
        QCOMPARE(f->score, 45);
        QCOMPARE(f->getinterval(), 200u);
        QVERIFY(f->gridon);
        QVERIFY(f->getrunning());
        QCOMPARE(f.rows(17, 3), (QStringList{emptyRow, emptyRow, emptyRow}));
        QVERIFY(f.cellBlank(1, 18));
        QCOMPARE(f->piece->state, 1);
        QCOMPARE(f->piece->row, 2);
        // Every old block and the old piece are gone, grid lines too; the new piece is not drawn yet.
        QCOMPARE(playfieldfault(f.surface(), f.board(), {.gridLines = false, .pieceShown = false}), std::string());
        // Every tick redraws the grid under the falling piece.
        for (int tick = 1; tick <= 4; ++tick) {
            f->ontick();
            QCOMPARE(playfieldfault(f.surface(), f.board(), {.gridLines = true, .pieceShown = true}), std::string());
        }
    }

    void speedAndRunningState() {
        BoardFixture f;
        f->setrunning(true);
        QVERIFY(f->timer->Active());
        f->setinterval(100);
        QCOMPARE(f->getinterval(), 100u);
        f->setrunning(false);
        QVERIFY(!f->timer->Active());
        f->setinterval(0);
        f->setrunning(true);
        QVERIFY(f->getrunning());
        QVERIFY(!f->timer->Active()); // an interval of 0 never ticks
    }

    void timerDrivesTheDropCycle() {
#ifdef KELVANE_NODE_NO_TIMERS
        QSKIP(KELVANE_NODE_NO_TIMERS);
#endif
        BoardFixture f;
        f->setinterval(1);
        f->setrunning(true);
        QVERIFY(QTest::qWaitFor([&] { return f->piece->row > 4; })); // ticks arrive through the event loop
    }
};

QTEST_MAIN(TestRules)
#include "test_rules.moc"
