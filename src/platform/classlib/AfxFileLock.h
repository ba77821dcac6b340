// An exclusive lock between processes, held on a lock file. The kernel drops
// the lock of a process that ends, however it ends (kill -9 included), so a
// lock file that a crash left behind holds nothing and is simply taken over.
// The file is removed on release; a process that locked a file just removed
// sees it is no longer the one at the path and tries again.
#pragma once

#include <string>

class AfxFileLock {
public:
    explicit AfxFileLock(std::string path) : m_path(std::move(path)) {}
    ~AfxFileLock() { Unlock(); }
    AfxFileLock(const AfxFileLock&) = delete;
    AfxFileLock& operator=(const AfxFileLock&) = delete;

    // Waits up to timeoutMs for the lock; false (errno set) when it was not
    // had: another process held it all that time, or the file cannot be made.
    bool Lock(int timeoutMs);
    void Unlock();
    bool IsLocked() const { return m_fd >= 0; }

private:
    std::string m_path;
    int m_fd = -1;
};
