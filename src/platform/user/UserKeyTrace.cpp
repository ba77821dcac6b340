/*
 * Times a key through one record in the thread state: begin restarts its clock and forgets the
 * stages seen, stage logs the elapsed microseconds while the record is active, and end logs a last
 * stage and closes it.
 */
#include "UserKeyTrace.h"

#include "UserThreadState.h"

#include <QLoggingCategory>

#include <string>
#include <vector>

Q_LOGGING_CATEGORY(lcKeyPath, "slantpad.keypath", QtWarningMsg)

namespace UserKeyTrace {

namespace {

UserKeyTraceState& trace() { return UserThread().keyTrace; }

} // namespace

bool enabled()
{
    return lcKeyPath().isDebugEnabled();
}

void begin(UINT message, UINT vk, unsigned long xTime)
{
    if (!enabled())
        return;
    UserKeyTraceState& t = trace();
    t.clock.start();
    t.active = true;
    t.done.clear();
    qCDebug(lcKeyPath, "key message 0x%04x vk 0x%02x, window system time %lu ms", message, vk, xTime);
}

void stage(const char* what, bool once)
{
    UserKeyTraceState& t = trace();
    if (!t.active || !enabled())
        return;
    if (once) {
        // Stages are compared by their text, so two callers using the same wording count as one.
        for (const std::string& s : t.done)
            if (s == what)
                return;
        t.done.emplace_back(what);
    }
    qCDebug(lcKeyPath, "%8lld us  %s", static_cast<long long>(t.clock.nsecsElapsed() / 1000), what);
}

void end(const char* what)
{
    stage(what);
    trace().active = false;
}

} // namespace UserKeyTrace
