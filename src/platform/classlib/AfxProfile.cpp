/*
 * Finds the user's settings file, reads it into an AfxProfileText and writes changes back. Read()
 * sorts whatever stands at m_path into states, and the other two operations act on that state.
 * Update() reads, changes and replaces the file under one lock, so a change is applied to the
 * present contents and not to an older copy. SetAside() takes the same lock and renames a file
 * that cannot be used, so that a new one can start.
 */
#include "AfxProfile.h"

#include "AfxFileLock.h"
#include "AfxPath.h"
#include "AfxSaveFile.h"
#include "CWinApp.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A relative XDG_CONFIG_HOME is passed over. With HOME=/home/user the result is
// /home/user/.config; the password database helps when HOME is unset or empty.
std::string configFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0])
        return std::string(home) + "/.config";
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return std::string(pw->pw_dir) + "/.config";
    return "/tmp";
}

// Works from the top down by recursion: for /a/b/c where only /a exists, it makes /a/b and then
// /a/b/c. EEXIST counts as success because another process may make the folder between stat() and
// mkdir().
bool makeFolders(const std::string& folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash)))
        return false;
    return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST; // under the umask, as before
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Renames without replacing anything that stands at `to`.
bool renameAside(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EEXIST must reach the caller in errno, since SetAside() then tries the next name. link()
    // reports it in the same way.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename: a second name, then the first goes.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

// Temporary files of writers that died between making and placing them
// (AfxSaveFile's ".<name>.<pid>.<n>.tmp"); called under the lock.
void removeLeftovers(const std::string& target)
{
    // For /c/app.conf the prefix is ".app.conf.", and ".app.conf.812.3.tmp" then yields process
    // 812.
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string prefix = "." + target.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The length test asks for at least one character between prefix and suffix, so the two
        // cannot overlap.
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // Signal 0 merely asks whether the process exists. EPERM means it runs under another user,
        // so its file stays; numbers of 0 or below would address process groups.
        if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

bool writeAll(const std::string& path, const std::string& bytes)
{
    AfxSaveFile file;
    if (!file.Open(path))
        return false;
    if (!file.Write(bytes.data(), bytes.size()))
        return false;
    return file.Commit();
}

} // namespace

AfxProfile::AfxProfile(const CString& registryKey, const CString& appName, std::vector<CString> ownSections)
    : m_ownSections(std::move(ownSections))
{
    // Without a registry key the application name serves twice: "pad" gives pad/pad.conf under the
    // configuration folder.
    const std::string app = AfxPathToNative(appName);
    const std::string org = registryKey.IsEmpty() ? app : AfxPathToNative(registryKey);
    m_path = configFolder() + "/" + org + "/" + app + ".conf";
}

CString AfxProfile::GetPath() const
{
    return AfxPathFromNative(m_path);
}

// Tells whether a file reached through a link looks like this application's: one known section is
// enough, and so is a file with nothing but blank lines and comments.
bool AfxProfile::HoldsOwnSections(const AfxProfileText& text) const
{
    if (text.IsBlank())
        return true;
    for (const CString& section : m_ownSections)
        if (text.HasSection(section))
            return true;
    return false;
}

// The text is emptied first and filled just for the state own, so a caller sees no part of a file
// that was turned down.
AfxProfile::State AfxProfile::Read(AfxProfileText& text) const
{
    text = AfxProfileText();
    struct stat link {};
    // lstat() looks at the link itself, which tells a link to nothing (foreign) from no file at
    // all (absent).
    if (::lstat(m_path.c_str(), &link) != 0)
        return errno == ENOENT ? absent : unreadable;
    const bool throughLink = S_ISLNK(link.st_mode);
    // Non-blocking, so a pipe without a writer cannot hang the start.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ELOOP)
            return throughLink ? foreign : absent; // a link to nothing holds no settings
        return errno == ENXIO ? notRegular : unreadable;
    }
    struct stat st {};
    // Checks the opened descriptor, not the path, so the file that is judged is the one that is
    // read even if the path changes meanwhile.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegular;
    }
    if (size_t(st.st_size) > kMaxSize) {
        ::close(fd);
        return foreign;
    }
    // One byte more than the limit: filling the whole buffer shows that the file is too large,
    // whatever fstat() said before.
    std::string bytes(kMaxSize + 1, '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return unreadable;
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    if (got > kMaxSize)
        return foreign; // it grew while read
    bytes.resize(got);
    AfxProfileText parsed;
    if (!parsed.Parse(bytes))
        return foreign;
    // A link may lead to some other program's INI file, so parsing is not enough there. A file
    // standing at the path itself needs no known section.
    if (throughLink && !HoldsOwnSections(parsed))
        return foreign;
    text = std::move(parsed);
    return own;
}

