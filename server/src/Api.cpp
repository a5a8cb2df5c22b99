/*
 * Turns HTTP requests into calls on the store and the store's results into JSON answers. Mount
 * registers the routes; most go through Guarded, which has Authorise turn the bearer token into a
 * player before the handler runs, while sign-in and link hand out tokens and do their own checks.
 * A handler checks the name in the path, then the body and its fields where it has one, then calls
 * the store. A helper that refuses something writes the error answer itself and returns nothing,
 * so its caller only has to return. Exceptions end in AnswerException.
 */
#include "Api.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Base64.h"
#include "Secrets.h"

namespace hd::server {
namespace {

using nlohmann::json;

// Comes to 315,576,000 seconds; a commit that claims more is refused as out of range.
constexpr double MaxPlayedSeconds = 10 * 365.25 * 24 * 3600;  // Ten years of play.
// Comes to 6,048,000; PostScore refuses anything higher.
constexpr int64_t MaxScore = int64_t{7} * 24 * 3600 * 10;        // A week survived, in tenths of a second.
constexpr double FullPercent = 100;
constexpr int BoardLimit = 100;
constexpr size_t MaxNameLength = 64;
constexpr int RetryAfterSeconds = 1;

// Status codes used more than once.
constexpr int Ok = 200;
constexpr int Created = 201;
constexpr int NoContent = 204;
constexpr int BadRequest = 400;
constexpr int Unauthorized = 401;
constexpr int Forbidden = 403;
constexpr int NotFound = 404;
constexpr int Conflict = 409;
constexpr int PayloadTooLarge = 413;
constexpr int Unprocessable = 422;
constexpr int TooManyRequests = 429;
constexpr int InternalError = 500;
constexpr int Unavailable = 503;

void Reply(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// The body is an object with a single "error" text, the form every refusal here takes.
void Fail(httplib::Response& res, int status, const std::string& reason) { Reply(res, status, {{"error", reason}}); }

// Spelled out as ASCII ranges, so the result does not depend on the locale, and a name can go into
// a JSON answer without invalid UTF-8.
bool ValidName(const std::string& name) {
    return !name.empty() && name.size() <= MaxNameLength && std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.';
    });
}

// Tells three cases apart: no header gives nothing, another scheme gives an empty string, and
// otherwise the token comes back. SignIn needs the difference: only a request with no header at
// all gets a new player. The scheme is matched with its exact capitals.
std::optional<std::string> BearerToken(const httplib::Request& req) {
    static constexpr std::string_view Scheme = "Bearer ";
    if (!req.has_header("Authorization")) return std::nullopt;
    std::string value = req.get_header_value("Authorization");
    if (!value.starts_with(Scheme)) return std::string();
    return value.substr(Scheme.size());
}

// A number field of the body within [low, high]; otherwise the answer says which field and why.
std::optional<double> NumberField(const json& body, const char* key, double high, httplib::Response& res) {
    auto it = body.find(key);
    // A missing field or a wrong type is a 400, a number outside the range a 422. A number written
    // as a string is a wrong type.
    if (it == body.end() || !it->is_number()) {
        Fail(res, BadRequest, std::string("'") + key + "' must be a number");
        return std::nullopt;
    }
    double value = it->get<double>();
    if (!std::isfinite(value) || value < 0 || value > high) {
        Fail(res, Unprocessable, std::string("'") + key + "' is out of range");
        return std::nullopt;
    }
    return value;
}

std::optional<int64_t> IntegerField(const json& body, const char* key, int64_t high, httplib::Response& res) {
    auto it = body.find(key);
    // A value such as 5.0 is parsed as floating point and refused here, even though it is whole.
    if (it == body.end() || !it->is_number_integer()) {
        Fail(res, BadRequest, std::string("'") + key + "' must be a whole number");
        return std::nullopt;
    }
    // The parser keeps non-negative integers as unsigned, and these can exceed the signed range.
    // 9223372036854775808 read as signed would turn negative, so it is compared as unsigned and
    // refused.
    bool inRange = it->is_number_unsigned() ? it->get<uint64_t>() <= static_cast<uint64_t>(high)
                                            : it->get<int64_t>() >= 0 && it->get<int64_t>() <= high;
    if (!inRange) {
        Fail(res, Unprocessable, std::string("'") + key + "' is out of range");
        return std::nullopt;
    }
    return it->get<int64_t>();
}

std::optional<std::string> StringField(const json& body, const char* key, httplib::Response& res) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_string()) {
        Fail(res, BadRequest, std::string("'") + key + "' must be a string");
        return std::nullopt;
    }
    return it->get<std::string>();
}

