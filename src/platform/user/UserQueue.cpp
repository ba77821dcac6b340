#include "UserQueue.h"

#include "UserBridge.h"
#include "UserKeyTrace.h"
#include "UserKeyboard.h"
#include "UserPresent.h"
#include "UserThreadState.h"
#include "UserWindow.h"
#include "winbase.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

namespace {

using Clock = UserQueueState::Clock;
using Posted = UserQueueState::Posted;
using Timer = UserQueueState::Timer;
using RunState = UserQueueState::RunState;

UserQueueState& queue() { return UserThread().queue; }

constexpr QEvent::Type kDrainEvent = QEvent::Type(QEvent::User + 0x5D1);
constexpr QEvent::Type kIdleEvent = QEvent::Type(QEvent::User + 0x5D2);
constexpr QEvent::Type kFirstIdleEvent = QEvent::Type(QEvent::User + 0x5D3);
// Timer intervals below this are raised to it, as on the original platform.
constexpr UINT kMinimumElapse = 10;
// A drain yields to Qt after this many messages so that input and painting go on.
constexpr int kDrainSlice = 64;
// How long PeekMessageW may take messages already queued before it asks Qt again.
constexpr auto kPumpInterval = std::chrono::milliseconds(1);

bool haveApp()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

class QueueHost : public QObject {
public:
    QueueHost()
    {
        wakeTimer.setSingleShot(true);
        wakeTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&wakeTimer, &QTimer::timeout, this, [] { onWakeTimer(); });
    }
    bool event(QEvent* e) override;
    static void onWakeTimer();
    QTimer wakeTimer;
};

void beforeBlocking();

QueueHost* host()
{
    QPointer<QObject>& held = queue().host;
    if (!held && haveApp()) {
        auto* made = new QueueHost;
        made->setParent(QCoreApplication::instance());
        held = made;
        UserPresent::wakeWithDisplay(made);
        if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
            QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, made, [] { beforeBlocking(); });
    }
    return static_cast<QueueHost*>(held.data());
}

// Every new message asks anew: a request posted earlier may be stuck behind
// the event whose handler started a modal loop, and Qt's nested loop only
// wakes for events posted after it began. Spare requests find an empty queue.
void scheduleDrain()
{
    if (!queue().run)
        return;
    if (QueueHost* h = host())
        QCoreApplication::postEvent(h, new QEvent(kDrainEvent));
}

void scheduleIdle()
{
    if (!queue().run)
        return;
    if (QueueHost* h = host())
        QCoreApplication::postEvent(h, new QEvent(kIdleEvent), Qt::LowEventPriority);
}

// Marks every expired timer pending (at most one WM_TIMER per timer).
bool updateTimers(Clock::time_point now)
{
    bool any = false;
    for (Timer& t : queue().timers) {
        if (!t.pending && now >= t.due) {
            t.pending = true;
            t.due = now + std::chrono::milliseconds(t.elapse);
        }
        any = any || t.pending;
    }
    return any;
}

bool earliestDue(Clock::time_point* out)
{
    bool found = false;
    for (const Timer& t : queue().timers) {
        if (t.pending)
            continue;
        if (!found || t.due < *out)
            *out = t.due;
        found = true;
    }
    return found;
}

void armWakeTimer()
{
    QueueHost* h = host();
    if (!h)
        return;
    Clock::time_point due;
    if (!earliestDue(&due)) {
        h->wakeTimer.stop();
        return;
    }
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
    h->wakeTimer.start(int(std::max<long long>(0, ms)));
}

void QueueHost::onWakeTimer()
{
    if (updateTimers(Clock::now()))
        scheduleDrain();
    armWakeTimer();
}

bool isChildOf(HWND parent, HWND hwnd)
{
    for (UserWindow* w = UserRegistry::find(hwnd); w && w->parent; w = UserRegistry::find(w->parent)) {
        if (w->parent == parent)
            return true;
    }
    return false;
}

bool matchesWindow(HWND msgHwnd, HWND filter)
{
    if (filter == reinterpret_cast<HWND>(intptr_t(-1)))
        return msgHwnd == nullptr;
    return !filter || msgHwnd == filter || isChildOf(filter, msgHwnd);
}

