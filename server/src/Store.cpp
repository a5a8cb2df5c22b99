/*
 * Turns the server's operations on players, saves, achievements and scores into calls of the
 * database functions, and their rows into C++ values. Each method runs a callback on a connection
 * from the pool, opens a transaction there and executes one of the statements that Prepare has
 * registered under a name. Methods that write must reach commit, since a pqxx transaction
 * destroyed without it rolls back; those that read use a read-only transaction and need none. The
 * decisions, such as which save wins, are made in SQL, and this code translates the outcome.
 */
#include "Store.h"

#include <utility>

#include "Secrets.h"

namespace hd::server {
namespace {

// A new code collides with a live one about once in a million draws; a few tries settle it.
constexpr int LinkCodeTries = 8;

// One call a statement, of the functions of schema step 4: a proxy database in front of several servers
// has functions of the same names and columns, so these statements serve both.
const std::pair<const char*, const char*> Statements[] = {
    {"sign_in", "SELECT hd_sign_in($1)"},
    {"player_for_token", "SELECT * FROM hd_player_for_token($1)"},
    {"add_link_code", "SELECT hd_add_link_code($1, $2, $3)"},
    {"redeem_link_code", "SELECT hd_redeem_link_code($1, $2)"},
    {"open_save", "SELECT version, played_seconds FROM hd_open_save($1, $2)"},
    {"read_save", "SELECT version, played_seconds, data FROM hd_read_save($1, $2)"},
    {"commit_save", "SELECT outcome, stored_version, stored_played FROM hd_commit_save($1, $2, $3, $4, $5, $6)"},
    {"restore_save", "SELECT stored_version, stored_played FROM hd_restore_save($1, $2, $3, $4)"},
    {"history",
     "SELECT entry, version, played_seconds, reason, kept_at, size FROM hd_history($1, $2) ORDER BY entry DESC"},
    {"history_entry", "SELECT version, played_seconds, data FROM hd_history_entry($1, $2, $3)"},
    {"report_achievement", "SELECT percent, unlocked_at FROM hd_report_achievement($1, $2, $3)"},
    {"achievements", "SELECT id, percent, unlocked_at FROM hd_achievements($1) ORDER BY id"},
    {"post_score", "SELECT best, improved FROM hd_post_score($1, $2, $3)"},
    {"board", "SELECT is_mine, player, score, place FROM hd_board($1, $2, $3)"},
};

// Expects version and played time as the first two columns, neither null. Statements whose version
// may be null, as in the history, cannot use it.
SaveMeta MetaOf(const pqxx::row& row) { return {row[0].as<int64_t>(), row[1].as<double>()}; }

}  // namespace

Store::Store(ConnectionPool& pool, int historyKeep, int linkCodeSeconds)
    : pool_(pool), historyKeep_(historyKeep), linkCodeSeconds_(linkCodeSeconds) {}

// Prepared statements belong to one database session, so every connection has to pass through here
// before a Store method uses it. PostgreSQL parses a statement when preparing it, so the functions
// of schema step 4 must already exist.
void Store::Prepare(pqxx::connection& conn) {
    for (const auto& [name, sql] : Statements) conn.prepare(name, sql);
}

int64_t Store::CreatePlayer(const std::string& tokenHash) {
    return pool_.Run([&](pqxx::connection& conn) {
        pqxx::work tx(conn);
        // The hash is raw bytes, and binarystring sends it as bytea; as plain text, a zero or
        // non-UTF-8 byte would break it. The player and the device are created together, so a hash
        // that is already registered leaves no player without a device behind.
        auto player = tx.exec_prepared1("sign_in", pqxx::binarystring(tokenHash))[0].as<int64_t>();
        tx.commit();
        return player;
    });
}

std::optional<int64_t> Store::PlayerForToken(const std::string& tokenHash) {
    return pool_.Run([&](pqxx::connection& conn) -> std::optional<int64_t> {
        pqxx::read_transaction tx(conn);
        auto rows = tx.exec_prepared("player_for_token", pqxx::binarystring(tokenHash));
        if (rows.empty()) return std::nullopt;
        return rows[0][0].as<int64_t>();
    });
}

std::string Store::IssueLinkCode(int64_t player) {
    return pool_.Run([&](pqxx::connection& conn) {
        pqxx::work tx(conn);
        for (int i = 0; i < LinkCodeTries; ++i) {
            std::string code = Secrets::NewLinkCode();
            // False means the code belongs to someone else's live entry. The insert skips such a
            // conflict instead of raising an error, so the transaction stays usable for the next
            // draw. The player's earlier codes are deleted by the same call.
            if (tx.exec_prepared1("add_link_code", code, player, linkCodeSeconds_)[0].as<bool>()) {
                tx.commit();
                return code;
            }
        }
        // Leaving without a commit also undoes the deletions, so the player's earlier code remains
        // as it was.
        throw std::runtime_error("no free linking code");
    });
}

std::optional<int64_t> Store::RedeemLinkCode(const std::string& code, const std::string& tokenHash) {
    return pool_.Run([&](pqxx::connection& conn) -> std::optional<int64_t> {
        pqxx::work tx(conn);
        auto row = tx.exec_prepared1("redeem_link_code", code, pqxx::binarystring(tokenHash));
        // An expired code is used up as well.
        tx.commit();
        // Null covers both an unknown code and an expired one; the caller cannot tell them apart.
        if (row[0].is_null()) return std::nullopt;
        return row[0].as<int64_t>();
    });
}

SaveMeta Store::OpenSave(int64_t player, const std::string& name) {
    return pool_.Run([&](pqxx::connection& conn) {
        pqxx::read_transaction tx(conn);
        auto rows = tx.exec_prepared("open_save", player, name);
        // A game that was never saved is not an error here: it gives a default SaveMeta.
        return rows.empty() ? SaveMeta{} : MetaOf(rows[0]);
    });
}

SaveData Store::ReadSave(int64_t player, const std::string& name) {
    return pool_.Run([&](pqxx::connection& conn) {
        pqxx::read_transaction tx(conn);
        auto rows = tx.exec_prepared("read_save", player, name);
        if (rows.empty()) return SaveData{};
        return SaveData{MetaOf(rows[0]), pqxx::binarystring(rows[0][2]).str()};
    });
}

// Say the game was opened at version 3 and version 5 now stands with 100 seconds played. An upload
// with 120 seconds wins and becomes version 6, and the data of version 5 goes to the history. An
// upload with 90 or exactly 100 seconds loses, goes to the history itself, and Stored reports
// version 5. Opened at version 5, it would have stood whatever its played time.
CommitOutcome Store::Commit(int64_t player, const std::string& name, int64_t openedVersion, double playedSeconds,
                            const std::string& data) {
    return pool_.Run([&](pqxx::connection& conn) {
        pqxx::work tx(conn);
        auto row = tx.exec_prepared1("commit_save", player, name, openedVersion, playedSeconds,
                                     pqxx::binarystring(data), historyKeep_);
        std::string outcome = row[0].as<std::string>();
        CommitOutcome result;
        result.Stored = {row[1].as<int64_t>(), row[2].as<double>()};
        // Conflict is separate from Result: a 'won' upload is stored like one that stood, but
        // another version had come in between.
        result.Conflict = outcome == "won" || outcome == "lost";
        result.Result = outcome == "unknown" ? CommitResult::UnknownVersion
                        : outcome == "lost"  ? CommitResult::Lost
                                             : CommitResult::Stood;
        if (result.Result == CommitResult::UnknownVersion) return result;  // Nothing to keep: rolled back.
        // A lost upload needs the commit too, because its data has just been written to the
        // history.
        tx.commit();
        return result;
    });
}

std::vector<HistoryEntry> Store::History(int64_t player, const std::string& name) {
    return pool_.Run([&](pqxx::connection& conn) {
        pqxx::read_transaction tx(conn);
        std::vector<HistoryEntry> entries;
        for (const auto& row : tx.exec_prepared("history", player, name)) {
            HistoryEntry e;
            e.Entry = row[0].as<int64_t>();
            // Null marks an upload that lost its conflict and never had a version number.
            if (!row[1].is_null()) e.Version = row[1].as<int64_t>();
            e.PlayedSeconds = row[2].as<double>();
            e.Reason = row[3].as<std::string>();
            e.KeptAt = row[4].as<int64_t>();
            e.Size = row[5].as<int64_t>();
            entries.push_back(std::move(e));
        }
        return entries;
    });
}

std::optional<SaveData> Store::HistoryData(int64_t player, const std::string& name, int64_t entry) {
    return pool_.Run([&](pqxx::connection& conn) -> std::optional<SaveData> {
        pqxx::read_transaction tx(conn);
        auto rows = tx.exec_prepared("history_entry", player, name, entry);
        if (rows.empty()) return std::nullopt;
        SaveData data;
        // The same null becomes 0 here. That cannot be mistaken for a replaced version, since
        // hd_replace_save copies to the history only versions above 0.
        data.Meta.Version = rows[0][0].is_null() ? 0 : rows[0][0].as<int64_t>();
        data.Meta.PlayedSeconds = rows[0][1].as<double>();
        data.Bytes = pqxx::binarystring(rows[0][2]).str();
        return data;
    });
}

// Restoring moves forward, not back: with version 7 standing, the old entry's data becomes version
// 8 and version 7's data goes to the history. The result is empty when the entry does not belong
// to this player and game.
std::optional<SaveMeta> Store::Restore(int64_t player, const std::string& name, int64_t entry) {
    return pool_.Run([&](pqxx::connection& conn) -> std::optional<SaveMeta> {
        pqxx::work tx(conn);
        auto rows = tx.exec_prepared("restore_save", player, name, entry, historyKeep_);
        if (rows.empty()) return std::nullopt;
        tx.commit();
        return MetaOf(rows[0]);
    });
}

Achievement Store::ReportAchievement(int64_t player, const std::string& id, double percent) {
    return pool_.Run([&](pqxx::connection& conn) {
        pqxx::work tx(conn);
        auto row = tx.exec_prepared1("report_achievement", player, id, percent);
        tx.commit();
        // The values come from the row, not the arguments, because progress never falls: a report
        // of 40 after 60 returns 60, and a later report keeps the first unlock time.
        Achievement a{id, row[0].as<double>(), std::nullopt};
        if (!row[1].is_null()) a.UnlockedAt = row[1].as<int64_t>();
        return a;
    });
}

std::vector<Achievement> Store::Achievements(int64_t player) {
    return pool_.Run([&](pqxx::connection& conn) {
        pqxx::read_transaction tx(conn);
        std::vector<Achievement> list;
        for (const auto& row : tx.exec_prepared("achievements", player)) {
            Achievement a{row[0].as<std::string>(), row[1].as<double>(), std::nullopt};
            if (!row[2].is_null()) a.UnlockedAt = row[2].as<int64_t>();
            list.push_back(std::move(a));
        }
        return list;
    });
}

ScoreOutcome Store::PostScore(int64_t player, const std::string& board, int64_t score) {
    return pool_.Run([&](pqxx::connection& conn) {
        pqxx::work tx(conn);
        auto row = tx.exec_prepared1("post_score", player, board, score);
        tx.commit();
        // After a best of 900, posting 800 returns 900 and false. An equal score is no improvement
        // either, and keeps its earlier posting time.
        return ScoreOutcome{row[0].as<int64_t>(), row[1].as<bool>()};
    });
}

BoardView Store::Board(int64_t player, const std::string& board, int limit) {
    return pool_.Run([&](pqxx::connection& conn) {
        pqxx::read_transaction tx(conn);
        BoardView view;
        // The function takes the board before the player, unlike post_score. Ranks leave gaps
        // after ties: scores 50, 50 and 40 get places 1, 1 and 3.
        for (const auto& row : tx.exec_prepared("board", board, player, limit)) {
            BoardRow r{row[1].as<int64_t>(), row[2].as<int64_t>(), row[3].as<int64_t>()};
            // The player's own row comes apart from the top rows, so a player within the limit
            // appears in both. Without a score on the board there is no such row, and Mine stays
            // as constructed.
            if (row[0].as<bool>()) {
                view.Mine = r;
            } else {
                view.Top.push_back(r);
            }
        }
        return view;
    });
}

}  // namespace hd::server
