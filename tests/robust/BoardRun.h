#pragma once
// Drives a standard board the way the main window does, through the random actions read from
// bytes (so that a random test and a fuzzer share them), and checks the board after every step.

#include "BoardFixture.h"
#include "BoardModel.h"
#include "Player.h"
#include "RandomActions.h"

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct RunStats {
    long steps = 0;
    long games = 0;     // boards built by Start (or after Exit) and games begun again by Restart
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
