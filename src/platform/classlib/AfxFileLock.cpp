#include "AfxFileLock.h"

#include <cerrno>
#include <chrono>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

void pause(int ms)
{
    timespec ts{0, long(ms) * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

} // namespace

bool AfxFileLock::Lock(int timeoutMs)
{
    if (m_fd >= 0)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int wait = 1;
    for (;;) {
        const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat held {}, now {};
            if (::fstat(fd, &held) == 0 && ::stat(m_path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
                held.st_ino == now.st_ino) {
                // For whoever looks: the holder.
                const std::string pid = std::to_string(::getpid()) + "\n";
                if (::ftruncate(fd, 0) == 0)
                    [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
                m_fd = fd;
                return true;
            }
            ::close(fd); // removed by its holder meanwhile: a new one stands there
            continue;
        }
        const int error = errno;
        if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) {
            m_fd = fd; // a file system without locks: as good as it gets
            return true;
        }
        ::close(fd);
        if (error != EWOULDBLOCK && error != EINTR) {
            errno = error;
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        pause(wait);
        wait = wait < 16 ? wait * 2 : 16;
    }
}

void AfxFileLock::Unlock()
{
    if (m_fd < 0)
        return;
    ::unlink(m_path.c_str()); // while still held, so no one holds a removed file unaware
    ::close(m_fd);
    m_fd = -1;
}
