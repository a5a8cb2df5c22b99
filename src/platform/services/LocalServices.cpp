// Request handling of the local provider: the store's thread does the work, the answer comes later
// on the main thread through the queue.
#include "platform/services/LocalServices.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

#include "platform/services/WorkedAnswer.h"

namespace hd {
namespace {

// Enough for any screen; the screens ask for fewer.
constexpr int ShownScoreCount = 100;

// The report methods call this on the caller's thread and capture the result in the job, so the
// stored time is that of the report, however late the store's thread gets to it.
int64_t UnixNow() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

SavedGame Snapshot(const std::string& name, const StoredGame& stored, bool open) {
    return {name, stored.PlayedSeconds, stored.Version, open};
}

using GameAnswer = std::pair<RequestStatus, SavedGame>;
using DataAnswer = std::pair<RequestStatus, std::vector<uint8_t>>;

}  // namespace

LocalServices::LocalServices(std::string dbPath, CompletionQueue& queue, double latency, bool offline)
    : queue_(queue), latency_(latency), offline_(offline), worker_(std::move(dbPath)) {}

LocalServices::~LocalServices() {
    // A provider made active after this one stays active; only this provider's own registration is
    // withdrawn.
    if (Active() == this) ClearActive();
}

// For requests settled without the store, such as a refused one. The results are captured by value
// because the callback runs after the caller's arguments are gone, and the lambda is mutable so
// that it can move them out.
template <class Done, class... Results>
void LocalServices::Answer(Done done, Results... results) {
    queue_.Post(latency_, [done = std::move(done), ... results = std::move(results)]() mutable {
        if (done) done(std::move(results)...);
    });
}

// The slot links both halves: the first lambda fills it with the result of `work`, the second
// calls its Finish. Both share ownership of it with no reference to this provider, so `work` must
// capture by value whatever it needs.
template <class Result>
void LocalServices::Ask(Result failed, std::function<Result(LocalStore&)> work, std::function<void(Result)> done) {
    auto slot = PostWorked<Result>(queue_, latency_, std::move(failed), StoreWorker::AnswerLimit, std::move(done));
    worker_.Queue({[slot, work = std::move(work)](LocalStore& store) { slot->Value = work(store); },
                   [slot] { slot->Finish(); }});
}

// Copies the board ids here, on the caller's thread, so that the job never touches `boards_`.
// Boards set later are missing from what this job reads and appear only with the next Reshow.
std::function<void(LocalStore&)> LocalServices::Reshow() const {
    std::vector<std::string> boards;
    for (const BoardInfo& b : boards_) boards.push_back(b.Id);
    return [box = shown_, boards = std::move(boards)](LocalStore& store) {
        Shown shown;
        shown.Unlocked = store.UnlockedIds();
        for (const std::string& board : boards) {
            shown.Top[board] = store.TopScores(board, ShownScoreCount);
            shown.Best[board] = store.BestScore(board);
        }
        // The queries above run before the lock is taken, so a screen reading the box waits at
        // most for a move, not for the database. The value is replaced whole, never board by
        // board.
        std::lock_guard lock(box->Mutex);
        box->Value = std::move(shown);
        // Raised under the same lock as the value, so whoever sees the new count also finds the
        // data that belongs to it, or newer.
        ++box->Readings;
    };
}

uint64_t LocalServices::ShownReadings() const {
    std::lock_guard lock(shown_->Mutex);
    return shown_->Readings;
}

// Answered like a request, with nobody told, so that the queue shows the reading as pending.
void LocalServices::QueueReshow() {
    Ask<bool>(
        false,
        [reshow = Reshow()](LocalStore& store) {
            // Without a usable store the box is left alone: the screens keep what was last read
            // instead of turning empty.
            if (!store.Ready()) return false;
            reshow(store);
            return true;
        },
        nullptr);
}

void LocalServices::ShowScreen(Screen screen) {
    // The screen is requested at once, before the reading is done; it can show the older data
    // first and notice the fresh one by ShownReadings.
    requestedScreen_ = screen;
    QueueReshow();
}

LocalServices::Shown LocalServices::ShownNow() const {
    std::lock_guard lock(shown_->Mutex);
    return shown_->Value;
}

bool LocalServices::InCatalogue(const std::string& id) const {
    return std::ranges::any_of(catalogue_, [&](const AchievementInfo& a) { return a.Id == id; });
}

bool LocalServices::HasBoard(const std::string& id) const {
    return std::ranges::any_of(boards_, [&](const BoardInfo& b) { return b.Id == id; });
}

void LocalServices::Initialise() { QueueReshow(); }

void LocalServices::Authenticate(std::function<void(bool ok)> done) {
    // Holds the shared flag, not `this`. A failed sign-in leaves the flag as it was, so it does
    // not sign out a player who was already in.
    std::function<void(bool)> signedIn = [signedIn = signedIn_, done = std::move(done)](bool ok) {
        if (ok) *signedIn = true;
        if (done) done(ok);
    };
    if (offline_) return Answer(std::move(signedIn), false);
    // Ready opens the file if that has not happened yet, so signing in succeeds exactly when the
    // database is usable.
    Ask<bool>(false, [](LocalStore& store) { return store.Ready(); }, std::move(signedIn));
}

void LocalServices::ReportAchievement(const std::string& id, double percent, std::function<void(bool ok)> done) {
    // For a signed-in player and a known id, 50 percent answers true without any job; 100 goes on
    // to the store. An unknown id answers false at any percentage.
    bool ok = IsSignedIn() && InCatalogue(id);
    // Progress below 100 percent is not kept; NaN never unlocks.
    if (!ok || !(percent >= 100)) return Answer(std::move(done), ok);
    Ask<bool>(
        false,
        [id, when = UnixNow(), reshow = Reshow()](LocalStore& store) {
            bool unlocked = store.Unlock(id, when);
            // Unlock is also true for an id unlocked earlier, so a repeated report succeeds. The
            // reading belongs to the same job, so it is done before the job's answer is finished.
            if (unlocked) reshow(store);
            return unlocked;
        },
        std::move(done));
}

void LocalServices::ReportScore(const std::string& board, int64_t score, std::function<void(bool ok)> done) {
    if (!IsSignedIn() || !HasBoard(board)) return Answer(std::move(done), false);
    Ask<bool>(
        false,
        [board, score, when = UnixNow(), reshow = Reshow()](LocalStore& store) {
            bool added = store.AddScore(board, score, when);
            if (added) reshow(store);
            return added;
        },
        std::move(done));
}

void LocalServices::OpenSavedGame(const std::string& name, DataSource, ConflictPolicy,
                                  std::function<void(RequestStatus, SavedGame)> done) {
    if (!CanUseSavedGames()) return Answer(std::move(done), RequestStatus::Failure, SavedGame{name});
    Ask<GameAnswer>(
        {RequestStatus::Failure, SavedGame{name}},
        [name](LocalStore& store) -> GameAnswer {
            // A name never committed is no failure: LoadGame gives version 0 and no played time,
            // and the caller gets an open snapshot to commit the first save with.
            std::optional<StoredGame> stored = store.LoadGame(name);
            if (!stored) return {RequestStatus::Failure, SavedGame{name}};
            return {RequestStatus::Success, Snapshot(name, *stored, true)};
        },
        [done = std::move(done)](GameAnswer a) { if (done) done(a.first, std::move(a.second)); });
}

void LocalServices::ReadSavedGame(const SavedGame& game,
                                  std::function<void(RequestStatus, std::vector<uint8_t>)> done) {
    if (!CanUseSavedGames() || !game.Open) {
        return Answer(std::move(done), RequestStatus::Failure, std::vector<uint8_t>());
    }
    Ask<DataAnswer>(
        {RequestStatus::Failure, {}},
        [name = game.Name](LocalStore& store) -> DataAnswer {
            // A game with nothing stored gives empty bytes and Success; Failure is left for a
            // store that could not read, or data over the size limit.
            std::optional<std::vector<uint8_t>> data = store.ReadGame(name);
            if (!data) return {RequestStatus::Failure, {}};
            return {RequestStatus::Success, std::move(*data)};
        },
        [done = std::move(done)](DataAnswer a) { if (done) done(a.first, std::move(a.second)); });
}

void LocalServices::CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update, std::vector<uint8_t> data,
                                    std::function<void(RequestStatus, SavedGame)> done) {
    if (!CanUseSavedGames() || !game.Open) return Answer(std::move(done), RequestStatus::Failure, game);
    Ask<GameAnswer>(
        {RequestStatus::Failure, game},
        [game, played = update.PlayedSeconds, data = std::move(data)](LocalStore& store) -> GameAnswer {
            // `game.Version` is the version seen at the open, and the store compares it with what
            // stands now to detect a commit made in between.
            std::optional<CommitResult> result = store.CommitGame(game.Name, game.Version, played, data);
            if (!result) return {RequestStatus::Failure, game};
            // The snapshot describes what is stored afterwards, so a Superseded answer carries the
            // version and played time of the commit that was kept.
            return {result->Stood ? RequestStatus::Success : RequestStatus::Superseded,
                    Snapshot(game.Name, result->Stored, false)};
        },
        [done = std::move(done)](GameAnswer a) { if (done) done(a.first, std::move(a.second)); });
}

