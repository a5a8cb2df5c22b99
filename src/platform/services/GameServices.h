// The game-services interface the game talks to: sign-in, achievements, leaderboards, cloud saves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hd {

// Superseded answers a commit that was made but lost its conflict: the saved game it answers
// holds another version's data, so nothing of the commit stands.
enum class RequestStatus { Success, Failure, Superseded };

struct ClientConfig {
    bool SavedGames = false;
};

enum class DataSource { CacheOrNetwork };
enum class ConflictPolicy { LongestPlayedTime };

struct SavedGame {
    std::string Name;
    double PlayedSeconds = 0;
    int64_t Version = 0;
    bool Open = false;
};

struct SavedGameUpdate {
    double PlayedSeconds = 0;
};

// Every completion is delivered later, on the main thread, never inside the call.
// A commit replaces the data of the version its saved game was opened at; when another commit
// came in between, the longer played time stands, and the status tells which did.
class GameServices {
public:
    virtual ~GameServices() = default;
    virtual void Configure(const ClientConfig&) = 0;
    virtual void Initialise() = 0;
    virtual void MakeActive() = 0;
    virtual bool IsSignedIn() const = 0;
    virtual void Authenticate(std::function<void(bool ok)> done) = 0;
    virtual void ReportAchievement(const std::string& id, double percent, std::function<void(bool ok)> done) = 0;
    virtual void ReportScore(const std::string& board, int64_t score, std::function<void(bool ok)> done) = 0;
    virtual void ShowAchievementsScreen() = 0;
    virtual void ShowLeaderboardsScreen() = 0;
    virtual void OpenSavedGame(const std::string& name, DataSource, ConflictPolicy,
                               std::function<void(RequestStatus, SavedGame)> done) = 0;
    virtual void ReadSavedGame(const SavedGame&, std::function<void(RequestStatus, std::vector<uint8_t>)> done) = 0;
    virtual void CommitSavedGame(const SavedGame&, const SavedGameUpdate&, std::vector<uint8_t> data,
                                 std::function<void(RequestStatus, SavedGame)> done) = 0;

    // Null until some provider makes itself active.
    static GameServices* Active();
    static void ClearActive();

protected:
    static void SetActive(GameServices* provider);
};

}  // namespace hd
