// The SQLite file behind the local provider: one connection, short transactions, statements prepared once.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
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

// Every query answers "nothing" (false, empty, nullopt) once the file turned out unusable.
class LocalStore {
public:
    explicit LocalStore(std::string path);
    ~LocalStore();
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    // Opens the file and creates the schema on the first call; false when it cannot be used.
    bool Ready();
    bool Broken() const { return state_ == State::Broken; }

    bool Unlock(const std::string& id, int64_t when);
    std::vector<std::string> UnlockedIds();
    bool AddScore(const std::string& board, int64_t score, int64_t when);
    std::vector<ScorePost> TopScores(const std::string& board, int limit);
    std::optional<int64_t> BestScore(const std::string& board);
    std::optional<StoredGame> LoadGame(const std::string& name);
    std::optional<std::vector<uint8_t>> ReadGame(const std::string& name);
    // Replaces the stored game unless it has more played time; answers what is stored afterwards.
    std::optional<StoredGame> CommitGame(const std::string& name, double playedSeconds,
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

    std::string path_;
    sqlite3* db_ = nullptr;
    State state_ = State::Unopened;
    SqlStatement begin_, commit_, rollback_;
    SqlStatement unlock_, unlocked_, addScore_, topScores_, bestScore_, loadGame_, readGame_, storeGame_;
};

}  // namespace hd
