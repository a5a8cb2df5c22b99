// Schema, integrity checks and queries of the local game-services database.
#include "platform/services/LocalStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/services/HttpExchange.h"
#include "platform/trace/Log.h"

namespace hd {
namespace {

// CheckVersion demands exactly this number, while the schema text inserts its own literal 1 into a
// new file: the two must change together.
constexpr int SchemaVersion = 1;
// Another device may hold the lock for a moment: wait briefly, then the caller tries again later.
constexpr int BusyTimeoutMs = 50;

// Runs at each opening and changes nothing in a file that already has it all. The version row is
// inserted only into an empty table, so a file with another version keeps its number for
// CheckVersion to refuse. BEGIN IMMEDIATE takes the write lock first, so two devices creating the
// file at once cannot mix their steps.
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
    Log::Error("services: " + line);
}

// Extended result codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and
// 517 & 0xff is 5, SQLITE_BUSY.
bool IsBusy(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Another program may have written anything into the file: a played time is a finite number of
// seconds, not below zero, or it counts as none.
double SafePlayedTime(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

}  // namespace

LocalStore::LocalStore(std::string path) : path_(std::move(path)) {}

// close_v2 waits for the member statements, which are finalized after this body.
LocalStore::~LocalStore() { sqlite3_close_v2(db_); }

// A locked file leaves the state Unopened, so each later call tries again; any other problem makes
// it Broken, which is final for this object. The other queries start here, so the first of them
// opens the file.
bool LocalStore::Ready() {
    if (state_ == State::Unopened) {
        if (auto problem = Open()) {
            // A lock held by another connection passes; the next call opens again.
            if (openBusy_) {
                busy_ = true;
                Close();
            } else {
                GiveUp(*problem);
            }
        } else {
            state_ = State::Ready;
        }
    }
    return state_ == State::Ready;
}

// The statements go first because a connection closed by close_v2 lives on until its last
// statement is finalized. Clearing `db_` makes a second close, as in the destructor, a no-op.
void LocalStore::Close() {
    for (SqlStatement* statement : {&begin_, &commit_, &rollback_, &unlock_, &unlocked_, &addScore_, &topScores_,
                                    &bestScore_, &loadGame_, &gameSize_, &readGame_, &sameData_, &storeGame_}) {
        *statement = SqlStatement();
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Also reached from Stepped in the middle of a query, so it leaves the connection open: the caller
// may still have a statement to finish or a transaction to roll back.
void LocalStore::GiveUp(const std::string& reason) {
    state_ = State::Broken;
    LogLine("cannot use the database '" + path_ + "' (" + reason + "); playing offline");
}

// Returns the problem, or nullopt on success. The order matters: the timeout must be set before
// the first query, the schema is written only into a file found intact, and the statements can be
// prepared only once their tables exist.
std::optional<std::string> LocalStore::Open() {
    openBusy_ = false;
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // A failed open normally still yields a handle, which holds the message; it is null only
        // when SQLite could not allocate one.
        return db_ ? sqlite3_errmsg(db_) : "out of memory";
    }
    sqlite3_busy_timeout(db_, BusyTimeoutMs);
    if (auto problem = CheckIntact()) return Noted(problem);
    char* error = nullptr;
    if (sqlite3_exec(db_, Schema, nullptr, nullptr, &error) != SQLITE_OK) {
        // Must come before the ROLLBACK below, which would overwrite the connection's error code.
        NoteIfBusy();
        std::string reason = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        // The script may have stopped inside its transaction. If BEGIN itself failed there is
        // nothing to roll back, and the error of this call is ignored.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return reason;
    }
    if (auto problem = CheckVersion()) return Noted(problem);
    return Noted(PrepareAll());
}

std::optional<std::string> LocalStore::Noted(std::optional<std::string> problem) {
    if (problem) NoteIfBusy();
    return problem;
}

void LocalStore::NoteIfBusy() {
    if (IsBusy(sqlite3_extended_errcode(db_))) openBusy_ = true;
}

void LocalStore::LogStillLocked() const {
    LogLine("'" + path_ + "' stayed locked by another program; a request fails");
}

// The argument 1 stops the check at the first problem. A sound file gives the single row "ok", and
// so does a newly created one; any other text describes the damage.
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
    // MAX gives a row even for an empty table, so anything but a row here is an error.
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
        {&gameSize_, "SELECT length(data) FROM saved_games WHERE name = ?1"},
        {&readGame_, "SELECT data FROM saved_games WHERE name = ?1"},
        {&sameData_, "SELECT data = ?2 FROM saved_games WHERE name = ?1"},
        {&storeGame_,
         "INSERT INTO saved_games (name, data, played_seconds, version) VALUES (?1, ?2, ?3, ?4) "
         "ON CONFLICT (name) DO UPDATE SET data = excluded.data, played_seconds = excluded.played_seconds, "
         "version = excluded.version"},
    };
    for (auto& [statement, sql] : statements) {
        *statement = SqlStatement(db_, sql);
        // Stops at the first failure and leaves the rest unprepared, which is fine because Open
        // then fails and Ready never reports the store usable.
        if (!statement->Ok()) return sqlite3_errmsg(db_);
    }
    return std::nullopt;
}

// Sorts failures three ways: a lock only sets `busy_`, unlogged, so that the caller can try again;
// a corrupt file ends the store for good; anything else is logged and the store stays in use. It
// must run before another call on the connection replaces the error message.
bool LocalStore::Stepped(int rc, const char* what) {
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return true;
    int primary = rc & 0xff;
    if (IsBusy(rc)) {
        busy_ = true;
    } else if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        GiveUp(std::string(what) + ": " + sqlite3_errmsg(db_));
    } else {
        LogLine(std::string("could not ") + what + " in '" + path_ + "': " + sqlite3_errmsg(db_));
    }
    return false;
}

