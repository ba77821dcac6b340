// What the user part keeps for the UI thread, in one record, as the original
// platform keeps a thread's state: the message queue with its timers and the
// loops draining it, the mouse capture, the focus, the active window and the
// cursor clip, the keys held and toggled, the lock keys that key events
// carried, the key being traced and the one present sink. Each part of the
// user layer reads and writes only its own member, through UserThread(). The
// window and class registry and global memory are not here: like handles on
// the original platform, they are the process's.
#pragma once

#include "UserKeyboard.h"
#include "UserQueue.h"
#include "windows.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct UserQueueState {
    using Clock = std::chrono::steady_clock;

    struct Posted {
        MSG msg;
        UserQueue::Extra extra;
        bool mainLoopOnly = false;
    };
    struct Timer {
        HWND hwnd;
        UINT_PTR id;
        UINT elapse;
        TIMERPROC proc;
        Clock::time_point due;
        bool pending;
    };
    // The main loop while it runs.
    struct RunState {
        std::function<bool(MSG*)> preTranslate;
        std::function<bool(long)> idle;
        QEventLoop* loop = nullptr;
        int loopLevel = 0; // Qt's loop level inside the main loop's exec
        int exitCode = 0;
        long idleCount = 0;
        bool done = false;
    };
    // The key-down taken last, whose text TranslateMessage turns into characters.
    struct LastKey {
        bool valid = false;
        MSG msg{};
        std::u16string text;
    };

    std::deque<Posted> posted;
    std::vector<Timer> timers;
    bool quitPending = false;
    int quitCode = 0;
    UINT_PTR nextThreadTimerId = 0x7F00;
    // When Qt last delivered what was pending for a manual loop.
    Clock::time_point lastPump;
    int manualDepth = 0; // inside PeekMessageW's / WaitMessage's own event processing
    int drainDepth = 0;
    bool drainSkipped = false;
    RunState* run = nullptr;
    LastKey lastKey;
    QPoint cursor;
    QPointer<QObject> host; // the queue's object in Qt's loop
};

struct UserInputState {
    HWND capture = nullptr;
    HWND focus = nullptr;
    HWND active = nullptr;
    std::optional<QRect> clip; // screen coordinates
    QPointer<QObject> filter;  // the application's event filter
    // Buttons held when the capture was taken: Qt delivers them to the window
    // they were pressed in, and its own record of that press ends only when
    // it sees their release.
    Qt::MouseButtons heldAtCapture;
    bool endingNestedLoops = false;
};

// The key being traced, the latest one.
struct UserKeyTraceState {
    QElapsedTimer clock;
    bool active = false;
    std::vector<std::string> done; // the stages printed only once for this key
};

struct UserThreadState {
    UserQueueState queue;
    UserInputState input;
    BYTE keys[256] = {}; // 0x80: down; 0x01: toggled
    UserKeyboard::CarriedLocks locks;
    UserKeyTraceState keyTrace;
    QPointer<QObject> presentSink; // the one present sink, a child of the application
};

// The calling thread's record.
UserThreadState& UserThread();