bool inRange(UINT message, UINT lo, UINT hi)
{
    if (lo == 0 && hi == 0)
        return true;
    return message >= lo && message <= hi;
}

DWORD messageTime() { return GetTickCount(); }

POINT cursorPos() { return POINT{queue().cursor.x(), queue().cursor.y()}; }

// Effects of taking a message off the queue.
void taken(const Posted& p)
{
    UserKeyboard::noteMessage(p.msg);
    if (p.msg.message == WM_CHAR)
        UserKeyTrace::stage("WM_CHAR taken off the queue");
    if (p.msg.message == WM_KEYDOWN || p.msg.message == WM_SYSKEYDOWN) {
        UserKeyTrace::stage("key-down taken off the queue");
        queue().lastKey.valid = p.extra.hasKeyText;
        queue().lastKey.msg = p.msg;
        queue().lastKey.text = p.extra.keyText;
    }
    if (p.extra.hasIme) {
        if (UserWindow* w = UserRegistry::find(p.msg.hwnd)) {
            w->ime.composition = p.extra.imeComposition;
            w->ime.result = p.extra.imeResult;
            w->ime.cursor = p.extra.imeCursor;
        }
    }
}

// Takes the next message without letting Qt run. Messages kept for the main
// loop are taken only by it (`mainLoop`), or by anyone when there is none.
BOOL takeMessage(LPMSG out, HWND filter, UINT lo, UINT hi, UINT flags, bool mainLoop = false)
{
    const bool remove = (flags & PM_REMOVE) != 0;
    for (auto it = queue().posted.begin(); it != queue().posted.end(); ++it) {
        if (!inRange(it->msg.message, lo, hi) || !matchesWindow(it->msg.hwnd, filter))
            continue;
        if (it->mainLoopOnly && !mainLoop && queue().run)
            continue;
        if (out)
            *out = it->msg;
        if (remove) {
            Posted p = std::move(*it);
            queue().posted.erase(it);
            taken(p);
        }
        return TRUE;
    }
    if (queue().quitPending && !filter && inRange(WM_QUIT, lo, hi)) {
        if (out)
            *out = MSG{nullptr, WM_QUIT, WPARAM(queue().quitCode), 0, messageTime(), cursorPos()};
        if (remove)
            queue().quitPending = false;
        return TRUE;
    }
    if (inRange(WM_PAINT, lo, hi)) {
        for (HWND h : UserRegistry::all()) {
            UserWindow* w = UserRegistry::find(h);
            if (!w || w->invalid.isEmpty() || w->destroying || !matchesWindow(h, filter))
                continue;
            if (out)
                *out = MSG{h, WM_PAINT, 0, 0, messageTime(), cursorPos()};
            return TRUE;
        }
    }
    if (inRange(WM_TIMER, lo, hi)) {
        updateTimers(Clock::now());
        for (Timer& t : queue().timers) {
            if (!t.pending || !matchesWindow(t.hwnd, filter))
                continue;
            if (out)
                *out = MSG{t.hwnd, WM_TIMER, WPARAM(t.id), LPARAM(reinterpret_cast<intptr_t>(t.proc)),
                           messageTime(), cursorPos()};
            if (remove) {
                t.pending = false;
                // Periods missed while the message waited are not made up.
                const auto now = Clock::now();
                if (t.due <= now)
                    t.due = now + std::chrono::milliseconds(t.elapse);
                armWakeTimer();
            }
            return TRUE;
        }
    }
    return FALSE;
}

bool anythingAvailable(bool mainLoop = false)
{
    return takeMessage(nullptr, nullptr, 0, 0, PM_NOREMOVE, mainLoop) != FALSE;
}

bool keptForMainLoop()
{
    return std::any_of(queue().posted.begin(), queue().posted.end(), [](const Posted& p) { return p.mainLoopOnly; });
}

