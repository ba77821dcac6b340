// Window scroll bars: state, layout around the client area, and the
// messages the user's actions post.
#include "UserTestSupport.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <vector>

namespace {

using ScrollBarTest = UserTest;

// Looks among direct children only, so a child window's bars are not mistaken for this window's.
// Hidden bars are found too; null means there is no bar of that orientation.
QScrollBar* barOf(HWND h, Qt::Orientation o)
{
    for (QScrollBar* b : UserWindowWidget(h)->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) {
        if (b->orientation() == o)
            return b;
    }
    return nullptr;
}

// With both bars the client area loses one bar's thickness each way, and the vertical bar stops
// where the horizontal one begins: at a thickness of 16 the client area would be 184 x 134.
TEST_F(ScrollBarTest, BarsTakeTheirSpaceFromTheClientArea)
{
    HWND h = makeWindow(200, 150, WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL);
    const int ext = GetSystemMetrics(SM_CXVSCROLL);
    ASSERT_GT(ext, 0);
    RECT rc;
    GetClientRect(h, &rc);
    EXPECT_EQ(rc.right, 200 - ext);
    EXPECT_EQ(rc.bottom, 150 - ext);
    QScrollBar* v = barOf(h, Qt::Vertical);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->geometry(), QRect(200 - ext, 0, ext, 150 - ext));

    // Emptied first, so that the WM_SIZE found below comes from hiding the bar and not from
    // creating the window.
    drainAll();
    ShowScrollBar(h, SB_HORZ, FALSE);
    GetClientRect(h, &rc);
    EXPECT_EQ(rc.bottom, 150);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, h, WM_SIZE, WM_SIZE, PM_REMOVE));
    // The width, in the low word, still lacks the vertical bar; the height is back to the full
    // 150.
    EXPECT_EQ(m.lParam, MAKELPARAM(WORD(200 - ext), 150));
    RECT u;
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE)) << "the uncovered strip must be painted";
    EXPECT_EQ(u.top, 150 - ext);
}

TEST_F(ScrollBarTest, InfoIsStoredClampedAndUnneededBarsHide)
{
    HWND h = makeWindow(200, 150, WS_OVERLAPPEDWINDOW | WS_VSCROLL);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 999, 100, 2000, 0};
    // The last position that still fills a page is 999 - 100 + 1 = 900, so the 2000 asked for is
    // cut to that, and the call returns the position it set.
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), 900) << "position clamped to max - page + 1";
    SCROLLINFO out{sizeof out, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &out));
    EXPECT_EQ(out.nMin, 0);
    EXPECT_EQ(out.nMax, 999);
    EXPECT_EQ(out.nPage, 100u);
    EXPECT_EQ(out.nPos, 900);
    EXPECT_EQ(out.nTrackPos, 900);
    // SetScrollPos returns the previous position, hence 900 and not 50.
    EXPECT_EQ(SetScrollPos(h, SB_VERT, 50, TRUE), 900);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 50);
    QScrollBar* v = barOf(h, Qt::Vertical);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->value(), 50);
    EXPECT_EQ(v->pageStep(), 100);
    EXPECT_FALSE(v->isHidden());

    // A page of 200 is more than the 100 units of 0..99, so there is nothing to scroll, and the
    // hidden bar gives its width back to the client area.
    SCROLLINFO all{sizeof all, SIF_RANGE | SIF_PAGE, 0, 99, 200, 0, 0};
    SetScrollInfo(h, SB_VERT, &all, TRUE);
    EXPECT_TRUE(v->isHidden()) << "the page covers the whole range";
    RECT rc;
    GetClientRect(h, &rc);
    EXPECT_EQ(rc.right, 200);
    // Same range and page, but SIF_DISABLENOSCROLL keeps the bar in place, disabled, instead of
    // hiding it.
    SCROLLINFO keep{sizeof keep, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 99, 200, 0, 0};
    SetScrollInfo(h, SB_VERT, &keep, TRUE);
    EXPECT_FALSE(v->isHidden());
    EXPECT_FALSE(v->isEnabled());
    EXPECT_FALSE(GetScrollInfo(h, SB_HORZ, &out)) << "no horizontal bar";
}

