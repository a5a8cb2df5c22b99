// Request handling of the HTTP provider. The server's answers are read as untrusted input: a field
// missing or of the wrong type fails the request, and the game goes on with its local file. Each
// call is a request sequence, a coroutine that the build's exchange resumes as its answers come.
#include "platform/services/HttpServices.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/services/Base64.h"
#include "platform/services/HttpConnection.h"
#include "platform/services/WorkedAnswer.h"
#include "platform/trace/Log.h"
#include "platform/trace/Trace.h"

namespace hd {
namespace {

// Turns the game's calls into request sequences and brings their results back through the
// completion queue. A call with a callback that fails its local checks is answered without a
// request; the others go through Ask, which reserves a slot in the queue and has the thread run
// the sequence that fills it. Sequences reach the provider's state only through copies and shared
// pointers, and what the screens show sits in a box behind a mutex. Reports and saved games need a
// completed sign-in, and a saved game must be opened before it is read or committed.
constexpr int SignedInAgain = 200;
constexpr int SignedUp = 201;
constexpr int Unauthorised = 401;
constexpr const char* UnknownTokenCode = "unknown_token";
constexpr std::size_t LinkCodeDigits = 6;
constexpr double FullPercent = 100;
// The server lists at most its top 100; more from it is not a board.
constexpr std::size_t MaxBoardRows = 100;

using json = nlohmann::json;
using GameAnswer = std::pair<RequestStatus, SavedGame>;
using DataAnswer = std::pair<RequestStatus, std::vector<uint8_t>>;

// The type must match exactly: 3 is taken, while 3.0 and "3" count as missing.
std::optional<int64_t> Integer(const json& body, const char* field) {
    auto it = body.find(field);
    if (it == body.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<int64_t>();
}

// Whole numbers and fractions both pass, so 12 and 12.5 are fine, and so is 0; a negative time
// counts as missing.
std::optional<double> Seconds(const json& body, const char* field) {
    auto it = body.find(field);
    if (it == body.end() || !it->is_number()) return std::nullopt;
    double value = it->get<double>();
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

std::optional<std::string> String(const json& body, const char* field) {
    auto it = body.find(field);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The version and played time of the data that stands, as an answer names them.
std::optional<SavedGame> GameFrom(const json& body, const std::string& name, bool open) {
    std::optional<int64_t> version = Integer(body, "version");
    std::optional<double> played = Seconds(body, "played_seconds");
    if (!version || *version < 0 || !played) {
        Log::Error("services: the server's answer for saved game '" + name + "' lacks its version or played time");
        return std::nullopt;
    }
    // The caller says whether the result is open: OpenSavedGame passes true, CommitSavedGame
    // false. After an answered commit the game must therefore be opened again before the next read
    // or commit.
    return SavedGame{name, *played, *version, open};
}

std::optional<BoardPlace> PlaceFrom(const json& row) {
    if (!row.is_object()) return std::nullopt;
    std::optional<int64_t> player = Integer(row, "player"), score = Integer(row, "score"), rank = Integer(row, "rank");
    if (!player || !score || !rank) return std::nullopt;
    return BoardPlace{*player, *score, *rank};
}

// All or nothing: one bad row, or a malformed place of the player's own, refuses the whole board,
// so a partly read one is never shown. An empty `top` is a valid board.
std::optional<BoardView> BoardFrom(const json& body) {
    auto top = body.find("top");
    if (top == body.end() || !top->is_array() || top->size() > MaxBoardRows) return std::nullopt;
    BoardView view;
    for (const json& row : *top) {
        std::optional<BoardPlace> place = PlaceFrom(row);
        if (!place) return std::nullopt;
        view.Top.push_back(*place);
    }
    auto mine = body.find("mine");
    // A missing or null `mine` means the player has no place on the board, which is no error.
    if (mine != body.end() && !mine->is_null()) {
        view.Mine = PlaceFrom(*mine);
        if (!view.Mine) return std::nullopt;
    }
    return view;
}

std::optional<std::set<std::string>> UnlockedFrom(const json& body) {
    auto list = body.find("achievements");
    if (list == body.end() || !list->is_array()) return std::nullopt;
    std::set<std::string> unlocked;
    for (const json& a : *list) {
        if (!a.is_object()) return std::nullopt;
        auto flag = a.find("unlocked");
        std::optional<std::string> id = String(a, "id");
        // Less strict than the board: an entry without a usable id or flag counts as locked and
        // the rest still stand. Only an entry that is no object refuses the list.
        if (id && flag != a.end() && flag->is_boolean() && flag->get<bool>()) unlocked.insert(*id);
    }
    return unlocked;
}

// The server's own word that it knows no device with the token; a proxy or a captive portal in
// between may answer 401 too, but never with this.
bool IsUnknownToken(const HttpAnswer& answer) {
    // A missing or non-string `code` gives an empty optional, which compares unequal to the
    // expected text.
    return answer.Status == Unauthorised && String(answer.Body, "code") == UnknownTokenCode;
}

// Signs in with the device's token, or as a new player when it has none the server knows.
Async<bool> SignIn(HttpConnection& connection, TokenFile tokenFile) {
    TokenFile::Reading kept = tokenFile.Read();
    if (!kept.SetAside.empty()) connection.Report(kept.SetAside);
    if (kept.Token) {
        connection.SetToken(*kept.Token);
        // Post copies the connection's token into the request when it is called, so the token has
        // to be set before this line.
        HttpAnswer again = co_await connection.Post("/v1/sign-in", json::object());
        if (again.Status == SignedInAgain) co_return true;
        // Cleared after any failure, so that later requests do not carry a token that was not
        // accepted. The token file is still untouched here, and unless the server disowns the
        // token the next sign-in reads it again.
        connection.SetToken("");
        if (!IsUnknownToken(again)) co_return false;
        connection.Report(tokenFile.SetAside("the server does not know it"));
    }
    HttpAnswer first = co_await connection.Post("/v1/sign-in", json::object());
    std::optional<std::string> token = String(first.Body, "token");
    // A new player needs status 201 and a well-formed token together; a 200 here fails the
    // sign-in, as it belongs to a device that is already known.
    if (first.Status != SignedUp || !token || !TokenFile::WellFormed(*token)) co_return false;
    tokenFile.Write(*token);
    connection.SetToken(*token);
    co_return true;
}

bool IsLinkCode(const std::string& code) {
    // Compares with the ASCII digits directly, so the locale plays no part. Leading zeros count:
    // "012345" is a code and "12345" is not, which is why codes stay strings.
    return code.size() == LinkCodeDigits && std::ranges::all_of(code, [](char c) { return c >= '0' && c <= '9'; });
}

// Asked without the token: the code names the player. The device keeps its own token if refused.
Async<bool> LinkDevice(HttpConnection& connection, TokenFile tokenFile, std::string code) {
    // Kept because the connection holds only one token, and the request below must go out with
    // none.
    const std::string own = connection.Token();
    connection.SetToken("");
    json body = {{"code", code}};
    HttpAnswer answer = co_await connection.Post("/v1/link", std::move(body), HttpConnection::Resend::OnlyIfUnsent);
    std::optional<std::string> token = String(answer.Body, "token");
    // The order matters: the write comes last, so the device's token file is replaced only after
    // the status and the token have passed. A write that fails is treated like a refusal, and the
    // connection goes back to its old token.
    if (answer.Status != SignedUp || !token || !TokenFile::WellFormed(*token) || !tokenFile.Write(*token)) {
        connection.SetToken(own);
        co_return false;
    }
    connection.SetToken(*token);
    co_return true;
}

// Runs one request sequence of the line and fills its answer's slot; what it uses it keeps alive,
// since in the browser it may end after the provider is gone.
template <class Result>
Detached Answering(std::function<Async<Result>(HttpConnection&)> work, std::shared_ptr<HttpConnection> connection,
                   std::shared_ptr<AnswerSlot<Result>> slot, std::function<void()> finished) {
    // The captures of a coroutine lambda live in the closure and not in the coroutine's frame.
    // `work` is taken by value so that the closure lasts until the result is there; a reference
    // would dangle at the first suspension.
    slot->Value = co_await work(*connection);
    // Value and reports go in before Finish marks the slot as ready. The reports are taken before
    // `finished`, so that a later sequence on the same connection does not pick them up.
    slot->Reports = connection->TakeReports();
    slot->Finish();
    finished();
}

}  // namespace

// `thread_` is declared after `connection_` and so is not yet constructed here. MakeHttpExchange
// may keep the reference, but must not use the thread while it builds the exchange.
HttpServices::HttpServices(const ServerAddress& server, std::string tokenPath, CompletionQueue& queue, double latency)
    : queue_(queue),
      latency_(latency),
      token_(std::move(tokenPath)),
      connection_(std::make_shared<HttpConnection>(server.Url, MakeHttpExchange(server, thread_))) {}

HttpServices::~HttpServices() {
    // Another provider may have been made active since, and that one must stay.
    if (Active() == this) ClearActive();
}

template <class Done, class... Results>
void HttpServices::Answer(Done done, Results... results) {
    // Even an immediate refusal goes through the queue, so a caller sees the same latency and
    // order as for a real request. The lambda is mutable because it moves the stored results out,
    // which is sound for a single run.
    queue_.Post(latency_, [done = std::move(done), ... results = std::move(results)]() mutable {
        if (done) done(std::move(results)...);
    });
}

template <class Result>
void HttpServices::Ask(Result failed, std::function<Async<Result>(HttpConnection&)> work,
                       std::function<void(Result)> done) {
    // Posted before the job is queued, so the answer's place in the queue is set by the order of
    // the calls and not by how fast the server replies. `failed` is the result for a request that
    // brings none of its own.
    auto slot = PostWorked<Result>(queue_, latency_, std::move(failed), HttpLimits::Answer, std::move(done));
    // The job captures shared pointers and copies, not `this`, so a sequence still suspended when
    // the provider goes away keeps all it uses.
    thread_.Queue({[line = line_, connection = connection_, slot, work = std::move(work)] {
                       line->Run([connection, slot, work](std::function<void()> finished) {
                           Answering<Result>(work, connection, slot, std::move(finished));
                       });
                   },
                   nullptr});
}

bool HttpServices::InCatalogue(const std::string& id) const {
    return std::ranges::any_of(catalogue_, [&](const AchievementInfo& a) { return a.Id == id; });
}

bool HttpServices::HasBoard(const std::string& id) const {
    return std::ranges::any_of(boards_, [&](const BoardInfo& b) { return b.Id == id; });
}

void HttpServices::Authenticate(std::function<void(bool ok)> done) {
    std::function<void(bool)> signedIn = [signedIn = signedIn_, done = std::move(done)](bool ok) {
        // Set before `done` runs, so the callback already sees IsSignedIn as true. A failed
        // sign-in leaves the flag as it was.
        if (ok) *signedIn = true;
        if (done) done(ok);
    };
    Ask<bool>(
        false, [token = token_](HttpConnection& c) { return SignIn(c, token); }, std::move(signedIn));
}

void HttpServices::ReportAchievement(const std::string& id, double percent, std::function<void(bool ok)> done) {
    bool ok = IsSignedIn() && InCatalogue(id);
    // As the local provider: progress that is no number is taken and not kept.
    if (!ok || !std::isfinite(percent)) return Answer(std::move(done), ok);
    // 130 is sent as 100 and -5 as 0. The check above has to come first, because clamp would let a
    // NaN through.
    json body = {{"percent", std::clamp(percent, 0.0, FullPercent)}};
    Ask<bool>(
        false,
        [id, body, box = shown_](HttpConnection& c) -> Async<bool> {
            HttpAnswer answer = co_await c.Post("/v1/achievements/" + id, body);
            auto unlocked = answer.Body.find("unlocked");
            // The server decides about the unlock: a report of 50 can succeed without one, and
            // then the box stays as it is while the caller still gets true.
            if (answer.Ok() && unlocked != answer.Body.end() && unlocked->is_boolean() && unlocked->get<bool>()) {
                // Locked after the await, so the mutex is never held while the coroutine is
                // suspended; a lock kept across it could block the getters for the length of a
                // request.
                std::lock_guard lock(box->Mutex);
                box->Unlocked.insert(id);
                ++box->Readings;
            }
            co_return answer.Ok();
        },
        std::move(done));
}

void HttpServices::ReportScore(const std::string& board, int64_t score, std::function<void(bool ok)> done) {
    if (!IsSignedIn() || !HasBoard(board)) return Answer(std::move(done), false);
    Ask<bool>(
        false,
        [board, score](HttpConnection& c) -> Async<bool> {
            json body = {{"score", score}};
            // Sent with the default Resend::Safe, so when answers are lost the same score can be
            // posted up to three times.
            HttpAnswer answer = co_await c.Post("/v1/boards/" + board + "/scores", std::move(body));
            co_return answer.Ok();
        },
        std::move(done));
}

// Answered like a request, with nobody told, so that the queue shows the reading as pending.
void HttpServices::ShowScreen(Screen screen) {
    // Set at once, before the server has answered: until then the screen has the last reading to
    // show.
    requestedScreen_ = screen;
    // Asked even when signed out: a sign-in asked just before goes first on the thread.
    std::function<Async<bool>(HttpConnection&)> read;
    if (screen == Screen::Leaderboards) {
        // FirstBoard is evaluated here, on the caller's side, so the sequence never touches
        // `boards_`, which SetBoards may replace meanwhile.
        read = [board = FirstBoard(), box = shown_](HttpConnection& c) -> Async<bool> {
            HttpAnswer answer = co_await c.Get("/v1/boards/" + board);
            std::optional<BoardView> view = answer.Ok() ? BoardFrom(answer.Body) : std::nullopt;
            if (answer.Ok() && !view)
                Log::Error("services: the server's board '" + board + "' is not one; the screen keeps the last");
            if (!view) co_return false;
            std::lock_guard lock(box->Mutex);
            box->Board = std::move(*view);
            ++box->Readings;
            co_return true;
        };
    } else {
        read = [box = shown_](HttpConnection& c) -> Async<bool> {
            HttpAnswer answer = co_await c.Get("/v1/achievements");
            std::optional<std::set<std::string>> unlocked = answer.Ok() ? UnlockedFrom(answer.Body) : std::nullopt;
            if (!unlocked) co_return false;
            std::lock_guard lock(box->Mutex);
            // Replaces the whole set, where ReportAchievement only adds to it: an id the server no
            // longer lists as unlocked disappears.
            box->Unlocked = std::move(*unlocked);
            ++box->Readings;
            co_return true;
        };
    }
    Ask<bool>(false, std::move(read), nullptr);
}

void HttpServices::OpenSavedGame(const std::string& name, DataSource, ConflictPolicy,
                                 std::function<void(RequestStatus, SavedGame)> done) {
    // Depends on the sign-in having been delivered: an open called right after Authenticate,
    // before its answer, fails here.
    if (!CanUseSavedGames()) return Answer(std::move(done), RequestStatus::Failure, SavedGame{name});
    Ask<GameAnswer>(
        {RequestStatus::Failure, SavedGame{name}},
        [name](HttpConnection& c) -> Async<GameAnswer> {
            HttpAnswer answer = co_await c.Get("/v1/saves/" + name);
            // The version read here is the one a later commit sends back as `opened_version`, so
            // an answer without it cannot open the game.
            std::optional<SavedGame> game = answer.Ok() ? GameFrom(answer.Body, name, true) : std::nullopt;
            if (!game) co_return GameAnswer{RequestStatus::Failure, SavedGame{name}};
            co_return GameAnswer{RequestStatus::Success, *game};
        },
        [done = std::move(done)](GameAnswer a) {
            if (done) done(a.first, std::move(a.second));
        });
}

void HttpServices::ReadSavedGame(const SavedGame& game, std::function<void(RequestStatus, std::vector<uint8_t>)> done) {
    if (!CanUseSavedGames() || !game.Open) {
        return Answer(std::move(done), RequestStatus::Failure, std::vector<uint8_t>());
    }
    // Only the name goes with the request: the data returned is what the server holds now, which
    // may be newer than the version in `game`.
    Ask<DataAnswer>(
        {RequestStatus::Failure, {}},
        [name = game.Name](HttpConnection& c) -> Async<DataAnswer> {
            HttpAnswer answer = co_await c.Get("/v1/saves/" + name + "/data");
            if (!answer.Ok()) co_return DataAnswer{RequestStatus::Failure, {}};
            std::optional<std::string> text = String(answer.Body, "data");
            std::optional<std::vector<uint8_t>> data = text ? DecodeBase64(*text) : std::nullopt;
            // Reached both when the `data` field is missing and when it does not decode.
            if (!data) {
                Log::Error("services: the server's data of saved game '" + name + "' is not base64; it is not read");
                co_return DataAnswer{RequestStatus::Failure, {}};
            }
            co_return DataAnswer{RequestStatus::Success, std::move(*data)};
        },
        [done = std::move(done)](DataAnswer a) {
            if (done) done(a.first, std::move(a.second));
        });
}

void HttpServices::CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update, std::vector<uint8_t> data,
                                   std::function<void(RequestStatus, SavedGame)> done) {
    if (!CanUseSavedGames() || !game.Open) return Answer(std::move(done), RequestStatus::Failure, game);
    // Carries the version this device opened and not a new one; that is how the server can tell
    // that another device committed in between. A game opened at version 4 sends 4, whatever
    // stands there now.
    json body = {
        {"opened_version", game.Version}, {"played_seconds", update.PlayedSeconds}, {"data", EncodeBase64(data)}};
    Ask<GameAnswer>(
        {RequestStatus::Failure, game},
        [game, body = std::move(body)](HttpConnection& c) -> Async<GameAnswer> {
            // A Failure after this does not prove that nothing was stored, since the answer alone
            // may have been lost. Opening the game again shows what stands.
            HttpAnswer answer =
                co_await c.Post("/v1/saves/" + game.Name + "/commits", body, HttpConnection::Resend::OnlyIfUnsent);
            auto stood = answer.Body.find("stood");
            if (!answer.Ok() || stood == answer.Body.end() || !stood->is_boolean())
                co_return GameAnswer{RequestStatus::Failure, game};
            std::optional<SavedGame> standing = GameFrom(answer.Body, game.Name, false);
            if (!standing) co_return GameAnswer{RequestStatus::Failure, game};
            // `stood` false is still a complete answer: Superseded comes with the version and
            // played time the server kept, so the caller can tell what won.
            co_return GameAnswer{stood->get<bool>() ? RequestStatus::Success : RequestStatus::Superseded, *standing};
        },
        [done = std::move(done)](GameAnswer a) {
            if (done) done(a.first, std::move(a.second));
        });
}

void HttpServices::RequestLinkCode() {
    if (!IsSignedIn()) return;
    Ask<std::string>(
        "",
        [](HttpConnection& c) -> Async<std::string> {
            HttpAnswer answer =
                co_await c.Post("/v1/link-codes", json::object(), HttpConnection::Resend::OnlyIfUnsent);
            std::optional<std::string> code = String(answer.Body, "code");
            // An empty string stands for failure, the same value Ask was given for a request that
            // fails, so the callback has one case to check.
            co_return answer.Status == SignedUp && code && IsLinkCode(*code) ? *code : "";
        },
        [box = shown_](std::string code) {
            // A failed request leaves an earlier code on show and does not count as a new reading.
            if (code.empty()) return;
            Trace::Emit("link_code", {{"code", code}});
            std::lock_guard lock(box->Mutex);
            box->LinkCode = std::move(code);
            ++box->Readings;
        });
}

std::string HttpServices::LinkCode() const {
    std::lock_guard lock(shown_->Mutex);
    return shown_->LinkCode;
}

void HttpServices::Link(const std::string& code) {
    // A malformed code is dropped silently: no request goes out and LastLink keeps its earlier
    // value.
    if (!IsLinkCode(code)) return;
    {
        // The block ends the lock before Ask. Pending is thus visible at once, and the mutex,
        // which is not recursive, is free when the callback below takes it.
        std::lock_guard lock(shown_->Mutex);
        shown_->LastLink = LinkResult::Pending;
        ++shown_->Readings;
    }
    Ask<bool>(
        false, [code, token = token_](HttpConnection& c) { return LinkDevice(c, token, code); },
        [box = shown_, signedIn = signedIn_](bool ok) {
            // The token file now holds the other player's token, but this session's saved games
            // were opened as the old player. The flag therefore drops until Authenticate has run
            // again; a refused link leaves the sign-in alone.
            if (ok) *signedIn = false;
            Trace::Emit("link", {{"ok", ok}});
            std::lock_guard lock(box->Mutex);
            box->LastLink = ok ? LinkResult::Linked : LinkResult::Refused;
            // Cleared whatever the outcome, so a code asked for earlier is not shown after a link.
            box->LinkCode.clear();
            ++box->Readings;
        });
}

LinkResult HttpServices::LastLink() const {
    std::lock_guard lock(shown_->Mutex);
    return shown_->LastLink;
}

// Follows the catalogue's order and takes only the unlocked flag from the server, so an id the
// server reports but the catalogue lacks does not appear.
std::vector<AchievementState> HttpServices::Achievements() const {
    std::lock_guard lock(shown_->Mutex);
    std::vector<AchievementState> states;
    for (const AchievementInfo& a : catalogue_) {
        states.push_back({a.Id, a.Title, a.Description, shown_->Unlocked.contains(a.Id)});
    }
    return states;
}

// Works on a copy, so cutting it leaves the stored board whole for a later call with a higher
// limit. With 100 rows, a limit of 10 gives the first 10, 0 gives none and a negative one gives
// all; the player's own place is kept in each case.
BoardView HttpServices::Board(int limit) const {
    std::lock_guard lock(shown_->Mutex);
    BoardView view = shown_->Board;
    if (limit >= 0 && view.Top.size() > static_cast<std::size_t>(limit))
        view.Top.resize(static_cast<std::size_t>(limit));
    return view;
}

// Tells a screen that something may have changed, not what: a reading with the same content counts
// too. A link raises it twice, once for Pending and once for the outcome, so compare for a
// difference and not for a step of one.
uint64_t HttpServices::ShownReadings() const {
    std::lock_guard lock(shown_->Mutex);
    return shown_->Readings;
}

}  // namespace hd