json MetaJson(const std::string& name, const SaveMeta& meta) {
    return {{"name", name}, {"version", meta.Version}, {"played_seconds", meta.PlayedSeconds}};
}

json AchievementJson(const Achievement& a) {
    json j = {{"id", a.Id}, {"percent", a.Percent}, {"unlocked", a.UnlockedAt.has_value()}};
    // Both branches are made json because the conditional needs one type; an achievement still
    // locked has null here.
    j["unlocked_at"] = a.UnlockedAt ? json(*a.UnlockedAt) : json(nullptr);
    return j;
}

json RowJson(const BoardRow& r) { return {{"player", r.Player}, {"score", r.Score}, {"rank", r.Rank}}; }

// Rethrows the exception to sort it by type, the special ones before std::exception, which would
// catch them too. After a connection lost during a commit nobody knows whether it was stored, so
// the client is told to open the game again and see. The text of other errors goes to stderr only.
void AnswerException(httplib::Response& res, std::exception_ptr ep) {
    try {
        std::rethrow_exception(ep);
    } catch (const DatabaseUnavailable& e) {
        res.set_header("Retry-After", std::to_string(RetryAfterSeconds));
        Fail(res, Unavailable, std::string("database unavailable: ") + e.what());
    } catch (const pqxx::in_doubt_error&) {
        Fail(res, Unavailable, "the database connection broke during the commit; open the saved game again");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "services: internal error: %s\n", e.what());
        Fail(res, InternalError, "internal error");
    }
}

}  // namespace

Api::Api(Store& store, const Config& config)
    : store_(store), limiter_(config.RatePerSecond, config.RateBurst), auth_(store) {}

// The handlers keep a pointer to this object, so it must outlive the server.
void Api::Mount(httplib::Server& server) {
    server.set_default_headers({
        {"Access-Control-Allow-Origin", "*"},
        {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
        {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
        {"Access-Control-Max-Age", "600"},
    });
    server.set_payload_max_length(MaxBodyBytes);
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) { AnswerException(res, ep); });
    // The library also calls this for errors the handlers answered themselves; a body already
    // there is kept, so only the library's own refusals get a text here.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        const char* reason = res.status == PayloadTooLarge ? "the body is too large"
                             : res.status == NotFound      ? "no such endpoint"
                                                           : "request refused";
        Fail(res, res.status, reason);
    });
    // Browsers send this request ahead of a cross-origin call and without the token, so it is
    // answered for any path without a check. The headers it asks about are the default ones above.
    server.Options(".*", [](const httplib::Request&, httplib::Response& res) { res.status = NoContent; });

    // Not guarded, since a new player has no token yet; the same holds for link.
    server.Post("/v1/sign-in", [this](const httplib::Request& req, httplib::Response& res) { SignIn(req, res); });
    server.Post("/v1/link", [this](const httplib::Request& req, httplib::Response& res) { Link(req, res); });
    server.Post("/v1/link-codes", Guarded(&Api::IssueLinkCode));
    // The name stops at the next slash and a pattern must match the whole path, so this route does
    // not take the longer ones below.
    server.Get("/v1/saves/([^/]+)", Guarded(&Api::OpenSave));
    server.Get("/v1/saves/([^/]+)/data", Guarded(&Api::ReadSave));
    server.Post("/v1/saves/([^/]+)/commits", Guarded(&Api::CommitSave));
    server.Get("/v1/saves/([^/]+)/history", Guarded(&Api::History));
    // Eighteen digits at most fit a signed 64-bit number, so the std::stoll in HistoryEntryData
    // cannot overflow. A longer number matches no route and gets a 404.
    server.Get("/v1/saves/([^/]+)/history/([0-9]{1,18})", Guarded(&Api::HistoryEntryData));
    server.Post("/v1/saves/([^/]+)/restore", Guarded(&Api::Restore));
    server.Get("/v1/achievements", Guarded(&Api::ListAchievements));
    server.Post("/v1/achievements/([^/]+)", Guarded(&Api::ReportAchievement));
    server.Post("/v1/boards/([^/]+)/scores", Guarded(&Api::PostScore));
    server.Get("/v1/boards/([^/]+)", Guarded(&Api::ShowBoard));
}