// The change function runs at most once, under the lock, and not at all when an earlier step
// refuses.
BOOL AfxProfile::Update(const std::function<void(AfxProfileText&)>& change)
{
    if (!makeFolders(folderOf(m_path)))
        return FALSE;
    AfxFileLock lock(m_path + ".lock");
    if (!lock.Lock(kLockTimeoutMs))
        return FALSE;
    AfxProfileText text;
    const State state = Read(text);
    if (state != own && state != absent) {
        // Read() may leave any errno behind, so a refusal sets one that fits the state.
        errno = state == unreadable ? EACCES : EPERM;
        return FALSE;
    }
    const std::string target = AfxSaveFile::TargetOf(m_path);
    struct stat st {};
    // With no file yet, stat() fails and the test is skipped, so a first write goes ahead.
    if (::stat(target.c_str(), &st) == 0 &&
        ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0)) {
        errno = EACCES; // marked read-only: left as it is, even where the folder would allow a replacement
        return FALSE;
    }
    change(text);
    removeLeftovers(target);
    return writeAll(m_path, text.GetBytes()) ? TRUE : FALSE;
}

// TRUE with an empty backup means that nothing was moved: the file is read again under the lock,
// and by then it may be usable or gone.
BOOL AfxProfile::SetAside(CString& backup)
{
    backup.Empty();
    AfxFileLock lock(m_path + ".lock");
    if (!lock.Lock(kLockTimeoutMs))
        return FALSE;
    AfxProfileText text;
    const State state = Read(text);
    if (state == own || state == absent)
        return TRUE;
    if (state == notRegular)
        return FALSE;
    struct stat old {};
    // False for a link: the rename moves the link itself, and its permissions say nothing about
    // the new file.
    const bool regular = ::lstat(m_path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    std::string aside;
    bool moved = false;
    // Tries .bak, .bak2 and so on up to .bak100. A taken name leads to the next; any other error
    // ends the attempt.
    for (int n = 1; n <= 100 && !moved; ++n) {
        aside = m_path + (n == 1 ? std::string(".bak") : ".bak" + std::to_string(n));
        moved = renameAside(m_path, aside);
        if (!moved && errno != EEXIST)
            return FALSE;
    }
    if (!moved)
        return FALSE;
    backup = AfxPathFromNative(aside);
    if (!writeAll(m_path, std::string()))
        return TRUE; // the old file is safe; the next write makes a new one
    // The new file takes over the old permissions, plus reading and writing for the owner: 0440
    // becomes 0640. Without the added bits an unreadable old file would make its successor
    // unreadable too.
    if (regular)
        ::chmod(m_path.c_str(), (old.st_mode & 07777) | S_IRUSR | S_IWUSR);
    return TRUE;
}

AfxProfile AfxGetAppProfile()
{
    CWinApp* app = AfxGetApp();
    // Without a name yet, InitApplication() gets its chance to set one before the path is built
    // from it.
    if (app && !app->m_pszAppName)
        app->InitApplication();
    const CString key(app && app->m_pszRegistryKey ? app->m_pszRegistryKey : u"");
    const CString name(app && app->m_pszAppName ? app->m_pszAppName : u"");
    return AfxProfile(key, name, {CString(u"Recent File List"), CString(u"Settings")});
}
