/*
 * Reads regular files through a descriptor and writes through an AfxSaveFile, so a target changes
 * only when Close commits. Open first abandons whatever was open and then sets up one of the two,
 * so the descriptor and the writer are not both in use. Open reports a failure through its return
 * value and the optional exception object, while Read, Write and Close throw. A write has to end
 * with Close; Abort and the destructor drop it.
 */
#include "CFile.h"

#include "AfxPath.h"
#include "AfxSaveFile.h"
#include "CStringQt.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct CFile::Impl {
    int fd = -1;                        // reading
    std::unique_ptr<AfxSaveFile> writer; // writing
    // Bytes the writer has accepted since Open. GetLength answers from this count, as the target
    // does not hold the new content yet.
    ULONGLONG written = 0;
};

namespace {

// Why making or writing the temporary file, or putting it in place, failed.
CFileException::Cause causeOfSaveError(int error)
{
    // ENOENT means something else here than in OsErrorToException: Open has already accepted a
    // target that does not exist, so the message must speak of the path and not of a missing file.
    switch (error) {
    case EIO:
        return CFileException::ioError;
    case ENOENT: // the folder is gone
        return CFileException::badPath;
    default:
        return CFileException::OsErrorToException(error);
    }
}

void fill(CFileException* pError, CFileException::Cause cause, const CString& name, int osError = 0)
{
    // A null pError means that the caller is content with the FALSE from Open.
    if (pError)
        *pError = CFileException(cause, name, osError);
}

} // namespace

CFileException::Cause CFileException::OsErrorToException(int osError)
{
    switch (osError) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case EACCES:
    case EPERM:
        return accessDenied;
    case EROFS:
        return readOnlyDisk;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EISDIR:
        return notRegularFile;
    case ENOSPC:
        return diskFull;
    case EDQUOT:
        return quotaExceeded;
    case EBUSY:
    case ETXTBSY:
        return sharingViolation;
    case EIO:
        return ioError;
    default:
        // The number itself travels in m_lOsError, so GetErrorMessage can still show an error that
        // has no case here.
        return genericException;
    }
}

CString CFileException::GetErrorMessage() const
{
    switch (m_cause) {
    case none:
        return CString(u"没有错误。");
    case fileNotFound:
        return CString(u"找不到该文件。");
    case badPath:
        return CString(u"路径无效或其中的文件夹不存在。");
    case accessDenied:
        return CString(u"拒绝访问：没有权限。");
    case notRegularFile:
        return CString(u"这不是普通文件（可能是文件夹、管道或设备）。");
    case diskFull:
        return CString(u"磁盘已满。");
    case ioError:
        return CString(u"读写时发生错误。");
    case sharingViolation:
        return CString(u"该文件正被使用。");
    case quotaExceeded:
        return CString(u"超出了磁盘配额。");
    case readOnlyDisk:
        return CString(u"磁盘是只读的。");
    case genericException:
    default:
        break;
    }
    // Zero means that no system error was recorded, as when Read is called without an open file,
    // so there is no number to show.
    if (m_lOsError == 0)
        return CString(u"发生了未知错误。");
    // The number lets a reader look the error up.
    return FromQString(QStringLiteral("发生了未知错误（系统错误 %1）。").arg(m_lOsError));
}

CFile::CFile() : m_impl(std::make_unique<Impl>()) {}

