#include "AfxEndSignals.h"

#include "CRecentFileList.h"
#include "CWinApp.h"

#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
static_assert(std::size(kEndSignals) == 3);

// Process-wide: a signal handler can reach nothing else. The first pipe wakes
// the main loop, the second the watchdog thread.
int g_loopPipe[2] = {-1, -1};
int g_watchPipe[2] = {-1, -1};

constexpr unsigned char kStopWatching = 0;

extern "C" void onEndSignal(int sig)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] ssize_t n = ::write(g_loopPipe[1], &byte, 1);
    n = ::write(g_watchPipe[1], &byte, 1);
    errno = saved;
}

void closePipe(int (&fds)[2])
{
    for (int& fd : fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

// A byte from the watch pipe, waiting at most timeoutMs (-1: for ever);
// -1 when none came.
int readWatchByte(int timeoutMs)
{
    pollfd p{g_watchPipe[0], POLLIN, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return -1;
        unsigned char byte = 0;
        const ssize_t n = ::read(g_watchPipe[0], &byte, 1);
        if (n == 1)
            return byte;
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return -1;
    }
}
} // namespace

// The normal way out runs on the main thread, from its event loop: the
// recent-file list is written, then the process ends without taking windows
// down, which could be under way in a nested loop (a dialog, editing).
// Nothing is asked, since no one may be there to answer. When the main thread
// is stuck where no event is delivered (inside the toolkit, in a blocked
// write), the watchdog ends the process after a grace period; the list is
// written whenever it changes, so nothing is lost.
AfxEndSignals::AfxEndSignals()
{
    if (::pipe2(g_loopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    if (::pipe2(g_watchPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        closePipe(g_loopPipe);
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_loopPipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [] { endOnSignal(); });

    // The watchdog takes no signals, so that one never lands on it mid-wait.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    m_watchdog = std::thread(watch);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);

    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kEndSignals); ++i)
        m_installed[i] = ::sigaction(kEndSignals[i], &action, &m_previous[i]) == 0;
}

AfxEndSignals::~AfxEndSignals()
{
    for (size_t i = 0; i < std::size(kEndSignals); ++i)
        if (m_installed[i])
            ::sigaction(kEndSignals[i], &m_previous[i], nullptr);
    if (m_watchdog.joinable()) {
        const unsigned char stop = kStopWatching;
        while (::write(g_watchPipe[1], &stop, 1) < 0 && errno == EINTR) {
        }
        m_watchdog.join();
    }
    m_notifier.reset();
    closePipe(g_loopPipe);
    closePipe(g_watchPipe);
}

void AfxEndSignals::endOnSignal()
{
    if (CWinApp* app = AfxGetApp())
        if (app->m_pRecentFileList)
            app->m_pRecentFileList->WriteList();
    std::fflush(nullptr);
    std::_Exit(0);
}

void AfxEndSignals::watch()
{
    if (readWatchByte(-1) <= 0)
        return;
    // Further signals during the grace are the same request and do not
    // prolong it. Nothing is written on the way out: standard error may be
    // the very pipe the main thread is blocked on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGraceMilliseconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        if (readWatchByte(int(left.count()) + 1) == kStopWatching)
            return;
    }
    ::_exit(0);
}
