// Long random sequences of ticks, keys and menu commands against the board. After every step the
// board and its screen must match an independent model of the rules and keep its invariants:
// cells 0, 1 or 2, walls intact, row 0 untouched, the piece's box inside the matrix, a falling
// piece inside the well over empty cells only, the score 15 times the rows removed, an interval
// of 1 to 2^31 - 1 ms.
#include "BoardRun.h"

#include <QtTest>
#include <vector>

namespace {

constexpr int randomSeeds = 100;
constexpr int crowdedSeeds = 20;
constexpr std::size_t bytesPerSeed = 500;
constexpr long minSteps = 100000;
constexpr long minGames = 100;
constexpr long minRowsRemoved = 100;

RunStats totals;

// Drives the board with Place and ticks until a piece is blocked at its spawn.
void playUntilOver(BoardRun& run) {
    const long overs = run.stats().gameOvers;
    for (int k = 0; k < 10000 && run.stats().gameOvers == overs; ++k) {
        const Action a = k % 2 ? Action{Op::Tick} : Action{.op = Op::Place, .target = 6};
        if (const std::string fault = run.apply(a); !fault.empty())
            qFatal("setting up a finished game: %s", fault.c_str());
    }
}

} // namespace

class TestBoardSequences : public QObject {
    Q_OBJECT

private slots:
    void randomSequences_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("crowded");
        // Seeds that once found a fault stay here, ahead of the fresh ones.
        for (quint32 seed = 1; seed <= randomSeeds; ++seed)
            QTest::addRow("seed %u", seed) << seed << false;
        for (quint32 seed = 1; seed <= crowdedSeeds; ++seed)
            QTest::addRow("crowded seed %u", seed) << seed << true;
    }

    void randomSequences() {
        QFETCH(quint32, seed);
        QFETCH(bool, crowded);
        const std::vector<std::uint8_t> bytes = bytesFor(seed, bytesPerSeed);
        BoardRun run(seed);
        if (crowded)
            run.crowd(seed);
        const std::string fault = run.applyAll(bytes.data(), bytes.size());
        totals += run.stats();
        if (!fault.empty())
            QFAIL(qPrintable(
                QString("seed %1, step %2: %3").arg(seed).arg(run.stats().steps).arg(fault.c_str())));
    }

    // Coverage guard: the sequences above must really have played long games with removals.
    void sequencesCoveredEnough() {
        qInfo(
            "steps %ld, games %ld, game overs %ld, rows removed %ld, ticks ending with the top row full %ld",
            totals.steps, totals.games, totals.gameOvers, totals.rowsRemoved, totals.topRowFull);
        QVERIFY(totals.steps >= minSteps);
        QVERIFY(totals.games >= minGames);
        QVERIFY(totals.rowsRemoved >= minRowsRemoved);
        QVERIFY(totals.gameOvers > 0);
        QVERIFY(totals.topRowFull > 0);
    }

    // The speed commands at the ends of the range, which random play never reaches: the slowest
    // interval is 2^31 - 1 ms, and the model must agree with the board on every step.
    void speedLimits_data() {
        QTest::addColumn<quint32>("from");
        QTest::addColumn<int>("op");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("slower up to the ceiling") << 2147483600u << int(Op::Slower) << 2147483647u;
        QTest::newRow("slower at the ceiling") << 2147483647u << int(Op::Slower) << 2147483647u;
        QTest::newRow("faster from the ceiling") << 2147483647u << int(Op::Faster) << 2147483547u;
        QTest::newRow("faster onto the floor") << 101u << int(Op::Faster) << 1u;
        QTest::newRow("faster at the floor") << 1u << int(Op::Faster) << 1u;
        QTest::newRow("slower from the floor") << 1u << int(Op::Slower) << 101u;
    }

    void speedLimits() {
        QFETCH(quint32, from);
        QFETCH(int, op);
        QFETCH(quint32, expected);
        BoardRun run(5);
        run.board().setinterval(from);
        run.resync();
        const std::string fault = run.apply({.op = static_cast<Op>(op)});
        QVERIFY2(fault.empty(), fault.c_str());
        QCOMPARE(run.board().getinterval(), expected);
    }

    // Every 16-bit key code, on a falling piece, a piece landed by Down and a finished game.
    void everyKeyCode_data() {
        QTest::addColumn<int>("setup");
        QTest::newRow("falling piece") << 0;
        QTest::newRow("landed by Down") << 1;
        QTest::newRow("game over") << 2;
    }

    void everyKeyCode() {
        QFETCH(int, setup);
        BoardRun run(7);
        if (setup == 1)
            QVERIFY(run.apply({.op = Op::Place, .target = 3, .turns = 1}).empty());
        if (setup == 2)
            playUntilOver(run);
        QCOMPARE(run.board().piece->state, setup == 0 ? 1 : 0);
        for (int code = 0; code <= 0xFFFF; ++code)
            if (const std::string fault = run.apply({.op = Op::Key, .key = code}); !fault.empty())
                QFAIL(qPrintable(QString("key %1: %2").arg(code).arg(fault.c_str())));
    }
};

QTEST_MAIN(TestBoardSequences)
#include "test_board_sequences.moc"
