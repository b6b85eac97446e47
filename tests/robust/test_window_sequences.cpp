// Long random sequences against the real main window on the offscreen platform: menu commands,
// key presses (auto-repeated too, any key), ticks called directly and delivered by the timer at
// 1 ms, the About box opened and closed from inside its modal loop, and Exit. Every tick, those
// of the timer included, is checked against the model of the rules; after every step the board
// keeps its invariants, and after Exit nothing crashes and no board comes back by itself.
#include "BoardModel.h"
#include "Player.h"
#include "KeyCodes.h"
#include "Timer.h"
#include "UFormMain.h"
#include "UnitFormAbout.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QtTest>
#include <array>
#include <random>

namespace {

constexpr int windowSeeds = 10;
constexpr int stepsPerSeed = 2000;
constexpr int modalSafetyMs = 5000;

const std::array<int, 8> playKeys{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Left,
                                  Qt::Key_Up,     Qt::Key_Right, Qt::Key_Down,  Qt::Key_Down};
const std::array<int, 12> otherKeys{Qt::Key_Escape, Qt::Key_Tab,   Qt::Key_Backspace, Qt::Key_Shift,
                                    Qt::Key_Alt,    Qt::Key_F10,   Qt::Key_Menu,      Qt::Key_A,
                                    Qt::Key_0,      Qt::Key_Pause, Qt::Key_Delete,    Qt::Key_Home};

struct WindowStats {
    long steps = 0;
    long ticks = 0;
    long starts = 0;
    long abouts = 0;
    long exits = 0;
    long rowsRemoved = 0;
};

WindowStats totals;

class WindowRun {
public:
    explicit WindowRun(std::uint32_t seed) : rng_(seed) {
        window_.pieceSeed = seed;
        window_.show();
    }
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    // One random step; returns the first fault seen during it.
    [[nodiscard]] std::string step();
    [[nodiscard]] const WindowStats& stats() const { return stats_; }

private:
    [[nodiscard]] int below(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
    void trigger(const char* name) { window_.findChild<QAction*>(name)->trigger(); }
    void note(const std::string& fault, const char* where) {
        if (fault_.empty() && !fault.empty())
            fault_ = std::string(where) + ": " + fault;
    }
    [[nodiscard]] bool hasBoard() const { return window_.board != nullptr; }
    void pressKey();
    // Sends one key, as a raw auto-repeated press or typed by QTest, and checks what it did.
    void sendKey(int key, bool raw);
    void drop();
    void command();
    void start();
    void about();
    void checkedTick();
    [[nodiscard]] Snapshot now() const { return capture(*window_.board); }

    std::mt19937 rng_;
    TFormMain window_;
    Player player_;
    long removedThisGame_ = 0;
    std::string fault_;
    WindowStats stats_;
};

std::string WindowRun::step() {
    ++stats_.steps;
    fault_.clear();
    const int r = below(1000);
    if (r < 350)
        pressKey();
    else if (r < 600) {
        if (hasBoard())
            checkedTick();
    } else if (r < 650)
        drop();
    else if (r < 700)
        QTest::qWait(below(3)); // the timer's own ticks
    else if (r < 955)
        command();
    else if (r < 965 || !window_.started)
        start();
    else if (r < 995)
        about();
    else {
        trigger("N7");
        ++stats_.exits;
        if (hasBoard() || window_.isVisible())
            note("the board or the window outlived Exit", "exit");
    }
    if (hasBoard())
        note(checkInvariants(*window_.board, removedThisGame_), "after the step");
    return fault_;
}

void WindowRun::pressKey() {
    // Mostly the game's keys, sometimes others, now and then any code at all (which QTest cannot
    // type, so it goes as a raw event).
    const bool anyCode = below(20) == 0;
    const int key = anyCode    ? below(0x02000000)
                    : below(5) ? playKeys[static_cast<std::size_t>(below(8))]
                               : otherKeys[static_cast<std::size_t>(below(12))];
    sendKey(key, anyCode || below(3) == 0);
}

void WindowRun::sendKey(int key, bool raw) {
    const bool board = hasBoard();
    Snapshot expected = board ? now() : Snapshot{};
    if (raw) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), true); // auto-repeated
        QApplication::sendEvent(&window_, &press);
    } else {
        QTest::keyClick(&window_, static_cast<Qt::Key>(key), below(6) ? Qt::NoModifier : Qt::ShiftModifier);
    }
    if (!board) {
        if (hasBoard())
            note("a key built a board", "key");
        return;
    }
    model::key(expected, VirtualKeyFromQt(key));
    note(difference(expected, now()), ("key " + std::to_string(key)).c_str());
}

