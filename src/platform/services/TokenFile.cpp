// The token never reaches the log: lines name the file and the reason only.
#include "platform/services/TokenFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "platform/trace/Log.h"

namespace hd {
namespace {

// Keeps one token in a file of its own. Read accepts 64 hex digits with optional line ends and
// moves other content out of the way through SetAside. Write completes a new file beside the old
// one and renames it into place, so a reader finds either the old token or the new one, not a
// part.
constexpr std::size_t TokenDigits = 64;
// Anything longer than a token and its line end is not one.
constexpr std::streamsize ReadLimit = 128;
constexpr mode_t OwnerOnly = 0600;

// One write may take only part of the text, so the loop goes on from where it stopped.
bool WriteAll(int fd, const std::string& text) {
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

std::optional<std::string> TokenFile::Read() const {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(static_cast<std::size_t>(ReadLimit), '\0');
    in.read(text.data(), ReadLimit);
    // A shorter file ends the read early, which is no error here: 64 digits and a newline leave 65
    // characters.
    text.resize(static_cast<std::size_t>(in.gcount()));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (WellFormed(text)) return text;
    SetAside("it holds no well-formed token");
    return std::nullopt;
}

bool TokenFile::Write(const std::string& token) const {
    const std::string temporary = path_ + ".new";
    ::unlink(temporary.c_str());
    // O_EXCL insists on a new file, since an existing one would keep its old permissions.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, OwnerOnly);
    if (fd < 0) {
        Log::Error("services: cannot write the token file '" + temporary +
                   "'; the next start signs in as a new player");
        return false;
    }
    // Synced before the rename, so that the final name does not come to stand for unwritten data.
    bool ok = WriteAll(fd, token + "\n") && ::fsync(fd) == 0;
    // Close comes first in the condition, so the descriptor is released after a failed write too.
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path_.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        Log::Error("services: cannot write the token file '" + path_ + "'; the next start signs in as a new player");
    }
    return ok;
}

void TokenFile::SetAside(const std::string& why) const {
    const std::string aside = path_ + ".refused";
    Log::Error("services: the token file '" + path_ + "' is set aside as '" + aside + "': " + why);
    // If the rename fails the file is deleted, or the next Read would meet the same content.
    if (std::rename(path_.c_str(), aside.c_str()) != 0) ::unlink(path_.c_str());
}

}  // namespace hd