// Wraps a member function as a route handler that runs only for a known player. Otherwise
// Authorise has already written the answer.
httplib::Server::Handler Api::Guarded(Authed handler) {
    return [this, handler](const httplib::Request& req, httplib::Response& res) {
        if (auto caller = Authorise(req, res)) (this->*handler)(req, res, *caller);
    };
}

// The caller is a token's hash or "address " with the remote address; the prefix keeps the two
// kinds of key apart. A refusal writes the 429 itself.
bool Api::WithinRate(const std::string& caller, httplib::Response& res) {
    if (limiter_.Allow(caller)) return true;
    res.set_header("Retry-After", std::to_string(RetryAfterSeconds));
    Fail(res, TooManyRequests, "too many requests; slow down");
    return false;
}

// Goes from the cheap checks to the costly one: header, form of the token, rate, and only then the
// player lookup, so a flood of unknown tokens is held back before it. A malformed token is refused
// without using up any rate.
std::optional<Api::Caller> Api::Authorise(const httplib::Request& req, httplib::Response& res) {
    std::optional<std::string> token = BearerToken(req);
    if (!token) {
        Fail(res, Unauthorized, "sign in first: no 'Authorization: Bearer' token");
        return std::nullopt;
    }
    std::optional<std::string> hash = Authenticator::HashOf(*token);
    if (!hash) {
        Fail(res, Unauthorized, "the token is not one this server issues");
        return std::nullopt;
    }
    // The bucket is the hash's: unknown tokens are slowed down too, without keeping the token in memory.
    if (!WithinRate(*hash, res)) return std::nullopt;
    std::optional<int64_t> player = auth_.PlayerFor(*hash);
    if (!player) {
        Fail(res, Unauthorized, "unknown token");
        return std::nullopt;
    }
    return Caller{*player};
}

std::optional<json> Api::Body(const httplib::Request& req, httplib::Response& res, size_t cap) {
    if (req.body.size() > cap) {
        Fail(res, PayloadTooLarge, "the body is larger than " + std::to_string(cap) + " bytes");
        return std::nullopt;
    }
    // The last argument turns parser exceptions off; a thrown one would be answered as an internal
    // error instead of a 400. An empty body also counts as malformed.
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded()) {
        Fail(res, BadRequest, "malformed JSON");
        return std::nullopt;
    }
    // An array or a bare number is valid JSON too, but the field helpers look values up by key.
    if (!body.is_object()) {
        Fail(res, BadRequest, "the body must be a JSON object");
        return std::nullopt;
    }
    return body;
}

// Group 0 is the whole path, so the names in the patterns start at 1.
std::optional<std::string> Api::Name(const httplib::Request& req, httplib::Response& res, size_t match) {
    std::string name = req.matches[static_cast<int>(match)];
    if (!ValidName(name)) {
        Fail(res, BadRequest, "names are 1 to 64 letters, digits, '_', '-' or '.'");
        return std::nullopt;
    }
    return name;
}

