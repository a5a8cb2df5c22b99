// The HTTP provider against the real server on a throw-away PostgreSQL: the token file, the
// statuses of commits that stood or lost, the board of many players, a server out of reach.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

#include "ClosedPort.h"
#include "PostgresServer.h"
#include "ServicesProcess.h"
#include "platform/render/ScreenShape.h"
#include "platform/scene/World.h"
#include "platform/services/HttpServices.h"
#include "platform/services/ServicesOverlay.h"
#include "platform/services/TokenFile.h"
#include "platform/trace/Trace.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TouchTargets.h"
#include "platform/ui/UiSystem.h"

namespace hd {
namespace {

namespace fs = std::filesystem;
using server::testing::PostgresServer;
using server::testing::ServicesProcess;
using Bytes = std::vector<uint8_t>;

constexpr const char* Board = "leaderboard_survival_times";
constexpr const char* Save = "HarrowduskSaveTest4";

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One database and one server serve the whole suite, while the folder, the queue and the devices
// are new for each test. Scores and players therefore stay on the server from test to test, and a
// test must not expect the board to hold its own players alone.
class HttpServicesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        db_ = std::make_unique<PostgresServer>();
        // The server needs the database's connection string, so it starts second and is stopped
        // first.
        server_ = std::make_unique<ServicesProcess>(db_->ConnectionString());
    }
    static void TearDownTestSuite() {
        server_.reset();
        db_.reset();
    }
    void SetUp() override {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The process id and the test's name keep runs side by side out of each other's folders.
        dir = fs::temp_directory_path() / ("hd-http-" + std::to_string(getpid()) + "-" + test);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The devices go before the folder that holds their token files.
        devices.clear();
        fs::remove_all(dir);
    }

    static std::string Url(int port) { return "http://127.0.0.1:" + std::to_string(port); }
    // Starts a provider on a token file in the test's folder. The same name again gives the same
    // player, as a later start of the game would; a new name gives a new player on the first
    // sign-in. The reference stays good while more devices are added, because the vector holds
    // pointers.
    HttpServices& Device(const std::string& tokenName, int port = server_->Port()) {
        devices.push_back(
            std::make_unique<HttpServices>(ServerAddress{Url(port), ""}, (dir / tokenName).string(), queue, 0.0));
        HttpServices& s = *devices.back();
        s.Configure(ClientConfig{true});
        s.SetBoards({{Board, "Survival Times"}});
        s.SetCatalogue({{"achievement_first", "First", "One"}});
        return s;
    }
    bool SignIn(HttpServices& s) {
        // Empty until the callback runs, which tells "not answered yet" from "answered false". The
        // callback writes to this local, so the queue is delivered before the method returns.
        std::optional<bool> ok;
        s.Authenticate([&](bool r) { ok = r; });
        EXPECT_FALSE(ok) << "answered inside the call";
        queue.DeliverAll();
        return ok.value_or(false);
    }
    bool PostScore(HttpServices& s, int64_t score) {
        // Starts as false, so a callback that never comes reads as a failure; Open and Commit
        // start from Failure in the same way.
        bool ok = false;
        s.ReportScore(Board, score, [&](bool r) { ok = r; });
        queue.DeliverAll();
        return ok;
    }
    std::tuple<RequestStatus, SavedGame> Open(HttpServices& s) {
        std::tuple<RequestStatus, SavedGame> answer{RequestStatus::Failure, {}};
        s.OpenSavedGame(Save, DataSource::CacheOrNetwork, ConflictPolicy::LongestPlayedTime,
                        [&](RequestStatus st, SavedGame g) {
                            answer = {st, g};
                        });
        queue.DeliverAll();
        return answer;
    }
    Bytes Read(HttpServices& s, const SavedGame& game) {
        Bytes data;
        s.ReadSavedGame(game, [&](RequestStatus st, Bytes d) {
            // A failed read leaves the data empty, so a test that compares the bytes fails on it
            // as well.
            if (st == RequestStatus::Success) data = std::move(d);
        });
        queue.DeliverAll();
        return data;
    }
    std::tuple<RequestStatus, SavedGame> Commit(HttpServices& s, const SavedGame& game, double played, Bytes data) {
        std::tuple<RequestStatus, SavedGame> answer{RequestStatus::Failure, {}};
        s.CommitSavedGame(game, SavedGameUpdate{played}, std::move(data), [&](RequestStatus st, SavedGame g) {
            answer = {st, g};
        });
        queue.DeliverAll();
        return answer;
    }
    BoardView ShownBoard(HttpServices& s) {
        // ShownReadings counts the boards that have arrived. Exactly one more after the delivery
        // proves that Board returns a fresh reading and not one kept from before.
        uint64_t before = s.ShownReadings();
        s.ShowLeaderboardsScreen();
        queue.DeliverAll();
        EXPECT_EQ(s.RequestedScreen(), Screen::Leaderboards);
        EXPECT_EQ(s.ShownReadings(), before + 1);
        return s.Board(10);
    }

