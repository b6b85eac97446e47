// Fuzzes the board through the same actions and checks as the random sequences: the first byte
// seeds the pieces (and with its high bit starts from a crowded well), the rest are actions. A broken
// rule aborts with its description.
//
// After every action only the cheap invariants are checked; the whole model and the screen are
// compared at every game over, before every action that wipes the playfield (grid off, Restart,
// Start, Exit) and at the end of each input. With KELVANE_FUZZ_EVERY_STEP=1 in
// the environment they are compared after every step instead, to find the step a failing input
// first goes wrong at. What was run (the actions read, the steps they made, the inputs, games,
// game overs and rows removed) is printed when the process ends.
#include "BoardRun.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

namespace {

// A first byte with this bit set starts from a crowded well.
constexpr std::uint8_t crowdedBit = 0x80;

Checks checks = Checks::atGameOverAndEnd;
long long inputsRun = 0;
RunStats totals;

void printCounts() {
    std::fprintf(
        stderr,
        "fuzz_board: %ld actions (%ld steps) in %lld inputs; %ld games, %ld game overs, %ld rows removed\n",
        totals.actions, totals.steps, inputsRun, totals.games, totals.gameOvers, totals.rowsRemoved);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // Text needs a GUI application; it gets arguments of its own so it takes none of the fuzzer's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_board";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    if (qEnvironmentVariableIntValue("KELVANE_FUZZ_EVERY_STEP") != 0)
        checks = Checks::everyStep;
    std::atexit(printCounts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    ++inputsRun;
    BoardRun run(data[0], checks);
    if (data[0] & crowdedBit)
        run.crowd(data[0]);
    const std::string fault = run.applyAll(data + 1, size - 1);
    totals += run.stats();
    if (!fault.empty()) {
        std::fprintf(stderr, "board fault after %ld actions (%ld steps): %s\n", run.stats().actions,
                     run.stats().steps, fault.c_str());
        std::abort();
    }
    return 0;
}
