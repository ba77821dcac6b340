// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, a closed terminal) end the
// program while an AfxEndSignals object exists.
#pragma once

#include <csignal>
#include <memory>
#include <thread>

class QSocketNotifier;

class AfxEndSignals {
public:
    AfxEndSignals();
    ~AfxEndSignals();
    AfxEndSignals(const AfxEndSignals&) = delete;
    AfxEndSignals& operator=(const AfxEndSignals&) = delete;

    // How long the main thread has to end the program itself before the
    // watchdog ends it.
    static constexpr int kGraceMilliseconds = 1500;

private:
    static void endOnSignal();
    static void watch();

    std::unique_ptr<QSocketNotifier> m_notifier;
    std::thread m_watchdog;
    struct sigaction m_previous[3] = {};
    bool m_installed[3] = {};
};
