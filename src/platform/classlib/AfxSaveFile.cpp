/*
 * Writes new content under a temporary name in the target's own folder, then renames it over the
 * target. Open settles the target and its mode and creates the temporary file, Write appends to
 * it, and Commit syncs, closes and renames. A successful Open sets m_fd and m_temp; Commit clears
 * both whether it succeeds or not, as does Cancel, which the destructor and the next Open also
 * run.
 */
#include "AfxSaveFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // A slash at index 0 is the root itself: "/a" gives "/", "/x/a" gives "/x".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Temporary names differ between the objects of one process; the process id
// sets processes apart.
std::atomic<unsigned> g_serial{0};

} // namespace

AfxSaveFile::~AfxSaveFile()
{
    Cancel();
}

std::string AfxSaveFile::TargetOf(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    // Given null, realpath allocates the result with malloc, hence the free.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (real)
        return real.get();
    // A dangling link: the file it would name.
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0)
        return path;
    target.resize(size_t(n));
    // A relative link counts from its own folder: "/x/l" holding "b" gives "/x/b".
    return target[0] == '/' ? target : folderOf(path) + "/" + target;
}

bool AfxSaveFile::Open(const std::string& path)
{
    Cancel();
    m_target = TargetOf(path);
    struct stat st {};
    m_keepMode = ::stat(m_target.c_str(), &st) == 0;
    m_mode = m_keepMode ? unsigned(st.st_mode & 07777) : 0;
    const std::string folder = folderOf(m_target);
    // Short enough that the temporary name fits in a folder entry.
    const std::string name = nameOf(m_target).substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Same folder as the target, since rename cannot cross file systems.
        std::string temp = folder + "/." + name + "." + std::to_string(::getpid()) + "." +
                           std::to_string(g_serial.fetch_add(1)) + ".tmp";
        // 0666 under the umask, as any new file: Commit gives an existing
        // file's mode back.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_temp = std::move(temp);
            return true;
        }
        // Only a taken name is worth another try, with the next serial number.
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

bool AfxSaveFile::Write(const void* data, size_t size)
{
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take only part of the data; the loop goes on with the rest.
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool AfxSaveFile::Commit()
{
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    // EPERM is tolerated: the content is still saved, under the mode the file was created with.
    bool ok = !m_keepMode || ::fchmod(m_fd, mode_t(m_mode)) == 0 || errno == EPERM;
    // On disk before it replaces anything, so a crash leaves old or new whole.
    ok = ok && ::fsync(m_fd) == 0;
    // Kept now, because close and unlink may overwrite errno.
    int error = ok ? 0 : errno;
    if (::close(m_fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    m_fd = -1;
    if (ok && ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        errno = error;
        return false;
    }
    m_temp.clear();
    // The new content is already in place, so a failure from here on is not reported.
    const int dir = ::open(folderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir); // the rename itself
        ::close(dir);
    }
    return true;
}

void AfxSaveFile::Cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}
