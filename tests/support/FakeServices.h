// A game-services provider whose completions the test delivers, with failures on demand.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/GameServices.h"

namespace hd {

// Plays the game-services backend in memory: requests share one first-in, first-out queue, and the
// cloud save is a byte vector that a successful commit overwrites and a later read returns. A test
// sets the switches and cloud fields, lets the code under test make its calls, delivers the
// answers, then checks the recorded lists and counters.
class FakeServices : public GameServices {
public:
    // Read when the sign-in completion runs; it also becomes signedIn_, which later report
    // completions answer with.
    bool SignInSucceeds = true;
    bool FailOpen = false;
    bool FailRead = false;
    bool FailCommit = false;
    bool SupersedeCommit = false;  // another save with more play time stands instead
    std::optional<std::vector<uint8_t>> CloudData;  // none: a saved game never committed
    // Handed out by an open, and replaced by the play time of each successful commit.
    double CloudPlayedSeconds = 0;

    std::vector<std::string> Achievements;
    std::vector<int64_t> Scores;
    std::vector<std::vector<uint8_t>> Commits;
    // Counted at the call; the two screens queue no completion.
    int AchievementScreens = 0, LeaderboardScreens = 0, Authentications = 0;

    void Configure(const ClientConfig&) override {}
    void Initialise() override {}
    void MakeActive() override { SetActive(this); }
    bool IsSignedIn() const override { return signedIn_; }
    void Authenticate(std::function<void(bool)> done) override;
    void ReportAchievement(const std::string& id, double percent, std::function<void(bool)> done) override;
    void ReportScore(const std::string& board, int64_t score, std::function<void(bool)> done) override;
    void ShowAchievementsScreen() override { ++AchievementScreens; }
    void ShowLeaderboardsScreen() override { ++LeaderboardScreens; }
    void OpenSavedGame(const std::string& name, DataSource, ConflictPolicy,
                       std::function<void(RequestStatus, SavedGame)> done) override;
    void ReadSavedGame(const SavedGame&, std::function<void(RequestStatus, std::vector<uint8_t>)> done) override;
    void CommitSavedGame(const SavedGame&, const SavedGameUpdate& update, std::vector<uint8_t> data,
                         std::function<void(RequestStatus, SavedGame)> done) override;

    std::size_t Pending() const { return pending_.size(); }
    // Delivers the oldest completion; false when none is waiting.
    bool DeliverNext();
    void DeliverAll();

private:
    void Post(std::function<void()> completion) { pending_.push_back(std::move(completion)); }
    // Changes only when a sign-in is delivered, so a call to Authenticate() alone leaves it as it
    // was.
    bool signedIn_ = false;
    std::deque<std::function<void()>> pending_;
};

}  // namespace hd
