// The Wayland session on the real game, at output scale 1 and 2: the main window shows up in
// sway's tree with its title and size, the screenshot has its pixels, a key typed with wtype
// moves the falling piece, a click on "退出" ends the game with status 0, and stopping leaves
// no process behind. A missing tool, a compositor that ends at start-up and the root user give a
// clear message and leave nothing running.
#include "ImageControl.h"
#include "UFormMain.h"
#include "WaylandSession.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

namespace {

constexpr int windowWaitMs = 30000;
constexpr int screenWaitMs = 15000;
constexpr int cell = 16;       // board cell, logical pixels
constexpr int wallColumn = 0;  // the left wall
constexpr int firstColumn = 1; // the playfield's columns and rows
constexpr int lastColumn = 14;
constexpr int firstRow = 2;
constexpr int lastRow = 19;
const QString mainTitle = QStringLiteral("Kelvane(简洁版)");

// Where the test clicks and looks, relative to the main window's top-left corner: read off the
// real window built here on the offscreen platform.
struct Layout {
    QSize idleSize;                       // before a game starts
    QPoint gameMenu, startItem, exitItem; // centres
    QRect startItemRect;                  // the item in the open menu
    QPoint board;                         // the board's top-left, once a game runs
};

Layout layoutOf() {
    Layout l;
    TFormMain w;
    w.show();
    l.idleSize = w.size();
    const auto* bar = w.findChild<QMenuBar*>("MainMenu1");
    const auto* game = w.findChild<QMenu*>("N1");
    const auto onBar = [&](const QAction* a) {
        return bar->mapTo(&w, bar->actionGeometry(const_cast<QAction*>(a)).center());
    };
    l.gameMenu = onBar(game->menuAction());
    l.exitItem = onBar(w.findChild<QAction*>("N7"));
    const QPoint popup = bar->mapTo(&w, bar->actionGeometry(game->menuAction()).bottomLeft()) + QPoint(0, 1);
    l.startItemRect = game->actionGeometry(w.findChild<QAction*>("N2")).translated(popup);
    l.startItem = l.startItemRect.center();
    w.N2Click();
    l.board = w.Image1().mapTo(&w, QPoint(0, 0));
    return l;
}

// The colour at the centre of a board cell on a screenshot of the given scale.
QRgb cellColour(const QImage& screen, QPoint board, int scale, int column, int row) {
    return screen.pixel((board + QPoint(column * cell + cell / 2, row * cell + cell / 2)) * scale) & 0xFFFFFF;
}

// The playfield cells that show the falling piece, by row, then column: at the start of a game
// the playfield holds only the piece, on cells of the empty colour.
QList<QPoint> pieceCells(const QImage& screen, QPoint board, int scale) {
    QList<QPoint> cells;
    if (screen.isNull())
        return cells;
    const QRgb empty = cellColour(screen, board, scale, firstColumn, lastRow);
    const QRgb wall = cellColour(screen, board, scale, wallColumn, lastRow);
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstColumn; c <= lastColumn; ++c)
            if (const QRgb colour = cellColour(screen, board, scale, c, r); colour != empty && colour != wall)
                cells << QPoint(c, r);
    return cells;
}

// A new piece comes in from above the playfield. Its cells touch, so once its top cell lies
// below the playfield's first row, all of it shows.
bool wholePiece(const QList<QPoint>& cells) {
    return !cells.isEmpty() && cells.first().y() > firstRow;
}

// True when `after` is `before` moved `columns` sideways and any number of rows down.
bool movedSideways(const QList<QPoint>& before, const QList<QPoint>& after, int columns) {
    if (before.isEmpty() || before.size() != after.size())
        return false;
    const QPoint by(columns, after.first().y() - before.first().y());
    for (qsizetype i = 0; i < before.size(); ++i)
        if (after[i] != before[i] + by)
            return false;
    return by.y() >= 0;
}

QString listed(const QList<QPoint>& cells) {
    QStringList texts;
    for (const QPoint& c : cells)
        texts << QStringLiteral("%1,%2").arg(c.x()).arg(c.y());
    return QStringLiteral("(") + texts.join(u' ') + u')';
}

QImage crop(const QImage& screen, const QRect& logical, int scale) {
    return screen.copy(QRect(logical.topLeft() * scale, logical.size() * scale));
}

