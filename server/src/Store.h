// Every query of the services, each in its own transaction on a pooled connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ConnectionPool.h"

namespace hd::server {

// What stands of a saved game; Version 0: never committed.
struct SaveMeta {
    int64_t Version = 0;
    double PlayedSeconds = 0;
};

struct SaveData {
    SaveMeta Meta;
    std::string Bytes;
};

enum class CommitResult {
    Stood,           // The given data is now the stored one.
    Lost,            // A newer commit with at least as much played time stands; the given data went to the history.
    UnknownVersion,  // The opened version was never stored; nothing changed.
};

struct CommitOutcome {
    CommitResult Result = CommitResult::Stood;
    bool Conflict = false;  // The stored version had changed since the open.
    SaveMeta Stored;
};

struct HistoryEntry {
    int64_t Entry = 0;
    std::optional<int64_t> Version;  // None for data that lost a conflict and so never stood.
    double PlayedSeconds = 0;
    std::string Reason;
    int64_t KeptAt = 0;  // Unix seconds.
    int64_t Size = 0;
};

struct Achievement {
    std::string Id;
    double Percent = 0;
    std::optional<int64_t> UnlockedAt;  // Unix seconds of the first report of 100 %.
};

struct BoardRow {
    int64_t Player = 0;
    int64_t Score = 0;
    int64_t Rank = 0;
};

struct BoardView {
    std::vector<BoardRow> Top;
    std::optional<BoardRow> Mine;
};

struct ScoreOutcome {
    int64_t Best = 0;
    bool Improved = false;
};

class Store {
public:
    Store(ConnectionPool& pool, int historyKeep, int linkCodeSeconds);

    // Declares the statements on a new connection; given to the pool.
    static void Prepare(pqxx::connection& conn);

    int64_t CreatePlayer(const std::string& tokenHash);
    std::optional<int64_t> PlayerForToken(const std::string& tokenHash);
    // A fresh code for the player; the player's earlier codes stop working.
    std::string IssueLinkCode(int64_t player);
    // Uses up the code; a player when it was valid, and then the device's token belongs to that player.
    std::optional<int64_t> RedeemLinkCode(const std::string& code, const std::string& tokenHash);

    SaveMeta OpenSave(int64_t player, const std::string& name);
    SaveData ReadSave(int64_t player, const std::string& name);
    CommitOutcome Commit(int64_t player, const std::string& name, int64_t openedVersion, double playedSeconds,
                         const std::string& data);
    std::vector<HistoryEntry> History(int64_t player, const std::string& name);
    std::optional<SaveData> HistoryData(int64_t player, const std::string& name, int64_t entry);
    // Makes a history entry's data the stored one (the current data goes to the history); none for no entry.
    std::optional<SaveMeta> Restore(int64_t player, const std::string& name, int64_t entry);

    Achievement ReportAchievement(int64_t player, const std::string& id, double percent);
    std::vector<Achievement> Achievements(int64_t player);

    ScoreOutcome PostScore(int64_t player, const std::string& board, int64_t score);
    BoardView Board(int64_t player, const std::string& board, int limit);

private:
    ConnectionPool& pool_;
    int historyKeep_;
    int linkCodeSeconds_;
};

}  // namespace hd::server
