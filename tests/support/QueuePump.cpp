/*
 * Shares two steps, Take and Handle, between a plain drain and a pump that waits for a condition.
 * Take decides what becomes of WM_QUIT, and Handle translates and dispatches; Discard bypasses
 * both, so no window procedure is sent what it removes.
 */
#include "QueuePump.h"

namespace queuepump {

namespace {

bool Take(MSG& msg, QuitMessage quit)
{
    // With Leave, the two ranges are asked in turn, so a message numbered below WM_QUIT is taken
    // ahead of a higher one posted earlier.
    if (quit == QuitMessage::Drop)
        return PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    // Everything below and above WM_QUIT, so that it stays where it is.
    return PeekMessageW(&msg, nullptr, 0, WM_QUIT - 1, PM_REMOVE) ||
           PeekMessageW(&msg, nullptr, WM_QUIT + 1, 0xFFFFFFFF, PM_REMOVE);
}

void Handle(const MSG& msg, const PumpOptions& options)
{
    // A dropped quit still counts towards maxMessages.
    if (msg.message == WM_QUIT)
        return;
    if (options.translate)
        TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

} // namespace

int Drain(const PumpOptions& options)
{
    int handled = 0;
    MSG msg;
    while (handled < options.maxMessages && Take(msg, options.quit)) {
        ++handled;
        Handle(msg, options);
    }
    return handled;
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout, const PumpOptions& options)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    const UINT_PTR wake = SetTimer(nullptr, 0, 50, nullptr);
    int handled = 0;
    // Checked before the first Take, so a condition that already holds leaves the queue untouched.
    bool ok = done();
    while (!ok && handled < options.maxMessages && Clock::now() < deadline) {
        MSG msg;
        if (Take(msg, options.quit)) {
            ++handled;
            Handle(msg, options);
        } else {
            WaitMessage();
        }
        ok = done();
    }
    KillTimer(nullptr, wake);
    return ok;
}

void Discard(int maxMessages)
{
    MSG msg;
    for (int i = 0; i < maxMessages && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_PAINT)
            ValidateRect(msg.hwnd, nullptr);
    }
}

} // namespace queuepump
