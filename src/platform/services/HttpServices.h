// The game-services provider of a server that many players share, reached over HTTP: one request
// sequence for each call, sent on a thread of its own (in the browser, by the page's fetch without
// blocking a frame) and answered on the main thread in call order.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/services/Async.h"
#include "platform/services/CompletionQueue.h"
#include "platform/services/GameServices.h"
#include "platform/services/HttpExchange.h"
#include "platform/services/JobThread.h"
#include "platform/services/RequestLine.h"
#include "platform/services/ServicesScreens.h"
#include "platform/services/TokenFile.h"

namespace hd {

class HttpConnection;

// The first sign-in of a device makes a player and keeps its token in `tokenPath`; later starts
// sign in with it. A server out of reach fails the sign-in, and the game plays on its local file;
// so does a refusal of the token from anything but the server's own "unknown token", which alone
// drops it (the device then signs up as a new player).
// Reports need a signed-in player and an id from the catalogue or boards; saved games also need
// SavedGames configured.
class HttpServices : public GameServices, public ServicesScreens {
public:
    // Answers come `latency` seconds of game clock after their call at the earliest (exactly that
    // with fixed frames, as the queue waits for them).
    HttpServices(const ServerAddress& server, std::string tokenPath, CompletionQueue& queue, double latency);
    ~HttpServices() override;
    HttpServices(const HttpServices&) = delete;
    HttpServices& operator=(const HttpServices&) = delete;

    void SetCatalogue(std::vector<AchievementInfo> catalogue) { catalogue_ = std::move(catalogue); }
    void SetBoards(std::vector<BoardInfo> boards) { boards_ = std::move(boards); }

    void Configure(const ClientConfig& config) override { config_ = config; }
    // Nothing to open: the server is first asked at the sign-in.
    void Initialise() override {}
    void MakeActive() override { SetActive(this); }
    bool IsSignedIn() const override { return *signedIn_; }

    void Authenticate(std::function<void(bool ok)> done) override;
    void ReportAchievement(const std::string& id, double percent, std::function<void(bool ok)> done) override;
    void ReportScore(const std::string& board, int64_t score, std::function<void(bool ok)> done) override;
    // Each screen asks the server again, for what other players and devices did meanwhile.
    void ShowAchievementsScreen() override { ShowScreen(Screen::Achievements); }
    void ShowLeaderboardsScreen() override { ShowScreen(Screen::Leaderboards); }
    void OpenSavedGame(const std::string& name, DataSource, ConflictPolicy,
                       std::function<void(RequestStatus, SavedGame)> done) override;
    void ReadSavedGame(const SavedGame& game, std::function<void(RequestStatus, std::vector<uint8_t>)> done) override;
    // Superseded when another device committed after the open and played longer: the server kept that.
    void CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update, std::vector<uint8_t> data,
                         std::function<void(RequestStatus, SavedGame)> done) override;

    std::vector<AchievementState> Achievements() const override;
    BoardView Board(int limit) const override;
    uint64_t ShownReadings() const override;
    std::optional<Screen> RequestedScreen() const override { return requestedScreen_; }
    void ClearRequestedScreen() override { requestedScreen_.reset(); }
    bool CanLink() const override { return true; }
    // The code also goes out as a `link_code` event, and the outcome of a link as `link`.
    void RequestLinkCode() override;
    std::string LinkCode() const override;
    // Signs this device out until its next sign-in, so that nothing it saves meanwhile lands on
    // the other player's saved game unreconciled.
    void Link(const std::string& code) override;
    LinkResult LastLink() const override;

private:
    // What the screens show, as the thread last fetched it.
    struct ShownBox {
        mutable std::mutex Mutex;
        std::set<std::string> Unlocked;
        BoardView Board;
        std::string LinkCode;
        LinkResult LastLink = LinkResult::None;
        uint64_t Readings = 0;
    };

    template <class Done, class... Results>
    void Answer(Done done, Results... results);
    // Runs `work` on the thread, after the requests asked before it, and answers its result.
    template <class Result>
    void Ask(Result failed, std::function<Async<Result>(HttpConnection&)> work, std::function<void(Result)> done);
    void ShowScreen(Screen screen);
    bool CanUseSavedGames() const { return IsSignedIn() && config_.SavedGames; }
    bool InCatalogue(const std::string& id) const;
    bool HasBoard(const std::string& id) const;
    std::string FirstBoard() const { return boards_.empty() ? std::string() : boards_.front().Id; }

    CompletionQueue& queue_;
    double latency_;
    ClientConfig config_;
    // Shared with a pending sign-in, which may be delivered after this provider is gone.
    std::shared_ptr<bool> signedIn_ = std::make_shared<bool>(false);
    std::vector<AchievementInfo> catalogue_;
    std::vector<BoardInfo> boards_;
    std::optional<Screen> requestedScreen_;
    std::shared_ptr<ShownBox> shown_ = std::make_shared<ShownBox>();
    TokenFile token_;
    // Used on the thread only; shared with the sequences under way, which may outlive the provider.
    std::shared_ptr<HttpConnection> connection_;
    std::shared_ptr<RequestLine> line_ = std::make_shared<RequestLine>();
    // Last: its thread stops before anything above goes. A request under way is cut at the quit,
    // and those still queued are dropped: a save's change is in the local file, and reports go
    // again with the next ones the game sends.
    JobThread thread_{JobThread::AtStop::DropLeft, "services requests"};
};

}  // namespace hd
