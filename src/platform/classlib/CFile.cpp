#include "CFile.h"

#include "CStringQt.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct CFile::Impl {
    int fd = -1;                        // reading
    std::unique_ptr<QSaveFile> writer;  // writing
    ULONGLONG written = 0;
};

namespace {

CFileException::Cause causeOfSaveError(QFileDevice::FileError error, const QString& path)
{
    switch (error) {
    case QFileDevice::PermissionsError:
        return CFileException::accessDenied;
    case QFileDevice::ResourceError:
        return CFileException::diskFull;
    case QFileDevice::OpenError: {
        QFileInfo folder(QFileInfo(path).absolutePath());
        if (!folder.exists())
            return CFileException::badPath;
        if (!folder.isWritable())
            return CFileException::accessDenied;
        return CFileException::genericException;
    }
    default:
        return CFileException::ioError;
    }
}

void fill(CFileException* pError, CFileException::Cause cause, const CString& name, int osError = 0)
{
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
    if (m_lOsError == 0)
        return CString(u"发生了未知错误。");
    // The number lets a reader look the error up.
    return FromQString(QStringLiteral("发生了未知错误（系统错误 %1）。").arg(m_lOsError));
}

CFile::CFile() : m_impl(std::make_unique<Impl>()) {}

CFile::~CFile()
{
    Abort();
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    Abort();
    m_strFileName = CString(lpszFileName);
    fill(pError, CFileException::none, m_strFileName);
    if (m_strFileName.IsEmpty()) {
        fill(pError, CFileException::badPath, m_strFileName);
        return FALSE;
    }
    const QString path = ToQString(m_strFileName);
    const QByteArray native = QFile::encodeName(path);

    if ((nOpenFlags & (modeWrite | modeReadWrite)) == 0) {
        // Non-blocking, so a pipe without a writer cannot hang the open; then
        // the descriptor itself is checked, so nothing can be swapped in between.
        int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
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
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        m_impl->fd = fd;
        return TRUE;
    }

    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            fill(pError, CFileException::notRegularFile, m_strFileName);
            return FALSE;
        }
        // A file marked read-only stays as it is, even for a user whom the
        // permission bits do not stop (the file is replaced, not written).
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(native.constData(), W_OK) != 0) {
            fill(pError, CFileException::accessDenied, m_strFileName, EACCES);
            return FALSE;
        }
    } else if (errno != ENOENT || !(nOpenFlags & modeCreate)) {
        const int error = errno;
        fill(pError, CFileException::OsErrorToException(error), m_strFileName, error);
        return FALSE;
    }
    auto writer = std::make_unique<QSaveFile>(path);
    if (!writer->open(QIODevice::WriteOnly)) {
        fill(pError, causeOfSaveError(writer->error(), path), m_strFileName);
        return FALSE;
    }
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
    qint64 n = m_impl->writer->write(static_cast<const char*>(lpBuf), qint64(nCount));
    if (n != qint64(nCount))
        throw CFileException(causeOfSaveError(m_impl->writer->error(), m_impl->writer->fileName()),
                             m_strFileName);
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
        std::unique_ptr<QSaveFile> writer = std::move(m_impl->writer);
        if (!writer->commit())
            throw CFileException(causeOfSaveError(writer->error(), writer->fileName()), m_strFileName);
    }
}

void CFile::Abort()
{
    if (m_impl->fd >= 0) {
        ::close(m_impl->fd);
        m_impl->fd = -1;
    }
    if (m_impl->writer) {
        m_impl->writer->cancelWriting();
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
