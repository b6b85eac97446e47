// What the board draws, read back pixel by pixel from an off-screen surface.
#include "BoardFixture.h"

#include "Timer.h"

#include <QtTest>

namespace {

constexpr TColor gridColour = 0xFFF0F0;

} // namespace

class TestPainting : public QObject {
    Q_OBJECT

private slots:
    void sheetGivesTileSizeAndCount() {
        BoardFixture f;
        QCOMPARE(f->tilesize, 16);
        QCOMPARE(f->tilecount, 16);
        QVERIFY(f.cellBlank(7, 2)); // building the board drew nothing
    }

    void drawtileCopiesTheTilesSquare() {
        BoardFixture f;
        f->drawtile(5, 3, 4, false);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                QCOMPARE(TColor(f.canvas().Pixels(48 + x, 64 + y)), TColor(f.sheet().Canvas().Pixels(16 + x, 16 + y)));
    }

    void keyedDrawingSkipsTheKeyColour() {
        BoardFixture f;
        TCanvas& sheet = f->picture->Bitmap().Canvas();
        sheet.Pixels(4 * 16 % 64 + 2, 16 + 3) = 0xFF00FF; // one key pixel in tile 4 (x 2, y 3)
        f->drawtile(1, 5, 5, false);
        const TColor under = f.canvas().Pixels(80 + 2, 80 + 3);
        f->drawtile(4, 5, 5, true);
        QCOMPARE(TColor(f.canvas().Pixels(80 + 2, 80 + 3)), under); // the board shows through
        QCOMPARE(TColor(f.canvas().Pixels(80 + 8, 80 + 8)), f.tileColour(4));
        f->drawtile(4, 5, 5, false);
        QCOMPARE(TColor(f.canvas().Pixels(80 + 2, 80 + 3)), TColor(0xFF00FF)); // opaque copies it
    }

    void wallsFrameThePlayfield() {
        BoardFixture f;
        f->drawwalls();
        for (int r = 0; r <= 20; ++r)
            for (int c = 0; c <= 15; ++c) {
                const bool wall = r >= 1 && (c == 0 || c == 15 || r == 1 || r == 20);
                QCOMPARE(f.screenAt(c, r) == f.tileColour(tileWall), wall);
                QCOMPARE(f.cellBlank(c, r), !wall);
            }
    }

    void gridLinesAndWhatTurningItOffLeaves() {
        BoardFixture f;
        f->drawwalls();
        const TColor wallCorner = f.canvas().Pixels(240, 320);
        f->setgrid(true);
        QVERIFY(f->gridon);
        for (int y = 32; y < 320; y += 7) {
            QCOMPARE(TColor(f.canvas().Pixels(16, y)), gridColour);
            QCOMPARE(TColor(f.canvas().Pixels(240, y)), gridColour); // the right wall's first column
        }
        for (int x = 16; x < 240; x += 7)
            QCOMPARE(TColor(f.canvas().Pixels(x, 320)), gridColour); // the floor's first row
        QCOMPARE(TColor(f.canvas().Pixels(240, 320)), wallCorner);    // both lines stop short of it
        QCOMPARE(TColor(f.canvas().Pixels(17, 33)), clWhite);

        // On when already on does nothing.
        f.canvas().Pixels(40, 200) = 0x00FF00;
        f->setgrid(true);
        QCOMPARE(TColor(f.canvas().Pixels(40, 200)), TColor(0x00FF00));

        // Off clears the playfield only; the lines on the wall and floor stay.
        f->setgrid(false);
        QCOMPARE(TColor(f.canvas().Pixels(16, 200)), clWhite);
        QCOMPARE(TColor(f.canvas().Pixels(40, 200)), clWhite);
        QCOMPARE(TColor(f.canvas().Pixels(240, 200)), gridColour);
        QCOMPARE(TColor(f.canvas().Pixels(100, 320)), gridColour);
        QCOMPARE(f.screenAt(8, 2), f.tileColour(f->piece->tile)); // the piece is drawn again
    }

    void gridOffWhenOffStillRedraws() {
        BoardFixture f;
        f.setRows(19, {"#XX...........X#"});
        f.canvas().Pixels(100, 100) = 0x0000FF;
        f->setgrid(false);
        QVERIFY(!f->gridon);
        QCOMPARE(TColor(f.canvas().Pixels(100, 100)), clWhite);
        QCOMPARE(f.screenAt(1, 19), f.tileColour(tileBlock));
        QCOMPARE(f.screenAt(14, 19), f.tileColour(tileBlock));
        QCOMPARE(f.screenAt(8, 2), f.tileColour(f->piece->tile));
    }

