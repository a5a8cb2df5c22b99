// POSIX file handling for the data folder: temp file, fsync, rename, fsync of the folder.
#include "platform/storage/FileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

namespace hd {
namespace {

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
    std::string temp = path + ".tmp-XXXXXX";
    // mkstemp makes the file readable by the user only, like the rest of the player's data.
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return Fail(error, "cannot create a temporary file for", path);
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
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return NoData(error, "cannot open", path);
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return NoData(error, "cannot inspect", path);
    if (!S_ISREG(info.st_mode)) {
        if (error) *error = "not a regular file: " + path;
        return std::nullopt;
    }
    if (static_cast<uint64_t>(info.st_size) > maxBytes) {
        if (error) *error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    // What the size said at the start: a file that grows meanwhile is read as it was.
    std::vector<uint8_t> data(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ::read(fd.Get(), data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return NoData(error, "cannot read", path);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return data;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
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
