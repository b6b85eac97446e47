// The engine's work per timer tick and per drawing call, per whole game and per random action,
// on the standard board over an off-screen surface. The budget that matters: one tick with its
// drawing must stay far below the shortest drop interval (1 ms).
#include "BenchBoard.h"
#include "Canvas.h"
#include "Player.h"
#include "RandomActions.h"
#include "Text.h"

#include <benchmark/benchmark.h>
#include <optional>
#include <vector>

namespace {

constexpr int repetitions = 10;
constexpr int sampleTile = 5;
constexpr int sampleCol = 7;
constexpr int sampleRow = 8;
constexpr std::size_t tickLimit = 100'000; // a cap for a player that might never lose
constexpr std::size_t randomBytes = 5'000; // about 4,000 actions

// One timer tick of a piece falling through a mid-game board: erase, fall one row, draw,
// look for full rows, redraw the landed cells and the score.
void BM_ontick(benchmark::State& state) {
    BenchBoard b;
    b.midgame();
    TDispGroup& board = b.board();
    const int row = board.piece->row;
    b.resetpiece();
    board.ontick();
    if (board.piece->state != 1 || board.piece->row != row + 1) {
        state.SkipWithError("the sample tick did not just move the piece down");
        return;
    }
    for (auto _ : state) {
        b.resetpiece();
        board.ontick();
        benchmark::ClobberMemory();
    }
}

// One 16 x 16 tile: opaque (a row copy) or keyed (pixel by pixel, skipping the key colour).
void BM_drawtile(benchmark::State& state) {
    BenchBoard b;
    const bool keyed = state.range(0) != 0;
    state.SetLabel(keyed ? "keyed" : "opaque");
    for (auto _ : state) {
        b.board().drawtile(sampleTile, sampleCol, sampleRow, keyed);
        benchmark::ClobberMemory();
    }
}

// Every landed cell of the mid-game board and the score text.
void BM_drawcells(benchmark::State& state) {
    BenchBoard b;
    b.midgame();
    for (auto _ : state) {
        b.board().drawcells(tileBlock);
        benchmark::ClobberMemory();
    }
}

// The score text alone, as drawcells writes it.
void BM_scoretext(benchmark::State& state) {
    BenchBoard b;
    b.midgame();
    TDispGroup& board = b.board();
    for (auto _ : state) {
        board.canvas->TextOut(board.left, 0, Format("得分:%d", board.score));
        benchmark::ClobberMemory();
    }
}

// Plays a recorded game again on `board` and returns the number of ticks.
std::int64_t replay(TDispGroup& board, const std::vector<Player::Keys>& recording) {
    for (const Player::Keys& keys : recording) {
        for (const int key : keys)
            board.dokey(key);
        board.ontick();
    }
    return static_cast<std::int64_t>(recording.size());
}

// Whole games from a fixed seed, each on a new board drawn as the main window starts one.
// The keys are planned once beforehand; the timed games only replay them.
void BM_game(benchmark::State& state) {
    BenchBoard b;
    Player player;
    b.newgame();
    const std::vector<Player::Keys> recording = player.play(b.board(), tickLimit);
    const std::int32_t score = b.board().score;
    std::int64_t ticks = 0;
    for (auto _ : state) {
        b.newgame();
        ticks += replay(b.board(), recording);
        benchmark::ClobberMemory();
    }
    if (b.board().score != score || b.board().piece->state != 0) {
        state.SkipWithError("the replayed game differs from the recorded one");
        return;
    }
    using benchmark::Counter;
    state.counters["ticks_per_game"] = Counter(static_cast<double>(recording.size()));
    state.counters["score"] = Counter(score);
    state.counters["time_per_tick"] =
        Counter(static_cast<double>(ticks), Counter::kIsRate | Counter::kInvert);
}

// One input of a recorded random play: a tick, a key, a menu command or a new game.
struct Input {
    Op op = Op::Tick;
    int key = 0;
};

void perform(BenchBoard& b, const Input& input) {
    switch (input.op) {
    case Op::Tick:
        b.board().ontick();
        break;
    case Op::Key:
        b.board().dokey(input.key);
        break;
    case Op::Start:
    case Op::Exit: // the window's board goes; the next is built as Start builds it
        b.newgame();
        break;
    default:
        docommand(b.board(), input.op);
        break;
    }
}

// Plays the random actions of `bytes` on a new game and records what the board received: each
// Place and Drop becomes its keys, and About and Wait, which a board without an event loop never
// sees, nothing.
std::vector<Input> recordplay(BenchBoard& b, const std::vector<std::uint8_t>& bytes, std::int64_t& actions) {
    Player player;
    std::vector<Input> inputs;
    const auto press = [&](int key) {
        inputs.push_back({Op::Key, key});
        perform(b, inputs.back());
        return true;
    };
    b.newgame();
    actions = 0;
    ActionReader reader(bytes);
    while (const std::optional<Action> a = reader.next()) {
        ++actions;
        switch (a->op) {
        case Op::Place:
            placekeys(b.board(), *a, press);
            break;
        case Op::Drop: {
            const Player::Move best = player.choose(b.board(), a->target);
            placekeys(b.board(), {.op = Op::Place, .target = best.col, .turns = best.turns}, press);
            break;
        }
        case Op::About:
        case Op::Wait:
            break;
        default:
            inputs.push_back({a->op, a->key});
            perform(b, inputs.back());
            break;
        }
    }
    return inputs;
}

// A fixed sequence of the robustness tests' random actions, from a new game: the engine's work
// per action, whatever the action. The drops are planned once beforehand; the timed runs replay
// what the board received.
void BM_randomplay(benchmark::State& state) {
    BenchBoard b;
    std::int64_t actions = 0;
    const std::vector<Input> inputs = recordplay(b, bytesFor(BenchBoard::seed, randomBytes), actions);
    const std::int32_t score = b.board().score;
    const auto cells = b.board().cells;
    std::int64_t played = 0;
    for (auto _ : state) {
        b.newgame();
        for (const Input& input : inputs)
            perform(b, input);
        played += actions;
        benchmark::ClobberMemory();
    }
    if (b.board().score != score || b.board().cells != cells) {
        state.SkipWithError("the replayed actions differ from the recorded ones");
        return;
    }
    using benchmark::Counter;
    state.counters["actions"] = Counter(static_cast<double>(actions));
    state.counters["inputs"] = Counter(static_cast<double>(inputs.size()));
    state.counters["score"] = Counter(score);
    state.counters["time_per_action"] =
        Counter(static_cast<double>(played), Counter::kIsRate | Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ontick)->Repetitions(repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_drawtile)->Arg(0)->Arg(1)->Repetitions(repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_drawcells)->Repetitions(repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_scoretext)->Repetitions(repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_game)->Repetitions(repetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_randomplay)->Repetitions(repetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
