// Long random sequences against the real main window on the offscreen platform, from the same
// random actions as the board's sequences, each given to the window as its own inputs: menu
// commands, key presses (auto-repeated too, any key), ticks called directly and delivered by the
// timer at 1 ms, the About box opened and closed from inside its modal loop, and Exit. Every
// tick, those of the timer included, is checked against the model of the rules; after every step
// the board keeps its invariants, and after Exit nothing crashes and no board comes back by itself.
#include "BoardModel.h"
#include "KeyCodes.h"
#include "Player.h"
#include "RandomActions.h"
#include "Timer.h"
#include "UFormMain.h"
#include "UnitFormAbout.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QtTest>
#include <array>
#include <vector>

namespace {

constexpr int windowSeeds = 10;
constexpr int stepsPerSeed = 2000;
constexpr std::size_t bytesPerStep = 3; // no action reads more
constexpr int modalSafetyMs = 5000;

// Keys other than the game's that the window must take in its stride: the menu bar's, the
// modifiers, letters and digits, and a few that mean something elsewhere.
const std::array<int, 12> otherKeys{Qt::Key_Escape, Qt::Key_Tab,   Qt::Key_Backspace, Qt::Key_Shift,
                                    Qt::Key_Alt,    Qt::Key_F10,   Qt::Key_Menu,      Qt::Key_A,
                                    Qt::Key_0,      Qt::Key_Pause, Qt::Key_Delete,    Qt::Key_Home};

// How the window is handed a key.
struct WindowKey {
    int key = 0;        // a Qt::Key, or any code
    bool raw = false;   // an auto-repeated press sent as an event; otherwise typed by QTest
    bool shift = false; // typed with Shift held
};

// The window's key for a key action. A game key goes as the window's key for it, a third of the
// time auto-repeated, now and then with Shift, and Return sometimes as Enter. Any other code
// goes half the time as a key of `otherKeys`, and otherwise as itself or as one of the toolkit's
// special keys (which QTest cannot type, so they go raw).
WindowKey windowKey(int code, int style) {
    switch (code) {
    case vkReturn:
        return {style % 2 ? Qt::Key_Enter : Qt::Key_Return, style % 3 == 0, style % 6 == 1};
    case vkSpace:
        return {Qt::Key_Space, style % 3 == 0, style % 6 == 1};
    case vkLeft:
        return {Qt::Key_Left, style % 3 == 0, style % 6 == 1};
    case vkUp:
        return {Qt::Key_Up, style % 3 == 0, style % 6 == 1};
    case vkRight:
        return {Qt::Key_Right, style % 3 == 0, style % 6 == 1};
    case vkDown:
        return {Qt::Key_Down, style % 3 == 0, style % 6 == 1};
    default:
        break;
    }
    constexpr int specialBit = 0x8000;
    if (style % 8 < 4)
        return {otherKeys[static_cast<std::size_t>(code) % otherKeys.size()], style % 8 == 0, style % 8 == 1};
    return {code & specialBit ? Qt::Key_Escape | (code & (specialBit - 1)) : code, true, false};
}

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
    explicit WindowRun(std::uint32_t seed)
        : bytes_(bytesFor(seed, stepsPerSeed * bytesPerStep)), reader_(bytes_) {
        window_.pieceSeed = seed;
        window_.show();
    }
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    // Gives the window the next action; returns the first fault seen during it.
    [[nodiscard]] std::string step();
    [[nodiscard]] const WindowStats& stats() const { return stats_; }

private:
    void trigger(const char* name) { triggerMenuItem(window_, name); }
    void note(const std::string& fault, const char* where) {
        if (fault_.empty() && !fault.empty())
            fault_ = std::string(where) + ": " + fault;
    }
    [[nodiscard]] bool hasBoard() const { return window_.board != nullptr; }
    // Sends one key and checks what it did.
    void sendKey(const WindowKey& key);
    void place(const Action& action);
    void drop(const Action& action);
    void command(Op op);
    void start();
    void about(const Action& action);
    void exit();
    void checkedTick();
    [[nodiscard]] Snapshot now() const { return capture(*window_.board); }

