/*
 * Takes a printed document as a write-only Qt device and delivers it to a path. open() picks one
 * of two outlets: a new or regular file is written as a replacement that commit() puts in place,
 * while a device or pipe gets its bytes at once through m_fd. Writes run through writeData(),
 * which also keeps the last bytes so that commit() can look for the end mark. The first failure is
 * held in m_error, stops later writes and makes commit() fail. The order is open(), the writes,
 * then commit() or cancel().
 */
#include "AfxPrintFile.h"

#include "CStringQt.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mark is 5 bytes long, so up to 27 bytes such as line ends may follow it and it is still
// found.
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

// The first cause stays, since later failures tend to follow from it. A cause of none becomes
// genericException, because none in m_error means that all went well.
void AfxPrintFile::fail(CFileException::Cause cause, int osError)
{
    if (m_error.m_cause == CFileException::none)
        m_error = CFileException(cause == CFileException::none ? CFileException::genericException : cause,
                                 m_error.m_strFileName, osError);
}

// Can be called in any state, even twice: the descriptor is reset once closed. m_error is left
// alone, so the cause can still be read after a failed commit().
void AfxPrintFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_replacement.Cancel();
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
    // stat() follows links, so the tests below judge the file that a link leads to.
    m_nativeTarget = QFile::encodeName(m_target);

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
            // Back to blocking writes: otherwise a full pipe would answer EAGAIN, which
            // writeData() takes for a failure.
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags >= 0)
                ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            m_fd = fd;
            // Unbuffered, so bytes go straight to writeData() and none wait in Qt when commit()
            // checks the tail.
            return QIODevice::open(mode | QIODevice::WriteOnly | QIODevice::Unbuffered);
        }
        // A file marked read-only stays as it is, as when a document is saved.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(m_nativeTarget.constData(), W_OK) != 0) {
            // The mode bits are tested as well because access() grants the superuser writing even
            // where no write bit is set.
            fail(CFileException::accessDenied, EACCES);
            return false;
        }
    } else if (errno != ENOENT) {
        const int error = errno;
        fail(CFileException::OsErrorToException(error), error);
        return false;
    }
    // Through a link the file it names is replaced, not the link; the file
    // keeps its permissions.
    if (!m_replacement.Open(m_nativeTarget.toStdString())) {
        const int error = errno;
        fail(CauseOfCreate(error), error);
        return false;
    }
    return QIODevice::open(mode | QIODevice::WriteOnly | QIODevice::Unbuffered);
}

// Ends the Qt side alone. The outlet stays open, so commit() still works after a writer has closed
// the device.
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
    if ((m_fd < 0 && !m_replacement.IsOpen()) || m_error.m_cause != CFileException::none)
        return -1;
    if (m_replacement.IsOpen()) {
        if (!m_replacement.Write(data, size_t(size))) {
            const int error = errno;
            fail(CFileException::OsErrorToException(error), error);
            return -1;
        }
        keepTail(data, size);
        return size;
    }
    // A pipe whose reader went away answers EPIPE rather than end the program.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    qint64 done = 0;
    int error = 0;
    // write() may take less than it was given: of 10 bytes it takes 4, and the next round sends
    // the other 6.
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
    // The signal raised by the failed write is still pending and would strike once the mask is
    // restored, so it is taken here without waiting. If the caller had it blocked already, it
    // stays pending.
    if (error == EPIPE && !sigismember(&previous, SIGPIPE)) {
        const timespec now{};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (error != 0) {
        fail(CFileException::OsErrorToException(error), error);
        return -1;
    }
    keepTail(data, size);
    return done;
}

void AfxPrintFile::keepTail(const char* data, qint64 size)
{
    // A 40-byte block adds its last 32 bytes. Short blocks are joined, so a mark split over two
    // writes is found too.
    m_tail.append(data + std::max<qint64>(0, size - kTailSize), int(std::min<qint64>(size, kTailSize)));
    if (m_tail.size() > kTailSize)
        m_tail.remove(0, m_tail.size() - kTailSize);
}

// With an error on record the replacement is not committed but cancelled by discard(). Bytes
// already sent to a device or pipe cannot be taken back.
bool AfxPrintFile::commit()
{
    if (m_fd < 0 && !m_replacement.IsOpen()) {
        fail(CFileException::genericException, 0);
        return false;
    }
    // A writer that stopped early leaves a document without its end mark.
    if (!m_tail.contains("%%EOF"))
        fail(CFileException::genericException, 0);
    if (m_replacement.IsOpen()) {
        if (m_error.m_cause == CFileException::none && !m_replacement.Commit()) {
            const int error = errno;
            fail(CauseOfCreate(error), error);
        }
    } else {
        const int fd = m_fd;
        // Reset before closing, so that discard() cannot close the same number a second time.
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            const int error = errno;
            fail(CFileException::OsErrorToException(error), error);
        }
    }
    if (m_error.m_cause != CFileException::none) {
        discard();
        return false;
    }
    QIODevice::close();
    return true;
}

void AfxPrintFile::cancel()
{
    discard();
}
