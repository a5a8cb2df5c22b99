// Data-folder files: replacing a file completely or not at all, size-limited reads, moving aside.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/storage/FileStore.h"

namespace hd {
namespace {

namespace fs = std::filesystem;

// Runs the file-storage functions against a real folder that each test gets fresh from mkdtemp and
// that is deleted afterwards. Put makes the starting files without the functions under test, and
// ReadFileLimited then reads back what those functions left. Entries compares the whole sorted
// listing, so a leftover temporary file fails a test even when the target itself is right.
// Failures are provoked through the file system: write permission taken away, a directory in the
// target's place, a lock held on another open file.
std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

class FileStoreTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "hd-filestore-XXXXXX").string();
        // mkdtemp writes the real name over the six X's in place, so it needs the string's own
        // mutable buffer; folder_ takes the name after the call has succeeded.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        // A test may have taken write permission from the folder, and without it remove_all could
        // not delete the entries inside.
        fs::permissions(folder_, fs::perms::owner_all);
        fs::remove_all(folder_);
    }
    std::string Path(const std::string& name) const { return (fs::path(folder_) / name).string(); }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
        // directory_iterator promises no order, so sorting is what lets tests compare against a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    void Put(const std::string& name, std::string_view content) const {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the test goes on.
        std::ofstream(Path(name), std::ios::binary) << content;
    }

    std::string folder_;
};

TEST_F(FileStoreTest, AtomicWriteCreatesAndReplacesLeavingNoTemporaryFile) {
    std::string path = Path("profile.dat");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, Bytes("first"), &error)) << error;
    ASSERT_TRUE(WriteFileAtomically(path, Bytes("second, longer"), &error)) << error;
    EXPECT_EQ(ReadFileLimited(path, 100), Bytes("second, longer"));
    // Empty content is a valid write: the file then reads back as an empty vector, which is
    // distinct from the false result of a failed read.
    ASSERT_TRUE(WriteFileAtomically(path, {}, &error)) << error;
    EXPECT_EQ(ReadFileLimited(path, 100), std::vector<uint8_t>{});
    EXPECT_EQ(Entries(), std::vector<std::string>{"profile.dat"});
}

TEST_F(FileStoreTest, AtomicWriteIntoAReadOnlyFolderLeavesTheOldFile) {
    std::string path = Path("profile.dat");
    Put("profile.dat", "old");
    // Read and execute still allow listing the folder and opening files in it; creating, renaming
    // or deleting entries needs the missing write permission.
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    // Root may write regardless of the permission bits, so the test tries to create a file instead
    // of trusting the mode it has just set.
    if (int fd = ::open(Path("probe").c_str(), O_CREAT | O_WRONLY, 0600); fd >= 0) {
        ::close(fd);
        ::unlink(Path("probe").c_str());
        GTEST_SKIP() << "folder permissions are not enforced for this user (root?)";
    }
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(path, Bytes("new"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFileLimited(path, 100), Bytes("old"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"profile.dat"});
}

TEST_F(FileStoreTest, FailedRenameRemovesTheTemporaryFile) {
    // A folder in the way of the target: the temp file is written, the rename fails.
    fs::create_directories(Path("profile.dat/inside"));
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(Path("profile.dat"), Bytes("new"), &error));
    // The message shows that the failure came at the replacing step, so the clean listing below
    // proves a removal and not merely that no temporary file was made.
    EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
    EXPECT_EQ(Entries(), std::vector<std::string>{"profile.dat"});
    EXPECT_TRUE(fs::is_directory(Path("profile.dat/inside")));
    EXPECT_FALSE(WriteFileAtomically(Path("missing/profile.dat"), Bytes("new"), &error));
}