// The insert ignores an id already present, so a repeat is true as well and the first unlock time
// stays.
bool LocalStore::Unlock(const std::string& id, int64_t when) {
    return Ready() && Stepped(SqlQuery(unlock_, id, when).Step(), "unlock an achievement");
}

std::vector<std::string> LocalStore::UnlockedIds() {
    std::vector<std::string> ids;
    if (!Ready()) return ids;
    SqlQuery q(unlocked_);
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW) ids.push_back(q.Text(0));
    // An error midway drops the rows read so far, so that a partial list is not taken for the
    // whole.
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
    // MAX over a board without scores still gives one row, holding NULL; that is "no best", not a
    // score of 0.
    if (!Stepped(q.Step(), "read the best score") || q.IsNull(0)) return std::nullopt;
    return q.Int(0);
}

std::optional<StoredGame> LocalStore::LoadGame(const std::string& name) {
    if (!Ready()) return std::nullopt;
    return StoredNow(name);
}

// Does not call Ready itself: LoadGame and CommitGame have done so, and CommitGame needs this read
// inside its own transaction.
std::optional<StoredGame> LocalStore::StoredNow(const std::string& name) {
    SqlQuery q(loadGame_, name);
    int rc = q.Step();
    if (!Stepped(rc, "open a saved game")) return std::nullopt;
    // No row means never committed, answered as version 0; nullopt is kept for a failed read.
    if (rc == SQLITE_DONE) return StoredGame{};
    // The type is read before any conversion, which would change it.
    const int playedType = q.Type(0), versionType = q.Type(1);
    // SQLite columns can hold values of other types than declared. A text or blob becomes NaN
    // here, which SafePlayedTime turns into 0.
    const bool numeric = playedType == SQLITE_INTEGER || playedType == SQLITE_FLOAT;
    const double raw = numeric ? q.Real(0) : std::nan("");
    StoredGame stored{SafePlayedTime(raw), versionType == SQLITE_INTEGER ? std::max<int64_t>(q.Int(1), 0) : 0};
    // Logs only when the value had to be replaced: 3600 stays 3600 and is silent, -5 becomes 0 and
    // is logged, and NaN differs from everything, so a text is logged too.
    if (stored.PlayedSeconds != raw && raw != 0) {
        LogLine("saved game '" + name + "' in '" + path_ + "' has an unusable played time '" + q.Text(0) +
                "'; counted as 0");
    }
    return stored;
}