    static std::unique_ptr<PostgresServer> db_;
    static std::unique_ptr<ServicesProcess> server_;
    fs::path dir;
    CompletionQueue queue;
    std::vector<std::unique_ptr<HttpServices>> devices;
};

std::unique_ptr<PostgresServer> HttpServicesTest::db_;
std::unique_ptr<ServicesProcess> HttpServicesTest::server_;

TEST_F(HttpServicesTest, TheFirstSignInKeepsAnOwnerOnlyTokenThatLaterStartsSignInWith) {
    HttpServices& first = Device("token");
    EXPECT_FALSE(first.IsSignedIn());
    ASSERT_TRUE(SignIn(first));
    EXPECT_TRUE(first.IsSignedIn());
    struct stat info {};
    ASSERT_EQ(::stat((dir / "token").c_str(), &info), 0);
    // The mask leaves the permission bits alone: read and write for the owner, nothing for the
    // group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string token = ReadText(dir / "token");
    // The last character is the line end, which is not part of the token and is cut off before the
    // check.
    EXPECT_TRUE(TokenFile::WellFormed(token.substr(0, token.size() - 1))) << "64 hex digits and a line end";
    EXPECT_EQ(server_->Log().find(token.substr(0, 64)), std::string::npos) << "the server never logs a token";
    ASSERT_TRUE(PostScore(first, 50));

    // A second provider on the same file plays the next start of the game.
    HttpServices& later = Device("token");
    ASSERT_TRUE(SignIn(later));
    EXPECT_EQ(ReadText(dir / "token"), token) << "the same player: no new token";
    BoardView board = ShownBoard(later);
    ASSERT_TRUE(board.Mine);
    EXPECT_EQ(board.Mine->Score, 50) << "the later start is the same player";
}

// A token file that cannot be read as one (damaged, too long, a FIFO that would block a plain
// read, a folder) is set aside, never over an earlier one, with an `error` event on the game's
// thread, and the device signs in as a new player.
TEST_F(HttpServicesTest, ATokenFileThatIsNoTokenIsSetAsideBesideEarlierOnesForANewPlayer) {
    // Regular tells whether the file's text can be compared before and after. It is false for the
    // FIFO, where a plain read would block, and for the folder, which has no text.
    struct Case {
        const char* What;
        std::function<void(const fs::path&)> Make;
        bool Regular;
    };
    // Returns a maker that holds its own copy of the content, since it runs only later in the
    // loop.
    auto text = [](std::string content) { return [content](const fs::path& file) { std::ofstream(file) << content; }; };
    const std::vector<Case> cases = {
        {"garbage", text("garbage\n"), true},
        {"too long", text(std::string(100000, 'f')), true},
        {"a FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, false},
        {"a folder", [](const fs::path& file) { fs::create_directory(file); }, false},
    };
    std::vector<std::string> errors;
    int listener = Trace::AddListener([&](std::string_view event, const TraceFields& record) {
        if (event == "error") errors.push_back(record["what"].get<std::string>());
    });
    const fs::path token = dir / "token";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].What);
        // Only the token goes, not the whole folder: the files set aside by earlier cases have to
        // stay so that the next one must find a free name.
        fs::remove_all(token);
        cases[i].Make(token);
        // Read before the sign-in, which moves this file away and writes a new token in its place.
        const std::string before = cases[i].Regular ? ReadText(token) : "";
        errors.clear();
        HttpServices& device = Device("token");
        EXPECT_TRUE(SignIn(device));
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on a chained form.
        std::string asideName = "token.refused";
        // The first case gives token.refused; the next ones, with i at 1, 2 and 3, give
        // token.refused-2, -3 and -4.
        if (i > 0) {
            asideName += '-';
            asideName += std::to_string(i + 1);
        }
        const fs::path aside = dir / asideName;
        ASSERT_TRUE(fs::exists(aside)) << aside;
        if (cases[i].Regular) {
            EXPECT_EQ(ReadText(aside), before) << "earlier ones are never overwritten";
        }
        EXPECT_TRUE(TokenFile::WellFormed(ReadText(token).substr(0, 64))) << "a new player's token";
        // Exactly one event for each file set aside; the list was cleared at the start of the
        // case.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("set aside as '" + aside.string() + "'"), std::string::npos) << errors[0];
    }
    // The FIFO and the folder are still what they were, so they were renamed and not read and
    // written anew.
    EXPECT_TRUE(fs::is_fifo(dir / "token.refused-3"));
    EXPECT_TRUE(fs::is_directory(dir / "token.refused-4"));
    // The listener refers to the local `errors` and must be gone before the test returns.
    Trace::RemoveListener(listener);
}

