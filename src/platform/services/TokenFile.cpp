// The token never reaches the log: lines name the file and the reason only.
#include "platform/services/TokenFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "platform/storage/FileStore.h"
#include "platform/trace/Log.h"

namespace hd {
namespace {

// Keeps one token of 64 hex digits in a file. Read returns it, or clears away a file that holds
// none through SetAside and hands back the line that says so. Write replaces the file through a
// temporary one beside it.
constexpr std::size_t TokenDigits = 64;
// Anything longer than a token and its line end is not one.
constexpr std::size_t ReadLimit = 128;
constexpr mode_t OwnerOnly = 0600;
// Refused tokens kept beside the file; past that many a refused one is removed instead.
constexpr int MaxSetAside = 100;

bool WriteAll(int fd, const std::string& text) {
    // write may take fewer bytes than offered, so each turn goes on from where the last one
    // stopped.
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool TokenFile::WellFormed(const std::string& token) {
    return token.size() == TokenDigits &&
           std::ranges::all_of(token, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

TokenFile::Reading TokenFile::Read() const {
    // A missing file is no error: both fields stay empty and nothing is set aside.
    if (!FileExists(path_)) return {};
    std::string error;
    std::optional<std::vector<uint8_t>> bytes = ReadFileLimited(path_, ReadLimit, &error);
    if (!bytes) return {std::nullopt, SetAside("it cannot be read as a token (" + error + ")")};
    std::string text(bytes->begin(), bytes->end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (WellFormed(text)) return {text, ""};
    return {std::nullopt, SetAside("it holds no well-formed token")};
}

bool TokenFile::Write(const std::string& token) const {
    const std::string temporary = path_ + ".new";
    ::unlink(temporary.c_str());
    // O_EXCL fails on an existing name, hence the unlink before it; the file is thus new and gets
    // its mode here.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, OwnerOnly);
    if (fd < 0) {
        Log::Error("services: cannot write the token file '" + temporary +
                   "'; the next start signs in as a new player");
        return false;
    }
    // Synced before the rename, so that the final name never stands for content not yet on disk.
    bool ok = WriteAll(fd, token + "\n") && ::fsync(fd) == 0;
    // close comes first in the condition, so that the descriptor is freed after a failed write
    // too.
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path_.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        Log::Error("services: cannot write the token file '" + path_ + "'; the next start signs in as a new player");
    }
    return ok;
}

std::string TokenFile::SetAside(const std::string& why) const {
    for (int n = 1; n <= MaxSetAside; ++n) {
        const std::string aside = path_ + ".refused" + (n == 1 ? "" : "-" + std::to_string(n));
        // A rename would replace an earlier refused file, so taken names are passed over:
        // ".refused", then ".refused-2".
        if (FileExists(aside)) continue;
        std::string error;
        if (MoveAside(path_, aside.substr(path_.size()), &error)) {
            return "services: the token file '" + path_ + "' is set aside as '" + aside + "': " + why;
        }
        // A failed move is not tried under further names; the file is removed instead.
        break;
    }
    ::unlink(path_.c_str());
    return "services: the token file '" + path_ + "' is removed (it cannot be kept beside): " + why;
}

}  // namespace hd
