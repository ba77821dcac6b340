#include "CTrackTool.h"

#include "CFeedbackDC.h"
#include "CWinApp.h"

#include <cstdlib>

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

// Keeps the toolbar and status bar current while the loop owns the queue.
void SendIdleUpdate(HWND trackingWindow)
{
    CWnd* main = AfxGetMainWnd();
    HWND target = main != nullptr ? main->m_hWnd : nullptr;
    if (target == nullptr || !::IsWindow(target))
        target = TopLevelOf(trackingWindow);
    if (target == nullptr || !::IsWindow(target))
        return;
    if (CWnd* wnd = CWnd::FromHandle(target))
        wnd->SendMessageToDescendants(TRACK_WM_IDLEUPDATECMDUI, 1, 0, TRUE, FALSE);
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
        return (keys & MK_CONTROL) ? 2 : 1;
    if (message == WM_RBUTTONDOWN)
        return -2;
    return 0;
}

int CTrackTool::OnKeyMessage(UINT message, UINT wParam, UINT, UINT)
{
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE)
        return -1;
    return 0;
}

int CTrackTool::OnOtherMessage(MSG* msg)
{
    ::DispatchMessageW(msg);
    return 0;
}

void CTrackTool::DrawFeedback(CDC*, UINT)
{
}

int CTrackTool::Track(CDC* dc, UINT keyFlags, int x, int y, bool clip, bool* destroyed)
{
    if (destroyed != nullptr)
        *destroyed = false;

    if (::GetCapture() != nullptr)
        return -2;
    // Tracking lives in a window; without one there is nothing to capture.
    const HWND hwnd = m_pView != nullptr ? m_pView->m_hWnd : nullptr;
    if (hwnd == nullptr || !::IsWindow(hwnd))
        return -2;

    int r = OnBeginTrack(keyFlags, x, y);
    if (r != 0)
        return r;

    // What the loop needs after a dispatch is held here, not in the tool or
    // the window object: a dispatched message may delete either.
    const std::weak_ptr<void> life = m_life;
    auto gone = [&] { return life.expired() || !::IsWindow(hwnd); };

    m_bMoved = false;
    m_sizeTolerance = CSize(1, 1);
    m_ptCurrent = m_ptPrevious = m_ptStart = CPoint(x, y);
    UINT keys = keyFlags & 0x7F;
    m_bTracking = true;

    AfxLockTempMaps();

    int oldRop = 0;
    COLORREF oldBkColor = 0;
    if (dc != nullptr) {
        oldRop = dc->SetROP2(R2_NOTXORPEN);
        oldBkColor = dc->SetBkColor(RGB(255, 255, 255));
        dc->DPtoLP(&m_sizeTolerance);
        m_sizeTolerance.cx = std::abs(m_sizeTolerance.cx);
        m_sizeTolerance.cy = std::abs(m_sizeTolerance.cy);
    }

    DrawFeedback(dc, keys | TF_BEGIN | TF_DRAW);
    bool aborted = gone();

    if (!aborted && clip) {
        RECT client{};
        ::GetClientRect(hwnd, &client);
        POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
        ::ClientToScreen(hwnd, &corners[0]);
        ::ClientToScreen(hwnd, &corners[1]);
        const RECT screen{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        ::ClipCursor(&screen);
    }
    if (!aborted)
        ::SetCapture(hwnd);

    // A quit request taken from the queue belongs to the outer loop: the hook
    // sees it like any message, and it is posted again once tracking is over.
    bool quitSeen = false;
    int quitCode = 0;

    int result = 0;
    bool idleDue = true;
    while (!aborted) {
        MSG msg{};
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Once per empty stretch the bars are brought up to date; after
            // that the loop sleeps until something arrives.
            if (idleDue) {
                idleDue = false;
                SendIdleUpdate(hwnd);
                aborted = gone();
            } else {
                ::WaitMessage();
            }
            continue;
        }
        idleDue = true;

        if (msg.message == WM_QUIT) {
            quitSeen = true;
            quitCode = int(msg.wParam);
        }

        ::TranslateMessage(&msg);

        if (::GetCapture() != hwnd || msg.message == WM_CANCELMODE) {
            result = -2;
            break;
        }

        if (InRange(msg.message, kFirstMouseMessage, kLastMouseMessage) || msg.message == WM_MOUSEHWHEEL) {
            CFeedbackDC* surface = nullptr;
            if (dc != nullptr) {
                surface = new CFeedbackDC(dc, TRACK_FEEDBACK_ROP);
                surface->SetROP2(R2_NOTXORPEN);
            }
            DrawFeedback(surface, keys | TF_ERASE);
            aborted = gone();
            if (!aborted) {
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
                r = OnMouseMessage(msg.message, keys, point.x, point.y);
                aborted = gone();
                if (!aborted) {
                    DrawFeedback(surface, keys | TF_MOVE | TF_DRAW);
                    aborted = gone();
                }
            }
            delete surface;
        } else if (InRange(msg.message, kFirstKeyMessage, kLastKeyMessage)) {
            r = OnKeyMessage(msg.message, UINT(msg.wParam), LOWORD(uintptr_t(msg.lParam)),
                             HIWORD(uintptr_t(msg.lParam)));
            aborted = gone();
        } else {
            r = OnOtherMessage(&msg);
            aborted = gone();
        }

        if (!aborted && r != 0) {
            result = r;
            break;
        }
    }

    if (::GetCapture() == hwnd)
        ::ReleaseCapture();
    if (clip)
        ::ClipCursor(nullptr);
    AfxUnlockTempMaps(TRUE);

    if (!aborted) {
        m_bTracking = false;
        DrawFeedback(dc, keys | TF_END);
        aborted = gone();
    } else if (!life.expired()) {
        m_bTracking = false;
    }
    if (!aborted) {
        if (result > 0 && !m_bMoved)
            result = 3;
        result = OnEndTrack(result);
        aborted = gone();
    }

    // The DC is the caller's, so it is put back even when the tool is gone.
    if (dc != nullptr) {
        dc->SetROP2(oldRop);
        dc->SetBkColor(oldBkColor);
    }
    if (quitSeen)
        ::PostQuitMessage(quitCode);
    if (aborted) {
        if (destroyed != nullptr)
            *destroyed = true;
        return -2;
    }
    return result;
}
