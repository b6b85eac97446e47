// The seven shapes and the quarter turn.
#include "Udiamonds.h"

#include <QtTest>

// The data tables pass values through QVariant, which has to know TMask before addColumn and
// QFETCH can carry it.
Q_DECLARE_METATYPE(TMask)

namespace {

// Cells are listed row by row from the top left. The list must not be longer than the mask, since
// std::copy does not check the space.
TMask mask(std::initializer_list<std::int32_t> cells) {
    TMask m;
    std::copy(cells.begin(), cells.end(), m.cells.begin());
    return m;
}

} // namespace

class TestPieces : public QObject {
    Q_OBJECT

private slots:
    void shapeTable_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<TMask>("shape");
        QTest::addColumn<int>("cellCount");
        // The straight piece is the only kind with three cells; the other six have four, which is
        // why the count is a column of its own.
        QTest::newRow("1 straight") << 1 << mask({0, 1, 0, 0, 1, 0, 0, 1, 0}) << 3;
        QTest::newRow("2") << 2 << mask({1, 1, 0, 0, 1, 0, 0, 1, 0}) << 4;
        QTest::newRow("3") << 3 << mask({0, 1, 1, 0, 1, 0, 0, 1, 0}) << 4;
        QTest::newRow("4") << 4 << mask({0, 1, 0, 1, 1, 1, 0, 0, 0}) << 4;
        QTest::newRow("5") << 5 << mask({1, 0, 0, 1, 1, 0, 0, 1, 0}) << 4;
        QTest::newRow("6") << 6 << mask({0, 0, 1, 0, 1, 1, 0, 1, 0}) << 4;
        QTest::newRow("7 square") << 7 << mask({1, 1, 0, 1, 1, 0, 0, 0, 0}) << 4;
    }
    void shapeTable() {
        QFETCH(int, kind);
        QFETCH(TMask, shape);
        QFETCH(int, cellCount);
        const TDiamonds piece(9, 3, 4, kind);
        QCOMPARE(piece.shape, shape);
        QCOMPARE(std::count(shape.cells.begin(), shape.cells.end(), 1), cellCount);
        // Mask indices start at 1, so (2, 2) is the fifth of the nine listed values.
        QCOMPARE(piece.shape(2, 2), 1); // every shape has its centre filled
        QCOMPARE(piece.tile, 9);
        QCOMPARE(piece.col, 3);
        QCOMPARE(piece.row, 4);
        QCOMPARE(piece.state, 1);
    }

    void rotated_data() {
        QTest::addColumn<TMask>("before");
        QTest::addColumn<TMask>("after");
        // A turn is clockwise: the cell at row r, column c goes to row c, column 4 - r. Here (1,
        // 2) goes to (2, 3) and (3, 2) to (2, 1), so the column becomes a row.
        QTest::newRow("straight upright") << mask({0, 1, 0, 0, 1, 0, 0, 1, 0}) << mask({0, 0, 0, 1, 1, 1, 0, 0, 0});
        QTest::newRow("straight lying") << mask({0, 0, 0, 1, 1, 1, 0, 0, 0}) << mask({0, 1, 0, 0, 1, 0, 0, 1, 0});
        QTest::newRow("kind 4") << mask({0, 1, 0, 1, 1, 1, 0, 0, 0}) << mask({0, 1, 0, 0, 1, 1, 0, 1, 0});
        QTest::newRow("kind 2") << mask({1, 1, 0, 0, 1, 0, 0, 1, 0}) << mask({0, 0, 1, 1, 1, 1, 0, 0, 0});
        // The whole 3 x 3 box turns, not the filled part about its own middle, so a square in the
        // upper left ends in the upper right.
        QTest::newRow("square moves right") << mask({1, 1, 0, 1, 1, 0, 0, 0, 0}) << mask({0, 1, 1, 0, 1, 1, 0, 0, 0});
        QTest::newRow("row 1 becomes column 3") << mask({1, 0, 1, 0, 0, 0, 0, 0, 0}) << mask({0, 0, 1, 0, 0, 0, 0, 0, 1});
    }
    void rotated() {
        QFETCH(TMask, before);
        QFETCH(TMask, after);
        const TMask copy = before;
        QCOMPARE(TDiamonds::rotated(before), after);
        QCOMPARE(before, copy); // a pure function
    }

    void fourTurnsGiveTheStart() {
        for (int kind = 1; kind <= 7; ++kind) {
            const TDiamonds piece(4, 0, 0, kind);
            TMask m = piece.shape;
            for (int turn = 0; turn < 4; ++turn)
                m = TDiamonds::rotated(m);
            QCOMPARE(m, piece.shape);
        }
    }

    void kindOutsideTableLeavesEmptyMask() {
        // 0 and 8 are the nearest values on either side of the valid kinds 1 to 7.
        for (int kind : {0, 8, -1, 1000}) {
            TDiamonds piece(4, 7, 2, kind);
            QCOMPARE(piece.shape, TMask{});
            QCOMPARE(piece.state, 1);
            // Loading again for the same kind must not fill the mask either.
            piece.loadshape();
            QCOMPARE(piece.shape, TMask{});
        }
    }
};

// Masks need no event loop and no fonts, so no application object is created.
QTEST_APPLESS_MAIN(TestPieces)
#include "test_pieces.moc"
