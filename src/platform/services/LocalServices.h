// The local game-services provider: one SQLite file is the player's account, shared by all their devices.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/CompletionQueue.h"
#include "platform/services/GameServices.h"
#include "platform/services/LocalStore.h"
#include "platform/services/ServicesScreens.h"
#include "platform/services/StoreWorker.h"

namespace hd {

// Requests are answered after `latency` seconds of game clock through the queue, or later when the
// store's thread has not finished them by then; the answers keep the order of the calls. Reports need
// a signed-in player and an id from the catalogue or boards; saved games also need SavedGames
// configured. An unusable database file makes the provider offline.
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
    void Initialise() override;
    void MakeActive() override { SetActive(this); }
    bool IsSignedIn() const override { return *signedIn_ && !Offline(); }
    // Known once the store's thread has tried the file: a request answered since tells.
    bool Offline() const { return offline_ || worker_.Broken(); }

    void Authenticate(std::function<void(bool ok)> done) override;
    void ReportAchievement(const std::string& id, double percent, std::function<void(bool ok)> done) override;
    void ReportScore(const std::string& board, int64_t score, std::function<void(bool ok)> done) override;
    // Each screen asks the store again, for what other devices reported meanwhile.
    void ShowAchievementsScreen() override { ShowScreen(Screen::Achievements); }
    void ShowLeaderboardsScreen() override { ShowScreen(Screen::Leaderboards); }
    // The snapshot it answers is Open; a commit closes it, so each save opens again.
    void OpenSavedGame(const std::string& name, DataSource, ConflictPolicy,
                       std::function<void(RequestStatus, SavedGame)> done) override;
    void ReadSavedGame(const SavedGame& game, std::function<void(RequestStatus, std::vector<uint8_t>)> done) override;
    // Superseded when another commit came after the open and played longer: that one is kept.
    void CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update, std::vector<uint8_t> data,
                         std::function<void(RequestStatus, SavedGame)> done) override;

    // For the screens: local data, readable while signed out, as the store's thread last read it
    // (at the start and after each report).
    std::vector<AchievementState> Achievements() const;
    std::vector<ScorePost> TopScores(const std::string& board, int limit) const;
    std::optional<int64_t> BestScore(const std::string& board) const;
    // Counts the readings of the screens' data, so that a screen can tell it changed.
    uint64_t ShownReadings() const;
    std::optional<Screen> RequestedScreen() const { return requestedScreen_; }
    void ClearRequestedScreen() { requestedScreen_.reset(); }

private:
    // What the screens show, copied out of the store on its thread.
    struct Shown {
        std::vector<std::string> Unlocked;
        std::map<std::string, std::vector<ScorePost>> Top;
        std::map<std::string, std::optional<int64_t>> Best;
    };
    struct ShownBox {
        mutable std::mutex Mutex;
        Shown Value;
        uint64_t Readings = 0;
    };

    template <class Done, class... Results>
    void Answer(Done done, Results... results);
    // Runs `work` on the store's thread and answers its result; `failed` if it never ran.
    template <class Result>
    void Ask(Result failed, std::function<Result(LocalStore&)> work, std::function<void(Result)> done);
    // A job step that reads what the screens show, for the boards known now.
    std::function<void(LocalStore&)> Reshow() const;
    Shown ShownNow() const;
    // Opens the store if need be and reads what the screens show.
    void QueueReshow();
    void ShowScreen(Screen screen);
    bool CanUseSavedGames() const { return IsSignedIn() && config_.SavedGames; }
    bool InCatalogue(const std::string& id) const;
    bool HasBoard(const std::string& id) const;

    CompletionQueue& queue_;
    double latency_;
    bool offline_;
    ClientConfig config_;
    // Shared with a pending sign-in, which may be delivered after this provider is gone.
    std::shared_ptr<bool> signedIn_ = std::make_shared<bool>(false);
    std::vector<AchievementInfo> catalogue_;
    std::vector<BoardInfo> boards_;
    std::optional<Screen> requestedScreen_;
    std::shared_ptr<ShownBox> shown_ = std::make_shared<ShownBox>();
    // Last: its thread stops before anything above goes.
    StoreWorker worker_;
};

}  // namespace hd