// Two devices of one player (the same token): a commit that lost its conflict is Superseded and
// answers the data that stands; reading after it gives the winner's data.
TEST_F(HttpServicesTest, CommitsAnswerSuccessWhenTheyStoodAndSupersededWhenTheyLost) {
    HttpServices& a = Device("token");
    ASSERT_TRUE(SignIn(a));
    // The copied token makes the second device the same player, while each device keeps its own
    // view of the saved game.
    fs::copy_file(dir / "token", dir / "tokenB");
    HttpServices& b = Device("tokenB");
    ASSERT_TRUE(SignIn(b));

    auto [openA, gameA] = Open(a);
    auto [openB, gameB] = Open(b);
    ASSERT_EQ(openA, RequestStatus::Success);
    ASSERT_EQ(openB, RequestStatus::Success);
    EXPECT_TRUE(gameA.Open);
    // Both snapshots start from one version, which is what makes the second commit below a
    // conflict.
    EXPECT_EQ(gameA.Version, gameB.Version);

    // The zero and the 255 show that the data travels as raw bytes, neither cut at a zero nor
    // taken for text.
    auto [stoodA, afterA] = Commit(a, gameA, 100, {'A', 0, 255});
    EXPECT_EQ(stoodA, RequestStatus::Success);
    EXPECT_EQ(afterA.Version, gameA.Version + 1);
    EXPECT_FALSE(afterA.Open) << "a commit closes its snapshot";

    // This snapshot is a version behind after A's commit, so the played time decides: 40 s against
    // 100 s loses. The losing commit makes no new version.
    auto [lostB, afterB] = Commit(b, gameB, 40, {'B'});
    EXPECT_EQ(lostB, RequestStatus::Superseded) << "less played time after another commit";
    EXPECT_EQ(afterB.Version, afterA.Version) << "the answer is the data that stands";
    EXPECT_EQ(afterB.PlayedSeconds, 100);

    // The game is opened again because the commit closed the earlier snapshot, even though it
    // lost.
    auto [reopened, gameB2] = Open(b);
    ASSERT_EQ(reopened, RequestStatus::Success);
    EXPECT_EQ(Read(b, gameB2), (Bytes{'A', 0, 255}));

    // A stale snapshot with more played time wins its conflict.
    auto [wonA, wonGame] = Commit(a, gameA, 500, {'C'});
    // gameA still has the version from before the first commit, but its 500 s beat the 100 s that
    // stand.
    EXPECT_EQ(wonA, RequestStatus::Success);
    auto [last, lastGame] = Open(b);
    EXPECT_EQ(lastGame.PlayedSeconds, 500);
    EXPECT_EQ(Read(b, lastGame), Bytes{'C'});
}

