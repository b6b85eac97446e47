#pragma once
// Drives a standard board the way the main window does, through the random actions read from
// bytes (so that a random test and a fuzzer share them), alongside the model of the rules, which
// follows the same steps on its own state and takes from the board only its random pieces.

#include "BoardFixture.h"
#include "BoardLook.h"
#include "BoardModel.h"
#include "Player.h"
#include "RandomActions.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct RunStats {
    long actions = 0;   // actions read by ActionReader, a Place or a Drop counting one
    long steps = 0;     // what the board received: ticks, keys (a Place is several), commands, starts
    long games = 0;     // boards built by Start (or after Exit) and games begun again by Restart
    long gameOvers = 0; // pieces blocked at their spawn
    long rowsRemoved = 0;
    long topRowFull = 0; // ticks after which the top playfield row is full (its documented quirk)

    RunStats& operator+=(const RunStats& other);
};

// How much is compared, and when.
enum class Checks {
    // The cheap invariants and the model's scalar fields after every action; the whole model,
    // cells included, and the screen at every game over, before every action that wipes the
    // playfield, and at the end. For the fuzzer.
    atGameOverAndEnd,
    // The whole model and the screen after every step: finds the very step that went wrong.
    everyStep,
};

class BoardRun {
public:
    // Builds the first board as Start does; every later Start reseeds from `seed` and its count.
    explicit BoardRun(std::uint32_t seed, Checks checks = Checks::everyStep);
    ~BoardRun();
    BoardRun(const BoardRun&) = delete;
    BoardRun& operator=(const BoardRun&) = delete;

    // Applies one action (a Place is several key steps) and checks it. Returns the first fault,
    // or an empty string.
    [[nodiscard]] std::string apply(const Action& action);
    // Feeds every action of a byte string, then compares everything; stops at the first fault.
    [[nodiscard]] std::string applyAll(const std::uint8_t* data, std::size_t size);
    // The whole model against the board, and the screen against both.
    [[nodiscard]] std::string compareAll();
    // Fills most of the well with landed cells, no row full and the spawn area clear, as a game
    // near its end looks; later actions then reach row removals and the top row far sooner.
    void crowd(std::uint32_t seed);
    // Takes the board's state as the model's, after a caller changed the board directly.
    void resync();

    [[nodiscard]] TDispGroup& board() { return fixture_.board(); }
    [[nodiscard]] const RunStats& stats() const { return stats_; }

private:
    // The action's steps, each checked as `checks_` says.
    [[nodiscard]] std::string step(const Action& action);
    [[nodiscard]] std::string start();
    [[nodiscard]] std::string restart();
    [[nodiscard]] std::string key(int code);
    [[nodiscard]] std::string tick();
    [[nodiscard]] std::string command(Op op);
    [[nodiscard]] std::string place(const Action& action);
    // The model's new piece from the board's draw, `drawn` when the step draws it; a blocked one
    // ends the game.
    [[nodiscard]] std::string spawn(bool drawn);
    [[nodiscard]] std::string afterStep();
    [[nodiscard]] std::string afterAction();

    std::uint32_t seed_;
    Checks checks_;
    BoardFixture fixture_;
    Player player_;
    RunStats stats_;
    Snapshot model_;
    BoardLook look_;
    bool blocked_ = false;     // the model's last piece was blocked at its spawn
    long removedThisGame_ = 0; // rows removed since the last Start: the score must be 15 times this
};
