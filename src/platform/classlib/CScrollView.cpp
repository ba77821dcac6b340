/*
 * Keeps one scroll position in device pixels and derives the rest from it: OnPrepareDC shifts the
 * viewport by it, and the bars display it. SetScrollSizes converts the document, page and line
 * sizes to pixels, and UpdateBars then decides which bars are needed. Bar messages and the wheel
 * become a target position that ScrollToDevicePosition clamps, stores and applies. A direction
 * without a bar stays at position 0. Logical positions are converted only at the public calls.
 */
#include "CScrollView.h"

#include "CClientDC.h"

#include <QApplication>

#include <algorithm>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_MOUSEWHEEL()
    ON_MESSAGE(WM_HSCROLL, &CScrollView::OnHScrollMessage)
    ON_MESSAGE(WM_VSCROLL, &CScrollView::OnVScrollMessage)
    ON_MESSAGE(WM_MOUSEHWHEEL, &CScrollView::OnMouseHWheelMessage)
END_MESSAGE_MAP()

const SIZE CScrollView::sizeDefault = {0, 0};

namespace {

// A size in logical units of a mapping mode as device pixels of the screen.
CSize LogicalToDevice(int mapMode, SIZE size)
{
    // Text mode maps one unit to one pixel, so no DC is needed.
    if (mapMode == MM_TEXT)
        return CSize(size);
    CClientDC dc(nullptr);
    dc.SetMapMode(mapMode);
    CSize s(size);
    dc.LPtoDP(&s);
    return s;
}

} // namespace

CScrollView::CScrollView() = default;

BOOL CScrollView::PreCreateWindow(CREATESTRUCT& cs)
{
    // The bars exist from the start and are shown only when needed.
    cs.style |= WS_HSCROLL | WS_VSCROLL;
    return CView::PreCreateWindow(cs);
}

