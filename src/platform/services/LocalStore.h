// The SQLite file behind the local provider: one connection, short transactions, statements prepared once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/SqlStatement.h"

namespace hd {

struct ScorePost {
    int64_t Score = 0;
    int64_t PostedAt = 0;  // Unix seconds.
};

// What is stored of a saved game; Version 0 means it was never committed.
struct StoredGame {
    double PlayedSeconds = 0;
    int64_t Version = 0;
};

// A commit's outcome: what is stored afterwards, and whether that is the commit's data.
struct CommitResult {
    StoredGame Stored;
    bool Stood = false;
};

// Every query answers "nothing" (false, empty, nullopt) once the file turned out unusable, and
// also while another connection holds a lock on it: TakeBusy() tells that the same call may succeed later.
class LocalStore {
public:
    explicit LocalStore(std::string path);
    ~LocalStore();
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    // Opens the file and creates the schema on the first call that finds it unlocked; false when it
    // cannot be used (yet).
    bool Ready();
    bool Broken() const { return state_ == State::Broken; }
    // Whether a call since the last TakeBusy failed only because the file was locked.
    bool TakeBusy() { return std::exchange(busy_, false); }
    // Logs that a call is given up because the file stayed locked.
    void LogStillLocked() const;

    bool Unlock(const std::string& id, int64_t when);
    std::vector<std::string> UnlockedIds();
    bool AddScore(const std::string& board, int64_t score, int64_t when);
    std::vector<ScorePost> TopScores(const std::string& board, int limit);
    std::optional<int64_t> BestScore(const std::string& board);
    std::optional<StoredGame> LoadGame(const std::string& name);
    std::optional<std::vector<uint8_t>> ReadGame(const std::string& name);
    // Replaces the stored game when it is still at `openedVersion`; after another commit, the longer
    // played time stands (a tie keeps what stands). Data equal to what stands changes nothing and
    // counts as standing, at the version and played time that stand.
    std::optional<CommitResult> CommitGame(const std::string& name, int64_t openedVersion, double playedSeconds,
                                           const std::vector<uint8_t>& data);

private:
    enum class State { Unopened, Ready, Broken };
    std::optional<std::string> Open();
    std::optional<std::string> CheckIntact();
    std::optional<std::string> CheckVersion();
    std::optional<std::string> PrepareAll();
    // True for a row or the end; otherwise logs, and a corrupt file stops the store.
    bool Stepped(int rc, const char* what);
    void GiveUp(const std::string& reason);
    void Close();
    // Passes `problem` on, noting whether it came from a lock held elsewhere.
    std::optional<std::string> Noted(std::optional<std::string> problem);
    void NoteIfBusy();
    std::optional<StoredGame> StoredNow(const std::string& name);
    // No saved game larger than an answer of the server may be is read (logged when refused).
    bool TakesSize(const std::string& name, int64_t bytes) const;
    bool StandingDataIs(const std::string& name, const std::vector<uint8_t>& data);

    std::string path_;
    sqlite3* db_ = nullptr;
    State state_ = State::Unopened;
    bool busy_ = false;
    bool openBusy_ = false;
    SqlStatement begin_, commit_, rollback_;
    SqlStatement unlock_, unlocked_, addScore_, topScores_, bestScore_, loadGame_, gameSize_, readGame_, sameData_,
        storeGame_;
};

}  // namespace hd
