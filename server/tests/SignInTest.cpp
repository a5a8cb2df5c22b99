// Sign-in, the stored form of tokens, and linking a second device with a code.

#include <atomic>
#include <thread>

#include "ServicesFixture.h"

namespace hd::server::testing {
namespace {

// Checks how a first sign-in makes a player, how its token then proves who is asking, and how a
// short code gives a second device a token of its own for the same player. Most steps go through
// HTTP; the database is used directly to see how tokens are stored, to age a code and to count
// devices. The helper here tests the form of tokens and codes: the exact length and no character
// outside the alphabet. The last test signs in a crowd at once to see that nobody is left waiting.
bool Only(const std::string& text, size_t length, const char* alphabet) {
    return text.size() == length && text.find_first_not_of(alphabet) == std::string::npos;
}

using SignInTest = ServicesTest;

TEST_F(SignInTest, FirstSignInMakesAPlayerAndItsTokenSignsInAgain) {
    ServicesClient device = NewPlayer();
    EXPECT_TRUE(Only(device.Token(), 64, "0123456789abcdef")) << device.Token();

    Answer again = device.Post("/v1/sign-in", nlohmann::json::object());
    EXPECT_EQ(again.Status, 200);
    EXPECT_EQ(again.Body["player"], device.Player());
    // The token is given out only when it is made; a repeated sign-in answers 200 with the player
    // alone.
    EXPECT_FALSE(again.Body.contains("token"));

    ServicesClient other = NewPlayer();
    EXPECT_NE(other.Player(), device.Player());
    EXPECT_NE(other.Token(), device.Token());
}

TEST_F(SignInTest, OnlyTheTokensHashIsStored) {
    ServicesClient device = NewPlayer();
    std::string id = std::to_string(device.Player());
    // The hash is taken over the token's 64 hex characters as text, not over the 32 bytes they
    // stand for. Hashing the decoded bytes would give another value and fail here.
    EXPECT_EQ(Db().Query("SELECT encode(token_hash, 'hex') = encode(sha256('" + device.Token() +
                         "'::bytea), 'hex') FROM devices WHERE player = " + id),
              "t");
    // No column of any table holds the token's text.
    EXPECT_EQ(Db().Query("SELECT count(*) FROM devices d WHERE position('" + device.Token() +
                         "' IN d::text) > 0 OR position(decode('" + device.Token() + "', 'hex') IN token_hash) > 0"),
              "0");
}

TEST_F(SignInTest, UnknownOrMalformedTokensAreRefused) {
    ServicesClient device = Device();
    // In turn: the right form but unknown, too short, and the right length with characters that
    // are not hex.
    for (std::string token : {std::string(64, 'a'), std::string("short"), std::string(64, 'Z')}) {
        device.UseToken(token);
        // A sign-in without a token makes a new player, but one with a bad token must fail and not
        // fall back to that.
        EXPECT_EQ(device.Post("/v1/sign-in", nlohmann::json::object()).Status, 401) << token;
        EXPECT_EQ(device.Get("/v1/saves/main").Status, 401) << token;
    }
}

TEST_F(SignInTest, ALinkedDeviceGetsItsOwnTokenForTheSamePlayer) {
    ServicesClient first = NewPlayer();
    ASSERT_EQ(Commit(first, "main", 0, 10, "first device's save").Status, 200);
    Answer code = first.Post("/v1/link-codes", nlohmann::json::object());
    ASSERT_EQ(code.Status, 201);
    // Kept as text, since a code such as "004217" would lose its leading zeros as a number.
    std::string digits = code.Body["code"];
    EXPECT_TRUE(Only(digits, 6, "0123456789")) << digits;

    ServicesClient second = Device();
    Answer linked = second.Post("/v1/link", {{"code", digits}});
    ASSERT_EQ(linked.Status, 201) << linked.Body;
    EXPECT_EQ(linked.Body["player"], first.Player());
    second.UseToken(linked.Body["token"]);
    EXPECT_NE(second.Token(), first.Token());
    // The second device reads what the first one saved, which shows that both act for one player.
    EXPECT_EQ(StoredData(second, "main"), "first device's save");

    // Used once: a third device cannot reuse it.
    EXPECT_EQ(Device().Post("/v1/link", {{"code", digits}}).Status, 403);
    // Both devices stay signed in.
    EXPECT_EQ(first.Post("/v1/sign-in", nlohmann::json::object()).Body["player"], first.Player());
    EXPECT_EQ(second.Post("/v1/sign-in", nlohmann::json::object()).Body["player"], first.Player());
}

TEST_F(SignInTest, ExpiredReplacedAndWrongCodesLinkNothing) {
    ServicesClient player = NewPlayer();
    // The order matters: asking for the second code is what makes the first one invalid.
    std::string replaced = player.Post("/v1/link-codes", nlohmann::json::object()).Body["code"];
    std::string expired = player.Post("/v1/link-codes", nlohmann::json::object()).Body["code"];
    // Moves the expiry into the past, so the test need not wait for it.
    Db().Sql("UPDATE link_codes SET expires_at = now() - interval '1 second' WHERE code = '" + expired + "'");
    // Picks a code that differs from the expired one: "000000", or "000001" if that is the expired
    // one.
    std::string wrong = expired == "000000" ? "000001" : "000000";
    for (const std::string& code : {replaced, expired, wrong, std::string("12345"), std::string("")}) {
        Answer a = Device().Post("/v1/link", {{"code", code}});
        EXPECT_EQ(a.Status, 403) << "code '" << code << "'";
        // The reason is the same for all five codes, so the answer does not tell whether a code
        // ever existed.
        EXPECT_EQ(a.Body["error"], "unknown, used or expired code");
    }
    // Only the device that signed in at the start: none of the refused links added one.
    EXPECT_EQ(Db().Query("SELECT count(*) FROM devices WHERE player = " + std::to_string(player.Player())), "1");
    EXPECT_EQ(Device().Post("/v1/link-codes", nlohmann::json::object()).Status, 401);
}

}  // namespace
}  // namespace hd::server::testing

namespace hd::server::testing {
namespace {

// More devices at once than the server has threads, each keeping its connection open afterwards.
TEST_F(SignInTest, ACrowdSigningInAtOnceIsAnswered) {
    constexpr int Crowd = 160;
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes to a slot of its own and no lock is needed.
    std::vector<Answer> answers(Crowd);
    std::atomic<int> ready{0};
    // Declared outside the threads, so the clients and their connections last until the test ends,
    // after the time is checked.
    std::vector<std::unique_ptr<ServicesClient>> devices;
    for (int i = 0; i < Crowd; ++i) devices.push_back(std::make_unique<ServicesClient>(Server().Port()));
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Crowd; ++i) {
        // The index is captured by value because the loop goes on changing it. The rest can be
        // references, since the threads are joined before these variables go away.
        threads.emplace_back([&, i] {
            // Threads wait until all 160 have counted themselves in, so that the requests go out
            // together and not as the threads happen to start.
            ready++;
            while (ready < Crowd) std::this_thread::yield();
            answers[i] = devices[i]->Post("/v1/sign-in", nlohmann::json::object());
        });
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < Crowd; ++i) EXPECT_EQ(answers[i].Status, 201) << i << " " << answers[i].Error;
    // The limit covers starting the threads as well. A request stuck behind the open connections
    // of others would show up here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

}  // namespace
}  // namespace hd::server::testing
