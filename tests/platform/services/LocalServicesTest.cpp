// The local provider on a temporary database file: sign-in, reports, saved games, two devices, bad files.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>

#include "platform/services/HttpExchange.h"
#include "platform/services/LocalServices.h"

namespace hd {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Virtual seconds, not real ones. With the fixture's fixed step of 0.25 s an answer falls due on
// the second frame after the call: 0.25, then 0.5.
constexpr double Latency = 0.5;
// Far beyond any answer of a store that is not locked.
constexpr auto AnswerWait = std::chrono::seconds(10);

// Each test gets its own database file and a World whose frames drive the completion queue. The
// helpers turn a callback request into a plain return value: they make the call, run frames until
// the answer arrives and hand it back. Several providers on the same file stand for several
// devices of one account.
class LocalServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed step makes each frame advance the clock by 0.25 s whatever the machine's speed,
        // so the latency can be checked exactly. The queue has to be a system of the world,
        // because the helpers only run frames and never deliver answers themselves.
        world.GameClock().SetFixedStep(0.25);
        world.AddSystem(&queue);
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::erase_if(test, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
        // The process id and the test's name keep tests that run in parallel out of each other's
        // files. A folder left by an earlier run under the same id is removed first, so each test
        // starts with no database.
        dir = fs::temp_directory_path() / ("hd-services-" + std::to_string(getpid()) + "-" + test);
        fs::remove_all(dir);
        fs::create_directories(dir);
        db = (dir / "account.db").string();
    }
    void TearDown() override {
        // The providers go before their folder, so that no store still has the file open or writes
        // to it while the folder is being deleted.
        providers.clear();
        fs::remove_all(dir);
    }

    // Each call adds one more provider and leaves the earlier ones running. The reference stays
    // valid when the vector grows, since the vector holds pointers, but it dies with
    // providers.clear(). An empty path means the test's shared database; catalogue, boards and
    // configuration are set before Initialise.
    LocalServices& Provider(bool offline = false, bool savedGames = true, std::string path = "") {
        providers.push_back(std::make_unique<LocalServices>(path.empty() ? db : path, queue, Latency, offline));
        LocalServices& s = *providers.back();
        s.SetCatalogue({{"first", "First", "Light a fire"}, {"night", "Night", "Survive a night"}});
        s.SetBoards({{"days", "Days survived"}});
        s.Configure({.SavedGames = savedGames});
        s.Initialise();
        return s;
    }