// With a token it confirms the player and answers 200 without a token; with none it creates a
// player and answers 201.
void Api::SignIn(const httplib::Request& req, httplib::Response& res) {
    if (BearerToken(req)) {
        if (auto caller = Authorise(req, res)) Reply(res, Ok, {{"player", caller->Player}});
        return;
    }
    // There is no token to count by yet, so new players are limited by address.
    if (!WithinRate("address " + req.remote_addr, res)) return;
    std::string token = Secrets::NewToken();
    // The store gets only the hash, so the token can be given out in this answer and never again.
    int64_t player = store_.CreatePlayer(Secrets::Sha256(token));
    Reply(res, Created, {{"player", player}, {"token", token}});
}

void Api::IssueLinkCode(const httplib::Request&, httplib::Response& res, const Caller& caller) {
    Reply(res, Created, {{"code", store_.IssueLinkCode(caller.Player)}});
}

void Api::Link(const httplib::Request& req, httplib::Response& res) {
    // Guessing codes costs the guesser's address its rate.
    if (!WithinRate("address " + req.remote_addr, res)) return;
    auto body = Body(req, res, MaxSmallBodyBytes);
    if (!body) return;
    auto code = StringField(*body, "code", res);
    if (!code) return;
    std::string token = Secrets::NewToken();
    // The new token's hash goes along with the code, so the token belongs to the code's player
    // once it is accepted. If the code is refused, the token is dropped unseen.
    std::optional<int64_t> player = store_.RedeemLinkCode(*code, Secrets::Sha256(token));
    if (!player) {
        Fail(res, Forbidden, "unknown, used or expired code");
        return;
    }
    Reply(res, Created, {{"player", *player}, {"token", token}});
}

// Answers without the data; the version is what the client later sends as "opened_version".
void Api::OpenSave(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    auto name = Name(req, res, 1);
    if (!name) return;
    Reply(res, Ok, MetaJson(*name, store_.OpenSave(caller.Player, *name)));
}

void Api::ReadSave(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    auto name = Name(req, res, 1);
    if (!name) return;
    SaveData save = store_.ReadSave(caller.Player, *name);
    json answer = MetaJson(*name, save.Meta);
    // Saved bytes can be anything, while a JSON string must be valid UTF-8, hence the base64.
    answer["data"] = Base64::Encode(save.Bytes);
    Reply(res, Ok, answer);
}

// All checks come before the store call, so a refused request changes nothing.
void Api::CommitSave(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    auto name = Name(req, res, 1);
    if (!name) return;
    auto body = Body(req, res, MaxBodyBytes);
    if (!body) return;
    // Zero is accepted: the load benchmark's new players send it with their first commit.
    auto opened = IntegerField(*body, "opened_version", std::numeric_limits<int64_t>::max(), res);
    if (!opened) return;
    auto played = NumberField(*body, "played_seconds", MaxPlayedSeconds, res);
    if (!played) return;
    auto encoded = StringField(*body, "data", res);
    if (!encoded) return;
    std::optional<std::string> data = Base64::Decode(*encoded);
    if (!data) {
        Fail(res, BadRequest, "'data' must be base64");
        return;
    }
    // Measured after decoding. Base64 writes three bytes as four characters, so the request itself
    // is about a third larger than the game it carries.
    if (data->size() > MaxSaveBytes) {
        Fail(res, PayloadTooLarge, "a saved game holds at most " + std::to_string(MaxSaveBytes) + " bytes");
        return;
    }
    CommitOutcome outcome = store_.Commit(caller.Player, *name, *opened, *played, *data);
    // Only a version the store does not know is an error. A conflict between known versions is
    // answered with 200, and the client must read "stood" and "conflict" to learn how it ended.
    if (outcome.Result == CommitResult::UnknownVersion) {
        Fail(res, Conflict, "version " + std::to_string(*opened) + " was never stored; open the saved game again");
        return;
    }
    json answer = MetaJson(*name, outcome.Stored);
    answer["stood"] = outcome.Result == CommitResult::Stood;
    answer["conflict"] = outcome.Conflict;
    Reply(res, Ok, answer);
}

