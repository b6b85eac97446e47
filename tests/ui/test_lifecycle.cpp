// Ending games: Exit and the close box release the board, and no key or command that comes
// later, nor any amount of key mashing in any state, can harm the program.

#include "ImageControl.h"
#include "Udiamonds.h"
#include "WindowFixture.h"

#include <QFrame>
#include <QStatusBar>
#include <QtTest>
#include <array>
#include <random>

namespace {

constexpr std::array<const char*, 7> everyCommand{"N13", "N21", "N10", "N11", "N12", "N14", "N7"};

// Every cell that must hold a wall still does, and the piece's box lies inside the matrix.
void checkBoardSound(const TDispGroup& board) {
    for (int r = board.top - 1; r <= board.bottom; ++r)
        for (int c = board.left - 1; c <= board.right; ++c)
            if (board.iswall(c, r))
                QCOMPARE(board.cells[r][c], cellBlock);
    QVERIFY(board.piece->col >= 0 && board.piece->col + 2 <= board.right);
    QVERIFY(board.piece->row >= 0 && board.piece->row + 2 <= board.bottom);
    QCOMPARE(board.score % TDispGroup::rowScore, 0);
}

} // namespace

class TestLifecycle : public QObject {
    Q_OBJECT

private slots:
    void endingReleasesTheBoard_data();
    void endingReleasesTheBoard();
    void keyMashing_data();
    void keyMashing();
};

void TestLifecycle::endingReleasesTheBoard_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Exit") << false;
    QTest::newRow("close box") << true;
}

void TestLifecycle::endingReleasesTheBoard() {
    QFETCH(bool, closeBox);
    WindowFixture w;
    w.start();
    if (closeBox)
        QVERIFY(w->close());
    else
        w.trigger("N7");
    QVERIFY(!w->board);
    QVERIFY(!w->isVisible());
    // Whatever still arrives finds no board and does nothing.
    for (const char* command : everyCommand)
        w.trigger(command);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Left, Qt::Key_Space, Qt::Key_Down})
        QTest::keyClick(&w.form(), key);
    QVERIFY(!w->board);
    QVERIFY(w->started);
}

void TestLifecycle::keyMashing_data() {
    QTest::addColumn<QString>("state");
    for (const char* state : {"running", "paused", "over", "exited"})
        QTest::newRow(state) << state;
}

void TestLifecycle::keyMashing() {
    QFETCH(QString, state);
    WindowFixture w;
    w.start();
    w.enterState(state);

    constexpr std::array keys{Qt::Key_Left,   Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down, Qt::Key_Space,
                              Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Tab,  Qt::Key_A,
                              Qt::Key_F1,     Qt::Key_Shift, Qt::Key_Alt,    Qt::Key_Home, Qt::Key_unknown};
    const std::array<QWidget*, 4> targets{&w.form(), &w->Image1(), w->findChild<QFrame*>("Panel1"),
                                          w->findChild<QStatusBar*>("StatusBar1")};
    std::mt19937 random(20261215);
    for (int n = 0; n < 4000; ++n) {
        const Qt::Key key = keys[random() % keys.size()];
        const bool autoRepeat = random() % 3 == 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(targets[random() % targets.size()], &press);
        // Time passes between keys: drive the drop cycle by hand while the game runs.
        if (n % 5 == 0 && w->board && w.board().getrunning())
            w.board().ontick();
        if (w->board && n % 250 == 0) {
            checkBoardSound(w.board());
            if (QTest::currentTestFailed())
                return;
        }
    }
    QCOMPARE(static_cast<bool>(w->board), state != "exited");
    if (w->board)
        checkBoardSound(w.board());
}

QTEST_MAIN(TestLifecycle)
#include "test_lifecycle.moc"