    // Runs frames until `answered` holds (the store's thread may take a while); false if it never does.
    bool FramesUntil(const std::function<bool()>& answered) {
        // The limit is real time, not a number of frames, because the store works on its own
        // thread while the game clock advances 0.25 s a frame. A frame count would run out sooner
        // on a faster machine.
        const auto giveUp = std::chrono::steady_clock::now() + AnswerWait;
        while (!answered() && std::chrono::steady_clock::now() < giveUp) {
            world.Frame(0);
            // Asking again after the frame skips the sleep once the answer is there; otherwise the
            // millisecond gives the store's thread time to work.
            if (!answered()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return answered();
    }
    // Runs frames until the request answers, and gives what it answered.
    template <class... R, class Call>
    std::tuple<R...> Await(Call call) {
        // Empty until the callback runs, which tells "not answered yet" apart from an answer that
        // happens to be false or empty.
        std::optional<std::tuple<R...>> got;
        call([&](R... r) { got.emplace(std::move(r)...); });
        // An answer must come from a later frame, not from inside the call, so the optional still
        // has to be empty here.
        EXPECT_FALSE(got) << "answered inside the call";
        if (!FramesUntil([&] { return got.has_value(); })) ADD_FAILURE() << "never answered";
        // After a timeout the test has already failed, and the caller gets a value-initialised
        // tuple so that it can go on. SignIn, Unlock and PostScore then return false.
        return got.value_or(std::tuple<R...>{});
    }
    bool SignIn(LocalServices& s) {
        return std::get<0>(Await<bool>([&](auto done) { s.Authenticate(done); }));
    }
    bool Unlock(LocalServices& s, const std::string& id, double percent = 100) {
        return std::get<0>(Await<bool>([&](auto done) { s.ReportAchievement(id, percent, done); }));
    }
    bool PostScore(LocalServices& s, int64_t score, const std::string& board = "days") {
        return std::get<0>(Await<bool>([&](auto done) { s.ReportScore(board, score, done); }));
    }
    // Goes through the same conflict policy in each test: the longer played time wins. The
    // returned snapshot is what a later Read or Commit needs.
    std::tuple<RequestStatus, SavedGame> Open(LocalServices& s, const std::string& name = "slot") {
        return Await<RequestStatus, SavedGame>([&](auto done) {
            s.OpenSavedGame(name, DataSource::CacheOrNetwork, ConflictPolicy::LongestPlayedTime, done);
        });
    }
    std::tuple<RequestStatus, Bytes> Read(LocalServices& s, const SavedGame& game) {
        return Await<RequestStatus, Bytes>([&](auto done) { s.ReadSavedGame(game, done); });
    }
    std::tuple<RequestStatus, SavedGame> Commit(LocalServices& s, const SavedGame& game, double played, Bytes data) {
        return Await<RequestStatus, SavedGame>([&](auto done) { s.CommitSavedGame(game, {played}, data, done); });
    }
    // Opens, commits and answers the commit's result.
    std::tuple<RequestStatus, SavedGame> Save(LocalServices& s, double played, Bytes data) {
        // The open's status is not looked at; if the open fails, its snapshot goes into the commit
        // as it is, and the commit's status shows the outcome. Opening right before the commit
        // means the data replaces what stands now.
        return Commit(s, std::get<1>(Open(s)), played, std::move(data));
    }
    // Both statuses are dropped, so an empty result may mean empty data or a failed read. Tests
    // that must tell these apart call Read and check its status.
    Bytes Load(LocalServices& s) { return std::get<1>(Read(s, std::get<1>(Open(s)))); }
    // The flags follow the order of the catalogue set in Provider: "first", then "night". So
    // {false, true} means that only "night" is unlocked.
    static std::vector<bool> Unlocked(LocalServices& s) {
        std::vector<bool> flags;
        for (const AchievementState& a : s.Achievements()) flags.push_back(a.Unlocked);
        return flags;
    }

    // Members are destroyed in reverse order, so the providers go first and the queue they hold a
    // reference to goes last.
    CompletionQueue queue;
    World world;
    fs::path dir;
    std::string db;
    std::vector<std::unique_ptr<LocalServices>> providers;
};

TEST_F(LocalServicesTest, SignInCompletesAfterTheLatencyByTheGameClock) {
    LocalServices& s = Provider();
    s.MakeActive();
    EXPECT_EQ(GameServices::Active(), &s);
    std::vector<std::pair<bool, bool>> answers;  // ok, signed in when told
    double answeredAt = 0;
    s.Authenticate([&](bool ok) {
        // Recording the state inside the callback shows that the provider already counts as signed
        // in when it tells the caller. The vector also catches a second answer, which a single
        // flag would hide.
        answers.push_back({ok, s.IsSignedIn()});
        answeredAt = world.GameClock().Time();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the store's work is long done
    world.Frame(0);
    EXPECT_FALSE(s.IsSignedIn()) << "0.25 s of 0.5 s";
    EXPECT_TRUE(answers.empty());
    world.Frame(0);
    EXPECT_TRUE(s.IsSignedIn());
    EXPECT_DOUBLE_EQ(answeredAt, 0.5);
    EXPECT_EQ(answers, (std::vector<std::pair<bool, bool>>{{true, true}}));
    // Destroys the provider behind s, so s must not be used from here on. Active() has to let go
    // of it by itself, as nothing else resets it.
    providers.clear();
    EXPECT_EQ(GameServices::Active(), nullptr) << "a destroyed provider is no longer active";
}

TEST_F(LocalServicesTest, OfflineProviderNeverSignsIn) {
    LocalServices& s = Provider(true);
    EXPECT_FALSE(SignIn(s));
    EXPECT_FALSE(s.IsSignedIn());
    EXPECT_FALSE(Unlock(s, "first"));
    // A second provider, online and on the same file, reads what is stored there. It would show
    // "first" as unlocked if the refused report had been written anyway.
    EXPECT_EQ(Unlocked(Provider()), (std::vector<bool>{false, false}));
}

TEST_F(LocalServicesTest, AchievementReports) {
    struct Case {
        const char* what;
        bool signedIn;
        const char* id;
        double percent;
        bool ok;
        // Expected flags in catalogue order, after the report.
        std::vector<bool> unlocked;
    };
    // A partial report of 99.9 is accepted but unlocks nothing; only the case with 100 sets a
    // flag. An unknown id is refused even when signed in.
    const Case cases[] = {
        {"signed out", false, "first", 100, false, {false, false}},
        {"full", true, "night", 100, true, {false, true}},
        {"partial", true, "night", 99.9, true, {false, false}},
        {"not in the catalogue", true, "nope", 100, false, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty store: without the removal, the "night" unlocked by the
        // second case would still be set in the third, which expects it locked.
        fs::remove(db);
        providers.clear();
        LocalServices& s = Provider();
        if (c.signedIn) {
            ASSERT_TRUE(SignIn(s));
        }
        EXPECT_EQ(Unlock(s, c.id, c.percent), c.ok);
        EXPECT_EQ(Unlocked(s), c.unlocked);
    }
}

TEST_F(LocalServicesTest, UnlockingTwiceSucceedsAndKeepsItUnlocked) {
    LocalServices& s = Provider();
    ASSERT_TRUE(SignIn(s));
    EXPECT_TRUE(Unlock(s, "first"));
    EXPECT_TRUE(Unlock(s, "first"));
    EXPECT_TRUE(Unlock(s, "first", 10)) << "a lower report does not lock it again";
    EXPECT_EQ(Unlocked(s), (std::vector<bool>{true, false}));
    auto states = s.Achievements();
    EXPECT_EQ(states[0].Title, "First");
    EXPECT_EQ(states[1].Description, "Survive a night");
}

TEST_F(LocalServicesTest, ScoresAreStoredPerPostOnlyWhileSignedIn) {
    LocalServices& s = Provider();
    EXPECT_FALSE(PostScore(s, 99)) << "signed out";
    ASSERT_TRUE(SignIn(s));
    // The order is mixed and 30 comes twice on purpose: the store must sort the posts and keep
    // equal ones apart, so the top three are 30, 30, 20 rather than 30, 20, 10.
    for (int64_t score : {30, 10, 30, 20}) EXPECT_TRUE(PostScore(s, score));
    EXPECT_FALSE(PostScore(s, 5, "nope")) << "unknown board";
    std::vector<int64_t> top;
    for (const ScorePost& p : s.TopScores("days", 3)) top.push_back(p.Score);
    EXPECT_EQ(top, (std::vector<int64_t>{30, 30, 20}));
    // Four posts, although six were tried: the one made signed out and the one to the unknown
    // board left nothing here. Asking for more than there are gives what there is.
    EXPECT_EQ(s.TopScores("days", 10).size(), 4u);
    EXPECT_GT(s.TopScores("days", 1)[0].PostedAt, 0);
    EXPECT_EQ(s.BestScore("days"), 30);
    EXPECT_EQ(s.BestScore("nope"), std::nullopt);
}

TEST_F(LocalServicesTest, SavedGameRoundTrip) {
    LocalServices& s = Provider();
    ASSERT_TRUE(SignIn(s));
    auto [opened, fresh] = Open(s);
    EXPECT_EQ(opened, RequestStatus::Success);
    EXPECT_EQ(fresh.Name, "slot");
    // Opening a name that was never saved succeeds with version 0 and no data, so a new player's
    // first load is not an error.
    EXPECT_EQ(fresh.Version, 0);
    EXPECT_TRUE(fresh.Open);
    EXPECT_EQ(Read(s, fresh), std::make_tuple(RequestStatus::Success, Bytes{}));

    // The zero bytes, one of them at the end, would be lost if the data were handled as a
    // zero-terminated string; 255 checks the top of the byte range.
    Bytes data = {0, 1, 2, 255, 0};
    auto [committed, closed] = Commit(s, fresh, 42.5, data);
    EXPECT_EQ(committed, RequestStatus::Success);
    EXPECT_EQ(closed.Version, 1);
    EXPECT_EQ(closed.PlayedSeconds, 42.5);
    EXPECT_FALSE(closed.Open) << "a commit closes the snapshot";
    // A snapshot takes one commit. Using the closed one again is refused, and the open that
    // follows still finds version 1 and 42.5 s, so the refused data {9} was not stored.
    EXPECT_EQ(std::get<0>(Commit(s, closed, 50, {9})), RequestStatus::Failure);

    auto [_, again] = Open(s);
    EXPECT_EQ(again.Version, 1);
    EXPECT_EQ(again.PlayedSeconds, 42.5);
    EXPECT_EQ(Read(s, again), std::make_tuple(RequestStatus::Success, data));
    EXPECT_EQ(std::get<1>(Save(s, 60, {})).Version, 2);
    EXPECT_EQ(Load(s), Bytes{}) << "an empty commit stores empty data";
}

TEST_F(LocalServicesTest, SavedGamesRefusedWithoutSignInOrSetUp) {
    struct Case {
        const char* what;
        bool offline, savedGames, signIn;
    };
    // Each row has a different reason for refusal. The offline row tries to sign in, which fails,
    // so the result of SignIn is not checked in the loop.
    const Case cases[] = {
        {"signed out", false, true, false},
        {"saved games not configured", false, false, true},
        {"offline", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalServices& s = Provider(c.offline, c.savedGames);
        if (c.signIn) SignIn(s);
        // Built by hand and marked open, since Open gives no usable snapshot here. Read and Commit
        // are thus refused for the state of the provider, not for a closed snapshot.
        SavedGame open{"slot", 0, 0, true};
        EXPECT_EQ(std::get<0>(Open(s)), RequestStatus::Failure);
        EXPECT_EQ(std::get<0>(Read(s, open)), RequestStatus::Failure);
        EXPECT_EQ(std::get<0>(Commit(s, open, 10, {1})), RequestStatus::Failure);
    }
    // All the cases shared this one file, so a provider in good order that finds version 0 shows
    // that no refused commit reached it.
    LocalServices& good = Provider();
    ASSERT_TRUE(SignIn(good));
    EXPECT_EQ(std::get<1>(Open(good)).Version, 0) << "nothing was stored";
}

// A commit replaces what its open returned; only a commit in between makes a conflict, which the
// longer played time settles (a tie keeps what stands), and the answer says which data stands.
// Data equal to what stands changes nothing and stands.
TEST_F(LocalServicesTest, CommitReplacesWhatItsOpenReturnedAndAConflictGoesToTheLongerPlay) {
    struct Case {
        const char* what;
        std::optional<double> between;  // played time of another device's commit of {3} after the open
        double played;
        Bytes data;
        RequestStatus status;
        double keptPlayed;
        // The first save makes version 1, and each commit that changes the stored data adds one. A
        // conflict that is won ends at 3 (first save, other device, this commit), one that is lost
        // stays at 2, and a commit of equal data adds nothing.
        int64_t keptVersion;
        Bytes keptData;
    };
    // The base is always {1} with 100 s. Take the stale rows: the other device stores {3} with 120
    // s, then 150 beats 120 and {2} stands, while 120 ties and 110 loses, so {3} stays. In the
    // last row the data is already {3}, so the tie is a success instead of Superseded.
    const Case cases[] = {
        {"fresh, less played time", std::nullopt, 50, {2}, RequestStatus::Success, 50, 2, {2}},
        {"fresh, more played time", std::nullopt, 150, {2}, RequestStatus::Success, 150, 2, {2}},
        {"fresh, the data that stands", std::nullopt, 150, {1}, RequestStatus::Success, 100, 1, {1}},
        {"stale, longer than the other", 120, 150, {2}, RequestStatus::Success, 150, 3, {2}},
        {"stale, as long as the other", 120, 120, {2}, RequestStatus::Superseded, 120, 2, {3}},
        {"stale, shorter than the other", 120, 110, {2}, RequestStatus::Superseded, 120, 2, {3}},
        {"stale, as long, the data that stands", 120, 120, {3}, RequestStatus::Success, 120, 2, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(db);
        providers.clear();
        LocalServices& s = Provider();
        LocalServices& other = Provider();
        ASSERT_TRUE(SignIn(s));
        ASSERT_TRUE(SignIn(other));
        ASSERT_EQ(std::get<1>(Save(s, 100, {1})).Version, 1);
        // Opened before the other device commits, so that the snapshot goes stale in the cases
        // that have a commit in between.
        SavedGame opened = std::get<1>(Open(s));
        if (c.between) {
            ASSERT_EQ(std::get<0>(Save(other, *c.between, {3})), RequestStatus::Success);
        }
        auto [status, kept] = Commit(s, opened, c.played, c.data);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(kept.PlayedSeconds, c.keptPlayed);
        EXPECT_EQ(kept.Version, c.keptVersion);
        // Both devices read the store again, which checks that the answer told the truth about the
        // stored data and that the two agree on it.
        EXPECT_EQ(Load(s), c.keptData);
        EXPECT_EQ(Load(other), c.keptData);
    }
}

TEST_F(LocalServicesTest, TwoDevicesOnOneDatabaseSeeEachOther) {
    LocalServices& phone = Provider();
    LocalServices& tablet = Provider();
    ASSERT_TRUE(SignIn(phone));
    ASSERT_TRUE(SignIn(tablet));

    ASSERT_EQ(std::get<1>(Save(phone, 10, {1, 1})).Version, 1);
    auto [status, seen] = Open(tablet);
    EXPECT_EQ(seen.Version, 1);
    EXPECT_EQ(seen.PlayedSeconds, 10);
    EXPECT_EQ(std::get<1>(Read(tablet, seen)), (Bytes{1, 1}));

    // Both hold version 1; the tablet plays longer and commits first, the phone's stale commit loses.
    SavedGame phoneCopy = std::get<1>(Open(phone));
    ASSERT_EQ(std::get<1>(Commit(tablet, seen, 50, {2})).Version, 2);
    auto [late, kept] = Commit(phone, phoneCopy, 30, {3});
    EXPECT_EQ(late, RequestStatus::Superseded) << "never a success for data that was dropped";
    EXPECT_EQ(kept.Version, 2);
    EXPECT_EQ(kept.PlayedSeconds, 50);
    EXPECT_EQ(Load(phone), Bytes{2});

    EXPECT_TRUE(Unlock(tablet, "night"));
    EXPECT_TRUE(PostScore(phone, 7));
    // The screens read the store again when they open.
    for (LocalServices* device : {&phone, &tablet}) {
        // The count is taken before the screen opens, and the wait is for a higher one. Without
        // the wait the checks below could look at states read before the other device's change.
        uint64_t readings = device->ShownReadings();
        device->ShowLeaderboardsScreen();
        EXPECT_TRUE(FramesUntil([&] { return device->ShownReadings() > readings; }));
    }
    // Each device is asked about what the other one did: the tablet unlocked "night" and the phone
    // posted 7.
    EXPECT_EQ(Unlocked(phone), (std::vector<bool>{false, true}));
    EXPECT_EQ(tablet.BestScore("days"), 7);
}

// One device saving over and over with no latency, its data tagged with `device`: how many
// commits stood, or -1 when one was not answered (a lock held by the other process, given up).
int CommitMany(const std::string& db, uint8_t device, int count) {
    // This runs in both processes, outside the fixture, so it has a queue of its own and no world.
    // With no latency and no frames, the code counts on DeliverAll to have run the callback by the
    // time it returns.
    CompletionQueue queue;
    LocalServices s(db, queue, 0, false);
    s.Configure({.SavedGames = true});
    bool ok = false;
    s.Authenticate([&](bool signedIn) { ok = signedIn; });
    queue.DeliverAll();
    int stood = 0;
    // The loop ends at the first request that fails, so one failure makes the whole result -1
    // instead of just lowering the count.
    for (int i = 0; i < count && ok; ++i) {
        SavedGame game;
        s.OpenSavedGame("slot", DataSource::CacheOrNetwork, ConflictPolicy::LongestPlayedTime,
                        [&](RequestStatus status, SavedGame g) { ok = status == RequestStatus::Success; game = g; });
        queue.DeliverAll();
        // The tag and the counter make each commit's data differ from what stands, since equal
        // data would succeed without making a version. The played time is always 1, so a commit
        // that the other process overtook is a tie and is answered Superseded: still an answer,
        // but not counted as stood.
        s.CommitSavedGame(game, {1}, {device, static_cast<uint8_t>(i)}, [&](RequestStatus status, SavedGame) {
            ok = ok && status != RequestStatus::Failure;
            stood += status == RequestStatus::Success;
        });
        queue.DeliverAll();
    }
    return ok ? stood : -1;
}

TEST_F(LocalServicesTest, TwoProcessesSavingAtOnceBothGetThrough) {
    constexpr int Commits = 100;
    // The fork comes before this test makes a provider, because a child gets only the calling
    // thread, and an SQLite connection must not be carried across a fork.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    int stood = CommitMany(db, child == 0 ? 1 : 2, Commits);
    // The child leaves at once with _exit: a normal return would run the fixture's TearDown and
    // delete the folder under the parent. An exit status holds 8 bits, so 255 stands for -1 and
    // Commits has to stay below 255.
    if (child == 0) _exit(stood >= 0 ? stood : 255);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    const int childStood = WEXITSTATUS(status);
    EXPECT_GE(stood, 0) << "every commit answered";
    // The child's failure arrives as 255, which is above 100, so this one comparison catches it.
    EXPECT_LE(childStood, Commits) << "every commit of the other process answered";
    LocalServices& s = Provider();
    ASSERT_TRUE(SignIn(s));
    // Two processes with, say, 90 and 75 commits that stood must leave version 165. A lower
    // version would mean that a commit reported as a success was lost.
    EXPECT_EQ(std::get<1>(Open(s)).Version, stood + childStood) << "each commit that stood made one version";
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file when
// the function returns.
void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The file is valid SQLite and only its schema version, 2, is the obstacle; WriteStoredGame writes
// 1, which the store accepts.
void MakeNewerSchema(const fs::path& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (2);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A good database whose third page (a table nothing reads at start-up) is overwritten.
void MakeDamaged(const fs::path& path) {
    // The temporary store creates the file and is destroyed at the end of the statement, so the
    // file is closed before its bytes are changed.
    LocalStore(path.string()).Ready();
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char header[18];
    file.read(reinterpret_cast<char*>(header), sizeof header);
    // SQLite keeps the page size in bytes 16 and 17 of the header, high byte first: 0x10 0x00
    // gives 4096. The third page then starts at 2 * 4096 = 8192.
    std::streamoff pageSize = header[16] << 8 | header[17];
    // The seek also does what a file stream requires between reading and writing.
    file.seekp(2 * pageSize);
    file << std::string(64, '\xff');
}

TEST_F(LocalServicesTest, UnusableDatabaseDegradesToOffline) {
    struct Case {
        const char* what;
        // Puts the unusable thing into the test's folder and returns its path; the "missing
        // folder" case only returns a path and creates nothing.
        std::function<fs::path(const fs::path&)> make;
    };
    const Case cases[] = {
        {"not a database", [](const fs::path& d) { WriteFile(d / "bad.db", std::string(8192, 'x')); return d / "bad.db"; }},
        {"a folder", [](const fs::path& d) { fs::create_directory(d / "folder.db"); return d / "folder.db"; }},
        {"missing folder", [](const fs::path& d) { return d / "missing" / "account.db"; }},
        {"damaged pages", [](const fs::path& d) { MakeDamaged(d / "damaged.db"); return d / "damaged.db"; }},
        {"newer schema", [](const fs::path& d) { MakeNewerSchema(d / "newer.db"); return d / "newer.db"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = c.make(dir).string();
        ::testing::internal::CaptureStderr();
        LocalServices& s = Provider(false, true, path);
        EXPECT_FALSE(SignIn(s));
        EXPECT_TRUE(s.Offline());
        EXPECT_FALSE(PostScore(s, 1));
        EXPECT_EQ(std::get<0>(Open(s)), RequestStatus::Failure);
        EXPECT_EQ(Unlocked(s), (std::vector<bool>{false, false}));
        EXPECT_EQ(s.BestScore("days"), std::nullopt);
        std::string log = ::testing::internal::GetCapturedStderr();
        // One line for the whole run, although sign-in, score and open all fail: the player's log
        // is told once, and the line names the file.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(path), std::string::npos) << log;
    }
}

// A saved game as another program may have left it: the schema without its NOT NULLs, any values.
void WriteStoredGame(const fs::path& path, const std::string& data, const std::string& played,
                     const std::string& version) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // The three values are pasted in as SQL expressions, so callers write literals with their own
    // quotes, such as x'7b7d', 'abc', NULL or a call like zeroblob(10). That is how a value of the
    // wrong type gets into a column.
    std::string sql = "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (1);"
                      "CREATE TABLE saved_games (name TEXT PRIMARY KEY, data BLOB, played_seconds REAL, version INTEGER);"
                      "INSERT INTO saved_games VALUES ('slot', " + data + ", " + played + ", " + version + ");";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(LocalServicesTest, HostileStoredValuesAreMadeSafeAndACommitAfterTheOpenReplacesThem) {
    struct Case {
        const char* what;
        std::string data, played, version;
        double openedPlayed;
        Bytes read;
    };
    // x'7b7d' is the two bytes "{}". SQLite keeps 'abc' as text even in a REAL column, and 9e999
    // is too large for a double and becomes infinity. Played times that are no finite,
    // non-negative number open as 0, while the data beside them is still read.
    const Case cases[] = {
        {"played time as text", "x'7b7d'", "'abc'", "1", 0, {'{', '}'}},
        {"infinite played time", "x'7b7d'", "9e999", "1", 0, {'{', '}'}},
        {"negative played time", "x'7b7d'", "-801.5", "1", 0, {'{', '}'}},
        {"no played time", "x'7b7d'", "NULL", "1", 0, {'{', '}'}},
        {"no data", "NULL", "801.5", "1", 801.5, {}},
        {"data as text", "'{\"PlayerMoney\":\"5000\"}'", "801.5", "4", 801.5,
         Bytes{'{', '"', 'P', 'l', 'a', 'y', 'e', 'r', 'M', 'o', 'n', 'e', 'y', '"', ':', '"', '5', '0', '0', '0', '"', '}'}},
        {"version as text", "x'7b7d'", "801.5", "'v'", 801.5, {'{', '}'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(db);
        providers.clear();
        WriteStoredGame(db, c.data, c.played, c.version);
        ::testing::internal::CaptureStderr();
        LocalServices& s = Provider();
        ASSERT_TRUE(SignIn(s));
        auto [status, opened] = Open(s);
        ASSERT_EQ(status, RequestStatus::Success);
        EXPECT_EQ(opened.PlayedSeconds, c.openedPlayed);
        EXPECT_EQ(std::get<1>(Read(s, opened)), c.read);
        // Several rows hold 801.5 s and this commit has only 3. It would lose a conflict, so the
        // success shows that the commit is taken as following its own open, even where the stored
        // version is text.
        auto [committed, kept] = Commit(s, opened, 3, {7});
        EXPECT_EQ(committed, RequestStatus::Success);
        EXPECT_EQ(kept.PlayedSeconds, 3);
        EXPECT_EQ(Load(s), Bytes{7});
        ::testing::internal::GetCapturedStderr();
    }
}

// No saved game larger than the largest answer the game takes is read: such a record would only
// hold up a frame, and is no profile the game could have written.
TEST_F(LocalServicesTest, ASavedGameLargerThanTheAnswerCapIsNotRead) {
    struct Case {
        const char* what;
        std::string data;
        bool read;
    };
    const std::string cap = std::to_string(HttpLimits::MaxAnswerBytes),
                      past = std::to_string(HttpLimits::MaxAnswerBytes + 1);
    // The first two rows sit on either side of the limit: exactly the cap is read, one byte more
    // is not. In the text row, hex gives two '0' characters per byte and replace turns each pair
    // into one 'x', so the text is exactly one byte past the cap.
    const Case cases[] = {
        {"a blob at the cap", "zeroblob(" + cap + ")", true},
        {"a blob past it", "zeroblob(" + past + ")", false},
        {"a blob of 50 MB", "zeroblob(50000000)", false},
        {"text past it", "replace(hex(zeroblob(" + past + ")), '00', 'x')", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(db);
        providers.clear();
        WriteStoredGame(db, c.data, "801.5", "1");
        ::testing::internal::CaptureStderr();
        LocalServices& s = Provider();
        ASSERT_TRUE(SignIn(s));
        auto [status, opened] = Open(s);
        // The open succeeds for the oversized records as well; only the read is refused.
        ASSERT_EQ(status, RequestStatus::Success);
        auto [read, data] = Read(s, opened);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(read, c.read ? RequestStatus::Success : RequestStatus::Failure);
        EXPECT_EQ(data.size(), c.read ? HttpLimits::MaxAnswerBytes : 0u);
        EXPECT_EQ(log.find("it is not read") != std::string::npos, !c.read) << log;
    }
}

// Another connection holding the whole file, as a second program in the middle of a write does.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const std::string& path) {
        sqlite3_open(path.c_str(), &db_);
        // BEGIN EXCLUSIVE takes the lock at once instead of at the first write. Tests check Held()
        // before going on, or they would pass without any lock in place.
        held_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ExclusiveLock() { Release(); }
    bool Held() const { return held_; }
    // May run twice, as the destructor calls it after a test has already done so: the pointer is
    // null by then, the rollback is skipped, and sqlite3_close does nothing with null.
    void Release() {
        if (db_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

TEST_F(LocalServicesTest, ALockAtTheStartIsWaitedOutNotTakenForABrokenFile) {
    // Creates the schema first, so that the lock falls on a good, finished database and the
    // provider has nothing but the lock to wait for.
    LocalStore(db).Ready();
    ExclusiveLock lock(db);
    ASSERT_TRUE(lock.Held());
    // Longer than any busy wait of one call, shorter than the retries.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        lock.Release();
    });
    ::testing::internal::CaptureStderr();
    LocalServices& s = Provider();
    bool signedIn = SignIn(s);
    // The thread uses the lock by reference and must be joined before either is destroyed. No
    // ASSERT stands between its start and this line, because an early return would destroy a
    // running thread and end the program.
    release.join();
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(signedIn);
    EXPECT_FALSE(s.Offline());
    EXPECT_EQ(std::get<0>(Save(s, 1, {1})), RequestStatus::Success);
}

// The longest any frame, with the call made in it, may take while the store is locked.
constexpr double FrameBudgetMs = 50;

TEST_F(LocalServicesTest, ALockedStoreNeverHoldsUpAFrameAndItsCommitFailsTruthfully) {
    LocalServices& s = Provider();
    ASSERT_TRUE(SignIn(s));
    ASSERT_EQ(std::get<0>(Save(s, 5, {1})), RequestStatus::Success);
    SavedGame opened = std::get<1>(Open(s));
    ExclusiveLock lock(db);
    ASSERT_TRUE(lock.Held());

    using Wall = std::chrono::steady_clock;
    double slowestMs = 0;
    // Keeps the slowest single piece of work, not the sum or the average: one long frame is what a
    // player would notice.
    auto timed = [&](const std::function<void()>& work) {
        auto start = Wall::now();
        work();
        slowestMs = std::max(slowestMs, std::chrono::duration<double, std::milli>(Wall::now() - start).count());
    };
    std::optional<RequestStatus> answer;
    std::vector<std::string> order;
    ::testing::internal::CaptureStderr();
    timed([&] {
        s.CommitSavedGame(opened, {9}, {2}, [&](RequestStatus status, SavedGame) {
            answer = status;
            order.push_back("commit");
        });
    });
    // Answered without the store, yet after the commit that was called first.
    timed([&] { s.ReportAchievement("first", 50, [&](bool) { order.push_back("report"); }); });
    const auto giveUp = Wall::now() + AnswerWait;
    // Written out instead of using FramesUntil so that each frame is timed by itself and the sleep
    // between frames stays out of the measurement.
    while (order.size() < 2 && Wall::now() < giveUp) {
        timed([&] { world.Frame(0); });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_LT(slowestMs, FrameBudgetMs);
    // The optional also fails this check when it is empty, so a commit that was never answered
    // does not pass as a failed one.
    EXPECT_EQ(answer, RequestStatus::Failure) << "a commit that never got the file is no success";
    EXPECT_EQ(order, (std::vector<std::string>{"commit", "report"}));
    EXPECT_NE(log.find("stayed locked"), std::string::npos) << log;

    lock.Release();
    // The failed commit of {2} left {1} in place, and the same provider can read and save again
    // once the lock is gone, without a restart.
    EXPECT_EQ(Load(s), Bytes{1});
    EXPECT_EQ(std::get<0>(Save(s, 9, {2})), RequestStatus::Success) << "the store is not given up";
    EXPECT_EQ(Load(s), Bytes{2});
}

TEST_F(LocalServicesTest, ACommitToAStoreDeletedMidRunFails) {
    LocalServices& s = Provider();
    ASSERT_TRUE(SignIn(s));
    ASSERT_EQ(std::get<0>(Save(s, 5, {1})), RequestStatus::Success);
    SavedGame opened = std::get<1>(Open(s));
    // On POSIX systems the open connection keeps working on the file that has lost its name, so a
    // write could seem to succeed and be gone with the process. SQLite notices the missing file
    // and refuses the write as readonly, which is the word looked for in the log.
    fs::remove(db);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(std::get<0>(Commit(s, opened, 9, {2})), RequestStatus::Failure);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("readonly"), std::string::npos) << log;
}

}  // namespace
}  // namespace hd