int colourCount(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

// Polls `condition` until it holds or `ms` have passed on the clock. (QTRY_* count their steps,
// not the time, and every poll here takes a screenshot or asks sway.)
template <typename Condition> bool waitUntil(Condition condition, int ms) {
    for (QDeadlineTimer deadline(ms);; QTest::qWait(50)) {
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

std::optional<WaylandSession::Window> windowOf(WaylandSession& session, qint64 pid, const QString& title) {
    for (const auto& w : session.windows())
        if (w.pid == pid && w.title == title)
            return w;
    return std::nullopt;
}

// Processes whose parent is this test process.
QStringList childProcesses() {
    QStringList children;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...: comm may hold spaces, so read after its closing parenthesis.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1] == self)
            children << QString::fromLatin1(line.left(line.lastIndexOf(')') + 1));
    }
    return children;
}

} // namespace

class TestWaylandSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { at = layoutOf(); }

    void drivesTheGame_data() {
        QTest::addColumn<int>("scale");
        // The session's user may run the build's program in place, or only a copy of it.
        QTest::addColumn<bool>("privateProgram");
        QTest::newRow("scale 1") << 1 << false;
        QTest::newRow("scale 2, program in a private folder") << 2 << true;
    }

    void drivesTheGame() {
        QFETCH(int, scale);
        QFETCH(bool, privateProgram);
        QTemporaryDir privateFolder; // 0700, root's
        QString program = QStringLiteral(KELVANE_EXECUTABLE);
        if (privateProgram) {
            QVERIFY(QFile::copy(program, privateFolder.filePath("kelvane")));
            program = privateFolder.filePath("kelvane");
        }
        QElapsedTimer clock;
        clock.start();
        WaylandSession session;
        session.setScale(scale);
        // The sanitized build's leak check cannot tell the platform libraries' leaks from ours
        // here; the tests on X check the game's leaks.
        session.setClientVariable("ASAN_OPTIONS", "detect_leaks=0");
        const QString started = session.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const qint64 readyMs = clock.elapsed();

        QProcess* game = session.startClient(program);
        QVERIFY2(game, qPrintable(session.lastError()));
        QCOMPARE(game->program() != program, privateProgram);
        const qint64 pid = game->processId();
        std::optional<WaylandSession::Window> main;
        QVERIFY2(
            waitUntil([&] { return (main = windowOf(session, pid, mainTitle)).has_value(); }, windowWaitMs),
            qPrintable("no window \"" + mainTitle + "\" of the game in sway's tree. " + session.lastError()));
        QCOMPARE(main->rect.size(), at.idleSize);
        // The desktop finds the game's entry, icon and launcher through the window's app id.
        QCOMPARE(main->appId, QStringLiteral(KELVANE_APP_ID));
        QVERIFY2(QRect(QPoint(0, 0), WaylandSession::logicalSize).contains(main->rect),
                 qPrintable(QStringLiteral("window at %1,%2 %3x%4 is not on the output")
                                .arg(main->rect.x())
                                .arg(main->rect.y())
                                .arg(main->rect.width())
                                .arg(main->rect.height())));
        QVERIFY(main->focused);
        const QPoint o = main->rect.topLeft();
        QVERIFY2(session.placeWindow(*main, o), qPrintable(session.lastError()));

        // The window is in the tree before its first frame is on the screen.
        QImage idle;
        QVERIFY2(waitUntil(
                     [&] {
                         idle = session.grabScreen();
                         return !idle.isNull() && colourCount(crop(idle, main->rect, scale)) > 3;
                     },
                     screenWaitMs),
                 qPrintable("the window's area stays nearly uniform. " + session.lastError()));
        QCOMPARE(idle.size(), WaylandSession::logicalSize * scale);
        // Outside the window there is only the empty output.
        QCOMPARE(colourCount(crop(idle, QRect(0, 0, 64, 64), scale)), 1);

        // 游戏 opens its menu: wait for the 开始 item to show, then start a game.
        QVERIFY2(session.click(o + at.gameMenu), qPrintable(session.lastError()));
        const QRect item = at.startItemRect.translated(o);
        QVERIFY2(waitUntil(
                     [&] {
                         const QImage screen = session.grabScreen();
                         return !screen.isNull() && crop(screen, item, scale) != crop(idle, item, scale);
                     },
                     screenWaitMs),
                 qPrintable("the 游戏 menu did not open. " + session.lastError()));
        QVERIFY2(session.click(o + at.startItem), qPrintable(session.lastError()));
        const QPoint board = o + at.board;
        QList<QPoint> before;
        QVERIFY2(
            waitUntil([&] { return wholePiece(before = pieceCells(session.grabScreen(), board, scale)); },
                      screenWaitMs),
            qPrintable("no falling piece after 开始. " + session.lastError()));

        // The key moves the falling piece one column left; falling moves it only down.
        QVERIFY2(session.keys({"Left"}), qPrintable(session.lastError()));
        QList<QPoint> after;
        QVERIFY2(waitUntil(
                     [&] {
                         return movedSideways(before, after = pieceCells(session.grabScreen(), board, scale),
                                              -1);
                     },
                     screenWaitMs),
                 qPrintable(QStringLiteral("the piece did not move left: cells %1, then %2. ")
                                .arg(listed(before), listed(after)) +
                            session.lastError()));

        QVERIFY2(session.click(o + at.exitItem), qPrintable(session.lastError()));
        QVERIFY2(game->waitForFinished(windowWaitMs), "the game did not end after 退出");
        QCOMPARE(game->exitStatus(), QProcess::NormalExit);
        QCOMPARE(game->exitCode(), 0);

        const QString stopped = session.stop();
        QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
        QVERIFY(!session.isRunning());
        QCOMPARE(childProcesses(), QStringList());
        qInfo("scale %d: sway ready in %lld ms, whole run %lld ms", scale, readyMs, clock.elapsed());
    }

    // Without one of the tools the session names it and starts nothing.
    void missingTool_data() {
        QTest::addColumn<QString>("missing");
        for (const char* tool : {"sway", "swaymsg", "grim", "wtype", "vpointer"})
            QTest::newRow(tool) << QString::fromLatin1(tool);
    }

    void missingTool() {
        QFETCH(QString, missing);
        WaylandSession all;
        QVERIFY2(all.missingTools().isEmpty(), qPrintable(all.missingTools().join("; ")));
        // A folder with every tool but one, as links to the real ones.
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        for (const char* tool : {"sway", "swaymsg", "grim", "wtype", "vpointer"}) {
            const QString name = QString::fromLatin1(tool);
            if (name == missing)
                continue;
            QVERIFY(
                QFile::link(QStandardPaths::findExecutable(name, WaylandSession::defaultToolDirectories()),
                            bin.filePath(name)));
        }
        WaylandSession session;
        session.setToolDirectories({bin.path()});
        const QString error = session.start();
        QVERIFY2(error.startsWith(missing + ": not installed"), qPrintable(error));
        QVERIFY(!error.contains(';'));
        QVERIFY(!session.isRunning());
        QCOMPARE(session.lastError(), error);
        QCOMPARE(childProcesses(), QStringList());
    }

    // A compositor that ends at once: the session says so and leaves nothing running.
    void compositorThatEnds() {
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        for (const char* tool : {"swaymsg", "grim", "wtype", "vpointer"})
            QVERIFY(
                QFile::link(QStandardPaths::findExecutable(tool, WaylandSession::defaultToolDirectories()),
                            bin.filePath(tool)));
        QVERIFY(QFile::link(QStandardPaths::findExecutable("false"), bin.filePath("sway")));
        // The tools run as the session's user, who must be able to reach them.
        QVERIFY(QFile::setPermissions(bin.path(),
                                      QFile::permissions(bin.path()) | QFile::ReadOther | QFile::ExeOther));
        WaylandSession session;
        session.setToolDirectories({bin.path()});
        const QString error = session.start();
        QVERIFY2(error.startsWith("sway died while waiting for its sockets: sway ended with exit code 1"),
                 qPrintable(error));
        QVERIFY(!session.isRunning());
        QVERIFY(session.runtimeDirectory().isEmpty());
        QCOMPARE(childProcesses(), QStringList());
    }

    void refusesRoot() {
        WaylandSession session;
        session.setUser("root");
        const QString error = session.start();
        QVERIFY2(error.contains("refusing to run sway as root"), qPrintable(error));
        QCOMPARE(childProcesses(), QStringList());
    }

private:
    Layout at;
};

QTEST_MAIN(TestWaylandSession)
#include "test_wayland_session.moc"
