#include "CTrackTool.h"

#include "CFeedbackDC.h"
#include "CWinApp.h"

#include <cstdlib>
#include <memory>

namespace {

// The loop's mouse and key ranges: WM_MOUSEMOVE to WM_MOUSEWHEEL, and
// WM_KEYDOWN to 0x0108 (WM_UNICHAR and the input-method messages lie outside).
// The horizontal wheel (a touchpad's sideways swipe) counts as mouse input
// too: dispatched, it would scroll the view under the loop's drawing.
constexpr UINT kFirstMouseMessage = WM_MOUSEMOVE;
constexpr UINT kLastMouseMessage = WM_MOUSEWHEEL;
constexpr UINT kFirstKeyMessage = WM_KEYDOWN;
constexpr UINT kLastKeyMessage = 0x0108;

bool InRange(UINT message, UINT first, UINT last)
{
    return message >= first && message <= last;
}

HWND TopLevelOf(HWND window)
{
    HWND top = window;
    while (HWND parent = ::GetParent(top))
        top = parent;
    return top;
}

// Keeps the toolbar and status bar current while the loop owns the queue: the
// idle update goes to the main window's descendants, without a main window to
// those of the tracking window's top-level window.
void SendIdleUpdate(HWND trackingWindow)
{
    CWnd* main = AfxGetMainWnd();
    HWND target = main != nullptr ? main->m_hWnd : nullptr;
    if (target == nullptr || !::IsWindow(target))
        target = TopLevelOf(trackingWindow);
    if (target == nullptr || !::IsWindow(target))
        return;
    if (CWnd* wnd = CWnd::FromHandle(target))
        wnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, 1, 0, TRUE, FALSE);
}

} // namespace

CTrackTool::CTrackTool(CWnd* view)
    : m_ptCurrent(0, 0), m_ptStart(0, 0), m_pView(view), m_bTracking(false), m_bMoved(false)
{
}

CTrackTool::~CTrackTool() = default;

void CTrackTool::Draw(CDC*)
{
}

int CTrackTool::OnBeginTrack(UINT, int, int)
{
    return 0;
}

int CTrackTool::OnEndTrack(int result)
{
    return result;
}

int CTrackTool::OnMouseMessage(UINT message, UINT keys, int, int)
{
    if (message == WM_LBUTTONUP)
        return (keys & MK_CONTROL) ? TRACK_RELEASED_CONTROL : TRACK_RELEASED;
    if (message == WM_RBUTTONDOWN)
        return TRACK_CANCELLED;
    return TRACK_CONTINUE;
}

int CTrackTool::OnKeyMessage(UINT message, UINT wParam, UINT, UINT)
{
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE)
        return TRACK_ESCAPED;
    return TRACK_CONTINUE;
}

int CTrackTool::OnOtherMessage(MSG* msg)
{
    ::DispatchMessageW(msg);
    return 0;
}

void CTrackTool::DrawFeedback(CDC*, UINT)
{
}

// Whether the tool and its window still exist. Held by Track, not by the tool
// or the window object: a dispatched message may delete either.
struct CTrackTool::Liveness {
    std::weak_ptr<void> life;
    HWND window;
    bool Gone() const { return life.expired() || !::IsWindow(window); }
};

// What one Track call changes outside the tool, put back when the call ends
// whatever became of the tool: the DC's raster mode and background colour
// (the DC is the caller's), and a quit request the loop took from the queue,
// which belongs to the outer loop and is posted again.
class CTrackTool::TrackGuard {
public:
    explicit TrackGuard(CDC* dc) : m_dc(dc)
    {
        if (m_dc) {
            m_oldRop = m_dc->SetROP2(R2_NOTXORPEN);
            m_oldBkColor = m_dc->SetBkColor(RGB(255, 255, 255));
        }
    }
    ~TrackGuard()
    {
        if (m_dc) {
            m_dc->SetROP2(m_oldRop);
            m_dc->SetBkColor(m_oldBkColor);
        }
        if (m_quitSeen)
            ::PostQuitMessage(m_quitCode);
    }
    TrackGuard(const TrackGuard&) = delete;
    TrackGuard& operator=(const TrackGuard&) = delete;

    void Note(const MSG& msg)
    {
        if (msg.message == WM_QUIT) {
            m_quitSeen = true;
            m_quitCode = int(msg.wParam);
        }
    }

private:
    CDC* m_dc;
    int m_oldRop = 0;
    COLORREF m_oldBkColor = 0;
    bool m_quitSeen = false;
    int m_quitCode = 0;
};

