/*
 * Runs the real game as separate devices against a real server and database, and reads back both
 * what a game traced and what the server kept. The fixture starts the database and then the
 * server; tests pass a script and the arguments from Online to a device. Link joins two devices by
 * carrying the code from the first one's trace into the second one's script. Stored and Kept then
 * ask the server with the token the game left in the device's data directory, so they need a
 * device that has signed in.
 */
#include "ServerGame.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "ServicesClient.h"
#include "platform/services/Base64.h"

namespace hd {
namespace {

namespace fs = std::filesystem;
using server::testing::Answer;
using server::testing::ServicesClient;

constexpr auto EventWait = std::chrono::seconds(60);
// Longer than the 1 ms of the text search below, as each of these polls parses the whole trace
// again.
constexpr auto TracePoll = std::chrono::milliseconds(5);

// A run until a zombie arrives, back to the menu, and a linking code on the services screen.
const char* const ShowCode =
    "on load\n0.5 press Canvas/Main/Play\non death\n1.5 press Canvas/DeathButtons/Menu\n"
    "on scene\n0.5 press Canvas/Main/Leaderboards\n1.5 press Services/Devices\n"
    "2.0 press Services/Panel/Show Code\non link_code\n0.5 quit\n";

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives JSON null when the data is not base64 and a discarded value when the bytes are not JSON;
// neither passes is_object.
nlohmann::json DataOf(const Answer& answer) {
    std::optional<std::vector<uint8_t>> data = DecodeBase64(answer.Body.value("data", std::string()));
    if (!data) return nullptr;
    return nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
}

std::optional<int64_t> VersionIn(const nlohmann::json& body) {
    auto it = body.find("version");
    if (it == body.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<int64_t>();
}

}  // namespace

std::string TokenOf(const GameRunner& device) {
    std::ifstream in(device.Dir() / "data" / "services-token");
    std::string token;
    std::getline(in, token);
    return token;
}

std::string EnterCode(const std::string& code) {
    std::string keys =
        "on load\n0.5 press Canvas/Main/Leaderboards\n1.5 press Services/Devices\n"
        "2.0 press Services/Panel/Key 9\n2.2 press Services/Panel/Key Del\n";
    // Keys go 0.2 apart after the slip is deleted: a six-digit code is pressed from 2.4 to 3.4,
    // and Link follows at 3.6.
    double at = 2.4;
    for (char digit : code) {
        keys += std::to_string(at) + " press Services/Panel/Key " + digit + "\n";
        at += 0.2;
    }
    keys += std::to_string(at) + " press Services/Panel/Link\n";
    return keys + "on link\n0.5 press Services/Close\n1.0 press Canvas/Main/Leaderboards\n4.0 quit\n";
}

// Ending on the wait for a commit lets rounds be chained: the next round's 0.3 comes after this
// one's answer.
std::string OptionsRound(const std::string& toggle) {
    return "0.3 press Canvas/Main/Options\n0.6 press Canvas/Options/" + toggle +
           "\n0.9 press Canvas/Options/Back\non commit\n";
}

nlohmann::json WithoutPlayTime(nlohmann::json profile) {
    profile.erase("PlayTimeSeconds");
    return profile;
}

std::vector<nlohmann::json> TracedSoFar(const fs::path& trace) {
    std::vector<nlohmann::json> events;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        // Parsing without exceptions turns a half-written line into a non-object; a later call
        // reads the file from the start and picks it up whole.
        nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
        if (event.is_object()) events.push_back(std::move(event));
    }
    return events;
}

bool TraceShows(const fs::path& trace, const std::string& event) {
    // The closing quote keeps a longer event name from matching, and the text must have no space
    // after the colon.
    const std::string needle = "\"ev\":\"" + event + "\"";
    for (auto giveUp = std::chrono::steady_clock::now() + EventWait; std::chrono::steady_clock::now() < giveUp;) {
        if (ReadText(trace).find(needle) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// `enough` gets the whole trace at each poll, not just the new events, so it should count afresh.
bool TraceShows(const fs::path& trace, const std::function<bool(const std::vector<nlohmann::json>&)>& enough) {
    for (auto giveUp = std::chrono::steady_clock::now() + EventWait; std::chrono::steady_clock::now() < giveUp;) {
        if (enough(TracedSoFar(trace))) return true;
        std::this_thread::sleep_for(TracePoll);
    }
    return false;
}

void ServerGameTest::SetUp() {
    // The server needs the connection string, so the database comes first. ServerArgs is called
    // here and not in a constructor, so a derived fixture's override is used.
    db = std::make_unique<server::testing::PostgresServer>();
    server = std::make_unique<server::testing::ServicesProcess>(db->ConnectionString(), ServerArgs());
}

std::vector<std::string> ServerGameTest::Online(const GameRunner& device, const std::string& dump) const {
    return {"--services", "http://127.0.0.1:" + std::to_string(server->Port()), "--dump-profile",
            (device.Dir() / dump).string()};
}

nlohmann::json ServerGameTest::Stored(const GameRunner& device) const {
    ServicesClient client(server->Port());
    client.UseToken(TokenOf(device));
    Answer answer = client.Get(std::string("/v1/saves/") + SaveName + "/data");
    EXPECT_EQ(answer.Status, 200);
    return DataOf(answer);
}

// Each version is fetched by its own request, so the list is one consistent picture only while no
// game is committing. After three commits in turn it holds versions 3, 2 and 1.
std::vector<KeptSave> ServerGameTest::Kept(const GameRunner& device) const {
    ServicesClient client(server->Port());
    client.UseToken(TokenOf(device));
    const std::string save = std::string("/v1/saves/") + SaveName;
    Answer current = client.Get(save + "/data");
    EXPECT_EQ(current.Status, 200) << current.Body;
    std::vector<KeptSave> kept = {
        {0, VersionIn(current.Body), current.Body.value("played_seconds", 0.0), "stands", DataOf(current)}};
    Answer history = client.Get(save + "/history");
    EXPECT_EQ(history.Status, 200) << history.Body;
    for (const nlohmann::json& e : history.Body.value("entries", nlohmann::json::array())) {
        const int64_t entry = e["entry"].get<int64_t>();
        Answer data = client.Get(save + "/history/" + std::to_string(entry));
        EXPECT_EQ(data.Status, 200) << data.Body;
        kept.push_back({entry, VersionIn(e), e["played_seconds"].get<double>(), e["reason"].get<std::string>(),
                        DataOf(data)});
    }
    return kept;
}

ServerGameTest::Linking ServerGameTest::Link(GameRunner& a, GameRunner& b) const {
    Linking linking;
    linking.Shown = a.Run(ShowCode, Online(a, "a.json"));
    std::vector<nlohmann::json> codes = linking.Shown.All("link_code");
    // The failure does not stop the test: Code stays empty and Linked is default-made, so callers
    // assert on the result before using it.
    if (codes.size() != 1) {
        ADD_FAILURE() << "A showed " << codes.size() << " codes: " << linking.Shown.Errors;
        return linking;
    }
    linking.Code = codes[0]["code"].get<std::string>();
    linking.Linked = b.Run(EnterCode(linking.Code), Online(b, "b.json"));
    return linking;
}

}  // namespace hd
