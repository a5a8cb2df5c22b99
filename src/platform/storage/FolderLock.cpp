/*
 * Holds an exclusive flock for as long as the folder's descriptor stays open: Take opens, locks
 * without waiting and keeps the descriptor in fd_, and the destructor closes it.
 */
#include "platform/storage/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hd {

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool FolderLock::Take(const std::string& folder, std::string* error) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = "cannot open data folder '" + folder + "': " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may change errno.
        int code = errno;
        ::close(fd);
        if (error) {
            *error = code == EWOULDBLOCK ? "data folder '" + folder + "' is in use by another instance of the game"
                                         : "cannot lock data folder '" + folder + "': " + std::strerror(code);
        }
        return false;
    }
    // Reached only with the new lock held, so a failed Take keeps an earlier one.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return true;
}

}  // namespace hd