// Higher scores are better. Each player posts a best and then half of it, for example 3000 and
// then 1500, and only the best may appear. The bests are posted out of order so that the board's
// own sorting is what is tested.
TEST_F(HttpServicesTest, TheBoardShowsEveryPlayersBestInOrderAndTheOwnRank) {
    const std::vector<int64_t> bests = {3000, 1000, 2000};
    std::vector<HttpServices*> players;
    for (std::size_t i = 0; i < bests.size(); ++i) {
        players.push_back(&Device("token" + std::to_string(i)));
        ASSERT_TRUE(SignIn(*players.back()));
        ASSERT_TRUE(PostScore(*players.back(), bests[i]));
        ASSERT_TRUE(PostScore(*players.back(), bests[i] / 2)) << "a worse score keeps the best";
    }
    BoardView board = ShownBoard(*players[1]);
    ASSERT_TRUE(board.Mine);
    EXPECT_EQ(board.Mine->Score, 1000);
    // Gathers only the scores posted here, in the board's order, because the shared server may
    // also hold players from other tests.
    std::vector<int64_t> ours;
    int64_t lastRank = 0, lastScore = INT64_MAX, mineRank = 0;
    for (const BoardPlace& place : board.Top) {
        EXPECT_LE(place.Score, lastScore) << "best first";
        // The rank may stay the same from one place to the next, as for a tie, but must not go
        // down.
        EXPECT_GT(place.Rank, lastRank - 1);
        lastRank = place.Rank;
        lastScore = place.Score;
        if (place.Player == board.Mine->Player) mineRank = place.Rank;
        for (int64_t best : bests) {
            if (place.Score == best) ours.push_back(best);
        }
    }
    EXPECT_EQ(ours, (std::vector<int64_t>{3000, 2000, 1000}));
    // The rank found in the list by player id must agree with the one the server gives separately.
    // mineRank stays 0 if the player is not among the places returned.
    EXPECT_EQ(mineRank, board.Mine->Rank);
    EXPECT_GT(board.Mine->Player, 0);
}

// The screen over a world: every player's row names them, and a player below the rows shown
// takes the last one with their own rank.
TEST_F(HttpServicesTest, TheBoardScreenNamesThePlayersAndShowsARankBelowTheTop) {
    // One more than the board's ten rows, so the last player cannot be among them whatever else
    // the server holds.
    constexpr int Ahead = 11;
    for (int i = 0; i < Ahead; ++i) {
        HttpServices& other = Device("ahead" + std::to_string(i));
        ASSERT_TRUE(SignIn(other));
        // Scores are in tenths of a second: the best, 900010, is shown as 90,001.0 s, and the 5
        // posted below as 0.5 s.
        ASSERT_TRUE(PostScore(other, 900000 + i));
    }
    HttpServices& me = Device("me");
    ASSERT_TRUE(SignIn(me));
    ASSERT_TRUE(PostScore(me, 5));

    World world;
    ServicesOverlay overlay(world, me);
    world.AddSystem(&overlay);
    world.AddSystem(&queue);
    // Gives a row's text, or a marker with the path when the row is not there, so that a failed
    // check says which row was looked for.
    auto text = [&](const std::string& path) {
        SceneObject* o = world.Find("Services/Panel/" + path);
        Text* t = o ? o->Get<Text>() : nullptr;
        return t ? t->Value() : "<none at " + path + ">";
    };
    me.ShowLeaderboardsScreen();
    queue.DeliverAll();
    world.Frame(1.0 / 60);
    world.Frame(1.0 / 60);
    ASSERT_TRUE(overlay.IsOpen());
    // Twelve places are asked for, more than the screen shows; the expected texts are built from
    // this reading because the server chooses the player numbers.
    const BoardView board = me.Board(Ahead + 1);
    ASSERT_TRUE(board.Mine);
    EXPECT_NE(text("Rank 1").find("Player " + std::to_string(board.Top[0].Player) + "   90,001.0 s"), std::string::npos)
        << text("Rank 1");
    EXPECT_NE(text("Rank 9").find("9.   Player"), std::string::npos) << text("Rank 9");
    EXPECT_EQ(world.Find("Services/Panel/Rank 10"), nullptr) << "the last row is the player's own";
    const std::string mine = text("Your Rank");
    EXPECT_NE(
        mine.find(std::to_string(board.Mine->Rank) + ".   Player " + std::to_string(board.Mine->Player) + "   0.5 s"),
        std::string::npos)
        << mine;
    EXPECT_NE(mine.find("your best"), std::string::npos) << mine;
    // At least eleven players are ahead; other tests may have left more, so the exact rank is not
    // fixed.
    EXPECT_GE(board.Mine->Rank, Ahead + 1);
    overlay.Close();
    world.Frame(1.0 / 60);
    // The overlay is declared after the world and so is destroyed before it; taking it out first
    // leaves the world no pointer to a dead system.
    world.RemoveSystem(&overlay);
    world.RemoveSystem(&queue);
}