// Counts a loop running inside another for as long as it runs, whichever
// way it ends.
class DepthScope {
public:
    explicit DepthScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthScope() { --m_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& m_depth;
};

// Neither a drain nor a manual loop's event processing is under way.
bool queueIdle()
{
    return queue().drainDepth == 0 && queue().manualDepth == 0;
}

// Back in the main loop with nothing else to do: what was kept for it while a
// nested loop ran is handled now. The nested loop may have eaten the drain
// request that came with it.
void beforeBlocking()
{
    RunState* run = queue().run;
    if (run && !run->done && queueIdle() &&
        QThread::currentThread()->loopLevel() <= run->loopLevel && keptForMainLoop())
        scheduleDrain();
}

// Lets Qt deliver what is pending without dispatching anything from the queue.
void pumpQt(QEventLoop::ProcessEventsFlags flags)
{
    UserPresent::flush();
    {
        const DepthScope manual(queue().manualDepth);
        QCoreApplication::processEvents(flags);
    }
    queue().lastPump = Clock::now();
    if (queueIdle() && queue().drainSkipped) {
        // A drain was refused while this loop pumped, and no outer drain will
        // pick the messages up: ask again.
        queue().drainSkipped = false;
        if (anythingAvailable())
            scheduleDrain();
    }
}

void drain()
{
    if (!queue().run)
        return;
    if (queue().manualDepth > 0) {
        queue().drainSkipped = true;
        return;
    }
    RunState* run = queue().run;
    bool outermost = false;
    bool emptied = false;
    bool worthIdle = false;
    {
        const DepthScope depth(queue().drainDepth);
        // Outermost: not inside a handler, and not inside a modal Qt loop (a
        // dialog's exec) started from anywhere.
        outermost = queue().drainDepth == 1 && QThread::currentThread()->loopLevel() <= run->loopLevel;
        int handled = 0;
        for (;;) {
            MSG m;
            if (!outermost && takeMessage(&m, nullptr, 0, 0, PM_NOREMOVE) && m.message == WM_QUIT)
                break; // WM_QUIT belongs to the main loop; a modal loop leaves it
            if (!takeMessage(&m, nullptr, 0, 0, PM_REMOVE, outermost)) {
                emptied = true;
                break;
            }
            if (m.message == WM_QUIT) {
                run->exitCode = int(m.wParam);
                run->done = true;
                if (run->loop)
                    run->loop->exit(0);
                break;
            }
            if (m.message != WM_PAINT && m.message != WM_TIMER)
                worthIdle = true;
            if (!(outermost && run->preTranslate && run->preTranslate(&m))) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
            if (run->done)
                break;
            if (++handled >= kDrainSlice) {
                scheduleDrain();
                break;
            }
        }
    }
    UserPresent::flush();
    if (emptied && outermost && worthIdle && !run->done) {
        run->idleCount = 0;
        scheduleIdle();
    }
}

void runIdle()
{
    RunState* run = queue().run;
    if (!run || run->done || !run->idle || !queueIdle() ||
        QThread::currentThread()->loopLevel() > run->loopLevel)
        return; // idle processing belongs to the main loop, not to a modal one
    if (anythingAvailable(true)) {
        scheduleDrain();
        return;
    }
    if (run->idle(run->idleCount++))
        scheduleIdle();
}

bool QueueHost::event(QEvent* e)
{
    if (e->type() == kDrainEvent) {
        drain();
        return true;
    }
    if (e->type() == kIdleEvent) {
        runIdle();
        return true;
    }
    if (e->type() == kFirstIdleEvent) {
        // Paints come before idle time: what the window system delivered
        // before the loop began (the main window's first expose) is painted
        // before the first idle pass, which would hold up the first frame.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        scheduleIdle();
        return true;
    }
    return QObject::event(e);
}

Timer* findTimer(HWND hwnd, UINT_PTR id)
{
    for (Timer& t : queue().timers) {
        if (t.hwnd == hwnd && t.id == id)
            return &t;
    }
    return nullptr;
}

// Waits until something may be in the queue; false when nothing ever can be.
bool waitForMessage()
{
    if (anythingAvailable())
        return true;
    if (!haveApp()) {
        Clock::time_point due;
        if (!earliestDue(&due))
            return false;
        std::this_thread::sleep_until(due);
        return true;
    }
    armWakeTimer();
    while (!anythingAvailable())
        pumpQt(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return true;
}

} // namespace

namespace UserQueue {

bool handleResizeNow(HWND hwnd)
{
    RunState* run = queue().run;
    UserWindow* w = UserRegistry::find(hwnd);
    if (!run || run->done || !queueIdle() || queue().quitPending || !w || !w->widget || !w->widget->isVisible())
        return false;
    // Only the sizes of this resize may be waiting: anything queued before
    // them is handled first, as it would be.
    for (const Posted& p : queue().posted) {
        if (p.msg.message != WM_SIZE || (p.msg.hwnd != hwnd && !isChildOf(hwnd, p.msg.hwnd)))
            return false;
    }
    {
        // Counts as a drain: a window resized by a handler here waits for
        // this one to end.
        const DepthScope depth(queue().drainDepth);
        UpdateWindow(hwnd);
    }
    if (!run->done) {
        run->idleCount = 0;
        scheduleIdle();
    }
    return true;
}

bool takePosted(HWND hwnd, UINT message, MSG* out)
{
    return hwnd && takeMessage(out, hwnd, message, message, PM_REMOVE) != FALSE;
}

BOOL post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, const Extra* extra, bool atFront)
{
    if (hwnd && !UserRegistry::find(hwnd))
        return FALSE;
    Posted p{MSG{hwnd, message, wParam, lParam, messageTime(), cursorPos()}, extra ? *extra : Extra{}};
    if (atFront)
        queue().posted.push_front(std::move(p));
    else
        queue().posted.push_back(std::move(p));
    scheduleDrain();
    return TRUE;
}

BOOL postToMainLoop(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd && !UserRegistry::find(hwnd))
        return FALSE;
    Posted p{MSG{hwnd, message, wParam, lParam, messageTime(), cursorPos()}, Extra{}, true};
    queue().posted.push_back(std::move(p));
    scheduleDrain();
    return TRUE;
}