// Follows the catalogue's order and entries; an unlocked id that the catalogue lacks is not
// listed.
std::vector<AchievementState> LocalServices::Achievements() const {
    Shown shown = ShownNow();
    std::set<std::string> unlocked(shown.Unlocked.begin(), shown.Unlocked.end());
    std::vector<AchievementState> states;
    for (const AchievementInfo& a : catalogue_) {
        states.push_back({a.Id, a.Title, a.Description, unlocked.contains(a.Id)});
    }
    return states;
}

std::vector<ScorePost> LocalServices::TopScores(const std::string& board, int limit) const {
    Shown shown = ShownNow();
    // Indexing may add an empty entry for an unknown board, but only to this local copy. A
    // negative limit means no cut, which still gives no more than the ShownScoreCount posts that
    // were read.
    std::vector<ScorePost> top = shown.Top[board];
    if (limit >= 0 && top.size() > static_cast<std::size_t>(limit)) top.resize(static_cast<std::size_t>(limit));
    return top;
}

std::optional<int64_t> LocalServices::BestScore(const std::string& board) const {
    Shown shown = ShownNow();
    auto it = shown.Best.find(board);
    // A board not read yet and a board without scores both come out as nullopt.
    return it == shown.Best.end() ? std::nullopt : it->second;
}

}  // namespace hd