// The devices screen of a signed-in player on the reference phone, before and after it shows a
// code: its keys and buttons are a thumb's height, and none overlaps another.
TEST_F(HttpServicesTest, TheDevicesScreenIsMadeForThumbs) {
    HttpServices& me = Device("me");
    ASSERT_TRUE(SignIn(me));
    // Set before the world and its interface are made, so that they are laid out for this screen
    // from the first frame.
    ScreenShape::SetCurrent(ScreenShape::ForOutput(2532, 1170));
    World world;
    UiSystem ui;
    ServicesOverlay overlay(world, me);
    world.AddSystem(&overlay);
    world.AddSystem(&ui);
    world.AddSystem(&queue);
    // Frames and deliveries alternate, so a request started by one frame can be answered and its
    // result shown by the next.
    auto frames = [&] {
        for (int i = 0; i < 3; ++i) {
            world.Frame(1.0 / 60);
            queue.DeliverAll();
        }
    };
    // Taps the middle of an object, with one frame between down and up so that the interface sees
    // the finger land before it lifts.
    auto press = [&](const std::string& path) {
        SceneObject* o = world.Find(path);
        ASSERT_NE(o, nullptr) << path;
        world.GetInput().FingerDown(1, o->Get<RectTransform>()->WorldRect().Center());
        world.Frame(1.0 / 60);
        world.GetInput().FingerUp(1);
        frames();
    };
    me.ShowLeaderboardsScreen();
    queue.DeliverAll();
    frames();
    press("Services/Devices");
    ASSERT_NE(world.Find("Services/Panel/Key 5"), nullptr) << "the keypad shows";
    // The result must be above zero, so a screen on which nothing was measured does not pass.
    EXPECT_GT(uitest::ExpectThumbSized("devices"), 0u);
    press("Services/Panel/Show Code");
    ASSERT_NE(world.Find("Services/Panel/Code"), nullptr) << "the code came";
    EXPECT_GT(uitest::ExpectThumbSized("devices with a code"), 0u);
    overlay.Close();
    world.Frame(1.0 / 60);
    world.RemoveSystem(&overlay);
    world.RemoveSystem(&ui);
    world.RemoveSystem(&queue);
    // The shape is set for the whole process and would otherwise carry over into later tests.
    ScreenShape::SetCurrent(ScreenShape::ForOutput(1920, 1080));
}

// As with the local provider offline: the sign-in fails, so the game keeps every change in its
// local file; nothing else is asked of a server that is not there.
TEST_F(HttpServicesTest, AServerOutOfReachFailsTheSignInAndEveryRequest) {
    HttpServices& device = Device("token", ClosedLoopbackPort());
    EXPECT_FALSE(SignIn(device));
    EXPECT_FALSE(device.IsSignedIn());
    // No token is written without an answer from the server, so the next start tries to sign up
    // again.
    EXPECT_FALSE(fs::exists(dir / "token"));
    // These calls come after a failed sign-in; each must end as a failure, and the board stays
    // empty instead of showing made-up places.
    EXPECT_EQ(std::get<0>(Open(device)), RequestStatus::Failure);
    EXPECT_FALSE(PostScore(device, 10));
    EXPECT_TRUE(device.Board(10).Top.empty());
}

}  // namespace
}  // namespace hd
