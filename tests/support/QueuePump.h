// Running the message queue from a test, the one way every test does it:
// a drain of what is queued now, a pump that waits for a condition, and a
// discard. Each call says what it does with WM_QUIT, whether keys are
// translated and how many messages it handles at most. Only the platform's
// own queue functions are used; PeekMessageW gives Qt its turn when needed,
// so what Qt has for the windows arrives as well.
#pragma once

#include "windows.h"

#include <chrono>
#include <functional>

namespace queuepump {

enum class QuitMessage {
    Leave, // stays queued for whoever waits for it
    Drop,  // taken and thrown away
};

struct PumpOptions {
    QuitMessage quit = QuitMessage::Leave;
    // Key messages produce their characters, as in a program's own loop.
    bool translate = true;
    // A procedure that keeps posting to itself must not hang the test.
    int maxMessages = 100000;
};

// Handles what is queued until the queue is empty, Qt's pending events
// included. Returns how many messages were handled.
int Drain(const PumpOptions& options = {});

// Handles the queue, sleeping in WaitMessage while it is empty, until done()
// holds; false when `timeout` passed or maxMessages were handled first. A
// thread timer ends every wait, so a condition that changes without a message
// of its own is still seen. The time is only a bound for a failing test.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(30), const PumpOptions& options = {});

// Removes what is queued, WM_QUIT too, without dispatching it. An invalid
// window is validated, since its WM_PAINT would otherwise come back at once.
void Discard(int maxMessages = 10000);

} // namespace queuepump
