#pragma once
// Drives a standard board the way the main window does, through an alphabet of actions read from
// bytes (so that a random test and a fuzzer share it), and checks the board after every step.

#include "BoardFixture.h"
#include "BoardModel.h"
#include "Player.h"

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Every input a board receives: timer ticks, keys, the menu commands and a fresh Start.
enum class Op : std::uint8_t {
    Tick,
    Key,
    Place, // turn, walk towards a column and push down until the piece lands: a string of keys
    Drop,  // a Place at the best spot a fair player would pick, to fill and remove rows
    Restart,
    GridOn,
    GridOff,
    Slower,
    Faster,
    NormalSpeed,
    PauseResume,
    Start,
};

struct Action {
    Op op = Op::Tick;
    int key = 0;    // Key: any 16-bit code
    int target = 0; // Place: the column the piece walks to
    int turns = 0;  // Place: quarter turns first
};

// Reads actions from bytes: one byte picks the action; a few actions read one or two more
// bytes (a missing byte reads as 0). Ticks and the game's six keys come most often.
class ActionReader {
public:
    ActionReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    [[nodiscard]] std::optional<Action> next();
    [[nodiscard]] std::size_t offset() const { return pos_; }

private:
    [[nodiscard]] std::uint8_t byte();

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

[[nodiscard]] std::string describe(const Action& action);

struct RunStats {
    long steps = 0;
    long games = 0;     // boards built by Start and games begun again by Restart
    long gameOvers = 0; // pieces blocked at their spawn
    long rowsRemoved = 0;
    long topRowFull = 0; // ticks after which the top playfield row is full (its documented quirk)
};

class BoardRun {
public:
    // Builds the first board as Start does; every later Start reseeds from `seed` and its count.
    explicit BoardRun(std::uint32_t seed, bool checkScreen = true);
    ~BoardRun();
    BoardRun(const BoardRun&) = delete;
    BoardRun& operator=(const BoardRun&) = delete;

    // Applies one action (a Place is several key steps) and checks the board after every step.
    // Returns the first fault, or an empty string.
    [[nodiscard]] std::string apply(const Action& action);
    // Fills most of the well with landed cells, no row full and the spawn area clear, as a game
    // near its end looks; later actions then reach row removals and the top row far sooner.
    void crowd(std::uint32_t seed);
    // Feeds every action of a byte string; stops at the first fault.
    [[nodiscard]] std::string applyAll(const std::uint8_t* data, std::size_t size);

    [[nodiscard]] TDispGroup& board() { return fixture_.board(); }
    [[nodiscard]] const RunStats& stats() const { return stats_; }

private:
    [[nodiscard]] std::string start();
    [[nodiscard]] std::string restart();
    [[nodiscard]] std::string key(int code);
    [[nodiscard]] std::string tick();
    [[nodiscard]] std::string command(Op op);
    [[nodiscard]] std::string place(const Action& action);
    // Compares the board with the prediction, then checks the invariants and the screen.
    [[nodiscard]] std::string verify(const Snapshot& expected);
    [[nodiscard]] std::string verifySpawn(const Snapshot& expected);
    [[nodiscard]] std::string afterStep(std::string fault);
    [[nodiscard]] std::string screenFault() const;

    std::uint32_t seed_;
    bool checkScreen_;
    BoardFixture fixture_;
    Player player_;
    RunStats stats_;
    long removedThisGame_ = 0; // rows removed since the last Start: the score must be 15 times this
    bool pieceShown_ = false;  // the falling piece has been drawn since the last restart
};
