// Request handling of the local provider: the store is touched at the call, the answer comes later.
#include "platform/services/LocalServices.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace hd {
namespace {

int64_t UnixNow() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

SavedGame Snapshot(const std::string& name, const StoredGame& stored, bool open) {
    return {name, stored.PlayedSeconds, stored.Version, open};
}

}  // namespace

LocalServices::LocalServices(std::string dbPath, CompletionQueue& queue, double latency, bool offline)
    : store_(std::move(dbPath)), queue_(queue), latency_(latency), offline_(offline) {}

LocalServices::~LocalServices() {
    if (Active() == this) ClearActive();
}

template <class Done, class... Results>
void LocalServices::Answer(Done done, Results... results) {
    queue_.Post(latency_, [done = std::move(done), ... results = std::move(results)]() mutable {
        if (done) done(std::move(results)...);
    });
}

bool LocalServices::InCatalogue(const std::string& id) const {
    return std::ranges::any_of(catalogue_, [&](const AchievementInfo& a) { return a.Id == id; });
}

bool LocalServices::HasBoard(const std::string& id) const {
    return std::ranges::any_of(boards_, [&](const BoardInfo& b) { return b.Id == id; });
}

void LocalServices::Authenticate(std::function<void(bool ok)> done) {
    bool ok = !offline_ && store_.Ready();
    queue_.Post(latency_, [signedIn = signedIn_, ok, done = std::move(done)] {
        if (ok) *signedIn = true;
        if (done) done(ok);
    });
}

void LocalServices::ReportAchievement(const std::string& id, double percent, std::function<void(bool ok)> done) {
    bool ok = IsSignedIn() && InCatalogue(id);
    // Progress below 100 percent is not kept; NaN never unlocks.
    if (ok && percent >= 100) ok = store_.Unlock(id, UnixNow());
    Answer(std::move(done), ok);
}

void LocalServices::ReportScore(const std::string& board, int64_t score, std::function<void(bool ok)> done) {
    bool ok = IsSignedIn() && HasBoard(board) && store_.AddScore(board, score, UnixNow());
    Answer(std::move(done), ok);
}

void LocalServices::OpenSavedGame(const std::string& name, DataSource, ConflictPolicy,
                                  std::function<void(RequestStatus, SavedGame)> done) {
    std::optional<StoredGame> stored = CanUseSavedGames() ? store_.LoadGame(name) : std::nullopt;
    if (!stored) return Answer(std::move(done), RequestStatus::Failure, SavedGame{name});
    Answer(std::move(done), RequestStatus::Success, Snapshot(name, *stored, true));
}

void LocalServices::ReadSavedGame(const SavedGame& game,
                                  std::function<void(RequestStatus, std::vector<uint8_t>)> done) {
    std::optional<std::vector<uint8_t>> data =
        CanUseSavedGames() && game.Open ? store_.ReadGame(game.Name) : std::nullopt;
    if (!data) return Answer(std::move(done), RequestStatus::Failure, std::vector<uint8_t>());
    Answer(std::move(done), RequestStatus::Success, std::move(*data));
}

void LocalServices::CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update, std::vector<uint8_t> data,
                                    std::function<void(RequestStatus, SavedGame)> done) {
    std::optional<StoredGame> stored =
        CanUseSavedGames() && game.Open ? store_.CommitGame(game.Name, update.PlayedSeconds, data) : std::nullopt;
    if (!stored) return Answer(std::move(done), RequestStatus::Failure, game);
    Answer(std::move(done), RequestStatus::Success, Snapshot(game.Name, *stored, false));
}

std::vector<AchievementState> LocalServices::Achievements() {
    std::vector<std::string> ids = store_.UnlockedIds();
    std::set<std::string> unlocked(ids.begin(), ids.end());
    std::vector<AchievementState> states;
    for (const AchievementInfo& a : catalogue_) {
        states.push_back({a.Id, a.Title, a.Description, unlocked.contains(a.Id)});
    }
    return states;
}

}  // namespace hd
