// A reusable modal tracking mode inside one window: Track captures the mouse,
// runs its own message loop and hands every message to overridable hooks.
#pragma once

#include "afxwin.h"

#include <memory>
#include <optional>

class CDC;
class CWnd;

// Feedback flag words: the low 7 bits carry the mouse key state.
constexpr UINT TF_DRAW = 0x0400;
constexpr UINT TF_BEGIN = 0x0800;
constexpr UINT TF_ERASE = 0x1000;
constexpr UINT TF_MOVE = 0x2000;
constexpr UINT TF_END = 0x4000;

// The raster operation feedback surfaces are combined with: NOT(source XOR destination).
constexpr DWORD TRACK_FEEDBACK_ROP = 0x00990066;

// What Track returns; a hook returns TRACK_CONTINUE to let the loop go on and
// any other value to end it with that value.
enum TrackResult : int {
    TRACK_CANCELLED = -2,        // capture held or lost, WM_CANCELMODE, right button
    TRACK_ESCAPED = -1,          // Esc
    TRACK_CONTINUE = 0,
    TRACK_RELEASED = 1,          // left button released after a move
    TRACK_RELEASED_CONTROL = 2,  // the same with Ctrl held
    TRACK_NOT_MOVED = 3,         // a positive end without a move
};

class CTrackTool {
public:
    explicit CTrackTool(CWnd* view);
    virtual ~CTrackTool();
    CTrackTool(const CTrackTool&) = delete;
    CTrackTool& operator=(const CTrackTool&) = delete;

    virtual void Draw(CDC* dc);

    // Returns -2 at once, calling no hook, when a window of the thread holds
    // the capture or the tool's window does not exist.
    //
    // A message dispatched from inside the loop may destroy the tracking
    // window, the tool, or both (the view owns its tool). Track then ends at
    // once without touching either again, puts the DC's ROP2 mode and
    // background colour back, re-posts a quit request it took, returns -2 and
    // sets *destroyed (when given) to true. A caller seeing *destroyed must
    // return without touching the tool or the window object: the view that
    // called Track may be deleted already. LifeToken() expires with the tool,
    // for callers that need to tell the two cases apart.
    int Track(CDC* dc, UINT keyFlags, int x, int y, bool clip, bool* destroyed = nullptr);

    std::weak_ptr<void> LifeToken() const { return m_life; }

protected:
    virtual int OnBeginTrack(UINT keyFlags, int x, int y);
    virtual int OnEndTrack(int result);
    virtual int OnMouseMessage(UINT message, UINT keys, int x, int y);
    virtual int OnKeyMessage(UINT message, UINT wParam, UINT repeat, UINT flags);
    virtual int OnOtherMessage(MSG* msg);
    virtual void DrawFeedback(CDC* dc, UINT flags);

public:
    CPoint m_ptCurrent{0, 0};
    CPoint m_ptPrevious{0, 0};
    CPoint m_ptStart{0, 0};
    CWnd* m_pView = nullptr;
    bool m_bTracking = false;
    bool m_bMoved = false;
    CSize m_sizeTolerance{1, 1};

private:
    struct Liveness;
    class TrackGuard;
    // The loop, one message, one mouse message and the end steps. Each
    // returns nothing once a dispatch destroyed the tool or its window, and
    // then touches neither again.
    std::optional<int> RunLoop(CDC* dc, UINT& keys, TrackGuard& guard, const Liveness& alive);
    std::optional<int> TrackMessage(MSG& msg, CDC* dc, UINT& keys, const Liveness& alive);
    std::optional<int> TrackMouse(const MSG& msg, CDC* dc, UINT& keys, const Liveness& alive);
    std::optional<int> EndTracking(CDC* dc, UINT keys, int result, const Liveness& alive);

    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};
