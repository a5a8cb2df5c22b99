// Saves that cannot be written, a full disk or a read-only data folder: the files already there
// stay byte for byte, each failed save says so in the trace, and the game plays on.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hd {
namespace {

namespace fs = std::filesystem;

enum class Fault { None, DiskFull, ReadOnlyFolder };

// What lets root write into a folder whatever its permissions: the game runs without it, so
// that it is held to them wherever the checkout is (another user could not reach a binary under /root).
constexpr int PermissionOverrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
// A hung start ends in SIGALRM and fails the test instead of hanging it.
constexpr unsigned PlayLimitSeconds = 60;
// Far below one profile file, so that no save can complete.
constexpr rlim_t FullDiskBytes = 64;

const std::string DieRestartQuit = "on load\n0.5 press Canvas/Main/Play\non death\n1.5 press Canvas/DeathButtons/Restart\n"
                                   "on scene\n1.0 quit\n";

struct Outcome {
    int Status = -1;
    std::vector<nlohmann::json> Events;

    std::vector<std::string> Errors() const {
        std::vector<std::string> what;
        for (const auto& e : Events) {
            if (e["ev"] == "error") what.push_back(e["what"]);
        }
        return what;
    }
    std::string Loaded() const {
        for (const auto& e : Events) {
            if (e["ev"] == "load") return e["source"];
        }
        return "no load";
    }
    int Count(const std::string& event) const {
        int n = 0;
        for (const auto& e : Events) n += e["ev"] == event;
        return n;
    }
};

// Runs of the real game on one data folder, with a fault injected into a run.
template <class Param>
class FolderRun : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override {
        fs::remove_all(root_);
        for (const fs::path& dir : {data_, other_}) fs::create_directories(dir);
        std::ofstream(other_ / "script.txt") << DieRestartQuit;
    }
    void TearDown() override {
        fs::permissions(data_, fs::perms::owner_all);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // The game with the script, its trace read from a pipe (which no file-size limit touches).
    Outcome Play(Fault fault) {
        int ends[2];
        if (::pipe(ends) != 0) return {};
        const std::vector<std::string> args{HD_GAME_BINARY, "--headless", "--window", "320x180", "--seed", "1",
                                            "--services", "offline", "--data-dir", data_.string(), "--services-db",
                                            (other_ / "services.sqlite").string(), "--input",
                                            (other_ / "script.txt").string(), "--trace", "/dev/stdout"};
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(ends[1], STDOUT_FILENO);
            ::close(ends[0]);
            ::close(ends[1]);
            ::alarm(PlayLimitSeconds);
            Inject(fault);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(HD_GAME_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(ends[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
        ::close(ends[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        Outcome outcome;
        outcome.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) outcome.Events.push_back(nlohmann::json::parse(line));
        }
        return outcome;
    }

    // In the child, before the game starts.
    static void Inject(Fault fault) {
        if (fault == Fault::DiskFull) {
            // Past the limit a write fails with EFBIG instead of the signal ending the process.
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{FullDiskBytes, FullDiskBytes};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        }
        if (fault == Fault::ReadOnlyFolder && ::geteuid() == 0) {
            // Out of the bounding set, so that the game, root still, does not get them back at exec.
            for (int capability : PermissionOverrides) {
                if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) ::_exit(126);
            }
        }
    }

    void MakeReadOnly() {
        fs::permissions(data_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    }

    std::map<std::string, std::string> DataFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(data_)) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }

    fs::path root_ = fs::temp_directory_path() / ("harrowdusk-fault-" + std::to_string(::getpid()));
    fs::path data_ = root_ / "data";
    fs::path other_ = root_ / "other";
};

class FaultTest : public FolderRun<Fault> {};

TEST_P(FaultTest, ASaveThatCannotBeWrittenKeepsTheFilesAndTheGamePlaysOn) {
    // Two good runs: a profile and its backup.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(Play(Fault::None).Status, 0);
    if (GetParam() == Fault::ReadOnlyFolder) MakeReadOnly();
    const auto before = DataFiles();
    ASSERT_TRUE(before.contains("HarrowduskSaveTest4.dat") && before.contains("HarrowduskSaveTest4.dat.bak"));

    Outcome faulty = Play(GetParam());
    ASSERT_EQ(faulty.Status, 0) << "the game ends normally";
    EXPECT_EQ(faulty.Count("quit"), 1);
    EXPECT_EQ(faulty.Count("death"), 1);
    EXPECT_EQ(faulty.Count("scene"), 3) << "the restart after the failed save still loads the run";
    EXPECT_EQ(faulty.Count("save"), 0);
    std::vector<std::string> errors = faulty.Errors();
    // The save after the death and the save on quit each say that neither the backup nor the profile was written.
    ASSERT_EQ(errors.size(), 4u);
    for (std::size_t i = 0; i < errors.size(); i += 2) {
        EXPECT_NE(errors[i].find("no backup of the profile"), std::string::npos) << errors[i];
        EXPECT_NE(errors[i + 1].find("profile not saved"), std::string::npos) << errors[i + 1];
    }
    EXPECT_EQ(DataFiles(), before) << "nothing in the data folder changed, nothing was left behind";

    fs::permissions(data_, fs::perms::owner_all);
    Outcome after = Play(Fault::None);
    ASSERT_EQ(after.Status, 0);
    EXPECT_EQ(after.Loaded(), "file") << "the next start reads the kept profile";
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::Values(Fault::DiskFull, Fault::ReadOnlyFolder),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             return info.param == Fault::DiskFull ? std::string("DiskFull") : std::string("ReadOnlyFolder");
                         });

// A data folder in an odd state at start-up: what the game reads, and what its trace says.
struct FolderCase {
    std::string Name;
    std::function<void(const fs::path& save)> Prepare;  // given the save file, after two good runs
    Fault During = Fault::None;
    std::string Loaded;
    std::vector<std::string> Says;      // each is in some error event
    std::string NeverSays;              // in no error event
    std::function<void(const fs::path& save)> Check;
};

class DataFolderTest : public FolderRun<FolderCase> {};

void Garble(const fs::path& file) { std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a profile"; }

void MakeFifo(const fs::path& file) {
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file;
}

// The entries whose name holds `mark`, and how many of them are FIFOs.
std::pair<int, int> Marked(const fs::path& folder, const std::string& mark) {
    std::pair<int, int> found{0, 0};
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(mark) == std::string::npos) continue;
        ++found.first;
        found.second += entry.is_fifo();
    }
    return found;
}

