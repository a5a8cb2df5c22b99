// Schema, integrity checks and queries of the local game-services database.
#include "platform/services/LocalStore.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace hd {
namespace {

constexpr int SchemaVersion = 1;
// Another device may hold the write lock for a moment; wait rather than fail.
constexpr int BusyTimeoutMs = 3000;

constexpr const char* Schema = R"sql(
BEGIN IMMEDIATE;
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS achievements (
    id TEXT PRIMARY KEY,
    unlocked_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS scores (
    post INTEGER PRIMARY KEY AUTOINCREMENT,
    board TEXT NOT NULL,
    score INTEGER NOT NULL,
    posted_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS scores_by_board ON scores (board, score DESC);
CREATE TABLE IF NOT EXISTS saved_games (
    name TEXT PRIMARY KEY,
    data BLOB NOT NULL,
    played_seconds REAL NOT NULL,
    version INTEGER NOT NULL);
INSERT INTO schema_version (version) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM schema_version);
COMMIT;
)sql";

// SQLite messages may span lines; the log keeps one line per problem.
void LogLine(std::string line) {
    std::ranges::replace(line, '\n', ' ');
    std::fprintf(stderr, "services: %s\n", line.c_str());
}

}  // namespace

LocalStore::LocalStore(std::string path) : path_(std::move(path)) {}

// close_v2 waits for the member statements, which are finalized after this body.
LocalStore::~LocalStore() { sqlite3_close_v2(db_); }

bool LocalStore::Ready() {
    if (state_ == State::Unopened) {
        if (auto problem = Open()) {
            GiveUp(*problem);
        } else {
            state_ = State::Ready;
        }
    }
    return state_ == State::Ready;
}

void LocalStore::GiveUp(const std::string& reason) {
    state_ = State::Broken;
    LogLine("cannot use the database '" + path_ + "' (" + reason + "); playing offline");
}

std::optional<std::string> LocalStore::Open() {
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        return db_ ? sqlite3_errmsg(db_) : "out of memory";
    }
    sqlite3_busy_timeout(db_, BusyTimeoutMs);
    if (auto problem = CheckIntact()) return problem;
    char* error = nullptr;
    if (sqlite3_exec(db_, Schema, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string reason = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return reason;
    }
    if (auto problem = CheckVersion()) return problem;
    return PrepareAll();
}

std::optional<std::string> LocalStore::CheckIntact() {
    SqlStatement check(db_, "PRAGMA quick_check(1)");
    if (!check.Ok()) return sqlite3_errmsg(db_);
    SqlQuery q(check);
    int rc = q.Step();
    if (rc != SQLITE_ROW) return sqlite3_errmsg(db_);
    if (std::string verdict = q.Text(0); verdict != "ok") return "damaged: " + verdict;
    return std::nullopt;
}

std::optional<std::string> LocalStore::CheckVersion() {
    SqlStatement read(db_, "SELECT MAX(version) FROM schema_version");
    if (!read.Ok()) return sqlite3_errmsg(db_);
    SqlQuery q(read);
    if (q.Step() != SQLITE_ROW) return sqlite3_errmsg(db_);
    if (int64_t version = q.Int(0); version != SchemaVersion) {
        return "schema version " + std::to_string(version) + ", this build knows " + std::to_string(SchemaVersion);
    }
    return std::nullopt;
}