    void drawcellsDrawsOnlyLandedBlocksInThePlayfield() {
        BoardFixture f;
        f.setRows(18, {"#X2............#", "#....X........X#"});
        f->drawcells(tileBlock);
        QCOMPARE(f.screenAt(1, 18), f.tileColour(tileBlock));
        QVERIFY(f.cellBlank(2, 18)); // value 2 is left as it is on screen
        QCOMPARE(f.screenAt(5, 19), f.tileColour(tileBlock));
        QCOMPARE(f.screenAt(14, 19), f.tileColour(tileBlock));
        QVERIFY(f.cellBlank(0, 19)); // walls are not drawn by it
        QVERIFY(f.cellBlank(0, 20));
    }

    void scoreIsRedrawnOpaqueOverTheOldOne() {
        BoardFixture f;
        f.surface().fill(Qt::black);
        f->drawcells(tileBlock);
        f->score = 15;
        f->drawcells(tileBlock);
        // The same as "得分:15" written once on a clean white surface.
        QImage expected(256, 16, QImage::Format_RGB32);
        expected.fill(Qt::white);
        TCanvas reference(expected);
        reference.TextOut(1, 0, "得分:15");
        const int w = reference.TextWidth("得分:15");
        for (int y = 0; y < 11; ++y)
            for (int x = 1; x < 1 + w; ++x)
                QCOMPARE(TColor(f.canvas().Pixels(x, y)), TColor(reference.Pixels(x, y)));
        QCOMPARE(TColor(f.canvas().Pixels(0, 0)), clBlack); // the text starts at x = left, not left * 16
    }

    void pieceIsDrawnAndErasedCellByCell() {
        BoardFixture f;
        f.place(4, 7, 2, 6); // 010 / 111 / 000
        f->drawpiece();
        const QList<QPoint> covered{{8, 2}, {7, 3}, {8, 3}, {9, 3}};
        for (int r = 2; r <= 4; ++r)
            for (int c = 7; c <= 9; ++c)
                QCOMPARE(f.screenAt(c, r) == f.tileColour(6), covered.contains(QPoint(c, r)));
        f->erasepiece();
        for (const QPoint& p : covered)
            QVERIFY(f.cellBlank(p.x(), p.y()));
    }

    void removedRowIsRedrawnFromTheRowAbove() {
        BoardFixture f;
        f.setRows(19, {"#XXXX.XXXXXXXXX#"});
        f.place(1, 4, 17); // upright straight piece over the gap
        f->drawcells(tileBlock);
        f->ontick(); // lands on the floor and fills rows 17..19; only row 19 is full
        QCOMPARE(f->score, 15);
        // Row 19 took row 18 (only the piece's cell), which is drawn grey; the erased cells stay white.
        QCOMPARE(f.screenAt(5, 19), f.tileColour(tileBlock));
        QVERIFY(f.cellBlank(1, 19));
    }

    void fullTopRowStaysRed() {
        BoardFixture f;
        f.setRows(2, {"#XXXXXXXXXXXXXX#"});
        f.place(1, 4, 2);
        f->clearrows();
        QCOMPARE(f.rows(2, 1), QStringList{"#22222222222222#"});
        for (int c = 1; c <= 14; ++c)
            QCOMPARE(f.screenAt(c, 2), f.tileColour(tileRemoved));
    }

    void nothingIsDrawnWithoutACanvas() {
        BoardFixture f;
        f->canvas = nullptr;
        f.setRows(2, {"#XXXXXXXXXXXXXX#"}); // the next piece will be blocked: game over text too
        f->drawwalls();
        f->setgrid(true);
        f->setgrid(false);
        f.place(1, 4, 17);
        for (int k = 0; k < 20; ++k)
            f->ontick();
        for (int key : {32, 37, 38, 39, 40})
            f->dokey(key);
        f->restart();
        QVERIFY(!f->getrunning() || f->piece->state == 1);
        for (int y = 0; y < 336; y += 5)
            for (int x = 0; x < 256; x += 5)
                QCOMPARE(TColor(f.canvas().Pixels(x, y)), clWhite);
    }
};

QTEST_MAIN(TestPainting)
#include "test_painting.moc"