namespace {

void ClipCursorToClient(HWND hwnd)
{
    RECT client{};
    ::GetClientRect(hwnd, &client);
    POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
    ::ClientToScreen(hwnd, &corners[0]);
    ::ClientToScreen(hwnd, &corners[1]);
    const RECT screen{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    ::ClipCursor(&screen);
}

} // namespace

int CTrackTool::Track(CDC* dc, UINT keyFlags, int x, int y, bool clip, bool* destroyed)
{
    if (destroyed != nullptr)
        *destroyed = false;

    if (::GetCapture() != nullptr)
        return TRACK_CANCELLED;
    // Tracking lives in a window; without one there is nothing to capture.
    const HWND hwnd = m_pView != nullptr ? m_pView->m_hWnd : nullptr;
    if (hwnd == nullptr || !::IsWindow(hwnd))
        return TRACK_CANCELLED;

    if (const int refused = OnBeginTrack(keyFlags, x, y))
        return refused;

    const Liveness alive{m_life, hwnd};
    m_bMoved = false;
    m_sizeTolerance = CSize(1, 1);
    m_ptCurrent = m_ptPrevious = m_ptStart = CPoint(x, y);
    UINT keys = keyFlags & 0x7F;
    m_bTracking = true;

    AfxLockTempMaps();
    TrackGuard guard(dc);
    if (dc != nullptr) {
        dc->DPtoLP(&m_sizeTolerance);
        m_sizeTolerance.cx = std::abs(m_sizeTolerance.cx);
        m_sizeTolerance.cy = std::abs(m_sizeTolerance.cy);
    }

    DrawFeedback(dc, keys | TF_BEGIN | TF_DRAW);
    std::optional<int> result;
    if (!alive.Gone()) {
        if (clip)
            ClipCursorToClient(hwnd);
        ::SetCapture(hwnd);
        result = RunLoop(dc, keys, guard, alive);
    }

    if (::GetCapture() == hwnd)
        ::ReleaseCapture();
    if (clip)
        ::ClipCursor(nullptr);
    AfxUnlockTempMaps(TRUE);

    if (result)
        result = EndTracking(dc, keys, *result, alive);
    else if (!alive.life.expired())
        m_bTracking = false;
    if (!result) {
        if (destroyed != nullptr)
            *destroyed = true;
        return TRACK_CANCELLED;
    }
    return *result;
}

std::optional<int> CTrackTool::EndTracking(CDC* dc, UINT keys, int result, const Liveness& alive)
{
    m_bTracking = false;
    DrawFeedback(dc, keys | TF_END);
    if (alive.Gone())
        return std::nullopt;
    if (result > 0 && !m_bMoved)
        result = TRACK_NOT_MOVED;
    result = OnEndTrack(result);
    if (alive.Gone())
        return std::nullopt;
    return result;
}

std::optional<int> CTrackTool::RunLoop(CDC* dc, UINT& keys, TrackGuard& guard, const Liveness& alive)
{
    bool idleDue = true;
    for (;;) {
        MSG msg{};
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Once per empty stretch the bars are brought up to date; after
            // that the loop sleeps until something arrives.
            if (idleDue) {
                idleDue = false;
                SendIdleUpdate(alive.window);
                if (alive.Gone())
                    return std::nullopt;
            } else {
                ::WaitMessage();
            }
            continue;
        }
        idleDue = true;
        guard.Note(msg);
        ::TranslateMessage(&msg);

        if (::GetCapture() != alive.window || msg.message == WM_CANCELMODE)
            return TRACK_CANCELLED;
        const std::optional<int> r = TrackMessage(msg, dc, keys, alive);
        if (!r)
            return std::nullopt;
        if (*r != TRACK_CONTINUE)
            return r;
    }
}

std::optional<int> CTrackTool::TrackMessage(MSG& msg, CDC* dc, UINT& keys, const Liveness& alive)
{
    int r = TRACK_CONTINUE;
    if (InRange(msg.message, kFirstMouseMessage, kLastMouseMessage) || msg.message == WM_MOUSEHWHEEL)
        return TrackMouse(msg, dc, keys, alive);
    if (InRange(msg.message, kFirstKeyMessage, kLastKeyMessage))
        r = OnKeyMessage(msg.message, UINT(msg.wParam), LOWORD(uintptr_t(msg.lParam)), HIWORD(uintptr_t(msg.lParam)));
    else
        r = OnOtherMessage(&msg);
    if (alive.Gone())
        return std::nullopt;
    return r;
}

std::optional<int> CTrackTool::TrackMouse(const MSG& msg, CDC* dc, UINT& keys, const Liveness& alive)
{
    std::unique_ptr<CFeedbackDC> surface;
    if (dc != nullptr) {
        surface = std::make_unique<CFeedbackDC>(dc, TRACK_FEEDBACK_ROP);
        surface->SetROP2(R2_NOTXORPEN);
    }
    DrawFeedback(surface.get(), keys | TF_ERASE);
    if (alive.Gone())
        return std::nullopt;
    CPoint point(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
    if (dc != nullptr)
        dc->DPtoLP(&point);
    if (std::abs(point.x - m_ptCurrent.x) > m_sizeTolerance.cx ||
        std::abs(point.y - m_ptCurrent.y) > m_sizeTolerance.cy) {
        m_ptPrevious = m_ptCurrent;
        m_ptCurrent = point;
        m_bMoved = true;
    }
    keys = UINT(msg.wParam) & 0x7F;
    const int r = OnMouseMessage(msg.message, keys, point.x, point.y);
    if (alive.Gone())
        return std::nullopt;
    DrawFeedback(surface.get(), keys | TF_MOVE | TF_DRAW);
    if (alive.Gone())
        return std::nullopt;
    return r;
}