void postCoalesced(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    for (Posted& p : queue().posted) {
        if (p.msg.hwnd == hwnd && p.msg.message == message) {
            p.msg.wParam = wParam;
            p.msg.lParam = lParam;
            return;
        }
    }
    post(hwnd, message, wParam, lParam);
}

void forgetWindow(HWND hwnd)
{
    std::erase_if(queue().posted, [hwnd](const Posted& p) { return p.msg.hwnd == hwnd; });
    std::erase_if(queue().timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
    if (queue().lastKey.msg.hwnd == hwnd)
        queue().lastKey.valid = false;
    armWakeTimer();
}

void wake() { scheduleDrain(); }

void noteCursor(const QPoint& global) { queue().cursor = global; }

LRESULT callProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!proc)
        return 0;
    std::shared_ptr<UserWindow> keep = UserRegistry::hold(hwnd);
    return proc(hwnd, message, wParam, lParam);
}

bool keyTextOf(const MSG& msg, std::u16string* text)
{
    if (!queue().lastKey.valid)
        return false;
    const MSG& k = queue().lastKey.msg;
    if (k.hwnd != msg.hwnd || k.message != msg.message || k.wParam != msg.wParam || k.lParam != msg.lParam ||
        k.time != msg.time)
        return false;
    *text = queue().lastKey.text;
    return true;
}

int runLoop(std::function<bool(MSG*)> preTranslate, std::function<bool(long)> idle)
{
    if (!haveApp()) {
        MSG m;
        BOOL r;
        while ((r = GetMessageW(&m, nullptr, 0, 0)) > 0) {
            if (!(preTranslate && preTranslate(&m))) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
        }
        return r == 0 ? int(m.wParam) : -1;
    }
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        gui->setQuitOnLastWindowClosed(false);
    RunState state;
    state.preTranslate = std::move(preTranslate);
    state.idle = std::move(idle);
    QEventLoop loop;
    state.loop = &loop;
    state.loopLevel = QThread::currentThread()->loopLevel() + 1;
    RunState* outer = queue().run;
    queue().run = &state;
    scheduleDrain();
    if (QueueHost* h = host())
        QCoreApplication::postEvent(h, new QEvent(kFirstIdleEvent), Qt::LowEventPriority);
    armWakeTimer();
    if (!state.done)
        loop.exec();
    queue().run = outer;
    return state.exitCode;
}

} // namespace UserQueue

