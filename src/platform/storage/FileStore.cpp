// POSIX file handling for the data folder: temp file, fsync, rename, fsync of the folder.
#include "platform/storage/FileStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

namespace hd {
namespace {

constexpr std::string_view TemporaryMark = ".tmp-";
// mkstemp's part of the name: six letters or digits.
constexpr std::string_view TemporaryPattern = "XXXXXX";
constexpr std::size_t ReadChunkBytes = 64 * 1024;

// Reads errno before anything else can change it.
bool Fail(std::string* error, const char* what, const std::string& path) {
    int code = errno;
    if (error) *error = std::string(what) + " " + path + ": " + std::strerror(code);
    return false;
}

std::nullopt_t NoData(std::string* error, const char* what, const std::string& path) {
    Fail(error, what, path);
    return std::nullopt;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

std::string FolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Makes a rename durable. Best effort: once the rename is done the new content is what
// everyone sees, so a folder that cannot be synced is no reason to report a failed write.
void SyncFolder(const std::string& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) ::fsync(fd.Get());
}

// Takes ownership of fd; true when every byte is on disk and the file is closed.
bool WriteAndSync(int fd, const std::string& temp, std::span<const uint8_t> bytes, std::string* error) {
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        Fail(error, "cannot open", temp);
        ::close(fd);
        return false;
    }
    bool ok = (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) &&
              std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    if (!ok) Fail(error, "cannot write", temp);
    if (std::fclose(file) != 0 && ok) ok = Fail(error, "cannot close", temp);
    return ok;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string* error) {
    std::string temp = path + std::string(TemporaryMark) + std::string(TemporaryPattern);
    // mkstemp makes the file readable by the user only, like the rest of the player's data.
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return Fail(error, "cannot create a temporary file for", path);
    // Held until the rename, so that RemoveUnheldTemporaries leaves this file alone.
    FileDescriptor held(::dup(fd));
    if (held.Get() >= 0) ::flock(held.Get(), LOCK_EX);
    if (!WriteAndSync(fd, temp, bytes, error)) {
        ::unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        Fail(error, "cannot replace", path);
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(FolderOf(path));
    return true;
}

std::optional<std::vector<uint8_t>> ReadFileLimited(const std::string& path, std::size_t maxBytes, std::string* error) {
    // Non-blocking, so that a FIFO is refused below rather than waited on.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) return NoData(error, "cannot open", path);
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return NoData(error, "cannot inspect", path);
    if (!S_ISREG(info.st_mode)) {
        if (error) *error = "not a regular file: " + path;
        return std::nullopt;
    }
    auto tooLarge = [&] {
        if (error) *error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    };
    if (static_cast<uint64_t>(info.st_size) > maxBytes) return tooLarge();
    // Up to the end rather than the size that was stated: files such as those of /proc state 0.
    std::vector<uint8_t> data;
    data.reserve(static_cast<std::size_t>(info.st_size));
    std::vector<uint8_t> chunk(ReadChunkBytes);
    for (;;) {
        ssize_t n = ::read(fd.Get(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return NoData(error, "cannot read", path);
        if (n == 0) break;
        if (static_cast<std::size_t>(n) > maxBytes - data.size()) return tooLarge();
        data.insert(data.end(), chunk.begin(), chunk.begin() + n);
    }
    return data;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

namespace {

bool IsTemporaryName(const std::string& name) {
    const std::size_t tail = TemporaryMark.size() + TemporaryPattern.size();
    if (name.size() <= tail || name.compare(name.size() - tail, TemporaryMark.size(), TemporaryMark) != 0) return false;
    return std::all_of(name.end() - static_cast<std::ptrdiff_t>(TemporaryPattern.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

void RemoveUnheldTemporaries(const std::string& folder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!IsTemporaryName(name)) continue;
        std::string path = it->path().string();
        FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
        if (fd.Get() < 0 || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;
        // Still the file that was locked: a writer may have renamed it away meanwhile.
        struct stat opened {}, named {};
        if (::fstat(fd.Get(), &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
            opened.st_dev == named.st_dev) {
            ::unlink(path.c_str());
        }
    }
}

bool MoveAside(const std::string& path, const std::string& suffix, std::string* error) {
    std::string target = path + suffix;
    if (std::rename(path.c_str(), target.c_str()) != 0) return Fail(error, "cannot rename", path);
    SyncFolder(FolderOf(path));
    return true;
}

bool CopyFileAtomically(const std::string& from, const std::string& to, std::string* error) {
    auto bytes = ReadFileLimited(from, std::numeric_limits<std::size_t>::max(), error);
    return bytes && WriteFileAtomically(to, *bytes, error);
}

std::string DefaultDataFolder() {
    char* pref = SDL_GetPrefPath("Harrowdusk", "Harrowdusk");
    if (!pref) return "./data";
    std::string folder = pref;
    SDL_free(pref);
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

bool EnsureFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

}  // namespace hd