    std::vector<std::uint8_t> bytes_;
    ActionReader reader_;
    TFormMain window_;
    Player player_;
    long removedThisGame_ = 0;
    std::string fault_;
    WindowStats stats_;
};

std::string WindowRun::step() {
    ++stats_.steps;
    fault_.clear();
    const std::optional<Action> action = reader_.next();
    if (!action)
        return "the seed's bytes ran out";
    const Action& a = *action;
    switch (a.op) {
    case Op::Tick:
        if (hasBoard())
            checkedTick();
        break;
    case Op::Key: {
        const WindowKey key = windowKey(a.key, a.style);
        sendKey(key);
        break;
    }
    case Op::Place:
        // Before the first Start and after Exit there is no piece to place: the player starts a
        // game instead, so that the rare Start does not leave the window empty for long.
        if (hasBoard())
            place(a);
        else
            start();
        break;
    case Op::Drop:
        drop(a);
        break;
    case Op::Start:
        start();
        break;
    case Op::About:
        about(a);
        break;
    case Op::Exit:
        exit();
        break;
    case Op::Wait:
        QTest::qWait(a.ms); // the timer's own ticks
        break;
    default:
        command(a.op);
        break;
    }
    if (hasBoard())
        note(checkInvariants(*window_.board, removedThisGame_), "after the step");
    return fault_.empty() ? fault_ : describe(a) + ", " + fault_;
}

void WindowRun::sendKey(const WindowKey& key) {
    const bool board = hasBoard();
    Snapshot expected = board ? now() : Snapshot{};
    if (key.raw) {
        QKeyEvent press(QEvent::KeyPress, key.key, Qt::NoModifier, QString(), true); // auto-repeated
        QApplication::sendEvent(&window_, &press);
    } else {
        QTest::keyClick(&window_, static_cast<Qt::Key>(key.key),
                        key.shift ? Qt::ShiftModifier : Qt::NoModifier);
    }
    if (!board) {
        if (hasBoard())
            note("a key built a board", "key");
        return;
    }
    model::key(expected, VirtualKeyFromQt(key.key));
    note(difference(expected, now()), ("key " + std::to_string(key.key)).c_str());
}

// Walks the piece with the arrow keys, typed; every other Down goes as an auto-repeated press.
void WindowRun::place(const Action& a) {
    int downs = a.target;
    placekeys(*window_.board, a, [&](int vk) {
        sendKey({windowKey(vk, 1).key, vk == vkDown && ++downs % 2 == 0, false});
        return fault_.empty();
    });
}

// Plays the piece where a fair player would, so that rows fill and go.
void WindowRun::drop(const Action& a) {
    if (!hasBoard() || window_.board->piece->state == 0)
        return;
    const Player::Move best = player_.choose(*window_.board, a.target);
    place({.op = Op::Place, .target = best.col, .turns = best.turns});
}

// The menu command for a board's command; the window's one grid command switches it either way.
void WindowRun::command(Op op) {
    const char* name = op == Op::Restart       ? "N13"
                       : op == Op::PauseResume ? "N21"
                       : op == Op::Slower      ? "N10"
                       : op == Op::Faster      ? "N11"
                       : op == Op::NormalSpeed ? "N12"
                                               : "N14";
    if (!hasBoard()) {
        trigger(name);
        if (hasBoard())
            note("a command other than Start built a board", name);
        return;
    }
    Snapshot expected = now();
    trigger(name);
    if (op == Op::Restart) {
        model::restarted(expected);
        return note(checkSpawn(expected, now()), name);
    }
    const bool grid = op == Op::GridOn || op == Op::GridOff;
    model::command(expected, grid ? (expected.gridon ? Op::GridOff : Op::GridOn) : op);
    note(difference(expected, now()), name);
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

// Opens the About box; from inside its modal loop the action's key goes to it, the game's timer
// goes on ticking, and the box is closed a few milliseconds later if the key did not close it.
void WindowRun::about(const Action& a) {
    ++stats_.abouts;
    const int key = windowKey(a.key, a.style).key;
    const int closeAfterMs = a.ms;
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

void WindowRun::exit() {
    trigger("N7");
    ++stats_.exits;
    if (hasBoard() || window_.isVisible())
        note("the board or the window outlived Exit", "exit");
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
