#include "AfxPrintFile.h"

#include "CStringQt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kTailSize = 32;

// Creating a file in a folder that is not there is a bad path, not a
// missing file.
CFileException::Cause CauseOfCreate(int error)
{
    return error == ENOENT ? CFileException::badPath : CFileException::OsErrorToException(error);
}

} // namespace

AfxPrintFile::AfxPrintFile(const QString& path) : m_target(path) {}

AfxPrintFile::~AfxPrintFile()
{
    discard();
}

void AfxPrintFile::fail(CFileException::Cause cause, int osError)
{
    if (m_error.m_cause == CFileException::none)
        m_error = CFileException(cause == CFileException::none ? CFileException::genericException : cause,
                                 m_error.m_strFileName, osError);
}

void AfxPrintFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_nativeTemporary.isEmpty())
        ::unlink(m_nativeTemporary.constData());
    m_temporary.clear();
    m_nativeTemporary.clear();
    m_tail.clear();
    QIODevice::close();
}

bool AfxPrintFile::open(OpenMode mode)
{
    discard();
    m_error = CFileException(CFileException::none, FromQString(m_target));
    if (m_target.isEmpty()) {
        fail(CFileException::badPath, 0);
        return false;
    }
    m_nativeTarget = QFile::encodeName(m_target);

    mode_t keptMode = 0;
    bool replacing = false;
    struct stat st {};
    if (::stat(m_nativeTarget.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            fail(CFileException::notRegularFile, EISDIR);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            // A device or a pipe takes the document as it comes. A pipe
            // without a reader answers at once instead of waiting for one.
            const int fd = ::open(m_nativeTarget.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) {
                const int error = errno;
                fail(CFileException::OsErrorToException(error), error);
                return false;
            }
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags >= 0)
                ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            m_fd = fd;
            return QIODevice::open(mode | QIODevice::WriteOnly | QIODevice::Unbuffered);
        }
        // A file marked read-only stays as it is, as when a document is saved.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(m_nativeTarget.constData(), W_OK) != 0) {
            fail(CFileException::accessDenied, EACCES);
            return false;
        }
        // Through a link the file it names is replaced, not the link.
        if (char* real = ::realpath(m_nativeTarget.constData(), nullptr)) {
            m_nativeTarget = QByteArray(real);
            std::free(real);
        }
        keptMode = st.st_mode & 07777;
        replacing = true;
    } else if (errno != ENOENT) {
        const int error = errno;
        fail(CFileException::OsErrorToException(error), error);
        return false;
    }

    const QString target = QFile::decodeName(m_nativeTarget);
    const QFileInfo info(target);
    const QString stem = QStringLiteral(".") + info.fileName().left(100) + QStringLiteral(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = info.dir().filePath(
            stem + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".part"));
        const QByteArray native = QFile::encodeName(name);
        // 0666 less the umask, as any new file gets.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int error = errno;
            if (error == EEXIST)
                continue;
            fail(CauseOfCreate(error), error);
            return false;
        }
        if (replacing)
            ::fchmod(fd, keptMode);
        m_fd = fd;
        m_temporary = name;
        m_nativeTemporary = native;
        return QIODevice::open(mode | QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    fail(CFileException::genericException, EEXIST);
    return false;
}

void AfxPrintFile::close()
{
    QIODevice::close();
}

qint64 AfxPrintFile::readData(char*, qint64)
{
    return -1;
}

qint64 AfxPrintFile::writeData(const char* data, qint64 size)
{
    if (m_fd < 0 || m_error.m_cause != CFileException::none)
        return -1;
    // A pipe whose reader went away answers EPIPE rather than end the program.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    const bool direct = m_temporary.isEmpty();
    if (direct)
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    qint64 done = 0;
    int error = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        done += n;
    }
    if (direct) {
        if (error == EPIPE && !sigismember(&previous, SIGPIPE)) {
            const timespec now{};
            sigtimedwait(&pipeSignal, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    if (error != 0) {
        fail(CFileException::OsErrorToException(error), error);
        return -1;
    }
    m_tail.append(data + std::max<qint64>(0, size - kTailSize), int(std::min<qint64>(size, kTailSize)));
    if (m_tail.size() > kTailSize)
        m_tail.remove(0, m_tail.size() - kTailSize);
    return done;
}

bool AfxPrintFile::commit()
{
    if (m_fd < 0) {
        fail(CFileException::genericException, 0);
        return false;
    }
    // A writer that stopped early leaves a document without its end mark.
    if (!m_tail.contains("%%EOF"))
        fail(CFileException::genericException, 0);
    const bool replacing = !m_temporary.isEmpty();
    if (replacing && m_error.m_cause == CFileException::none && ::fsync(m_fd) != 0 && errno != EINVAL) {
        const int error = errno;
        fail(CFileException::OsErrorToException(error), error);
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        const int error = errno;
        fail(CFileException::OsErrorToException(error), error);
    }
    if (replacing && m_error.m_cause == CFileException::none &&
        ::rename(m_nativeTemporary.constData(), m_nativeTarget.constData()) != 0) {
        const int error = errno;
        fail(CauseOfCreate(error), error);
    }
    if (m_error.m_cause != CFileException::none) {
        discard();
        return false;
    }
    m_temporary.clear();
    m_nativeTemporary.clear();
    QIODevice::close();
    return true;
}

void AfxPrintFile::cancel()
{
    discard();
}
