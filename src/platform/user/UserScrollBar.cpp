/*
 * Gives a window Win32 scroll bars built on Qt ones. The Win32 calls write range, page and
 * position into the UserScrollState held by the window, clamp them and copy them to the Qt bar
 * through sync. User actions go the other way: they are posted as scroll messages, and the stored
 * position waits for the window to answer with a call such as SetScrollPos. The first setting call
 * makes the bar; until then the reading calls find nothing.
 */
#include "UserScrollBar.h"

#include "UserQueue.h"
#include "UserWidget.h"
#include "UserWindow.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {

// A non-null result has a usable st->bar. The pointer leads into the UserWindow, so it must not be
// kept beyond it.
UserScrollState* stateOf(HWND hwnd, int bar, bool create)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w || (bar != SB_HORZ && bar != SB_VERT))
        return nullptr;
    UserScrollState& st = bar == SB_HORZ ? w->hscroll : w->vscroll;
    if (!st.bar && create && w->userWidget) {
        st.bar = new UserScrollBar(hwnd, bar, w->userWidget);
        st.bar->sync(st.nMin, st.nMax, st.nPage, st.nPos);
    }
    return st.bar ? &st : nullptr;
}

// At the highest position the last page ends the range: 0 to 99 with a page of 10 gives 99 - 9 =
// 90.
int maxPos(const UserScrollState& st)
{
    const int page = st.nPage > 0 ? int(std::min<UINT>(st.nPage, 0x7FFFFFFF)) - 1 : 0;
    return std::max(st.nMin, st.nMax - page);
}

void clampPos(UserScrollState& st)
{
    st.nPos = std::clamp(st.nPos, st.nMin, maxPos(st));
}

// Shows or hides a bar; the client area and the surface follow.
void setShown(HWND hwnd, UserScrollState& st, bool show)
{
    if (st.shown == show)
        return;
    st.shown = show;
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w || !w->userWidget)
        return;
    w->userWidget->layoutScrollBars();
    if (UserWindows::applyClientSize(*w))
        UserQueue::postCoalesced(hwnd, WM_SIZE, SIZE_RESTORED,
                                 MAKELPARAM(WORD(w->clientSize.width()), WORD(w->clientSize.height())));
}

// A bar whose page covers the whole range is not needed.
bool needed(const UserScrollState& st)
{
    if (st.nMax <= st.nMin)
        return false;
    // For 0 to 99 the limit is 99: a page of 99 still leaves one step to scroll, a page of 100
    // none.
    return st.nPage == 0 || st.nPage <= UINT(int64_t(st.nMax) - st.nMin);
}

} // namespace

UserScrollBar::UserScrollBar(HWND hwnd, int bar, QWidget* parent)
    : QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, parent), m_hwnd(hwnd), m_bar(bar)
{
    setFocusPolicy(Qt::NoFocus);
    hide();
    // Qt emits actionTriggered after moving the slider position but before taking it as the value,
    // so onAction can still put it back.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { onAction(action); });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] { post(SB_THUMBPOSITION, sliderPosition()); });
}

void UserScrollBar::sync(int nMin, int nMax, UINT nPage, int nPos)
{
    m_syncing = true;
    UserScrollState st;
    st.nMin = nMin;
    st.nMax = nMax;
    st.nPage = nPage;
    setRange(nMin, maxPos(st));
    setPageStep(std::max(1, int(std::min<UINT>(nPage, 0x7FFFFFFF))));
    setSingleStep(1);
    // During a drag the thumb stays with the pointer; mouseReleaseEvent syncs again afterwards.
    if (!isSliderDown())
        setValue(nPos);
    m_syncing = false;
}

void UserScrollBar::post(WORD code, int pos)
{
    const UINT message = m_bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    // Only the low 16 bits of the position fit: 70000 arrives as 4464.
    UserQueue::post(m_hwnd, message, MAKEWPARAM(code, WORD(pos)), 0);
}

void UserScrollBar::onAction(int action)
{
    if (m_syncing)
        return;
    UserScrollState* st = stateOf(m_hwnd, m_bar, false);
    if (!st)
        return;
    m_acted = true;
    WORD code;
    switch (action) {
    // The horizontal codes have the same values, so one table serves both bars.
    case SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case SliderSingleStepSub: code = SB_LINEUP; break;
    case SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case SliderPageStepSub: code = SB_PAGEUP; break;
    case SliderToMinimum: code = SB_TOP; break;
    case SliderToMaximum: code = SB_BOTTOM; break;
    case SliderMove:
        st->nTrackPos = sliderPosition();
        post(SB_THUMBTRACK, st->nTrackPos);
        return;
    default:
        return;
    }
    // The bar does not move by itself: the window answers with a new position.
    setSliderPosition(st->nPos);
    post(code);
}

