// Completions wait in a queue until the test delivers them, in call order.
#include "support/FakeServices.h"

namespace hd {

// Turns requests into queued closures, so no answer arrives inside the call itself. Sign-in
// attempts, achievements and scores are recorded at the call whatever the outcome, while a commit
// is recorded only if its delivery succeeds. The outcome switches and the sign-in state are read
// at delivery, so a test can still change them after the request is made.
void FakeServices::Authenticate(std::function<void(bool)> done) {
    ++Authentications;
    Post([this, done] {
        signedIn_ = SignInSucceeds;
        done(SignInSucceeds);
    });
}

void FakeServices::ReportAchievement(const std::string& id, double, std::function<void(bool)> done) {
    Achievements.push_back(id);
    Post([this, done] { done(signedIn_); });
}

void FakeServices::ReportScore(const std::string&, int64_t score, std::function<void(bool)> done) {
    Scores.push_back(score);
    Post([this, done] { done(signedIn_); });
}

void FakeServices::OpenSavedGame(const std::string& name, DataSource, ConflictPolicy,
                                 std::function<void(RequestStatus, SavedGame)> done) {
    Post([this, name, done] {
        SavedGame game{name, CloudPlayedSeconds, 1, true};
        done(FailOpen ? RequestStatus::Failure : RequestStatus::Success, game);
    });
}

void FakeServices::ReadSavedGame(const SavedGame&, std::function<void(RequestStatus, std::vector<uint8_t>)> done) {
    Post([this, done] {
        // With no cloud data set, a read still succeeds and hands over an empty vector.
        done(FailRead ? RequestStatus::Failure : RequestStatus::Success, CloudData.value_or(std::vector<uint8_t>{}));
    });
}

void FakeServices::CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update, std::vector<uint8_t> data,
                                   std::function<void(RequestStatus, SavedGame)> done) {
    Post([this, game, update, data = std::move(data), done] {
        // Failure is checked first, so it wins when both flags are set. Either way the stored
        // bytes, play time and commit list stay as they were.
        if (FailCommit) return done(RequestStatus::Failure, game);
        if (SupersedeCommit) return done(RequestStatus::Superseded, game);
        Commits.push_back(data);
        CloudData = data;
        CloudPlayedSeconds = update.PlayedSeconds;
        done(RequestStatus::Success, game);
    });
}

bool FakeServices::DeliverNext() {
    if (pending_.empty()) return false;
    auto completion = std::move(pending_.front());
    // Off the queue before it runs, so a completion that posts or delivers others can't be run
    // twice.
    pending_.pop_front();
    completion();
    return true;
}

void FakeServices::DeliverAll() {
    // Also drains completions posted during the loop, such as a read requested by an open's
    // answer.
    while (DeliverNext()) {
    }
}

}  // namespace hd
