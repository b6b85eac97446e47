// Fuzzes the board through the same actions and checks as the random sequences: the first byte
// seeds the pieces (and with its high bit starts from a crowded well), the rest are actions. A broken rule
// aborts with its description.
#include "BoardRun.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

namespace {
// A first byte with this bit set starts from a crowded well.
constexpr std::uint8_t crowdedBit = 0x80;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // Text needs a GUI application; it gets arguments of its own so it takes none of the fuzzer's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_board";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    BoardRun run(data[0]);
    if (data[0] & crowdedBit)
        run.crowd(data[0]);
    if (const std::string fault = run.applyAll(data + 1, size - 1); !fault.empty()) {
        std::fprintf(stderr, "board fault after %ld steps: %s\n", run.stats().steps, fault.c_str());
        std::abort();
    }
    return 0;
}
