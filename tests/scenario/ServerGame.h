// The real game on the real server and a throw-away PostgreSQL: the fixture, the linking of a second
// device on the services screen, and what the server keeps of a player's saved game.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameRun.h"
#include "PostgresServer.h"
#include "ServicesProcess.h"

namespace hd {

inline constexpr const char* SaveName = "HarrowduskSaveTest4";

std::string TokenOf(const GameRunner& device);

// On the services screen's keypad: a slip taken back, the code, Link; once linked, the board
// again, which signs in with the new token.
std::string EnterCode(const std::string& code);

// A round in the options menu: `toggle` pressed, then Back, which saves; the round ends with the
// answer to that save's commit.
std::string OptionsRound(const std::string& toggle);

// A profile as a player sees it: the played time goes on with every run.
nlohmann::json WithoutPlayTime(nlohmann::json profile);

// The events of a running game's trace so far (a line still being written is left out).
std::vector<nlohmann::json> TracedSoFar(const std::filesystem::path& trace);
// Waits, a bounded time, until the running game's trace holds `event`, or until `enough` says so.
bool TraceShows(const std::filesystem::path& trace, const std::string& event);
bool TraceShows(const std::filesystem::path& trace,
                const std::function<bool(const std::vector<nlohmann::json>&)>& enough);

// One version of the saved game as the server keeps it: the data that stands (Entry 0) or a history entry.
struct KeptSave {
    int64_t Entry = 0;
    // None for data that lost a conflict and never stood.
    std::optional<int64_t> Version;
    double Played = 0;
    std::string Reason;
    nlohmann::json Data;
};

class ServerGameTest : public ::testing::Test {
protected:
    void SetUp() override;
    virtual std::vector<std::string> ServerArgs() const { return {}; }

    std::vector<std::string> Online(const GameRunner& device, const std::string& dump) const;
    // The profile that stands on the server for the device's player.
    nlohmann::json Stored(const GameRunner& device) const;
    // The data that stands, then the history newest first.
    std::vector<KeptSave> Kept(const GameRunner& device) const;

    // A plays a run and shows a code on its services screen; B enters it and, at its next sign-in,
    // plays as A's player.
    struct Linking {
        GameRun Shown;
        GameRun Linked;
        std::string Code;
    };
    Linking Link(GameRunner& a, GameRunner& b) const;

    std::unique_ptr<server::testing::PostgresServer> db;
    std::unique_ptr<server::testing::ServicesProcess> server;
};

}  // namespace hd