TEST_F(FileStoreTest, ReadsRefuseFilesOverTheLimitBeforeReadingThem) {
    Put("ten", "0123456789");
    std::string error;
    EXPECT_EQ(ReadFileLimited(Path("ten"), 10, &error), Bytes("0123456789")) << error;
    // The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9.
    EXPECT_FALSE(ReadFileLimited(Path("ten"), 9, &error));
    EXPECT_NE(error.find("larger than 9"), std::string::npos) << error;

    // Sparse, so it costs no disk; reading it would need 64 GiB of memory.
    int fd = ::open(Path("huge").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // The shift is done in off_t because 64 << 30 does not fit in a 32-bit int.
    ASSERT_EQ(::ftruncate(fd, off_t{64} << 30), 0);
    ::close(fd);
    EXPECT_FALSE(ReadFileLimited(Path("huge"), 1 << 20, &error));

    EXPECT_FALSE(ReadFileLimited(Path("absent"), 10, &error));
    EXPECT_FALSE(ReadFileLimited(folder_, 10, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST_F(FileStoreTest, MoveAsideAndCopyKeepTheContent) {
    Put("profile.dat", "broken");
    EXPECT_TRUE(FileExists(Path("profile.dat")));
    ASSERT_TRUE(MoveAside(Path("profile.dat"), ".corrupt-20261223T124501"));
    EXPECT_FALSE(FileExists(Path("profile.dat")));
    EXPECT_EQ(ReadFileLimited(Path("profile.dat.corrupt-20261223T124501"), 100), Bytes("broken"));
    std::string error;
    // The first move took the file away, so this one has no source and must report an error.
    EXPECT_FALSE(MoveAside(Path("profile.dat"), ".again", &error));
    EXPECT_FALSE(error.empty());

    Put("target", "old");
    ASSERT_TRUE(CopyFileAtomically(Path("profile.dat.corrupt-20261223T124501"), Path("target"), &error)) << error;
    EXPECT_EQ(ReadFileLimited(Path("target"), 100), Bytes("broken"));
    // A copy that fails on its source must leave the target as it was, here with the content of
    // the copy before.
    EXPECT_FALSE(CopyFileAtomically(Path("absent"), Path("target")));
    EXPECT_EQ(ReadFileLimited(Path("target"), 100), Bytes("broken"));
}

TEST_F(FileStoreTest, TheSweepRemovesLeftTemporariesOfEveryTargetButNotOnesBeingWrittenNorOthersFiles) {
    Put("profile.dat", "kept");
    Put("profile.dat.tmp-left01", "a killed save");
    Put("profile.dat.bak.tmp-left02", "a killed backup");
    Put("profile.dat.tmp-busy01", "another process writing");
    Put("profile.cloud.corrupt-00ff00ff00ff00ff.tmp-Zq9x0A", "a killed copy of an unreadable record");
    Put("other.dat.tmp-left03", "a killed write of another target");
    // A temporary name ends in ".tmp-" and exactly six letters or digits. These miss it narrowly:
    // "short" has five characters, "left01.txt" runs on after the six, and "le.t01" has six but
    // one is a dot.
    for (const char* others : {"services.sqlite-journal", "services.sqlite-wal", "notes.tmp-short",
                               "notes.tmp-left01.txt", "notes.tmp-le.t01"}) {
        Put(others, "not the writer's");
    }
    // Held as a writer holds its temporary file until the rename: another open file, so the
    // sweep's own attempt to lock it fails as it would across processes.
    int writer = ::open(Path("profile.dat.tmp-busy01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // The lock lasts as long as this open file does, so the descriptor is closed after the sweep
    // and not before.
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    RemoveUnheldTemporaries(folder_);
    ::close(writer);
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"notes.tmp-le.t01", "notes.tmp-left01.txt", "notes.tmp-short", "profile.dat",
                                        "profile.dat.tmp-busy01", "services.sqlite-journal", "services.sqlite-wal"}));
}

TEST_F(FileStoreTest, EnsureFolderCreatesParentsButNotOverAFile) {
    EXPECT_TRUE(EnsureFolder(Path("a/b/c")));
    EXPECT_TRUE(fs::is_directory(Path("a/b/c")));
    // A folder that already exists counts as success, so callers may repeat the call.
    EXPECT_TRUE(EnsureFolder(Path("a/b/c")));
    Put("file", "x");
    EXPECT_FALSE(EnsureFolder(Path("file")));
    EXPECT_FALSE(EnsureFolder(Path("file/sub")));
}

TEST_F(FileStoreTest, DefaultDataFolderIsThePlatformFolderWithoutTrailingSeparator) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied now, because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    // Called while the variable points into the test folder; the old value is put back before the
    // checks, since the environment is shared by the whole process.
    std::string data = DefaultDataFolder();
    if (old) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    // rfind with position 0 can match at the very start and nowhere else, which makes this a
    // prefix test.
    EXPECT_EQ(data.rfind(folder_, 0), 0u) << data;
    EXPECT_NE(data.back(), '/');
    EXPECT_NE(data.find("Harrowdusk"), std::string::npos) << data;
    EXPECT_TRUE(fs::is_directory(data));
}

}  // namespace
}  // namespace hd
