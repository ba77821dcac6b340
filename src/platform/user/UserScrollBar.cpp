#include "UserScrollBar.h"

#include "UserPresent.h"
#include "UserQueue.h"
#include "UserWidget.h"
#include "UserWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QRegion>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Qt's raster engine hands every fill of more than 95 spans to its thread
// pool and waits for it, and a line is one span per pixel: each long edge of
// a scroll bar costs a round of thread wake-ups at every repaint. A bar is
// painted instead piece by piece, at most this many device pixels along it,
// each piece into a copy of the pixels beneath it that then goes back: the
// same painting on the same pixels, on this thread alone. Each piece is
// painted with a margin along the bar that is not kept, since what a line
// cut short at the copy's edge leaves there is not what the whole bar gets.
// (Clipping the painter instead would not do: the groove comes out otherwise.)
constexpr int kPieceDevicePixels = 64;
constexpr int kMarginDevicePixels = 12;

// The application's style, with long vertical scroll bars painted piece by
// piece.
class PiecewiseScrollBarStyle final : public QProxyStyle {
public:
    explicit PiecewiseScrollBarStyle(const QString& key) : QProxyStyle(key) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control == CC_ScrollBar && slider && painter && paintInPieces(*slider, painter, widget))
            return;
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

private:
    bool paintInPieces(const QStyleOptionSlider& option, QPainter* painter, const QWidget* widget) const
    {
        QPaintEngine* engine = painter->paintEngine();
        QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
        if (!device || device->devType() != QInternal::Image || painter->hasClipping())
            return false;
        QImage& target = *static_cast<QImage*>(device);
        // Logical units to the image's pixels: a scale by the image's own
        // ratio and a shift by whole pixels, or the bar is painted whole.
        const QTransform t = painter->combinedTransform();
        const double ratio = target.devicePixelRatio();
        if (t.type() > QTransform::TxScale || t.m11() != ratio || t.m22() != ratio || t.dx() != std::floor(t.dx()) ||
            t.dy() != std::floor(t.dy()) || target.depth() != 32)
            return false;
        // Only a vertical bar: along a horizontal one the corners of its
        // outlines do not come out the same at a ratio of 1.
        if (option.orientation != Qt::Vertical)
            return false;
        const QRect all = option.rect;
        const int length = all.height();
        const int piece = pieceLength(ratio);
        if (piece <= 0 || length * ratio <= kPieceDevicePixels + 2 * kMarginDevicePixels)
            return false;
        const QRect whole = t.mapRect(QRectF(all)).toAlignedRect() & target.rect();
        // Only a bar repainted whole: Qt's clip to a part of it changes
        // how its outlines come out in that part.
        const QRegion clip = engine->systemClip();
        if (!clip.isEmpty() && !(QRegion(whole) - clip).isEmpty())
            return false;
        const int margin = int(std::ceil(kMarginDevicePixels / ratio));
        for (int at = 0; at < length; at += piece) {
            const int n = std::min(piece, length - at);
            const QRect part(all.left(), all.top() + at, all.width(), n);
            const QRect painted = part.adjusted(0, -margin, 0, margin);
            const QRect pixels = t.mapRect(QRectF(painted)).toAlignedRect() & whole;
            const QRect kept = t.mapRect(QRectF(part)).toAlignedRect() & whole;
            if (kept.isEmpty())
                continue;
            QImage patch = target.copy(pixels);
            patch.setDevicePixelRatio(ratio);
            {
                QPainter p(&patch);
                p.setRenderHints(painter->renderHints());
                p.setFont(painter->font());
                p.setPen(painter->pen());
                p.setBrush(painter->brush());
                p.setBrushOrigin(painter->brushOrigin());
                p.setBackground(painter->background());
                p.setBackgroundMode(painter->backgroundMode());
                p.setLayoutDirection(painter->layoutDirection());
                // The patch's pixels are the image's, shifted to its corner.
                p.setWorldTransform(QTransform::fromTranslate((t.dx() - pixels.left()) / ratio,
                                                              (t.dy() - pixels.top()) / ratio));
                QProxyStyle::drawComplexControl(CC_ScrollBar, &option, &p, widget);
            }
            const qsizetype bytes = qsizetype(kept.width()) * 4;
            const QPoint from = kept.topLeft() - pixels.topLeft();
            for (int y = 0; y < kept.height(); ++y)
                std::memcpy(target.scanLine(kept.top() + y) + qsizetype(kept.left()) * 4,
                            patch.constScanLine(from.y() + y) + qsizetype(from.x()) * 4, size_t(bytes));
        }
        return true;
    }

    // Logical pixels per piece, a whole number of device pixels; 0 for none.
    static int pieceLength(double ratio)
    {
        for (int n = int(kPieceDevicePixels / ratio); n > 0; --n) {
            const double device = n * ratio;
            if (device == std::floor(device))
                return n;
        }
        return 0;
    }
};

// One for all scroll bars, made from the application's style when the first
// bar is made and gone with the application: process-wide, as the
// application's style is. Only for the style whose pixels were checked to
// come out the same; under any other the bars keep the application's style.
QStyle* scrollBarStyle()
{
    static QPointer<QStyle> made;
    if (!made && qApp && QApplication::style() &&
        QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {
        auto* style = new PiecewiseScrollBarStyle(QApplication::style()->name());
        style->setParent(qApp);
        made = style;
    }
    return made;
}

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
    if (QStyle* style = scrollBarStyle())
        setStyle(style);
    if (const auto* owner = dynamic_cast<const UserWidget*>(parent); owner && owner->paintsOnScreen()) {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        m_onScreen = true;
    }
    hide();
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

QPaintEngine* UserScrollBar::paintEngine() const
{
    return m_onScreen ? nullptr : QScrollBar::paintEngine();
}

bool UserScrollBar::event(QEvent* e)
{
    // Any event but a paint may change how the bar looks (the pointer over
    // an arrow, a press, a resize, a style); a paint after none, as an
    // expose asks for, finds the server showing it already.
    if (e->type() != QEvent::Paint)
        m_changed = true;
    return QScrollBar::event(e);
}

void UserScrollBar::sliderChange(SliderChange change)
{
    m_changed = true;
    QScrollBar::sliderChange(change);
}

void UserScrollBar::paintEvent(QPaintEvent* e)
{
    if (!m_onScreen || redirected(nullptr)) {
        QScrollBar::paintEvent(e);
        return;
    }
    if (!UserPresent::sink().showRendered(this, std::exchange(m_changed, false))) {
        setAttribute(Qt::WA_PaintOnScreen, false);
        m_onScreen = false;
        UserPresent::sink().leftScreen(this);
        update();
    }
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