// Plays the piece where a fair player would, with the arrow keys, so that rows fill and go.
void WindowRun::drop() {
    if (!hasBoard() || window_.board->piece->state == 0)
        return;
    const Player::Move best = player_.choose(*window_.board, below(14));
    for (int t = 0; t < best.turns; ++t)
        sendKey(Qt::Key_Up, false);
    for (int col = window_.board->piece->col; col != best.col; col = window_.board->piece->col) {
        sendKey(col < best.col ? Qt::Key_Right : Qt::Key_Left, false);
        if (window_.board->piece->col == col)
            break;
    }
    for (int k = 0; k <= model::bottom && window_.board->piece->state > 0; ++k)
        sendKey(Qt::Key_Down, below(2) == 0);
}

void WindowRun::command() {
    static const std::array<const char*, 9> names{"N21", "N21", "N14", "N10", "N11",
                                                  "N11", "N11", "N12", "N13"};
    const char* name = names[static_cast<std::size_t>(below(9))];
    if (!hasBoard()) {
        trigger(name);
        if (hasBoard())
            note("a command other than Start built a board", name);
        return;
    }
    Snapshot expected = now();
    trigger(name);
    const std::string n(name);
    if (n == "N21")
        expected.running = !expected.running;
    else if (n == "N14")
        expected.gridon = !expected.gridon;
    else if (n == "N10")
        expected.interval = slowerinterval(expected.interval);
    else if (n == "N11")
        expected.interval = fasterinterval(expected.interval);
    else if (n == "N12")
        expected.interval = model::startInterval;
    if (n == "N13") {
        model::restarted(expected);
        note(checkSpawn(expected, now()), name);
    } else {
        note(difference(expected, now()), name);
    }
}

void WindowRun::start() {
    trigger("N2");
    ++stats_.starts;
    if (!hasBoard())
        return note("Start built no board", "N2");
    removedThisGame_ = 0;
    window_.board->timer->SetOnTimer([this] { checkedTick(); });
    Snapshot expected = now();
    model::started(expected);
    note(checkSpawn(expected, now()), "N2");
}

// Opens the About box; from inside its modal loop a key or two may go to it, the game's timer
// goes on ticking, and the box is closed a few milliseconds later if the keys did not close it.
void WindowRun::about() {
    ++stats_.abouts;
    const int key = playKeys[static_cast<std::size_t>(below(8))];
    const int closeAfterMs = below(4);
    QTimer::singleShot(0, [key, closeAfterMs] {
        QPointer<TFormAbout> box = FormAbout;
        if (!box)
            return;
        QTest::keyClick(box.data(), static_cast<Qt::Key>(key));
        QTimer::singleShot(closeAfterMs, [box] {
            if (box)
                box->close();
        });
    });
    QTimer::singleShot(modalSafetyMs, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    trigger("N9");
    if (FormAbout != nullptr)
        note("FormAbout still set after the box closed", "N9");
}

void WindowRun::checkedTick() {
    TDispGroup& b = *window_.board;
    Snapshot expected = capture(b);
    const int removed = model::tickBeforeSpawn(expected);
    b.ontick();
    removedThisGame_ += removed;
    stats_.rowsRemoved += removed;
    ++stats_.ticks;
    const Snapshot actual = capture(b);
    note(expected.state > 0 ? difference(expected, actual) : checkSpawn(expected, actual), "tick");
    note(checkInvariants(b, removedThisGame_), "tick");
}

} // namespace

class TestWindowSequences : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void windowSequences_data() {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= windowSeeds; ++seed)
            QTest::addRow("seed %u", seed) << seed;
    }

    void windowSequences() {
        QFETCH(quint32, seed);
        WindowRun run(seed);
        for (int k = 0; k < stepsPerSeed; ++k)
            if (const std::string fault = run.step(); !fault.empty())
                QFAIL(qPrintable(QString("seed %1, step %2: %3").arg(seed).arg(k + 1).arg(fault.c_str())));
        const WindowStats& s = run.stats();
        totals.steps += s.steps;
        totals.ticks += s.ticks;
        totals.starts += s.starts;
        totals.abouts += s.abouts;
        totals.exits += s.exits;
        totals.rowsRemoved += s.rowsRemoved;
    }

    // Coverage guard: the sequences really went through every kind of step.
    void sequencesCoveredEnough() {
        qInfo("steps %ld, ticks %ld, starts %ld, About boxes %ld, exits %ld, rows removed %ld", totals.steps,
              totals.ticks, totals.starts, totals.abouts, totals.exits, totals.rowsRemoved);
        QVERIFY(totals.steps >= windowSeeds * stepsPerSeed);
        QVERIFY(totals.starts >= windowSeeds && totals.abouts > 0 && totals.exits > 0);
    }
};

QTEST_MAIN(TestWindowSequences)
#include "test_window_sequences.moc"