int CScrollView::OnCreate(LPCREATESTRUCT cs)
{
    if (CView::OnCreate(cs) == -1)
        return -1;
    ::ShowScrollBar(m_hWnd, SB_HORZ, FALSE);
    ::ShowScrollBar(m_hWnd, SB_VERT, FALSE);
    // The flags must match what is really shown, because UpdateBars adds bar widths to the client
    // by them and calls ShowScrollBar only on a difference.
    m_bHorzBar = m_bVertBar = false;
    return 0;
}

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine)
{
    const int oldMapMode = m_nMapMode;
    m_nMapMode = nMapMode;
    m_totalLog = CSize(sizeTotal);
    m_totalDev = LogicalToDevice(nMapMode, sizeTotal);
    m_pageDev = LogicalToDevice(nMapMode, sizePage);
    m_lineDev = LogicalToDevice(nMapMode, sizeLine);
    // Only the extents matter from here on; a mapping mode whose y axis points up could otherwise
    // give negative sizes.
    m_totalDev.cx = std::abs(m_totalDev.cx);
    m_totalDev.cy = std::abs(m_totalDev.cy);
    m_pageDev.cx = std::abs(m_pageDev.cx);
    m_pageDev.cy = std::abs(m_pageDev.cy);
    m_lineDev.cx = std::abs(m_lineDev.cx);
    m_lineDev.cy = std::abs(m_lineDev.cy);
    // Zero asks for the default. The page must be settled before the line, which is taken from it:
    // a total of 1000 gives a page of 100 and a line of 10.
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;

    // Before the window exists the sizes are only stored, and OnSize applies them later.
    if (m_hWnd) {
        UpdateBars();
        if (oldMapMode != m_nMapMode)
            Invalidate(TRUE);
    }
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const
{
    nMapMode = m_nMapMode;
    sizeTotal = m_totalDev;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

CPoint CScrollView::GetScrollPosition() const
{
    // Mode 0 means SetScrollSizes has not run yet and is treated as text mode.
    if (m_nMapMode == MM_TEXT || m_nMapMode == 0)
        return m_ptDevPos;
    CClientDC dc(nullptr);
    dc.SetMapMode(m_nMapMode);
    CPoint p = m_ptDevPos;
    dc.DPtoLP(&p);
    return p;
}

void CScrollView::ScrollToPosition(POINT pt)
{
    CPoint dev(pt);
    if (m_nMapMode != MM_TEXT && m_nMapMode != 0) {
        CClientDC dc(nullptr);
        dc.SetMapMode(m_nMapMode);
        dc.LPtoDP(&dev);
    }
    ScrollToDevicePosition(dev);
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    pDC->SetMapMode(m_nMapMode != 0 ? m_nMapMode : int(MM_TEXT));
    // A printed page starts at the document's origin.
    if (!pDC->IsPrinting())
        pDC->SetViewportOrg(-m_ptDevPos.x, -m_ptDevPos.y);
    CView::OnPrepareDC(pDC, pInfo);
}

void CScrollView::UpdateBars()
{
    // Showing or hiding a bar can change the client size and come back here through OnSize; the
    // flag stops that nested call from working on half-updated state.
    if (m_bInsideUpdate || !m_hWnd)
        return;
    m_bInsideUpdate = true;

    const int cxVBar = ::GetSystemMetrics(SM_CXVSCROLL);
    const int cyHBar = ::GetSystemMetrics(SM_CYHSCROLL);
    CRect rc;
    GetClientRect(&rc);
    // The client as it would be without bars.
    CSize client(rc.Width() + (m_bVertBar ? cxVBar : 0), rc.Height() + (m_bHorzBar ? cyHBar : 0));

    // The client size without bars makes the answer independent of the bars shown now. With a
    // client of 200 by 100, bars of 16 and a document of 190 by 150, the vertical bar is needed
    // first; it leaves 184 pixels of width, so the horizontal one is needed as well.
    bool needH = m_totalDev.cx > client.cx;
    bool needV = m_totalDev.cy > client.cy;
    // One bar takes room from the other direction.
    if (needH && !needV)
        needV = m_totalDev.cy > client.cy - cyHBar;
    if (needV && !needH)
        needH = m_totalDev.cx > client.cx - cxVBar;
    const CSize avail(std::max(0, int(client.cx) - (needV ? cxVBar : 0)),
                      std::max(0, int(client.cy) - (needH ? cyHBar : 0)));

    CPoint pos = m_ptDevPos;
    // The last position puts the document's end at the client's edge: 500 pixels in 184 allow 0 to
    // 316. Without a bar the position returns to 0.
    pos.x = needH ? std::clamp(int(pos.x), 0, std::max(0, int(m_totalDev.cx - avail.cx))) : 0;
    pos.y = needV ? std::clamp(int(pos.y), 0, std::max(0, int(m_totalDev.cy - avail.cy))) : 0;

    if (needH != m_bHorzBar) {
        ::ShowScrollBar(m_hWnd, SB_HORZ, needH ? TRUE : FALSE);
        m_bHorzBar = needH;
    }
    if (needV != m_bVertBar) {
        ::ShowScrollBar(m_hWnd, SB_VERT, needV ? TRUE : FALSE);
        m_bVertBar = needV;
    }

    if (pos.x != m_ptDevPos.x || pos.y != m_ptDevPos.y) {
        // Old minus new, so moving from 100 to 130 shifts the picture by -30. The position is
        // stored before the scroll, so painting of the uncovered strip already uses the new
        // origin.
        const int dx = m_ptDevPos.x - pos.x;
        const int dy = m_ptDevPos.y - pos.y;
        m_ptDevPos = pos;
        ::ScrollWindow(m_hWnd, dx, dy, nullptr, nullptr);
    }

    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (needH) {
        info.nMin = 0;
        // The range includes its last value, and a bar stops at nMax - nPage + 1: 499 - 184 + 1 is
        // 316, the same limit as the clamp above.
        info.nMax = m_totalDev.cx - 1;
        info.nPage = UINT(avail.cx);
        info.nPos = m_ptDevPos.x;
        ::SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
    }
    if (needV) {
        info.nMin = 0;
        info.nMax = m_totalDev.cy - 1;
        info.nPage = UINT(avail.cy);
        info.nPos = m_ptDevPos.y;
        ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    }
    m_bInsideUpdate = false;
}

// Common end of the scrolling calls. Callers may pass positions beyond the document, since the
// clamp here brings them back.
void CScrollView::ScrollToDevicePosition(POINT ptDev)
{
    CRect rc;
    GetClientRect(&rc);
    // The client rectangle already excludes visible bars, so nothing is subtracted for them.
    const int maxX = m_bHorzBar ? std::max(0, int(m_totalDev.cx) - rc.Width()) : 0;
    const int maxY = m_bVertBar ? std::max(0, int(m_totalDev.cy) - rc.Height()) : 0;
    const CPoint pos(std::clamp(int(ptDev.x), 0, maxX), std::clamp(int(ptDev.y), 0, maxY));
    if (pos == m_ptDevPos)
        return;
    const int dx = m_ptDevPos.x - pos.x;
    const int dy = m_ptDevPos.y - pos.y;
    m_ptDevPos = pos;
    if (m_bHorzBar)
        ::SetScrollPos(m_hWnd, SB_HORZ, pos.x, TRUE);
    if (m_bVertBar)
        ::SetScrollPos(m_hWnd, SB_VERT, pos.y, TRUE);
    ::ScrollWindow(m_hWnd, dx, dy, nullptr, nullptr);
}

// With bDoScroll FALSE this only tells whether the move would change the position.
BOOL CScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll)
{
    if (!m_bHorzBar)
        sizeScroll.cx = 0;
    if (!m_bVertBar)
        sizeScroll.cy = 0;
    CRect rc;
    GetClientRect(&rc);
    const int maxX = std::max(0, int(m_totalDev.cx) - rc.Width());
    const int maxY = std::max(0, int(m_totalDev.cy) - rc.Height());
    const int x = std::clamp(int(m_ptDevPos.x) + int(sizeScroll.cx), 0, maxX);
    const int y = std::clamp(int(m_ptDevPos.y) + int(sizeScroll.cy), 0, maxY);
    if (x == m_ptDevPos.x && y == m_ptDevPos.y)
        return FALSE;
    if (bDoScroll)
        ScrollToDevicePosition(CPoint(x, y));
    return TRUE;
}

void CScrollView::OnScrollCode(int bar, UINT code)
{
    const bool horz = bar == SB_HORZ;
    const int line = horz ? m_lineDev.cx : m_lineDev.cy;
    const int page = horz ? m_pageDev.cx : m_pageDev.cy;
    const int current = horz ? m_ptDevPos.x : m_ptDevPos.y;
    int target = current;
    switch (code) {
    case SB_LINEUP: target = current - line; break;
    case SB_LINEDOWN: target = current + line; break;
    case SB_PAGEUP: target = current - page; break;
    case SB_PAGEDOWN: target = current + page; break;
    case SB_TOP: target = 0; break;
    // Past the last valid position on purpose; the clamp in ScrollToDevicePosition turns it into
    // the end.
    case SB_BOTTOM: target = horz ? m_totalDev.cx : m_totalDev.cy; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_TRACKPOS;
        // The thumb position is read from the bar as a full int, because the message carries only
        // 16 bits of it.
        if (!::GetScrollInfo(m_hWnd, bar, &info))
            return;
        target = info.nTrackPos;
        break;
    }
    default:
        return; // SB_ENDSCROLL
    }
    // The other direction keeps its position.
    ScrollToDevicePosition(horz ? CPoint(target, m_ptDevPos.y) : CPoint(m_ptDevPos.x, target));
}

