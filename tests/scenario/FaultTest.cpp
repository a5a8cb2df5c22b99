// Saves that cannot be written, a full disk or a read-only data folder: the files already there
// stay byte for byte, each failed save says so in the trace, and the game plays on.
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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

// The user a root test runs the game as, so that the folder's permissions hold.
constexpr uid_t Nobody = 65534;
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

class FaultTest : public ::testing::TestWithParam<Fault> {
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
            // Root ignores folder permissions: play as nobody, who may still write the trace pipe.
            if (::fchown(STDOUT_FILENO, Nobody, Nobody) != 0 || ::setgroups(0, nullptr) != 0 ||
                ::setresgid(Nobody, Nobody, Nobody) != 0 || ::setresuid(Nobody, Nobody, Nobody) != 0) {
                ::_exit(126);
            }
        }
    }

    void MakeReadOnly() {
        if (::geteuid() == 0) {
            for (const fs::path& p : {data_, other_}) {
                if (::chown(p.c_str(), Nobody, Nobody) != 0) FAIL() << p;
                for (const auto& entry : fs::directory_iterator(p)) {
                    if (::chown(entry.path().c_str(), Nobody, Nobody) != 0) FAIL() << entry.path();
                }
            }
        }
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
    EXPECT_EQ(errors.size(), 2u) << "one for the save after the death, one for the save on quit";
    for (const std::string& what : errors) EXPECT_NE(what.find("profile not saved"), std::string::npos) << what;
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

}  // namespace
}  // namespace hd
