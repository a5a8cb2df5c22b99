#include "Store.h"

#include <utility>

#include "Secrets.h"

namespace hd::server {
namespace {

// A new code collides with a live one about once in a million draws; a few tries settle it.
constexpr int LinkCodeTries = 8;

const std::pair<const char*, const char*> Statements[] = {
    {"create_player", "INSERT INTO players DEFAULT VALUES RETURNING id"},
    {"add_device", "INSERT INTO devices (token_hash, player) VALUES ($1, $2)"},
    {"player_for_token", "SELECT player FROM devices WHERE token_hash = $1"},
    {"clear_link_codes", "DELETE FROM link_codes WHERE player = $1 OR expires_at < now()"},
    {"add_link_code",
     "INSERT INTO link_codes (code, player, expires_at) VALUES ($1, $2, now() + make_interval(secs => $3)) "
     "ON CONFLICT (code) DO NOTHING"},
    {"take_link_code", "DELETE FROM link_codes WHERE code = $1 RETURNING player, expires_at > now()"},
    {"open_save", "SELECT version, played_seconds FROM saved_games WHERE player = $1 AND name = $2"},
    {"read_save", "SELECT version, played_seconds, data FROM saved_games WHERE player = $1 AND name = $2"},
    {"commit_save", "SELECT outcome, stored_version, stored_played FROM hd_commit_save($1, $2, $3, $4, $5, $6)"},
    {"restore_save", "SELECT stored_version, stored_played FROM hd_restore_save($1, $2, $3, $4)"},
    {"history",
     "SELECT entry, version, played_seconds, reason, extract(epoch FROM kept_at)::bigint, length(data) "
     "FROM save_history WHERE player = $1 AND name = $2 ORDER BY entry DESC"},
    {"history_entry",
     "SELECT version, played_seconds, data FROM save_history WHERE player = $1 AND name = $2 AND entry = $3"},
    {"report_achievement",
     "INSERT INTO achievements (player, id, percent, unlocked_at) "
     "VALUES ($1, $2, $3::float8, CASE WHEN $3::float8 >= 100 THEN now() END) "
     "ON CONFLICT (player, id) DO UPDATE SET percent = greatest(achievements.percent, excluded.percent), "
     "unlocked_at = coalesce(achievements.unlocked_at, excluded.unlocked_at) "
     "RETURNING percent, extract(epoch FROM unlocked_at)::bigint"},
    {"achievements",
     "SELECT id, percent, extract(epoch FROM unlocked_at)::bigint FROM achievements WHERE player = $1 ORDER BY id"},
    {"post_score",
     "INSERT INTO best_scores (board, player, score) VALUES ($1, $2, $3) "
     "ON CONFLICT (board, player) DO UPDATE SET score = excluded.score, posted_at = excluded.posted_at "
     "WHERE excluded.score > best_scores.score RETURNING score"},
    {"best_score", "SELECT score FROM best_scores WHERE board = $1 AND player = $2"},
    // The top walks the rank index from its start (100 entries). The rank counts the better scores: one
    // range of the same index, as long as the number of players above (a million at the bottom of a million).
    {"board",
     "WITH top AS (SELECT player, score, posted_at FROM best_scores WHERE board = $1 "
     "             ORDER BY score DESC, posted_at, player LIMIT $3), "
     "     mine AS (SELECT score FROM best_scores WHERE board = $1 AND player = $2) "
     "SELECT false AS is_mine, player, score, rank() OVER (ORDER BY score DESC) AS place, posted_at FROM top "
     "UNION ALL "
     "SELECT true, $2, mine.score, "
     "       (SELECT count(*) FROM best_scores b WHERE b.board = $1 AND b.score > mine.score) + 1, NULL "
     "FROM mine "
     "ORDER BY is_mine, place, posted_at, player"},
};

SaveMeta MetaOf(const pqxx::row& row) { return {row[0].as<int64_t>(), row[1].as<double>()}; }

}  // namespace

Store::Store(ConnectionPool& pool, int historyKeep, int linkCodeSeconds)
    : pool_(pool), historyKeep_(historyKeep), linkCodeSeconds_(linkCodeSeconds) {}

void Store::Prepare(pqxx::connection& conn) {
    for (const auto& [name, sql] : Statements) conn.prepare(name, sql);
}

int64_t Store::CreatePlayer(const std::string& tokenHash) {
    return pool_.Run([&](pqxx::connection& conn) {
        pqxx::work tx(conn);
        auto player = tx.exec_prepared1("create_player")[0].as<int64_t>();
        tx.exec_prepared0("add_device", pqxx::binarystring(tokenHash), player);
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
        tx.exec_prepared0("clear_link_codes", player);
        for (int i = 0; i < LinkCodeTries; ++i) {
            std::string code = Secrets::NewLinkCode();
            if (tx.exec_prepared("add_link_code", code, player, linkCodeSeconds_).affected_rows() == 1) {
                tx.commit();
                return code;
            }
        }
        throw std::runtime_error("no free linking code");
    });
}

std::optional<int64_t> Store::RedeemLinkCode(const std::string& code, const std::string& tokenHash) {
    return pool_.Run([&](pqxx::connection& conn) -> std::optional<int64_t> {
        pqxx::work tx(conn);
        auto rows = tx.exec_prepared("take_link_code", code);
        std::optional<int64_t> player;
        if (!rows.empty() && rows[0][1].as<bool>()) {
            player = rows[0][0].as<int64_t>();
            tx.exec_prepared0("add_device", pqxx::binarystring(tokenHash), *player);
        }
        // An expired code is used up as well.
        tx.commit();
        return player;
    });
}

SaveMeta Store::OpenSave(int64_t player, const std::string& name) {
    return pool_.Run([&](pqxx::connection& conn) {
        pqxx::read_transaction tx(conn);
        auto rows = tx.exec_prepared("open_save", player, name);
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

CommitOutcome Store::Commit(int64_t player, const std::string& name, int64_t openedVersion, double playedSeconds,
                            const std::string& data) {
    return pool_.Run([&](pqxx::connection& conn) {
        pqxx::work tx(conn);
        auto row = tx.exec_prepared1("commit_save", player, name, openedVersion, playedSeconds,
                                     pqxx::binarystring(data), historyKeep_);
        std::string outcome = row[0].as<std::string>();
        CommitOutcome result;
        result.Stored = {row[1].as<int64_t>(), row[2].as<double>()};
        result.Conflict = outcome == "won" || outcome == "lost";
        result.Result = outcome == "unknown" ? CommitResult::UnknownVersion
                        : outcome == "lost"  ? CommitResult::Lost
                                             : CommitResult::Stood;
        if (result.Result == CommitResult::UnknownVersion) return result;  // Nothing to keep: rolled back.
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
        data.Meta.Version = rows[0][0].is_null() ? 0 : rows[0][0].as<int64_t>();
        data.Meta.PlayedSeconds = rows[0][1].as<double>();
        data.Bytes = pqxx::binarystring(rows[0][2]).str();
        return data;
    });
}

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
        auto improved = tx.exec_prepared("post_score", board, player, score);
        ScoreOutcome outcome;
        outcome.Improved = !improved.empty();
        outcome.Best = outcome.Improved ? improved[0][0].as<int64_t>()
                                        : tx.exec_prepared1("best_score", board, player)[0].as<int64_t>();
        tx.commit();
        return outcome;
    });
}

BoardView Store::Board(int64_t player, const std::string& board, int limit) {
    return pool_.Run([&](pqxx::connection& conn) {
        pqxx::read_transaction tx(conn);
        BoardView view;
        for (const auto& row : tx.exec_prepared("board", board, player, limit)) {
            BoardRow r{row[1].as<int64_t>(), row[2].as<int64_t>(), row[3].as<int64_t>()};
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