LRESULT CScrollView::OnHScrollMessage(WPARAM wParam, LPARAM)
{
    OnScrollCode(SB_HORZ, LOWORD(wParam));
    return 0;
}

LRESULT CScrollView::OnVScrollMessage(WPARAM wParam, LPARAM)
{
    OnScrollCode(SB_VERT, LOWORD(wParam));
    return 0;
}

void CScrollView::ScrollByWheel(int bar, int delta)
{
    const bool horz = bar == SB_HORZ;
    // Each direction has its own remainder, so a partial vertical turn does not leak into a
    // horizontal one.
    int& rest = m_nWheelRest[horz ? 0 : 1];
    rest += delta;
    // Three deltas of 50 add up to 150: the first two scroll nothing, the third gives one notch of
    // 120 and leaves 30. Division rounds towards zero, so both directions behave alike.
    const int notches = rest / WHEEL_DELTA;
    if (notches == 0)
        return;
    rest -= notches * WHEEL_DELTA;
    const int line = horz ? m_lineDev.cx : m_lineDev.cy;
    const int page = horz ? m_pageDev.cx : m_pageDev.cy;
    // Turning the wheel away from the user (positive) scrolls towards the start.
    long step = long(-notches) * QApplication::wheelScrollLines() * line;
    // One message moves at most a page: 3 lines of 10 pixels with a page of 20 move 20. The page
    // is not negative, as SetScrollSizes took absolute values, so the bounds are in order.
    step = std::clamp(step, -long(page), long(page));
    OnScrollBy(horz ? CSize(int(step), 0) : CSize(0, int(step)));
}

BOOL CScrollView::OnMouseWheel(UINT flags, short zDelta, CPoint point)
{
    // Shift turns the wheel sideways, and so does having only a horizontal bar.
    const bool horz = (flags & MK_SHIFT) || (!m_bVertBar && m_bHorzBar);
    if (horz ? !m_bHorzBar : !m_bVertBar)
        return CView::OnMouseWheel(flags, zDelta, point); // nothing to scroll: the default passes it on
    ScrollByWheel(horz ? SB_HORZ : SB_VERT, zDelta);
    return TRUE;
}

// The sign is flipped because ScrollByWheel takes positive as towards the start.
LRESULT CScrollView::OnMouseHWheelMessage(WPARAM wParam, LPARAM)
{
    // A tilt to the right (positive) scrolls right.
    if (m_bHorzBar)
        ScrollByWheel(SB_HORZ, -short(HIWORD(wParam)));
    return 0;
}

void CScrollView::OnSize(UINT type, int cx, int cy)
{
    CView::OnSize(type, cx, cy);
    // A larger window lowers the last valid position, so this may also move the document back.
    UpdateBars();
}
