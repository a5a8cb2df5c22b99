/*
 * Starts one database and one server on it for a suite, and gives tests short calls to sign in,
 * commit and read back a saved game. The pair is static and shared, so tests stay apart by using
 * different players.
 */
#include "ServicesFixture.h"

#include "Base64.h"

namespace hd::server::testing {

std::unique_ptr<PostgresServer> ServicesTest::db_;
std::unique_ptr<ServicesProcess> ServicesTest::server_;

void ServicesTest::SetUpTestSuite() {
    if (db_) return;
    db_ = std::make_unique<PostgresServer>();
    // The tests sign in many players from one address; the rate limit has a test of its own.
    server_ = std::make_unique<ServicesProcess>(db_->ConnectionString(),
                                                std::vector<std::string>{"--rate-limit", "10000", "--rate-burst", "10000"});
}

void ServicesTest::TearDownTestSuite() {
    // The server goes first because it works on the database. Clearing both pointers lets the next
    // suite start a new pair.
    server_.reset();
    db_.reset();
}

ServicesClient ServicesTest::NewPlayer() {
    ServicesClient device(server_->Port());
    device.SignInNew();
    return device;
}

Answer ServicesTest::Commit(ServicesClient& device, const std::string& name, int64_t opened, double played,
                            const std::string& data) {
    return device.Post("/v1/saves/" + name + "/commits",
                       {{"opened_version", opened}, {"played_seconds", played}, {"data", Base64::Encode(data)}});
}

std::string ServicesTest::StoredData(ServicesClient& device, const std::string& name) {
    Answer a = device.Get("/v1/saves/" + name + "/data");
    // A failure comes back as text, for example "<status 404>", so a comparison fails with the
    // cause in its message.
    if (a.Status != 200) return "<status " + std::to_string(a.Status) + ">";
    return Base64::Decode(a.Body["data"].get<std::string>()).value_or("<not base64>");
}

}  // namespace hd::server::testing
