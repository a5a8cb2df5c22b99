// The local game-services provider: one SQLite file is the player's account, shared by all their devices.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/CompletionQueue.h"
#include "platform/services/GameServices.h"
#include "platform/services/LocalStore.h"

namespace hd {

struct AchievementInfo {
    std::string Id, Title, Description;
};

struct BoardInfo {
    std::string Id, Title;
};

struct AchievementState {
    std::string Id, Title, Description;
    bool Unlocked = false;
};

enum class Screen { Achievements, Leaderboards };

// Requests are answered after `latency` seconds of game clock through the queue. Reports need a
// signed-in player and an id from the catalogue or boards; saved games also need SavedGames configured.
// An unusable database file makes the provider offline.
class LocalServices : public GameServices {
public:
    LocalServices(std::string dbPath, CompletionQueue& queue, double latency, bool offline);
    ~LocalServices() override;
    LocalServices(const LocalServices&) = delete;
    LocalServices& operator=(const LocalServices&) = delete;

    void SetCatalogue(std::vector<AchievementInfo> catalogue) { catalogue_ = std::move(catalogue); }
    void SetBoards(std::vector<BoardInfo> boards) { boards_ = std::move(boards); }
    const std::vector<BoardInfo>& Boards() const { return boards_; }

    void Configure(const ClientConfig& config) override { config_ = config; }
    // Opens the database now, so that a bad file is reported at start-up rather than on first use.
    void Initialise() override { store_.Ready(); }
    void MakeActive() override { SetActive(this); }
    bool IsSignedIn() const override { return *signedIn_ && !Offline(); }
    bool Offline() const { return offline_ || store_.Broken(); }

    void Authenticate(std::function<void(bool ok)> done) override;
    void ReportAchievement(const std::string& id, double percent, std::function<void(bool ok)> done) override;
    void ReportScore(const std::string& board, int64_t score, std::function<void(bool ok)> done) override;
    void ShowAchievementsScreen() override { requestedScreen_ = Screen::Achievements; }
    void ShowLeaderboardsScreen() override { requestedScreen_ = Screen::Leaderboards; }
    // The snapshot it answers is Open; a commit closes it, so each save opens again.
    void OpenSavedGame(const std::string& name, DataSource, ConflictPolicy,
                       std::function<void(RequestStatus, SavedGame)> done) override;
    void ReadSavedGame(const SavedGame& game, std::function<void(RequestStatus, std::vector<uint8_t>)> done) override;
    // Keeps the stored game when it has more played time than the commit, and still succeeds with it.
    void CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update, std::vector<uint8_t> data,
                         std::function<void(RequestStatus, SavedGame)> done) override;

    // For the screens: local data, readable while signed out.
    std::vector<AchievementState> Achievements();
    std::vector<ScorePost> TopScores(const std::string& board, int limit) { return store_.TopScores(board, limit); }
    std::optional<int64_t> BestScore(const std::string& board) { return store_.BestScore(board); }
    std::optional<Screen> RequestedScreen() const { return requestedScreen_; }
    void ClearRequestedScreen() { requestedScreen_.reset(); }

private:
    template <class Done, class... Results>
    void Answer(Done done, Results... results);
    bool CanUseSavedGames() const { return IsSignedIn() && config_.SavedGames; }
    bool InCatalogue(const std::string& id) const;
    bool HasBoard(const std::string& id) const;

    LocalStore store_;
    CompletionQueue& queue_;
    double latency_;
    bool offline_;
    ClientConfig config_;
    // Shared with a pending sign-in, which may be delivered after this provider is gone.
    std::shared_ptr<bool> signedIn_ = std::make_shared<bool>(false);
    std::vector<AchievementInfo> catalogue_;
    std::vector<BoardInfo> boards_;
    std::optional<Screen> requestedScreen_;
};

}  // namespace hd