// The queue's part of the window interface.

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return UserQueue::post(hwnd, message, wParam, lParam);
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w)
        return 0;
    return UserQueue::callProc(w->proc, hwnd, message, wParam, lParam);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return UserQueue::callProc(proc, hwnd, message, wParam, lParam);
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (haveApp()) {
        // Qt had its turn a moment ago and a message is ready: it is taken
        // without polling the display once more, which each of a keystroke's
        // few messages would otherwise pay for. Qt's turn still comes at
        // least once a millisecond.
        if (Clock::now() - queue().lastPump < kPumpInterval &&
            takeMessage(msg, hwnd, filterMin, filterMax, removeFlags))
            return TRUE;
        pumpQt(QEventLoop::AllEvents);
    }
    return takeMessage(msg, hwnd, filterMin, filterMax, removeFlags);
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (hwnd && hwnd != reinterpret_cast<HWND>(intptr_t(-1)) && !UserRegistry::find(hwnd))
        return -1;
    for (;;) {
        if (PeekMessageW(msg, hwnd, filterMin, filterMax, PM_REMOVE))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        if (!waitForMessage())
            return -1;
    }
}

BOOL WaitMessage()
{
    return waitForMessage() ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode)
{
    queue().quitPending = true;
    queue().quitCode = exitCode;
    scheduleDrain();
}

LRESULT DispatchMessageW(const MSG* msg)
{
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // Only the procedure of a live timer is ever called: a WM_TIMER made up
        // by anyone else cannot jump to an arbitrary address.
        Timer* t = findTimer(msg->hwnd, UINT_PTR(msg->wParam));
        TIMERPROC proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        if (!t || t->proc != proc)
            return 0;
        std::shared_ptr<UserWindow> keep = UserRegistry::hold(msg->hwnd);
        proc(msg->hwnd, WM_TIMER, UINT_PTR(msg->wParam), GetTickCount());
        return 0;
    }
    UserWindow* w = UserRegistry::find(msg->hwnd);
    if (!w)
        return 0;
    if (msg->message == WM_PAINT) {
        std::shared_ptr<UserWindow> keep = UserRegistry::hold(msg->hwnd);
        const quint64 serial = w->invalidSerial;
        const UserPresent::PaintScope painting;
        LRESULT r = UserQueue::callProc(w->proc, msg->hwnd, WM_PAINT, 0, 0);
        // A procedure that does not validate would otherwise be given the
        // same WM_PAINT for ever; nothing new was invalidated, so drop it.
        if (!keep->dead && keep->invalidSerial == serial) {
            keep->invalid = QRegion();
            keep->eraseBackground = false;
        }
        return r;
    }
    return UserQueue::callProc(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (hwnd && !UserRegistry::find(hwnd))
        return 0;
    elapse = std::max(elapse, kMinimumElapse);
    const auto due = Clock::now() + std::chrono::milliseconds(elapse);
    if (!hwnd && (id == 0 || !findTimer(nullptr, id))) {
        id = ++queue().nextThreadTimerId;
    }
    if (Timer* t = findTimer(hwnd, id)) {
        t->elapse = elapse;
        t->proc = proc;
        t->due = due;
        t->pending = false;
    } else {
        queue().timers.push_back(Timer{hwnd, id, elapse, proc, due, false});
    }
    armWakeTimer();
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    auto it = std::find_if(queue().timers.begin(), queue().timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == queue().timers.end())
        return FALSE;
    queue().timers.erase(it);
    armWakeTimer();
    return TRUE;
}

int UserRunMessageLoop(std::function<bool(MSG*)> preTranslate, std::function<bool(long)> idle)
{
    return UserQueue::runLoop(std::move(preTranslate), std::move(idle));
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg)
        return FALSE;
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        std::u16string chars;
        if (!UserQueue::keyTextOf(*msg, &chars))
            chars = UserKeyboard::charsFor(*msg);
        const UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
        // Right after the key-down, in their order, ahead of anything queued.
        for (auto it = chars.rbegin(); it != chars.rend(); ++it)
            UserQueue::post(msg->hwnd, charMessage, WPARAM(*it), msg->lParam, nullptr, true);
        if (!chars.empty())
            UserKeyTrace::stage("translated into characters");
        return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return TRUE;
    default:
        return FALSE;
    }
}
