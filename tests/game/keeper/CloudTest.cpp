// Saving: the start-up outcomes, the local file's failures, cloud writes and their indicator,
// and later sign-ins.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <thread>

#include "menu/MainMenu.h"
#include "platform/storage/FileStore.h"
#include "platform/ui/Text.h"
#include "profile/GPGSIds.h"
#include "profile/PlayerSaveFormat.h"
#include "profile/SaveAndLoad.h"
#include "game/keeper/KeeperTestKit.h"
#include "support/TestWorld.h"

namespace hd {
namespace {

using Bytes = std::vector<uint8_t>;
using Names = std::vector<std::string>;

// The two amounts differ so that money alone tells whose record was taken. The checks on the
// menu's text spell them out as "111" and "222", so a change here has to be made there too.
constexpr int32_t LocalMoney = 111, CloudMoney = 222;

// Fields not named here keep the defaults of PlayerSave, so two records differ only in these
// three.
PlayerSave Record(int32_t money, float playTime, float best) {
    PlayerSave r;
    r.PlayerMoney = money;
    r.PlayTimeSeconds = playTime;
    r.BestTime = best;
    return r;
}

// Both sides carry a best time: the re-reports must come from the local one only.
PlayerSave LocalRecord(float playTime) { return Record(LocalMoney, playTime, 130); }
PlayerSave CloudRecord(float playTime) { return Record(CloudMoney, playTime, 200); }

// The cloud side holds JSON text, while the local file is written with WritePlayerSaveFile. Bytes
// of one are not comparable with bytes of the other, only the records read from them.
Bytes JsonBytes(const PlayerSave& r) {
    std::string text = WritePlayerSaveJson(r);
    return Bytes(text.begin(), text.end());
}

// Money -1 for data that does not hold a profile.
PlayerSave Committed(const Bytes& data) {
    auto r = ReadPlayerSaveJson(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    return r.value_or(Record(-1, 0, 0));
}

// Built from the world's own dataDir. It does not follow a test that points
// SaveAndLoad::DataFolder somewhere else.
std::string LocalPath(const TestWorld& t) { return (t.dataDir / "HarrowduskSaveTest4.dat").string(); }

// Call it before the menu scene is loaded, since the start-up is what reads the file. A failed
// ASSERT leaves only this helper, and the calling test runs on.
void WriteLocal(const TestWorld& t, const PlayerSave& r) {
    ASSERT_TRUE(WriteFileAtomically(LocalPath(t), WritePlayerSaveFile(r)));
}

// Empty for a missing file.
Bytes FileBytes(const std::string& path) { return ReadFileLimited(path, 1 << 20).value_or(Bytes{}); }

// -1 for a file that does not hold a profile.
int32_t FileMoney(const std::string& path) {
    // A missing file comes through FileBytes as no bytes and so also ends as -1. Tests use that to
    // say "no file was written".
    std::optional<PlayerSave> r = ReadPlayerSaveFile(FileBytes(path));
    return r ? r->PlayerMoney : -1;
}

// Looks at file names in the data folder itself, not in folders below it. The order of the result
// is whatever the directory gives, so callers check the count before they take the first.
std::vector<std::filesystem::path> FilesContaining(const TestWorld& t, const std::string& part) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(t.dataDir)) {
        if (entry.path().filename().string().find(part) != std::string::npos) found.push_back(entry.path());
    }
    return found;
}

// The copies of unreadable cloud records, once `expected` of them are written (they are written
// off the game's thread) or a while has passed.
std::vector<std::filesystem::path> KeptCopies(const TestWorld& t, std::size_t expected) {
    constexpr auto Patience = std::chrono::seconds(10);
    const auto giveUp = std::chrono::steady_clock::now() + Patience;
    std::vector<std::filesystem::path> copies;
    for (;;) {
        copies = FilesContaining(t, "HarrowduskSaveTest4.cloud.corrupt-");
        // A copy still being written carries ".tmp-" in its name. Counting it would end the wait
        // early and hand the caller a partial file.
        std::erase_if(copies, [](const auto& p) { return p.string().find(".tmp-") != std::string::npos; });
        // More copies than expected are returned as well, so callers compare the exact count
        // afterwards. With 0 expected the first look is the answer and nothing is waited for.
        if (copies.size() >= expected || std::chrono::steady_clock::now() >= giveUp) return copies;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Reads what the menu displays, not the profile. The text is refreshed by a load, so it can lag
// behind Profile().Money.
std::string MoneyText(const TestWorld& t) { return t.world.Find("Main Camera")->Get<MainMenu>()->MoneyText->Value(); }

std::string LastSaveTarget(const TestWorld& t) {
    // One entry per traced save, oldest first. "no save" matches neither "cloud" nor "file", so a
    // missing save fails the comparison instead of reading an empty list.
    Names targets = t.Names("save", "target");
    return targets.empty() ? "no save" : targets.back();
}

// An empty object when there was none.
TraceFields LastEvent(const TestWorld& t, const std::string& name) {
    // Walks from the newest event back, so an earlier save of the same world does not answer for
    // the last one.
    for (auto e = t.events.rbegin(); e != t.events.rend(); ++e) {
        if ((*e)["ev"] == name) return *e;
    }
    // An object rather than a null value, so that a caller's value("mirror", false) falls back to
    // false.
    return TraceFields::object();
}

// The lists are compared element by element, so the order in which the profile reports these two
// matters as much as their names.
const Names SurvivalReReports = {GPGSIds::achievement_expert_survivalist, GPGSIds::achievement_survivalist};

// ---- The start-up: every way the sign-in and the first cloud read can end.

enum class Cloud { Record, NoData, Unreadable, OpenFails, ReadFails, SignInFails };

// One row describes what each side holds, how the cloud fails if it does, and everything that must
// follow. The test body derives its expectations from these fields alone, so a new row needs no
// new code.
struct StartUpCase {
    const char* Name;
    std::optional<float> LocalPlay;  // none: no local file
    Cloud Kind;
    // Rows without a readable cloud record pass 0, as no expectation uses the value there.
    float CloudPlay;
    const char* Source;  // of the start-up's load event
    int32_t Money;       // the profile it settles on (0: the defaults)
    bool LocalUploaded;  // re-reports and a cloud write of the local profile
    // Target of a save made after the start has settled. It is "file" when the sign-in, the open
    // or the read failed, and "cloud" otherwise, even if the cloud held nothing or something
    // unreadable.
    const char* NextSave;
};

class StartUpTest : public ::testing::TestWithParam<StartUpCase> {};

// Runs a whole start-up, checks what it settled on, then saves once more to see where later saves
// go. For LocalWins, 800 against 500 gives source "file", money 111, one upload at once, and a
// second commit from the later save.
TEST_P(StartUpTest, SettlesTheProfileAndRevealsTheMenu) {
    const StartUpCase& c = GetParam();
    TestWorld t;
    if (c.LocalPlay) WriteLocal(t, LocalRecord(*c.LocalPlay));
    // Taken before the start so that the failing rows can be compared byte for byte. It is empty
    // when the row has no local file.
    const Bytes localBefore = FileBytes(LocalPath(t));
    // The unreadable record is the beginning of a JSON object cut off inside its first key, as a
    // broken transfer would leave it.
    const Bytes cloudBytes =
        c.Kind == Cloud::Unreadable ? Bytes{'{', '"', 'P', 'l'} : JsonBytes(CloudRecord(c.CloudPlay));
    if (c.Kind != Cloud::NoData) t.services.CloudData = cloudBytes;
    t.services.FailOpen = c.Kind == Cloud::OpenFails;
    t.services.FailRead = c.Kind == Cloud::ReadFails;
    t.services.SignInSucceeds = c.Kind != Cloud::SignInFails;
    // The cloud's data and failures have to be set before this, because the start-up asks for
    // them. The first frame lets it send its request, DeliverAll answers that and what follows
    // from it, and the last frame lets the menu show the result.
    t.world.LoadSceneNow(0);
    t.Frames(1);
    t.services.DeliverAll();
    t.Frames(1);

    EXPECT_TRUE(Shown(t, "Canvas/Main"));
    EXPECT_FALSE(Shown(t, "Canvas/Signing in text") || Shown(t, "Canvas/Signing in zombie"));
    EXPECT_EQ(t.Names("load", "source"), Names{c.Source});
    EXPECT_EQ(t.Profile().Money, c.Money);
    EXPECT_EQ(MoneyText(t), std::to_string(c.Money));
    // A taken cloud record has a best time of 200 and still must report nothing. Only a local
    // profile that goes up reports again.
    EXPECT_EQ(t.services.Achievements, c.LocalUploaded ? SurvivalReReports : Names{});
    ASSERT_EQ(t.services.Commits.size(), c.LocalUploaded ? 1u : 0u);
    if (c.LocalUploaded) {
        EXPECT_EQ(Committed(t.services.Commits[0]).PlayerMoney, LocalMoney);
        // Not an equality, because the time on the clock since the load is added to the play time.
        // Each row with an upload has a local file, so LocalPlay holds a value here.
        EXPECT_GE(Committed(t.services.Commits[0]).PlayTimeSeconds, *c.LocalPlay);
    }
    // The file mirrors the profile the start settled on; only the upload's save is traced.
    EXPECT_EQ(FileMoney(LocalPath(t)), std::string(c.Source) == "none" ? -1 : c.Money);
    EXPECT_EQ(t.Count("save"), c.LocalUploaded ? 1u : 0u);
    const bool cloudWon = std::string(c.Source) == "cloud";
    if (cloudWon) {
        std::optional<PlayerSave> file = ReadPlayerSaveFile(FileBytes(LocalPath(t)));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->PlayTimeSeconds, c.CloudPlay) << "the cloud record as it is, no play time added";
    }
    // In these three kinds the start never got an answer to compare with, so the file must not
    // even be rewritten with equal content. For rows without a file both sides are empty.
    const bool failedBeforeTheRead =
        c.Kind == Cloud::SignInFails || c.Kind == Cloud::OpenFails || c.Kind == Cloud::ReadFails;
    if (failedBeforeTheRead) {
        EXPECT_EQ(FileBytes(LocalPath(t)), localBefore) << "nothing was settled against the cloud";
    }

    auto copies = KeptCopies(t, c.Kind == Cloud::Unreadable ? 1u : 0u);
    ASSERT_EQ(copies.size(), c.Kind == Cloud::Unreadable ? 1u : 0u);
    if (!copies.empty()) {
        // The copy has to be the cloud's bytes as received, not a record parsed and written again,
        // or the damaged data would be lost.
        EXPECT_EQ(FileBytes(copies[0].string()), cloudBytes);
    }

    // 5 is none of the amounts a start can settle on (0, 111, 222), so finding it later proves
    // that this save was the one written.
    t.Profile().Money = 5;
    t.Profile().Save();
    t.services.DeliverAll();
    EXPECT_EQ(LastSaveTarget(t), c.NextSave);
    EXPECT_EQ(FileMoney(LocalPath(t)), 5) << "every save is in the file, signed in or not";
    if (std::string(c.NextSave) == "cloud") {
        // The last commit, since rows with an upload already have the start's own commit in front
        // of it.
        EXPECT_EQ(Committed(t.services.Commits.back()).PlayerMoney, 5);
        EXPECT_TRUE(LastEvent(t, "save").value("mirror", false)) << "the cloud save says the file took it too";
    } else {
        EXPECT_EQ(t.services.Commits.size(), c.LocalUploaded ? 1u : 0u);
    }
}

// The rows fix the rule of the comparison: more play time wins, and a tie goes to the cloud, as
// 500 against 500 does. A play time that is not finite never wins: an infinite or NaN local one
// loses to 500, and an infinite cloud one loses to 800.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpTest,
    ::testing::Values(StartUpCase{"LocalWins", 800, Cloud::Record, 500, "file", LocalMoney, true, "cloud"},
                      StartUpCase{"EqualPlayTime", 500, Cloud::Record, 500, "cloud", CloudMoney, false, "cloud"},
                      StartUpCase{"InfiniteLocalPlayTime", std::numeric_limits<float>::infinity(), Cloud::Record, 500,
                                  "cloud", CloudMoney, false, "cloud"},
                      StartUpCase{"NaNLocalPlayTime", std::numeric_limits<float>::quiet_NaN(), Cloud::Record, 500,
                                  "cloud", CloudMoney, false, "cloud"},
                      StartUpCase{"InfiniteCloudPlayTime", 800, Cloud::Record, std::numeric_limits<float>::infinity(),
                                  "file", LocalMoney, true, "cloud"},
                      StartUpCase{"NoLocalFile", std::nullopt, Cloud::Record, 500, "cloud", CloudMoney, false, "cloud"},
                      StartUpCase{"SignInFails", 800, Cloud::SignInFails, 0, "file", LocalMoney, false, "file"},
                      StartUpCase{"SignInFailsNoFile", std::nullopt, Cloud::SignInFails, 0, "none", 0, false, "file"},
                      StartUpCase{"OpenFails", 800, Cloud::OpenFails, 0, "file", LocalMoney, false, "file"},
                      StartUpCase{"ReadFails", 800, Cloud::ReadFails, 0, "file", LocalMoney, false, "file"},
                      StartUpCase{"ReadFailsNoFile", std::nullopt, Cloud::ReadFails, 0, "none", 0, false, "file"},
                      StartUpCase{"NoCloudData", 800, Cloud::NoData, 0, "file", LocalMoney, true, "cloud"},
                      StartUpCase{"NoCloudDataNoFile", std::nullopt, Cloud::NoData, 0, "none", 0, false, "cloud"},
                      StartUpCase{"UnreadableCloud", 800, Cloud::Unreadable, 0, "file", LocalMoney, true, "cloud"},
                      StartUpCase{"UnreadableCloudNoFile", std::nullopt, Cloud::Unreadable, 0, "none", 0, false,
                                  "cloud"}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- An unreadable cloud record is read again at every start.

ino_t FileId(const std::filesystem::path& path) {
    struct stat info {};
    // A file replaced through a temporary one normally gets another inode, which shows a rewrite
    // that left the same bytes. 0 stands for a file that is not there.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(CloudTest, AnUnreadableCloudRecordIsKeptOnceHoweverOftenItIsRead) {
    // The process id keeps runs that share the temporary folder apart. What an earlier run with
    // the same id left is removed first, as one stray file would upset the count below.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("harrowdusk-test-" + std::to_string(::getpid()) + "-kept-once");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const Bytes truncated = {'{', '"', 'P', 'l'};
    // Well-formed JSON with a valid PlayerMoney at its end, but with arrays nested 100000 deep. It
    // must count as unreadable and be kept like the truncated one, without the reader failing on
    // the depth.
    const std::string deepText = "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"PlayerMoney\":1}";
    const Bytes deep(deepText.begin(), deepText.end());
    std::map<std::filesystem::path, ino_t> keptAfterFirstStart;
    // The same record twice in a row, then both in turn: a copy must be recognised even when
    // another record was kept after it.
    for (const Bytes* cloud : {&truncated, &truncated, &deep, &truncated, &deep}) {
        TestWorld t;
        // Set once the world exists and before StartMenu, which is when the folder is used.
        SaveAndLoad::DataFolder = folder.string();  // one player's folder over all the starts
        t.services.CloudData = *cloud;
        t.StartMenu(true);
        EXPECT_EQ(t.Names("load", "source"), Names{"none"});
        EXPECT_EQ(t.Count("error"), 1u) << "every start says the cloud record is unreadable";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            // emplace does not replace an entry, so each path keeps the id from when it was first
            // seen. A later rewrite then shows as a different id in the check below.
            keptAfterFirstStart.emplace(entry.path(), FileId(entry.path()));
        }
    }
    // Five starts with two different contents leave two files. As every path is also checked for
    // its name, this shows that no profile file was written either.
    ASSERT_EQ(keptAfterFirstStart.size(), 2u);
    std::vector<Bytes> contents;
    for (const auto& [path, id] : keptAfterFirstStart) {
        EXPECT_NE(path.filename().string().find("HarrowduskSaveTest4.cloud.corrupt-"), std::string::npos) << path;
        EXPECT_EQ(FileId(path), id) << path << " was written again";
        contents.push_back(FileBytes(path.string()));
    }
    // The map is ordered by path, and nothing ties a name to one of the records, so the order is
    // left open. The size check above matters here: this form of is_permutation expects the second
    // range to be as long as the first.
    EXPECT_TRUE(std::is_permutation(contents.begin(), contents.end(), std::vector<Bytes>{truncated, deep}.begin()));
    std::filesystem::remove_all(folder);
}

// A server that takes commits and then serves older data: the file mirrors the change with the
// longer play time, which wins the next start and goes up again.
TEST(CloudTest, AChangeTheServerTookAndThenForgotWinsTheNextStartFromTheFile) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("harrowdusk-test-" + std::to_string(::getpid()) + "-forgetful");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const Bytes old = JsonBytes(CloudRecord(500));
    {
        TestWorld t;
        SaveAndLoad::DataFolder = folder.string();
        t.services.CloudData = old;
        t.StartMenu(true);
        // Moves the play time past the 500 of the old record, to about 505. Without it the next
        // start would see a tie, which the cloud wins, and the 999 would be gone.
        t.RunFor(5);
        t.Profile().Money = 999;
        t.Profile().Save();
        t.services.DeliverAll();
        // The first server has to have confirmed the write, or this would only repeat the case of
        // a failed commit.
        ASSERT_EQ(t.Names("commit", "ok"), Names{"true"});
    }
    // A second world for the next start. The block above has already ended the first one, so only
    // the folder carries anything over, and the services start with no commits.
    TestWorld t;
    SaveAndLoad::DataFolder = folder.string();
    t.services.CloudData = old;
    t.StartMenu(true);
    EXPECT_EQ(t.Names("load", "source"), Names{"file"});
    EXPECT_EQ(t.Profile().Money, 999);
    ASSERT_EQ(t.services.Commits.size(), 1u);
    EXPECT_EQ(Committed(t.services.Commits[0]).PlayerMoney, 999) << "and goes up again";
    std::filesystem::remove_all(folder);
}

TEST(CloudTest, NothingIsSavedWhileTheCloudReadIsOut) {
    TestWorld t;
    WriteLocal(t, LocalRecord(800));
    t.services.CloudData = JsonBytes(CloudRecord(500));
    t.world.LoadSceneNow(0);
    t.Frames(1);
    t.services.DeliverNext();  // signed in; the read is still out
    const Bytes before = FileBytes(LocalPath(t));
    // The profile is not settled yet. A save now would write a record that the answer still on its
    // way may replace.
    t.Profile().Save();
    // The one pending request is the start-up's own, so the save has added none.
    EXPECT_EQ(t.services.Pending(), 1u) << "no cloud write";
    EXPECT_EQ(FileBytes(LocalPath(t)), before);
    EXPECT_EQ(t.Count("save"), 0u);
}

// Answers are delivered one at a time, in the order the requests were made, so the number and
// order of the DeliverNext calls are part of what is tested. One more request during the start
// would shift all the steps after it.
TEST(CloudTest, LocalWinsUploadsAtOnceWithTheSavingIndicatorUntilTheCommit) {
    TestWorld t;
    WriteLocal(t, LocalRecord(800));
    t.services.CloudData = JsonBytes(CloudRecord(500));
    t.world.LoadSceneNow(0);
    t.Frames(1);
    t.services.DeliverNext();  // the sign-in
    t.services.DeliverNext();  // the open for the read
    t.services.DeliverNext();  // the read: the local side has more play time
    t.services.DeliverNext();  // the two survival re-reports
    t.services.DeliverNext();
    EXPECT_EQ(t.services.Achievements, SurvivalReReports);
    EXPECT_EQ(t.Profile().Money, LocalMoney);
    EXPECT_EQ(MoneyText(t), "111");
    EXPECT_TRUE(t.Profile().IsSaving);
    t.services.DeliverNext();  // the open for the write
    t.Frames(90);
    EXPECT_TRUE(SavingShown(t)) << "its own dot ticks keep it up while the commit is out";
    // The open has been answered but nothing is committed yet, which makes the indicator check
    // above one about a write in progress.
    EXPECT_TRUE(t.services.Commits.empty());
    t.services.DeliverNext();  // the commit
    EXPECT_FALSE(SavingShown(t));
    EXPECT_FALSE(t.Profile().IsSaving);
    ASSERT_EQ(t.services.Commits.size(), 1u);
    EXPECT_EQ(Committed(t.services.Commits[0]).PlayerMoney, LocalMoney);
    EXPECT_EQ(t.Names("save", "target"), Names{"cloud"});
    EXPECT_EQ(t.Names("commit", "ok"), Names{"true"});
}

// ---- The local file: what cannot be read is kept aside, what cannot be written leaves the old file.

void WriteGarbage(const TestWorld& t) {
    std::ofstream(LocalPath(t), std::ios::binary | std::ios::trunc) << "not a profile";
}

void ExpectGarbageKeptAside(const TestWorld& t) {
    // ".dat.corrupt-" marks copies of the local file, while unreadable cloud records are kept
    // under ".cloud.corrupt-". Exactly one is expected, so a second copy of the same damage fails
    // too.
    auto aside = FilesContaining(t, "HarrowduskSaveTest4.dat.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(FileBytes(aside[0].string()), (Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'o', 'f', 'i', 'l', 'e'}));
}

class UnreadableFileTest : public ::testing::TestWithParam<bool> {};

TEST_P(UnreadableFileTest, WithNoBackupCountsAsMissingAtTheStartUp) {
    const bool signedIn = GetParam();
    TestWorld t;
    WriteGarbage(t);
    // A play time of 1 is enough: with the file unreadable and no backup there is no local side to
    // beat it.
    t.services.CloudData = JsonBytes(CloudRecord(1));
    t.StartMenu(signedIn);
    EXPECT_EQ(t.Names("load", "source"), Names{signedIn ? "cloud" : "none"});
    EXPECT_EQ(t.Profile().Money, signedIn ? CloudMoney : 0);
    EXPECT_TRUE(t.services.Commits.empty());
    EXPECT_EQ(FileMoney(LocalPath(t)), signedIn ? CloudMoney : -1) << "the file mirrors what was taken";
    ExpectGarbageKeptAside(t);
}

INSTANTIATE_TEST_SUITE_P(SignedInOrOut, UnreadableFileTest, ::testing::Bool());

TEST(LocalFileTest, AFileDamagedDuringThePlayIsKeptAsideBeforeASaveReplacesIt) {
    TestWorld t;
    t.StartMenu(false);
    // Two saves, because the backup takes the file that the next save replaces. After them the
    // file holds 10 in its backup and 15 in itself, and the garbage then overwrites the 15.
    for (int32_t money : {10, 15}) {
        t.Profile().Money = money;
        t.Profile().Save();
    }
    WriteGarbage(t);
    t.Profile().Money = 20;
    t.Profile().Save();
    ExpectGarbageKeptAside(t);
    EXPECT_EQ(FileMoney(LocalPath(t)), 20);
    // The save of 20 rotates nothing, since what it found was unreadable. A 15 here would mean the
    // damage went unnoticed, and -1 that the garbage had replaced the good backup.
    EXPECT_EQ(FileMoney(LocalPath(t) + ".bak"), 10) << "the backup is never replaced by what cannot be read";
}

// Files of this process may not grow past `bytes` while it lives; even root is held to it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lower = saved_;
        // Only the soft limit is lowered. A process without privileges may raise it again up to
        // the hard limit, which the destructor relies on.
        lower.rlim_cur = bytes;
        // The default action of SIGXFSZ ends the process. Ignored, it lets the write fail with an
        // error that the code under test can handle, so it has to be set before the limit is
        // lowered.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        // The reverse order of the constructor: the limit goes back up first, so the signal cannot
        // arrive with its old handler while files are still held small.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int);
};

TEST(LocalFileTest, ASaveThatCannotBeWrittenKeepsTheOldFileAndTheGameGoesOn) {
    TestWorld t;
    t.StartMenu(false);
    t.Profile().Money = 10;
    t.Profile().Save();
    const Bytes before = FileBytes(LocalPath(t));
    t.Profile().Money = 20;
    {
        // 16 bytes are fewer than a profile file needs, so the backup and the profile both fail.
        // The limit holds for the whole process, hence the narrow block around the one save.
        FileSizeLimit limit(16);
        t.Profile().Save();
    }
    EXPECT_EQ(FileBytes(LocalPath(t)), before);
    std::vector<std::string> errors = t.Names("error", "what");
    ASSERT_EQ(errors.size(), 2u) << "neither the backup nor the profile was written, and each says so";
    EXPECT_NE(errors[0].find("no backup of the profile"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("profile not saved"), std::string::npos) << errors[1];
    EXPECT_TRUE(FilesContaining(t, ".tmp").empty()) << "no half-written file is left";
    t.Frames(2);
    EXPECT_EQ(t.Profile().Money, 20);
    // With the limit gone, the same live profile saves normally: the failure has left nothing
    // behind that blocks later saves.
    t.Profile().Save();
    EXPECT_EQ(FileMoney(LocalPath(t)), 20);
}

// ---- Cloud writes after the start-up.

struct WriteCase {
    const char* Name;
    // At most one is set in a row, so each error text belongs to one cause.
    bool FailOpen, FailCommit, Superseded;
    const char* Error;  // what the trace says, none when the commit stood
};

class CloudWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(CloudWriteTest, ShowsTheIndicatorUntilTheWriteEndsAndKeepsAWriteThatDidNotStandInTheFile) {
    const WriteCase& c = GetParam();
    TestWorld t;
    // Equal play times let the cloud record win without an upload. The list of commits is
    // therefore empty when the write under test begins.
    WriteLocal(t, LocalRecord(500));
    t.services.CloudData = JsonBytes(CloudRecord(500));
    t.StartMenu(true);
    // The file as the start left it, mirroring the cloud's 222. The save of 999 must move exactly
    // these bytes into the backup.
    const Bytes before = FileBytes(LocalPath(t));
    // Set only after the start-up, which needs its own open and read to succeed.
    t.services.FailOpen = c.FailOpen;
    t.services.FailCommit = c.FailCommit;
    t.services.SupersedeCommit = c.Superseded;
    t.Profile().Money = 999;
    t.Profile().Save();
    EXPECT_TRUE(t.Profile().IsSaving);
    t.services.DeliverNext();  // the open
    // A failed open ends the write there, so no commit is pending. The other rows have one more
    // answer to come.
    if (!c.FailOpen) {
        t.Frames(40);
        EXPECT_TRUE(SavingShown(t));
        EXPECT_TRUE(t.Profile().IsSaving);
        t.services.DeliverNext();  // the commit
    }
    EXPECT_FALSE(SavingShown(t));
    EXPECT_FALSE(t.Profile().IsSaving);
    const bool stood = c.Error == nullptr;
    EXPECT_EQ(t.services.Commits.size(), stood ? 1u : 0u);
    EXPECT_EQ(t.Names("commit", "ok"), Names{stood ? "true" : "false"});
    EXPECT_EQ(t.Profile().Money, 999) << "the change stays in the live profile for the next save";
    EXPECT_EQ(FileMoney(LocalPath(t)), 999) << "the file mirrors the save, whatever the cloud did";
    EXPECT_EQ(FileBytes(LocalPath(t) + ".bak"), before) << "the backup rotates with every save";
    EXPECT_EQ(t.Names("save", "target"), c.FailOpen ? Names{} : Names{"cloud"}) << "no save event of the mirror's own";
    if (!c.FailOpen) {
        EXPECT_TRUE(LastEvent(t, "save").value("mirror", false));
    }
    Names errors = t.Names("error", "what");
    ASSERT_EQ(errors.size(), stood ? 0u : 1u);
    if (!stood) {
        EXPECT_NE(errors[0].find(c.Error), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("the local file holds the profile"), std::string::npos) << errors[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CloudWriteTest,
                         ::testing::Values(WriteCase{"Commits", false, false, false, nullptr},
                                           WriteCase{"CommitFails", false, true, false, "cloud save failed"},
                                           WriteCase{"OpenFails", true, false, false, "cloud save failed"},
                                           WriteCase{"Superseded", false, false, true, "did not stand"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Going to the background and a quit whose write is still out: no frame may come to finish the
// cloud write, and the file already holds the change, with the play time of the commit.
TEST(CloudTest, TheBackgroundSaveAndAnUnansweredQuitWriteAreInTheLocalFileAtOnce) {
    // Both moments save in the same way. The quit also calls SayUnansweredWrites, which must
    // report the one write still out, hence one error there and none in the background.
    enum class Moment { Background, QuitUnanswered };
    for (Moment moment : {Moment::Background, Moment::QuitUnanswered}) {
        SCOPED_TRACE(moment == Moment::Background ? "background" : "quit");
        TestWorld t;
        t.services.CloudData = JsonBytes(CloudRecord(500));
        t.StartMenu(true);
        // Raises the play time above the cloud's 500, which the last check of the loop depends on.
        t.RunFor(5);
        t.Profile().Money = 777;
        SaveAndLoad::SaveProfile();
        if (moment == Moment::QuitUnanswered) SaveAndLoad::SayUnansweredWrites();
        // Read before any answer is delivered, so the file cannot owe its content to a finished
        // cloud write.
        std::optional<PlayerSave> file = ReadPlayerSaveFile(FileBytes(LocalPath(t)));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->PlayerMoney, 777);
        EXPECT_EQ(t.Count("error"), moment == Moment::Background ? 0u : 1u);
        t.services.DeliverAll();
        ASSERT_EQ(t.services.Commits.size(), 1u) << "the cloud write still goes out";
        // An exact comparison of floats: the file and the commit must carry one and the same play
        // time, not two readings of the clock.
        EXPECT_EQ(Committed(t.services.Commits[0]).PlayTimeSeconds, file->PlayTimeSeconds)
            << "equal play time: next start, a commit that arrived wins the tie with the same profile";
        EXPECT_GT(file->PlayTimeSeconds, 500) << "and if it never arrived, the file wins and goes up";
    }
    TestWorld t;
    t.StartMenu(false);
    SaveAndLoad::SaveProfile();
    EXPECT_EQ(t.Names("save", "target"), Names{"file"}) << "signed out, the file is written once";
}

// Both opens are answered before either commit, so the two writes really overlap. The first commit
// must not clear IsSaving for the second.
TEST(CloudTest, OverlappingSavesBothCommitAndTheIndicatorStaysUntilTheLast) {
    TestWorld t;
    t.StartMenu(true);
    t.Profile().Save();
    t.Profile().Money = 5;
    t.Profile().Save();
    t.services.DeliverNext();  // first open
    t.services.DeliverNext();  // second open
    t.services.DeliverNext();  // first commit
    EXPECT_TRUE(t.Profile().IsSaving);
    t.Frames(40);
    EXPECT_TRUE(SavingShown(t)) << "the second write is still out";
    t.services.DeliverNext();  // second commit
    EXPECT_FALSE(t.Profile().IsSaving);
    EXPECT_FALSE(SavingShown(t));
    ASSERT_EQ(t.services.Commits.size(), 2u);
    // The later save has to be committed last, or the cloud would end with the older money.
    EXPECT_EQ(Committed(t.services.Commits[1]).PlayerMoney, 5);
    EXPECT_EQ(t.Names("commit", "ok"), (Names{"true", "true"}));
}

// ---- A sign-in started after the start-up (the screens' buttons), from a signed-out start.

struct LaterCase {
    const char* Name;
    bool SignInOk;
    std::optional<float> CloudPlay;  // none: no cloud data
    int32_t Money;
    // Never both. With a failed sign-in neither happens, as there is nothing to compare with.
    bool CloudTaken, LiveUploaded;
};

class LaterSignInTest : public ::testing::TestWithParam<LaterCase> {};

TEST_P(LaterSignInTest, ComparesTheCloudWithTheLiveProfile) {
    const LaterCase& c = GetParam();
    TestWorld t;
    WriteLocal(t, LocalRecord(300));
    t.StartMenu(false);
    t.RunFor(20);  // live play time: 300 loaded + 20 on the clock since the start
    t.Profile().Money = 161;  // credited by a run, not saved yet
    // Given only now, after the signed-out start, so the comparison can come from nothing but the
    // later sign-in.
    if (c.CloudPlay) t.services.CloudData = JsonBytes(CloudRecord(*c.CloudPlay));
    t.services.SignInSucceeds = c.SignInOk;
    // The button brings up the sign-in as well as the achievements. The screen is counted before
    // any answer is delivered, so it does not wait for the sign-in.
    t.Press("Canvas/Main/Achievements");
    EXPECT_EQ(t.services.AchievementScreens, 1);
    t.services.DeliverAll();
    t.Frames(1);

    EXPECT_EQ(t.Profile().Money, c.Money);
    // When the live profile wins, the text still shows the 111 loaded from the file although the
    // profile holds 161. The 161 was set directly, without a load.
    EXPECT_EQ(MoneyText(t), c.CloudTaken ? "222" : "111") << "refreshed only by a load";
    if (c.CloudTaken) {
        EXPECT_EQ(FileMoney(LocalPath(t)), CloudMoney) << "the file mirrors the profile taken";
    }
    EXPECT_EQ(t.Names("load", "source"), c.CloudTaken ? (Names{"file", "cloud"}) : Names{"file"});
    ASSERT_EQ(t.services.Commits.size(), c.LiveUploaded ? 1u : 0u);
    if (c.LiveUploaded) {
        EXPECT_EQ(Committed(t.services.Commits[0]).PlayerMoney, 161);
    }
    t.Profile().Save();
    t.services.DeliverAll();
    EXPECT_EQ(LastSaveTarget(t), c.SignInOk ? "cloud" : "file");
}

// The live side stands at about 320 by the time of the sign-in. A cloud record of 1000 beats it,
// and one of 310 does not. 310 lies between the 300 in the file and the 320, so that row fails if
// the time on the clock is left out.
INSTANTIATE_TEST_SUITE_P(Cases, LaterSignInTest,
                         ::testing::Values(LaterCase{"CloudHasMorePlayTime", true, 1000, CloudMoney, true, false},
                                           LaterCase{"LiveHasMoreCountingTheClock", true, 310, 161, false, true},
                                           LaterCase{"NoCloudData", true, std::nullopt, 161, false, true},
                                           LaterCase{"SignInFails", false, 1000, 161, false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace hd