TEST_P(DataFolderTest, StartsWithoutHangingAndReportsWhatReallyHappened) {
    const FolderCase& c = GetParam();
    for (int i = 0; i < 2; ++i) ASSERT_EQ(Play(Fault::None).Status, 0);
    const fs::path save = data_ / "HarrowduskSaveTest4.dat";
    c.Prepare(save);
    if (c.During == Fault::ReadOnlyFolder) MakeReadOnly();

    Outcome run = Play(c.During);
    ASSERT_EQ(run.Status, 0) << "the game ends normally, within " << PlayLimitSeconds << " s";
    EXPECT_EQ(run.Loaded(), c.Loaded);
    std::string errors;
    for (const std::string& what : run.Errors()) errors += what + "\n";
    for (const std::string& said : c.Says) EXPECT_NE(errors.find(said), std::string::npos) << said << " in\n" << errors;
    if (!c.NeverSays.empty()) {
        EXPECT_EQ(errors.find(c.NeverSays), std::string::npos) << errors;
    }
    c.Check(save);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolderTest,
    ::testing::Values(
        FolderCase{"FifoAsTheSave", MakeFifo, Fault::None, "file", {"not a regular file", "moved to"}, "",
                   [](const fs::path& save) {
                       EXPECT_EQ(Marked(save.parent_path(), ".corrupt-"), std::make_pair(1, 1)) << "the FIFO is kept aside";
                   }},
        FolderCase{"FifoAsTheBackupOfAnUnreadableSave",
                   [](const fs::path& save) {
                       Garble(save);
                       MakeFifo(save.string() + ".bak");
                   },
                   Fault::None, "none", {"not a regular file"}, "",
                   [](const fs::path& save) {
                       EXPECT_EQ(Marked(save.parent_path(), ".corrupt-"), std::make_pair(2, 1)) << "both kept aside";
                   }},
        FolderCase{"UnreadableSaveInAReadOnlyFolder", Garble, Fault::ReadOnlyFolder, "file",
                   {"left in place: cannot rename"}, "moved to",
                   [](const fs::path& save) {
                       std::ifstream in(save, std::ios::binary);
                       EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a profile");
                       EXPECT_EQ(Marked(save.parent_path(), ".corrupt-").first, 0);
                   }},
        FolderCase{"FolderInPlaceOfTheBackup",
                   [](const fs::path& save) {
                       fs::path backup = save.string() + ".bak";
                       fs::remove(backup);
                       fs::create_directory(backup);
                   },
                   Fault::None, "file", {"no backup of the profile"}, "",
                   [](const fs::path& save) { EXPECT_TRUE(fs::is_directory(save.string() + ".bak")); }}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace hd