void UserScrollBar::mouseReleaseEvent(QMouseEvent* e)
{
    // The base class goes first: its sliderReleased posts SB_THUMBPOSITION, which has to come
    // before SB_ENDSCROLL.
    QScrollBar::mouseReleaseEvent(e);
    if (m_acted)
        post(SB_ENDSCROLL);
    m_acted = false;
    if (UserScrollState* st = stateOf(m_hwnd, m_bar, false)) {
        st->nTrackPos = st->nPos;
        sync(st->nMin, st->nMax, st->nPage, st->nPos);
    }
}

void UserScrollBar::wheelEvent(QWheelEvent* e)
{
    // The window scrolls itself on the wheel, wherever the pointer is.
    const QPoint g = e->globalPosition().toPoint();
    const int delta = m_bar == SB_HORZ && e->angleDelta().y() == 0 ? -e->angleDelta().x() : e->angleDelta().y();
    WPARAM keys = 0;
    if (e->modifiers() & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier)
        keys |= MK_CONTROL;
    const UINT message = m_bar == SB_HORZ && e->angleDelta().y() == 0 ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL;
    // The casts keep the sign within the high word: -120 becomes 0xFF88.
    UserQueue::post(m_hwnd, message, keys | (WPARAM(WORD(int16_t(delta))) << 16),
                    MAKELPARAM(WORD(int16_t(g.x())), WORD(int16_t(g.y()))));
    e->accept();
}

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    UserScrollState* st = info ? stateOf(hwnd, bar, true) : nullptr;
    if (!st)
        return 0;
    if (info->fMask & SIF_RANGE) {
        st->nMin = info->nMin;
        // A reversed range collapses to its minimum: 10 to 5 becomes 10 to 10.
        st->nMax = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE)
        st->nPage = info->nPage;
    const UINT span = UINT(int64_t(st->nMax) - st->nMin + 1);
    st->nPage = std::min(st->nPage, span);
    if (info->fMask & SIF_POS)
        st->nPos = info->nPos;
    // Range and page must be settled first, as both limit the position: with 0 to 99 and a page of
    // 10, 95 becomes 90.
    clampPos(*st);
    if (!st->bar->isSliderDown())
        st->nTrackPos = st->nPos;
    st->bar->sync(st->nMin, st->nMax, st->nPage, st->nPos);
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
        const bool need = needed(*st);
        // With this flag an unneeded bar stays visible but disabled, so it keeps its space.
        if (info->fMask & SIF_DISABLENOSCROLL) {
            st->bar->setEnabled(need);
            setShown(hwnd, *st, true);
        } else {
            st->bar->setEnabled(true);
            setShown(hwnd, *st, need);
        }
    }
    return st->nPos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info)
{
    UserScrollState* st = info ? stateOf(hwnd, bar, false) : nullptr;
    if (!st)
        return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = st->nMin;
        info->nMax = st->nMax;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = st->nPage;
    if (info->fMask & SIF_POS)
        info->nPos = st->nPos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = st->bar->isSliderDown() ? st->nTrackPos : st->nPos;
    return TRUE;
}

// Returns the position before the call, while SetScrollInfo returns the new one.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    UserScrollState* st = stateOf(hwnd, bar, true);
    if (!st)
        return 0;
    const int previous = st->nPos;
    st->nPos = pos;
    clampPos(*st);
    st->bar->sync(st->nMin, st->nMax, st->nPage, st->nPos);
    return previous;
}

int GetScrollPos(HWND hwnd, int bar)
{
    UserScrollState* st = stateOf(hwnd, bar, false);
    return st ? st->nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
    // Tested separately because a 0 from SetScrollInfo may also be a real position.
    if (!stateOf(hwnd, bar, true))
        return FALSE;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    if (bar == SB_BOTH) {
        // Both calls run before their results are joined, so a missing bar does not skip the
        // other.
        BOOL a = ShowScrollBar(hwnd, SB_HORZ, show);
        BOOL b = ShowScrollBar(hwnd, SB_VERT, show);
        return a && b;
    }
    UserScrollState* st = stateOf(hwnd, bar, true);
    if (!st)
        return FALSE;
    // Holds until a SetScrollInfo with a range or page decides again.
    setShown(hwnd, *st, show != FALSE);
    return TRUE;
}