CFile::~CFile()
{
    // Close would put unfinished content in place and may throw, neither of which a destructor
    // should do.
    Abort();
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    Abort();
    m_strFileName = CString(lpszFileName);
    // Resets an exception object that the caller uses again, so an earlier cause does not survive
    // a successful open.
    fill(pError, CFileException::none, m_strFileName);
    if (m_strFileName.IsEmpty()) {
        fill(pError, CFileException::badPath, m_strFileName);
        return FALSE;
    }
    const std::string native = AfxPathToNative(m_strFileName);

    // modeRead is 0, so reading is recognised by the absence of both write bits: modeRead with
    // shareDenyWrite is 0x0020 and enters here, modeCreate with modeReadWrite is 0x1002 and does
    // not.
    if ((nOpenFlags & (modeWrite | modeReadWrite)) == 0) {
        // Non-blocking, so a pipe without a writer cannot hang the open; then
        // the descriptor itself is checked, so nothing can be swapped in between.
        int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            // Copied at once, because later calls, such as those that build the exception, may
            // change errno.
            const int error = errno;
            fill(pError, CFileException::OsErrorToException(error), m_strFileName, error);
            return FALSE;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            fill(pError, CFileException::notRegularFile, m_strFileName);
            return FALSE;
        }
        // Non-blocking mode was wanted only for the open; the reads that follow use an ordinary
        // blocking descriptor.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        m_impl->fd = fd;
        return TRUE;
    }

    struct stat st {};
    // stat follows a symbolic link, so it is the file behind the link that must be regular and
    // writable.
    if (::stat(native.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            fill(pError, CFileException::notRegularFile, m_strFileName);
            return FALSE;
        }
        // A file marked read-only stays as it is, even for a user whom the
        // permission bits do not stop (the file is replaced, not written).
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(native.c_str(), W_OK) != 0) {
            fill(pError, CFileException::accessDenied, m_strFileName, EACCES);
            return FALSE;
        }
    } else if (errno != ENOENT || !(nOpenFlags & modeCreate)) {
        // Either the target is missing and modeCreate was not given, or stat failed for another
        // reason, such as a folder that may not be searched.
        const int error = errno;
        fill(pError, CFileException::OsErrorToException(error), m_strFileName, error);
        return FALSE;
    }
    auto writer = std::make_unique<AfxSaveFile>();
    if (!writer->Open(native)) {
        const int error = errno;
        fill(pError, causeOfSaveError(error), m_strFileName, error);
        return FALSE;
    }
    // Handed over only once it has opened, so after a failed Open the object counts as closed.
    m_impl->writer = std::move(writer);
    m_impl->written = 0;
    return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (m_impl->fd < 0)
        throw CFileException(CFileException::genericException, m_strFileName);
    size_t done = 0;
    char* out = static_cast<char*>(lpBuf);
    // One read may deliver less than was asked, so the loop goes on until nCount bytes are in or
    // the file ends. With 10 bytes left and nCount 16 it gets 10, then 0, and returns 10; a short
    // result therefore means the end of the file.
    while (done < nCount) {
        ssize_t n = ::read(m_impl->fd, out + done, nCount - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            throw CFileException(CFileException::ioError, m_strFileName, error);
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    return UINT(done);
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (!m_impl->writer)
        throw CFileException(CFileException::genericException, m_strFileName);
    if (nCount == 0)
        return;
    if (!m_impl->writer->Write(lpBuf, nCount)) {
        const int error = errno;
        throw CFileException(causeOfSaveError(error), m_strFileName, error);
    }
    m_impl->written += nCount;
}

ULONGLONG CFile::GetLength() const
{
    if (m_impl->fd >= 0) {
        struct stat st {};
        return ::fstat(m_impl->fd, &st) == 0 ? ULONGLONG(st.st_size) : 0;
    }
    return m_impl->writer ? m_impl->written : 0;
}

void CFile::Close()
{
    if (m_impl->fd >= 0) {
        ::close(m_impl->fd);
        m_impl->fd = -1;
    }
    if (m_impl->writer) {
        // Taken out of m_impl before the commit. If Commit fails and this throws, the file already
        // counts as closed, and the Abort in the caller's handler finds nothing left to cancel.
        std::unique_ptr<AfxSaveFile> writer = std::move(m_impl->writer);
        if (!writer->Commit()) {
            const int error = errno;
            throw CFileException(causeOfSaveError(error), m_strFileName, error);
        }
    }
}

void CFile::Abort()
{
    if (m_impl->fd >= 0) {
        ::close(m_impl->fd);
        m_impl->fd = -1;
    }
    if (m_impl->writer) {
        m_impl->writer->Cancel();
        m_impl->writer.reset(); // the temporary file goes; the target stays as it was
    }
}

BOOL CFile::IsOpen() const
{
    return m_impl->fd >= 0 || m_impl->writer != nullptr;
}

BOOL CFile::IsWriting() const
{
    return m_impl->writer != nullptr;
}
