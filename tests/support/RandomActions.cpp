/*
 * Turns a stream of bytes into game actions, and carries out those that are menu commands on a
 * board. ActionReader::next() takes one byte, finds its range among the constants below and reads
 * further bytes where the action needs them. The ranges are tested in rising order, so each
 * constant is both the end of one action and the start of the next. Moving a constant or
 * reordering the keys changes what an existing seed or saved input plays.
 */
#include "RandomActions.h"

#include <array>
#include <random>

namespace {

// Picked by a byte modulo 6, so the position of a key here is part of the meaning of the bytes.
constexpr std::array<int, 6> gameKeys{vkReturn, vkSpace, vkLeft, vkUp, vkRight, vkDown};
constexpr int playfieldCols = standardBoard.right - standardBoard.left;

// Byte ranges of the alphabet: ticks, the six game keys and drops make up most of it; the last
// byte value is a prefix for the rare Restart, Start and Exit. The byte of a game key also says
// how a window sends it.
constexpr int lastTick = 79;
// Eighty byte values, 80 to 159, for game keys, as many as for ticks: each takes 80 of 256.
constexpr int lastGameKey = 159;
constexpr int lastAnyKey = 167;
constexpr int lastPlace = 175;
constexpr int lastDrop = 215;
constexpr int lastGridOn = 219;
constexpr int lastGridOff = 223;
constexpr int lastSlower = 229;
constexpr int lastFaster = 237;
constexpr int lastNormal = 241;
constexpr int lastPause = 249;
// Bytes 250 to 252 wait 0, 1 or 2 ms: the offset in the range is the time.
constexpr int lastWait = 252;
constexpr int lastAbout = 254;
constexpr int rareRestartBelow = 64;
constexpr int rareStartBelow = 128;
// An About box is closed within this many milliseconds.
constexpr int aboutCloseSpan = 4;

std::string opName(Op op) {
    // Indexed by the value of Op, so the names must keep the order of the enum, and a new Op needs
    // its name at the same place.
    static const std::array<const char*, 15> names{"tick",         "key",      "place",  "drop",   "restart",
                                                   "grid on",      "grid off", "slower", "faster", "normal",
                                                   "pause/resume", "start",    "about",  "exit",   "wait"};
    return names[static_cast<std::size_t>(op)];
}

} // namespace

std::uint8_t ActionReader::byte() {
    // Past the end the position stays put, so offset() never exceeds the size.
    return pos_ < size_ ? data_[pos_++] : 0;
}

std::optional<Action> ActionReader::next() {
    // Only a missing first byte ends the stream. An action cut short is still returned, with
    // zeros: a final 255 reads r = 0 and becomes Restart.
    if (pos_ >= size_)
        return std::nullopt;
    const int b = byte();
    Action a;
    if (b <= lastTick)
        a.op = Op::Tick;
    else if (b <= lastGameKey) {
        // Six neighbouring bytes share a style and cover the six keys. Byte 100 gives 100 % 6 = 4,
        // vkRight, and style 20 / 6 = 3.
        const int key = gameKeys[static_cast<std::size_t>(b % 6)];
        a = {.op = Op::Key, .key = key, .style = (b - lastTick - 1) / 6};
    } else if (b <= lastAnyKey) {
        // Two statements fix which byte is read first; within one expression the order would be
        // unspecified. Bytes 0x41, 0x01 make key 0x0141.
        const int low = byte();
        const int high = byte();
        a = {.op = Op::Key, .key = low | high << 8, .style = b - lastGameKey - 1};
    } else if (b <= lastPlace) {
        // The low two bits are the turns, the upper six the column: 22 gives 2 turns and 22 >> 2 =
        // 5, before the modulo.
        const int x = byte();
        a = {.op = Op::Place, .target = (x >> 2) % playfieldCols, .turns = x & 3};
    } else if (b <= lastDrop) {
        a = {.op = Op::Drop, .target = byte() % playfieldCols};
    } else if (b <= lastGridOn)
        a.op = Op::GridOn;
    else if (b <= lastGridOff)
        a.op = Op::GridOff;
    else if (b <= lastSlower)
        a.op = Op::Slower;
    else if (b <= lastFaster)
        a.op = Op::Faster;
    else if (b <= lastNormal)
        a.op = Op::NormalSpeed;
    else if (b <= lastPause)
        a.op = Op::PauseResume;
    else if (b <= lastWait)
        a = {.op = Op::Wait, .ms = b - lastPause - 1};
    else if (b <= lastAbout) {
        // One byte sets all three fields: 45 gives key 45 % 6 = 3, vkUp, style 7 and 45 / 12 % 4 =
        // 3 ms.
        const int x = byte();
        a = {.op = Op::About,
             .key = gameKeys[static_cast<std::size_t>(x % 6)],
             .style = x / 6,
             .ms = x / 12 % aboutCloseSpan};
    } else {
        // Of the 256 values, 64 restart, 64 start and 128 exit.
        const int r = byte();
        a.op = r < rareRestartBelow ? Op::Restart : r < rareStartBelow ? Op::Start : Op::Exit;
    }
    return a;
}

std::string describe(const Action& a) {
    switch (a.op) {
    case Op::Key:
        return "key " + std::to_string(a.key) + " (style " + std::to_string(a.style) + ")";
    case Op::Drop:
        return "drop near col " + std::to_string(a.target);
    case Op::Place:
        return "place at col " + std::to_string(a.target) + " after " + std::to_string(a.turns) + " turns";
    case Op::About:
        return "about, key " + std::to_string(a.key) + ", closed after " + std::to_string(a.ms) + " ms";
    case Op::Wait:
        return "wait " + std::to_string(a.ms) + " ms";
    default:
        return opName(a.op);
    }
}

std::vector<std::uint8_t> bytesFor(std::uint32_t seed, std::size_t count) {
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> bytes(count);
    // One draw per byte, low eight bits, without a standard distribution, whose results may differ
    // between libraries. A shorter count gives the beginning of a longer one.
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(gen() & 0xFF);
    return bytes;
}

void docommand(TDispGroup& board, Op op) {
    switch (op) {
    case Op::Restart:
        board.restart();
        break;
    case Op::GridOn:
    case Op::GridOff:
        board.setgrid(op == Op::GridOn);
        break;
    case Op::Slower:
        board.setinterval(slowerinterval(board.getinterval()));
        break;
    case Op::Faster:
        board.setinterval(fasterinterval(board.getinterval()));
        break;
    case Op::NormalSpeed:
        board.setinterval(TDispGroup::startInterval);
        break;
    case Op::PauseResume:
        board.setrunning(!board.getrunning());
        break;
    // The remaining actions are no menu commands for a board and leave it unchanged.
    default:
        break;
    }
}