std::optional<std::string> LocalStore::PrepareAll() {
    std::pair<SqlStatement*, const char*> statements[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&unlock_, "INSERT OR IGNORE INTO achievements (id, unlocked_at) VALUES (?1, ?2)"},
        {&unlocked_, "SELECT id FROM achievements"},
        {&addScore_, "INSERT INTO scores (board, score, posted_at) VALUES (?1, ?2, ?3)"},
        {&topScores_, "SELECT score, posted_at FROM scores WHERE board = ?1 ORDER BY score DESC, post LIMIT ?2"},
        {&bestScore_, "SELECT MAX(score) FROM scores WHERE board = ?1"},
        {&loadGame_, "SELECT played_seconds, version FROM saved_games WHERE name = ?1"},
        {&readGame_, "SELECT data FROM saved_games WHERE name = ?1"},
        {&storeGame_,
         "INSERT INTO saved_games (name, data, played_seconds, version) VALUES (?1, ?2, ?3, 1) "
         "ON CONFLICT (name) DO UPDATE SET data = excluded.data, played_seconds = excluded.played_seconds, "
         "version = version + 1 WHERE excluded.played_seconds >= saved_games.played_seconds"},
    };
    for (auto& [statement, sql] : statements) {
        *statement = SqlStatement(db_, sql);
        if (!statement->Ok()) return sqlite3_errmsg(db_);
    }
    return std::nullopt;
}

bool LocalStore::Stepped(int rc, const char* what) {
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return true;
    int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        GiveUp(std::string(what) + ": " + sqlite3_errmsg(db_));
    } else {
        LogLine(std::string("could not ") + what + " in '" + path_ + "': " + sqlite3_errmsg(db_));
    }
    return false;
}

bool LocalStore::Unlock(const std::string& id, int64_t when) {
    return Ready() && Stepped(SqlQuery(unlock_, id, when).Step(), "unlock an achievement");
}

std::vector<std::string> LocalStore::UnlockedIds() {
    std::vector<std::string> ids;
    if (!Ready()) return ids;
    SqlQuery q(unlocked_);
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW) ids.push_back(q.Text(0));
    if (!Stepped(rc, "read the achievements")) ids.clear();
    return ids;
}

bool LocalStore::AddScore(const std::string& board, int64_t score, int64_t when) {
    return Ready() && Stepped(SqlQuery(addScore_, board, score, when).Step(), "post a score");
}

std::vector<ScorePost> LocalStore::TopScores(const std::string& board, int limit) {
    std::vector<ScorePost> posts;
    if (!Ready()) return posts;
    SqlQuery q(topScores_, board, limit);
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW) posts.push_back({q.Int(0), q.Int(1)});
    if (!Stepped(rc, "read the scores")) posts.clear();
    return posts;
}

std::optional<int64_t> LocalStore::BestScore(const std::string& board) {
    if (!Ready()) return std::nullopt;
    SqlQuery q(bestScore_, board);
    if (!Stepped(q.Step(), "read the best score") || q.IsNull(0)) return std::nullopt;
    return q.Int(0);
}

std::optional<StoredGame> LocalStore::LoadGame(const std::string& name) {
    if (!Ready()) return std::nullopt;
    SqlQuery q(loadGame_, name);
    int rc = q.Step();
    if (!Stepped(rc, "open a saved game")) return std::nullopt;
    if (rc == SQLITE_DONE) return StoredGame{};
    return StoredGame{q.Real(0), q.Int(1)};
}

std::optional<std::vector<uint8_t>> LocalStore::ReadGame(const std::string& name) {
    if (!Ready()) return std::nullopt;
    SqlQuery q(readGame_, name);
    int rc = q.Step();
    if (!Stepped(rc, "read a saved game")) return std::nullopt;
    return rc == SQLITE_ROW ? q.Blob(0) : std::vector<uint8_t>();
}

std::optional<StoredGame> LocalStore::CommitGame(const std::string& name, double playedSeconds,
                                                 const std::vector<uint8_t>& data) {
    if (!Ready() || !Stepped(SqlQuery(begin_).Step(), "start a commit")) return std::nullopt;
    std::optional<StoredGame> stored;
    if (Stepped(SqlQuery(storeGame_, name, data, playedSeconds).Step(), "commit a saved game")) {
        stored = LoadGame(name);
    }
    if (stored && Stepped(SqlQuery(commit_).Step(), "finish a commit")) return stored;
    SqlQuery(rollback_).Step();
    return std::nullopt;
}

}  // namespace hd
