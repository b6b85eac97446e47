// The engine's work per timer tick and per drawing call, on the standard board over an
// off-screen surface. The budget that matters: one tick with its drawing must stay far
// below the shortest drop interval (1 ms).
#include "BenchBoard.h"
#include "Canvas.h"
#include "Player.h"
#include "Text.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int repetitions = 10;
constexpr int sampleTile = 5;
constexpr int sampleCol = 7;
constexpr int sampleRow = 8;
constexpr std::size_t tickLimit = 100'000; // a cap for a player that might never lose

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

} // namespace

BENCHMARK(BM_ontick)->Repetitions(repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_drawtile)->Arg(0)->Arg(1)->Repetitions(repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_drawcells)->Repetitions(repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_scoretext)->Repetitions(repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_game)->Repetitions(repetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