// An unknown name gives empty data; nullopt means that the read failed or the game is too large.
std::optional<std::vector<uint8_t>> LocalStore::ReadGame(const std::string& name) {
    if (!Ready()) return std::nullopt;
    {
        // A blob's length is known without reading it; text is counted in characters, so its bytes
        // are checked again once read.
        SqlQuery size(gameSize_, name);
        int rc = size.Step();
        if (!Stepped(rc, "read a saved game")) return std::nullopt;
        if (rc == SQLITE_ROW && !TakesSize(name, size.Int(0))) return std::nullopt;
    }
    SqlQuery q(readGame_, name);
    int rc = q.Step();
    if (!Stepped(rc, "read a saved game")) return std::nullopt;
    std::vector<uint8_t> data = rc == SQLITE_ROW ? q.Blob(0) : std::vector<uint8_t>();
    // For text, "é" counts as one character but takes two bytes. The two queries also share no
    // transaction, so another device may have stored a larger game in between.
    if (!TakesSize(name, static_cast<int64_t>(data.size()))) return std::nullopt;
    return data;
}

bool LocalStore::TakesSize(const std::string& name, int64_t bytes) const {
    if (bytes <= static_cast<int64_t>(HttpLimits::MaxAnswerBytes)) return true;
    LogLine("saved game '" + name + "' in '" + path_ + "' holds " + std::to_string(bytes) + " bytes, more than the " +
            std::to_string(HttpLimits::MaxAnswerBytes) + " any answer may; it is not read");
    return false;
}

// Lets SQLite compare, so the stored bytes need not be copied out. A missing row or a failed query
// counts as different.
bool LocalStore::StandingDataIs(const std::string& name, const std::vector<uint8_t>& data) {
    SqlQuery q(sameData_, name, data);
    return q.Step() == SQLITE_ROW && q.Int(0) == 1;
}

// BEGIN IMMEDIATE holds the write lock from before the stored version is read until the end, so no
// other device can commit between the comparison and the write.
std::optional<CommitResult> LocalStore::CommitGame(const std::string& name, int64_t openedVersion,
                                                   double playedSeconds, const std::vector<uint8_t>& data) {
    if (!Ready() || !Stepped(SqlQuery(begin_).Step(), "start a commit")) return std::nullopt;
    // Cleaned before it is compared or stored: a NaN or negative time counts as 0 and cannot win a
    // conflict against a longer one.
    playedSeconds = SafePlayedTime(playedSeconds);
    std::optional<CommitResult> result;
    if (std::optional<StoredGame> now = StoredNow(name)) {
        // Another commit since the open is a conflict: the longer played time stands, and a tie
        // keeps what stands. Data equal to what stands stands already: nothing new is kept.
        bool stood = now->Version == openedVersion || playedSeconds > now->PlayedSeconds;
        // Counts on from the stored version, not the opened one. Opened at 3 while version 4
        // stands with 500 seconds: a commit of 600 seconds is stored as version 5, one of 500 is
        // turned down and 4 stays.
        StoredGame next{playedSeconds, now->Version + 1};
        // Tested before the conflict, so committing the same bytes again, say after an answer that
        // got lost, succeeds without a new version. Version 0 is left out so that a first commit
        // is written, even an empty one.
        if (now->Version > 0 && StandingDataIs(name, data)) {
            result = CommitResult{*now, true};
        } else if (!stood) {
            result = CommitResult{*now, false};
        } else if (Stepped(SqlQuery(storeGame_, name, data, playedSeconds, next.Version).Step(),
                           "commit a saved game")) {
            result = CommitResult{next, true};
        }
    }
    // Also run when nothing was written, since it ends the transaction and frees the lock. The
    // result counts only if this succeeds.
    if (result && Stepped(SqlQuery(commit_).Step(), "finish a commit")) return result;
    // Each failure after BEGIN ends here; a transaction left open would keep the file locked and
    // make the next BEGIN fail.
    SqlQuery(rollback_).Step();
    return std::nullopt;
}

}  // namespace hd
