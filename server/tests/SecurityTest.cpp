// What one player can reach of another's, bodies the server refuses, the rate limit, the log, CORS.
#include <thread>

#include "Base64.h"
#include "ServicesFixture.h"

namespace hd::server::testing {
namespace {

using SecurityTest = ServicesTest;

// Sends requests to a running server as separate players and checks what it returns, refuses,
// limits, logs and tells browsers. The database and server are shared by the whole suite, so tests
// that need a player sign in new ones and look at those players' own rows; that is why names like
// "main" and "b" can repeat. Attempts that must fail are followed by reads of the data they aimed
// at, because a refusing status alone does not prove that nothing changed. The rate limit test
// runs a second server process with tight limits on the same database.
TEST_F(SecurityTest, APlayerNeverReachesAnotherPlayersData) {
    ServicesClient alice = NewPlayer(), mallory = NewPlayer();
    Commit(alice, "main", 0, 100, "alice's first");
    Commit(alice, "main", 1, 200, "alice's second");
    alice.Post("/v1/achievements/achievement_full_power", {{"percent", 100}});
    alice.Post("/v1/boards/b/scores", {{"score", 900}});
    // The second commit moved the first into the history, so there is exactly one entry. Its
    // number is a real one, which makes the 404s below mean "not yours" and not just "no such
    // entry".
    int64_t aliceEntry = alice.Get("/v1/saves/main/history").Body["entries"][0]["entry"];

    // The same name is mallory's own saved game, empty.
    EXPECT_EQ(mallory.Get("/v1/saves/main").Body["version"], 0);
    // StoredData turns a failed request into a "<status N>" text, so this match also shows that
    // the read was answered with 200.
    EXPECT_EQ(StoredData(mallory, "main"), "");
    EXPECT_TRUE(mallory.Get("/v1/saves/main/history").Body["entries"].empty());
    EXPECT_EQ(mallory.Get("/v1/saves/main/history/" + std::to_string(aliceEntry)).Status, 404);
    EXPECT_EQ(mallory.Post("/v1/saves/main/restore", {{"entry", aliceEntry}}).Status, 404);
    // Committing with alice's version reaches nothing of alice's.
    EXPECT_EQ(Commit(mallory, "main", 2, 999, "mallory's").Status, 409);
    EXPECT_TRUE(mallory.Get("/v1/achievements").Body["achievements"].empty());
    // Must come before mallory posts a score below, which gives mallory an entry on this board.
    EXPECT_TRUE(mallory.Get("/v1/boards/b").Body["mine"].is_null());
    // A player id in the body or the path is not a way in: the token alone says who is asking.
    EXPECT_EQ(mallory.Post("/v1/boards/b/scores", {{"score", 1}, {"player", alice.Player()}}).Body["best"], 1);

    // Read after the last of mallory's attempts: a commit or restore that got through would have
    // raised the version or added to the history.
    EXPECT_EQ(alice.Get("/v1/saves/main").Body["version"], 2);
    EXPECT_EQ(StoredData(alice, "main"), "alice's second");
    EXPECT_EQ(alice.Get("/v1/saves/main/history").Body["entries"].size(), 1u);
    EXPECT_EQ(alice.Get("/v1/boards/b").Body["mine"]["score"], 900);
}

TEST_F(SecurityTest, EveryRouteAfterSignInNeedsAToken) {
    ServicesClient anonymous = Device();
    const std::pair<const char*, const char*> routes[] = {
        {"GET", "/v1/saves/main"},       {"GET", "/v1/saves/main/data"},     {"POST", "/v1/saves/main/commits"},
        {"GET", "/v1/saves/main/history"}, {"GET", "/v1/saves/main/history/1"}, {"POST", "/v1/saves/main/restore"},
        {"GET", "/v1/achievements"},     {"POST", "/v1/achievements/a"},     {"POST", "/v1/boards/b/scores"},
        {"GET", "/v1/boards/b"},         {"POST", "/v1/link-codes"},
    };
    for (auto [method, path] : routes) {
        // The body holds only a score, which is no valid commit, restore or achievement. Getting
        // 401 and not 400 for those routes shows that the token is checked before the body.
        Answer a = std::string(method) == "GET" ? anonymous.Get(path) : anonymous.Post(path, {{"score", 1}});
        EXPECT_EQ(a.Status, 401) << method << " " << path;
        EXPECT_TRUE(a.Body.contains("error")) << path;
    }
}

// One request that must be refused. Body is raw text and not a JSON value, so that it can hold
// malformed JSON and numbers a JSON library would not write.
struct RefusedCase {
    const char* What;
    const char* Path;
    std::string Body;
    int Status;
};

TEST_F(SecurityTest, RefusedBodiesGetAReasonAndChangeNothing) {
    ServicesClient device = NewPlayer();
    ASSERT_EQ(Commit(device, "main", 0, 100, "good").Status, 200);
    ASSERT_EQ(device.Post("/v1/boards/b/scores", {{"score", 50}}).Status, 200);
    // Version 1 is the current one after the commit above, so a body built here cannot be refused
    // as a conflict, which would hide the fault being tested.
    auto commit = [](const std::string& fields) { return "{\"opened_version\": 1, " + fields + "}"; };
    // In padded Base64, 65536 and 65537 bytes both come to 87384 characters. The encoded length
    // therefore cannot tell atCap from overCap; only the decoded size can.
    std::string atCap = Base64::Encode(std::string(64 * 1024, 'x'));
    std::string overCap = Base64::Encode(std::string(64 * 1024 + 1, 'x'));
    // The expected status follows the kind of fault: 400 for what cannot be read or has the wrong
    // type, 413 for too large, 422 for a readable value out of range. The padded commit carries
    // data of exactly the permitted size, so only the body as a whole is too big. The largest
    // score, 18446744073709551615, is 2^64 - 1 and would turn into -1 if cast to a signed 64-bit
    // integer.
    const RefusedCase cases[] = {
        {"malformed JSON", "/v1/saves/main/commits", "{\"opened_version\": 1,", 400},
        {"not an object", "/v1/saves/main/commits", "[1, 2]", 400},
        {"no data", "/v1/saves/main/commits", commit("\"played_seconds\": 5"), 400},
        {"data not base64", "/v1/saves/main/commits", commit("\"played_seconds\": 5, \"data\": \"@@@@\""), 400},
        {"a saved game over 64 KiB", "/v1/saves/main/commits",
         commit("\"played_seconds\": 5, \"data\": \"" + overCap + "\""), 413},
        {"a body over the cap", "/v1/saves/main/commits",
         commit("\"played_seconds\": 5, \"data\": \"" + atCap + "\", \"pad\": \"" + std::string(20000, 'p') + "\""),
         413},
        {"negative played time", "/v1/saves/main/commits", commit("\"played_seconds\": -1, \"data\": \"\""), 422},
        {"implausible played time", "/v1/saves/main/commits", commit("\"played_seconds\": 1e12, \"data\": \"\""), 422},
        {"non-finite played time", "/v1/saves/main/commits", commit("\"played_seconds\": 1e999, \"data\": \"\""), 400},
        {"played time as text", "/v1/saves/main/commits", commit("\"played_seconds\": \"5\", \"data\": \"\""), 400},
        {"negative opened version", "/v1/saves/main/commits", "{\"opened_version\": -1, \"played_seconds\": 5, \"data\": \"\"}", 422},
        {"a bad name", "/v1/saves/ma%20in/commits", commit("\"played_seconds\": 5, \"data\": \"\""), 400},
        {"negative score", "/v1/boards/b/scores", "{\"score\": -5}", 422},
        {"fractional score", "/v1/boards/b/scores", "{\"score\": 70.5}", 400},
        {"implausible score", "/v1/boards/b/scores", "{\"score\": 99999999999}", 422},
        {"score beyond 64 bits", "/v1/boards/b/scores", "{\"score\": 18446744073709551615}", 422},
        {"percent over 100", "/v1/achievements/a", "{\"percent\": 101}", 422},
        {"small body over its cap", "/v1/achievements/a", "{\"percent\": 100, \"pad\": \"" + std::string(5000, 'p') + "\"}", 413},
        {"bad restore entry", "/v1/saves/main/restore", "{\"entry\": \"one\"}", 400},
    };
    for (const RefusedCase& c : cases) {
        Answer a = device.PostRaw(c.Path, c.Body);
        EXPECT_EQ(a.Status, c.Status) << c.What << ": " << a.Body;
        // The order of the checks matters: indexing a JSON array or text by key throws, and so
        // does get<std::string>() on another type, which would end the test without naming the
        // case.
        EXPECT_TRUE(a.Body.is_object() && a.Body["error"].is_string() && !a.Body["error"].get<std::string>().empty())
            << c.What;
    }
    // The state must still be that of the two accepted requests at the top: version 1, the data
    // "good", no history and a best score of 50.
    EXPECT_EQ(device.Get("/v1/saves/main").Body["version"], 1);
    EXPECT_EQ(StoredData(device, "main"), "good");
    EXPECT_TRUE(device.Get("/v1/saves/main/history").Body["entries"].empty());
    EXPECT_EQ(device.Get("/v1/boards/b").Body["mine"]["score"], 50);
    EXPECT_TRUE(device.Get("/v1/achievements").Body["achievements"].empty());
    // Exactly at the cap is fine.
    Answer full = device.PostRaw("/v1/saves/main/commits", commit("\"played_seconds\": 5, \"data\": \"" + atCap + "\""));
    // The opened version 1 still fits only because none of the refused commits raised it.
    EXPECT_EQ(full.Status, 200) << full.Body;
}

TEST_F(SecurityTest, EachTokenHasItsOwnRateLimit) {
    // A server of its own, since the shared one runs with limits too high to reach. Five requests
    // may come at once and then one more every 250 ms.
    ServicesProcess strict(Db().ConnectionString(), {"--rate-limit", "4", "--rate-burst", "5"});
    ServicesClient first(strict.Port()), second(strict.Port());
    first.SignInNew();
    second.SignInNew();
    int answered = 0;
    Answer refused;
    // Stops at the first 429, or after ten requests if none comes. The condition relies on an
    // unused Answer having status 0.
    for (int i = 0; i < 10 && refused.Status == 0; ++i) {
        Answer a = first.Get("/v1/saves/main");
        if (a.Status == 429) {
            refused = a;
        } else {
            ++answered;
        }
    }
    // The burst of five, give or take one refilled while asking.
    EXPECT_GE(answered, 5);
    EXPECT_LE(answered, 6);
    EXPECT_EQ(refused.Status, 429);
    EXPECT_TRUE(refused.Body["error"].is_string());
    // Both clients call from the same address, so this answer shows that the first token's used-up
    // burst does not count against the second.
    EXPECT_EQ(second.Get("/v1/saves/main").Status, 200);
    // 300 ms at four a second gives 1.2 requests, a little more than the one needed; below 250 ms
    // the next request could still be refused.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // Refills one at four a second.
    EXPECT_EQ(first.Get("/v1/saves/main").Status, 200);
}

TEST_F(SecurityTest, TheLogNeverHoldsATokenOrALinkCode) {
    ServicesClient player = NewPlayer();
    Commit(player, "main", 0, 1, "x");
    player.Post("/v1/sign-in", nlohmann::json::object());
    std::string code = player.Post("/v1/link-codes", nlohmann::json::object()).Body["code"];
    ServicesClient linked = Device();
    linked.UseToken(linked.Post("/v1/link", {{"code", code}}).Body["token"]);
    linked.Get("/v1/saves/main");
    ServicesClient bogus = Device();
    // As long as a real token and made of hex digits, but not one the server gave out, so it goes
    // through the refusal path, which must not log it either.
    bogus.UseToken(std::string(64, 'e'));
    bogus.Get("/v1/saves/main");

    std::string log = Server().Log();
    // Shows first that requests do reach the log; with an empty log the searches below would pass
    // without proving anything.
    EXPECT_NE(log.find("POST /v1/saves/main/commits 200"), std::string::npos) << log;
    for (const std::string& secret : {player.Token(), linked.Token(), bogus.Token(), code}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
}

TEST_F(SecurityTest, BrowsersMayCallFromAnyOrigin) {
    // A plain HTTP client, because this test sets the browser's headers itself and reads those of
    // the answer.
    httplib::Client http("127.0.0.1", Server().Port());
    // A browser sends this preflight without the Authorization header, so the server has to answer
    // it without a token.
    auto preflight = http.Options("/v1/saves/main", {{"Origin", "http://localhost:8000"},
                                                     {"Access-Control-Request-Method", "POST"},
                                                     {"Access-Control-Request-Headers", "authorization"}});
    // The result is empty when no answer arrived, and reading it then would be invalid, so the
    // test has to stop here.
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 204);
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "*");
    // The header has to be listed by name: browsers do not count Authorization as covered by a
    // "*".
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
    auto refused = http.Get("/v1/saves/main", {{"Origin", "http://localhost:8000"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    // Refusals need the header too, or a page's script could not read the status or the reason.
    EXPECT_EQ(refused->get_header_value("Access-Control-Allow-Origin"), "*");
}

}  // namespace
}  // namespace hd::server::testing
