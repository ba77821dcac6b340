// Drawing outside a paint goes to the X window before Qt's next paint, and
// puts there exactly what that paint would.
#include "UserTestSupport.h"

#include "UserPresent.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

using PresentTest = UserTest;

// The same colour as the RGB(200, 16, 16) the tests fill with: 0xC8 is 200 and 0x10 is 16. QRgb
// keeps red in the higher byte and COLORREF in the lowest, so one cannot stand in for the other.
constexpr QRgb kRed = 0xFFC81010;

// The window's pixels as the X server holds them, not as Qt last painted.
QImage serverPixels(HWND top)
{
    QWidget* w = UserWindowWidget(top);
    // RGB32 reads back with alpha 0xFF, so pixels compare equal to full QRgb values such as kRed.
    return w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

void fill(HWND h, const RECT& r, COLORREF colour)
{
    // GetDC, not BeginPaint: this is the drawing outside a paint that the flush has to carry to
    // the screen.
    HDC dc = GetDC(h);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(h, dc);
}

class PresentOnX11 : public PresentTest {
protected:
    void SetUp() override
    {
        PresentTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display";
        // A frame, a view with a scroll bar, and a bar laid over the view's
        // foot as a status bar is.
        m_top = makeWindow(240, 160, WS_POPUP | WS_VISIBLE);
        // Created directly because makeChild offers no style for a scroll bar, so the handle must
        // be added to m_windows by hand for TearDown to destroy it.
        m_view = CreateWindowExW(0, testClass(), u"view", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10, 10, 200, 140,
                                 m_top, reinterpret_cast<HMENU>(intptr_t(1)), nullptr, nullptr);
        m_windows.push_back(m_view);
        m_bar = makeChild(m_top, 2, 0, 120, 240, 40);
        // And a see-through label over the view, which Qt draws on top of it.
        m_label = new QLabel(QStringLiteral("Slantpad"), UserWindowWidget(m_top));
        m_label->setGeometry(30, 80, 100, 24);
        m_label->show();
        QWindow* window = UserWindowWidget(m_top)->windowHandle();
        // Until the window is exposed there is nothing dependable to read back from the server.
        ASSERT_TRUE(pumpUntil([&] { return window && window->isExposed(); }));
        dispatchPending();
        // Filled only after the pending messages have run, so none of them comes between this fill
        // and the check below.
        fill(m_bar, RECT{0, 0, 240, 40}, RGB(10, 20, 230));
        UserWindowWidget(m_top)->repaint();
        ASSERT_EQ(serverPixels(m_top).pixel(20, 150), 0xFF0A14E6u) << "the bar is on the screen";
    }

    HWND m_top = nullptr;
    HWND m_view = nullptr;
    HWND m_bar = nullptr;
    QLabel* m_label = nullptr;
};

// Counts pixels that are dark in both red and grey. Grey alone would not do: qGray of the red fill
// is (200*11 + 16*16 + 16*5) / 32 = 79, under 100, so the fill would pass for text. QRect's bottom
// and right are inclusive, hence the <= in both loops.
int darkPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qRed(image.pixel(x, y)) < 100 && qGray(image.pixel(x, y)) < 100;
    return n;
}

TEST_F(PresentOnX11, WhatAWindowDcDrawsIsOnTheScreenAtTheFlushAndQtsPaintAgrees)
{
    const QImage before = serverPixels(m_top);
    ASSERT_NE(before.pixel(60, 60), kRed);
    fill(m_view, RECT{0, 0, 200, 140}, RGB(200, 16, 16));
    // No event is processed between the fill and the grab, so red at (60, 60) can only have come
    // through this flush.
    UserPresent::flush();
    const QImage direct = serverPixels(m_top);
    EXPECT_EQ(direct.pixel(60, 60), kRed) << "shown with no Qt event processed";
    EXPECT_EQ(direct.pixel(20, 150), before.pixel(20, 150)) << "the bar over the view keeps its pixels";
    const QWidget* scrollBar = UserWindowWidget(m_view)->findChild<QWidget*>();
    ASSERT_NE(scrollBar, nullptr);
    const QPoint inBar = scrollBar->mapTo(UserWindowWidget(m_top), scrollBar->rect().center());
    EXPECT_EQ(direct.pixel(inBar), before.pixel(inBar)) << "the scroll bar keeps its pixels";
    EXPECT_EQ(direct.pixel(5, 5), before.pixel(5, 5)) << "the frame outside the view is untouched";
    const QRect label = m_label->geometry();
    // Without dark pixels to begin with, the comparison below would hold as 0 == 0 and prove
    // nothing.
    ASSERT_GT(darkPixels(before, label), 0);
    EXPECT_EQ(darkPixels(direct, label), darkPixels(before, label)) << "the label's text is not painted over";

    UserWindowWidget(m_top)->repaint();
    const QImage painted = serverPixels(m_top);
    int differ = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            differ += !label.contains(x, y) && painted.pixel(x, y) != direct.pixel(x, y);
    EXPECT_EQ(differ, 0) << "Qt's paint of the same surfaces changes no pixel but under the label";
}

TEST_F(PresentOnX11, WhatAPaintDrawsIsLeftToQtsPaint)
{
    const QImage before = serverPixels(m_top);
    // Other windows and messages return nullopt and go on to DefWindowProcW, so only the view
    // turns red.
    g_react = [&](HWND h, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h != m_view || message != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH brush = CreateSolidBrush(RGB(200, 16, 16));
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(h, &ps);
        return 0;
    };
    InvalidateRect(m_view, nullptr, FALSE);
    // UpdateWindow sends WM_PAINT at once, so the red is already drawn when flush runs and the old
    // pixel below shows that flush passed it by.
    UpdateWindow(m_view);
    UserPresent::flush();
    EXPECT_EQ(serverPixels(m_top).pixel(60, 60), before.pixel(60, 60)) << "no second copy of a whole paint";
    UserWindowWidget(m_top)->repaint();
    EXPECT_EQ(serverPixels(m_top).pixel(60, 60), kRed);
}

} // namespace
