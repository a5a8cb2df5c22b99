// One process at a time in a data folder. The lock is an flock on the folder itself: the
// kernel drops it when the process ends, however it ends, and a read-only folder can hold it.
#pragma once

#include <string>

namespace hd {

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False with `error` set when another process holds the folder or it cannot be opened.
    bool Take(const std::string& folder, std::string* error = nullptr);

private:
    int fd_ = -1;
};

}  // namespace hd