// Lists the entries without their data, which HistoryEntryData gives one at a time. The version is
// null for entries that have none.
void Api::History(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    auto name = Name(req, res, 1);
    if (!name) return;
    json entries = json::array();
    for (const HistoryEntry& e : store_.History(caller.Player, *name)) {
        entries.push_back({{"entry", e.Entry},
                           {"version", e.Version ? json(*e.Version) : json(nullptr)},
                           {"played_seconds", e.PlayedSeconds},
                           {"reason", e.Reason},
                           {"kept_at", e.KeptAt},
                           {"size", e.Size}});
    }
    Reply(res, Ok, {{"name", *name}, {"entries", entries}});
}

void Api::HistoryEntryData(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    auto name = Name(req, res, 1);
    if (!name) return;
    int64_t entry = std::stoll(req.matches[2]);
    auto save = store_.HistoryData(caller.Player, *name, entry);
    if (!save) {
        Fail(res, NotFound, "no such history entry");
        return;
    }
    Reply(res, Ok, {{"entry", entry}, {"played_seconds", save->Meta.PlayedSeconds}, {"data", Base64::Encode(save->Bytes)}});
}

// The entry comes from the body here, not from the path, so IntegerField does the range check that
// the route's pattern does for HistoryEntryData.
void Api::Restore(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    auto name = Name(req, res, 1);
    if (!name) return;
    auto body = Body(req, res, MaxSmallBodyBytes);
    if (!body) return;
    auto entry = IntegerField(*body, "entry", std::numeric_limits<int64_t>::max(), res);
    if (!entry) return;
    auto stored = store_.Restore(caller.Player, *name, *entry);
    if (!stored) {
        Fail(res, NotFound, "no such history entry");
        return;
    }
    Reply(res, Ok, MetaJson(*name, *stored));
}

// The percentage may be a fraction such as 12.5; 100.5 or a negative one is refused with a 422.
void Api::ReportAchievement(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    auto id = Name(req, res, 1);
    if (!id) return;
    auto body = Body(req, res, MaxSmallBodyBytes);
    if (!body) return;
    auto percent = NumberField(*body, "percent", FullPercent, res);
    if (!percent) return;
    Reply(res, Ok, AchievementJson(store_.ReportAchievement(caller.Player, *id, *percent)));
}

void Api::ListAchievements(const httplib::Request&, httplib::Response& res, const Caller& caller) {
    json list = json::array();
    for (const Achievement& a : store_.Achievements(caller.Player)) list.push_back(AchievementJson(a));
    Reply(res, Ok, {{"achievements", list}});
}

// The answer carries the best score the store returns, which need not be the one just sent;
// "improved" tells the client whether it was an advance.
void Api::PostScore(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    auto board = Name(req, res, 1);
    if (!board) return;
    auto body = Body(req, res, MaxSmallBodyBytes);
    if (!body) return;
    auto score = IntegerField(*body, "score", MaxScore, res);
    if (!score) return;
    ScoreOutcome outcome = store_.PostScore(caller.Player, *board, *score);
    Reply(res, Ok, {{"board", *board}, {"best", outcome.Best}, {"improved", outcome.Improved}});
}

// The caller's own row is given apart from the top rows, so a player ranked below them still
// learns the rank. It is null when the store has no row for the caller.
void Api::ShowBoard(const httplib::Request& req, httplib::Response& res, const Caller& caller) {
    auto board = Name(req, res, 1);
    if (!board) return;
    BoardView view = store_.Board(caller.Player, *board, BoardLimit);
    json top = json::array();
    for (const BoardRow& r : view.Top) top.push_back(RowJson(r));
    Reply(res, Ok, {{"board", *board}, {"top", top}, {"mine", view.Mine ? RowJson(*view.Mine) : json(nullptr)}});
}

}  // namespace hd::server