TEST_F(ScrollBarTest, UserActionsPostScrollMessagesAndLeavePositionToTheWindow)
{
    HWND h = makeWindow(200, 150, WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 999, 100, 300, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    SetScrollInfo(h, SB_HORZ, &si, TRUE);
    drainAll();
    QScrollBar* v = barOf(h, Qt::Vertical);
    QScrollBar* hb = barOf(h, Qt::Horizontal);
    const std::pair<QAbstractSlider::SliderAction, WORD> cases[] = {
        {QAbstractSlider::SliderSingleStepAdd, WORD(SB_LINEDOWN)}, {QAbstractSlider::SliderSingleStepSub, WORD(SB_LINEUP)},
        {QAbstractSlider::SliderPageStepAdd, WORD(SB_PAGEDOWN)},   {QAbstractSlider::SliderPageStepSub, WORD(SB_PAGEUP)},
        {QAbstractSlider::SliderToMinimum, WORD(SB_TOP)},         {QAbstractSlider::SliderToMaximum, WORD(SB_BOTTOM)},
    };
    // Each message is taken off the queue and not dispatched, so no window procedure answers it; a
    // value other than 300 would mean the bar had moved by itself.
    for (auto [action, code] : cases) {
        v->triggerAction(action);
        MSG m;
        ASSERT_TRUE(PeekMessageW(&m, h, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, UINT(WM_VSCROLL));
        EXPECT_EQ(LOWORD(m.wParam), code);
        EXPECT_EQ(m.lParam, 0);
        EXPECT_EQ(v->value(), 300) << "the bar waits for the window's answer";
    }
    // SB_PAGEDOWN and SB_PAGERIGHT share one value, so it is WM_HSCROLL that tells the horizontal
    // bar's message apart.
    hb->triggerAction(QAbstractSlider::SliderPageStepAdd);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, h, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_HSCROLL));
    EXPECT_EQ(LOWORD(m.wParam), WORD(SB_PAGEDOWN));

    // Pressing the slider first makes the move a drag, reported as SB_THUMBTRACK with the position
    // in the high word.
    v->setSliderDown(true);
    v->setSliderPosition(420);
    ASSERT_TRUE(PeekMessageW(&m, h, 0, 0, PM_REMOVE));
    EXPECT_EQ(LOWORD(m.wParam), WORD(SB_THUMBTRACK));
    EXPECT_EQ(HIWORD(m.wParam), 420);
    // During the drag the track position runs ahead of the stored one, 420 against 300, because
    // the window has not set a new position.
    SCROLLINFO track{sizeof track, SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(h, SB_VERT, &track);
    EXPECT_EQ(track.nTrackPos, 420);
    EXPECT_EQ(track.nPos, 300);
    v->setSliderDown(false);
    ASSERT_TRUE(PeekMessageW(&m, h, 0, 0, PM_REMOVE));
    EXPECT_EQ(LOWORD(m.wParam), WORD(SB_THUMBPOSITION));
    EXPECT_EQ(HIWORD(m.wParam), 420);
}

// A window's bar shows the pixels a plain Qt scroll bar of the same size and
// state shows, however long it is and wherever its slider is, whole or
// repainted in part; a part repainted leaves the rest as it was.
TEST_F(ScrollBarTest, BarsLookLikeQtsOwnAtEveryLengthWholeOrInPart)
{
    struct Case {
        int bar;
        int width;
        int height;
        int page;
        int pos;
    };
    std::vector<Case> cases = {
        {SB_HORZ, 900, 120, 150, 450},
        {SB_HORZ, 181, 120, 150, 10},
    };
    // These add 45 vertical cases to the two horizontal ones. Some positions lie past the end,
    // such as 1999 with a page of 1200, where the last one is 1999 - 1200 + 1 = 800.
    for (int height : {60, 120, 333, 700, 1234})
        for (int page : {40, 150, 1200})
            for (int pos : {0, 300, 1999})
                cases.push_back({SB_VERT, 200, height, page, pos});
    // Marks untouched pixels for the count below, so it must be a colour the bar itself does not
    // paint.
    const QColor marker(12, 34, 56);
    for (const Case& c : cases) {
        HWND h = makeWindow(c.width, c.height, WS_OVERLAPPEDWINDOW | (c.bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL));
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 1999, UINT(c.page), c.pos, 0};
        SetScrollInfo(h, c.bar, &si, TRUE);
        ShowWindow(h, SW_SHOW);
        const Qt::Orientation o = c.bar == SB_VERT ? Qt::Vertical : Qt::Horizontal;
        QScrollBar* ours = barOf(h, o);
        ASSERT_NE(ours, nullptr);
        ASSERT_TRUE(ours->isVisible());
        QScrollBar plain(o);
        // The state is copied from the window's bar, after any clamping, and the range goes before
        // the value because setValue limits the value to the range.
        plain.setRange(ours->minimum(), ours->maximum());
        plain.setPageStep(ours->pageStep());
        plain.setValue(ours->value());
        plain.resize(ours->size());
        const QString what = QStringLiteral("%1 x %2, page %3, at %4").arg(c.width).arg(c.height).arg(c.page).arg(c.pos);
        const QImage want = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage got = ours->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(got.size(), want.size()) << what.toStdString();
        EXPECT_TRUE(got == want) << what.toStdString();
        // A band across the middle, repainted over other pixels (the widget
        // puts the band it renders at the image's corner).
        const QRect band = o == Qt::Vertical ? QRect(0, ours->height() / 3, ours->width(), 50)
                                             : QRect(ours->width() / 3, 0, 50, ours->height());
        QImage partWant(ours->size(), QImage::Format_RGB32), partGot(ours->size(), QImage::Format_RGB32);
        partWant.fill(marker);
        partGot.fill(marker);
        plain.render(&partWant, QPoint(), QRegion(band), QWidget::RenderFlags());
        ours->render(&partGot, QPoint(), QRegion(band), QWidget::RenderFlags());
        EXPECT_TRUE(partGot == partWant) << what.toStdString() << ", in part";
        int untouched = 0;
        for (int y = 0; y < partGot.height(); ++y)
            for (int x = 0; x < partGot.width(); ++x)
                untouched += partGot.pixelColor(x, y) == marker;
        // The band can run past a short bar: at a height of 60 it spans rows 20 to 69, of which
        // only 40 lie inside and are painted.
        const QRect painted = band & ours->rect();
        EXPECT_EQ(untouched, partGot.width() * partGot.height() - painted.width() * painted.height())
            << what.toStdString() << ": only the part is painted";
        DestroyWindow(h);
    }
}

} // namespace
