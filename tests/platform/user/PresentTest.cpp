// Drawing outside a paint goes to the X window before Qt's next paint, and
// puts there exactly what that paint would. A child window is an X window of
// its own whose pixels only the platform puts there: whatever happened to it
// (resizes, scrolling, windows over it), the X window shows its surface.
#include "UserTestSupport.h"

#include "UserPresent.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#ifdef SLANTPAD_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <vector>

namespace {

using PresentTest = UserTest;

// The same colour as the RGB(200, 16, 16) the tests fill with: 0xC8 is 200 and 0x10 is 16. QRgb
// keeps red in the higher byte and COLORREF in the lowest, so one cannot stand in for the other.
constexpr QRgb kRed = 0xFFC81010;

// A widget's pixels as the X server holds them in its native window, child
// windows included, not as Qt last painted.
QImage serverPixels(const QWidget* w)
{
    return w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage serverPixels(HWND h)
{
    return serverPixels(UserWindowWidget(h));
}

// What Qt's own paint of the widget and its children gives.
QImage qtPixels(HWND h)
{
    return UserWindowWidget(h)->grab().toImage().convertToFormat(QImage::Format_RGB32);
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

// Until the server has answered everything asked of it and Qt and the queue
// have handled what it sent back.
void settle()
{
#ifdef SLANTPAD_HAVE_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    for (int round = 0; round < 3; ++round) {
        UserPresent::flush();
        xcb_connection_t* c = x11->connection();
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        QCoreApplication::processEvents();
        queuepump::Drain({.quit = queuepump::QuitMessage::Drop, .maxMessages = 1000});
        QCoreApplication::processEvents();
    }
    UserPresent::flush();
    free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
#endif
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

class PresentOnX11 : public PresentTest {
protected:
    void SetUp() override
    {
        PresentTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display";
        // A frame with a strip above its view, the view with a scroll bar, and
        // a bar over the view's foot as a status bar may be.
        m_top = makeWindow(240, 200, WS_POPUP | WS_VISIBLE);
        m_view = CreateWindowExW(0, testClass(), u"view", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10, 50, 200, 140,
                                 m_top, reinterpret_cast<HMENU>(intptr_t(1)), nullptr, nullptr);
        m_windows.push_back(m_view);
        m_bar = makeChild(m_top, 2, 0, 160, 240, 40);
        // And a see-through label over the frame's strip, which Qt draws on
        // top of the frame.
        m_label = new QLabel(QStringLiteral("Slantpad"), UserWindowWidget(m_top));
        m_label->setGeometry(30, 10, 100, 24);
        m_label->show();
        QWindow* window = UserWindowWidget(m_top)->windowHandle();
        ASSERT_TRUE(pumpUntil([&] { return window && window->isExposed(); }));
        dispatchPending();
        fill(m_bar, RECT{0, 0, 240, 40}, RGB(10, 20, 230));
        UserWindowWidget(m_top)->repaint();
        settle();
        ASSERT_EQ(serverPixels(m_top).pixel(20, 190), 0xFF0A14E6u) << "the bar is on the screen";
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
    ASSERT_NE(before.pixel(60, 100), kRed);
    fill(m_view, RECT{0, 0, 200, 140}, RGB(200, 16, 16));
    UserPresent::flush();
    const QImage direct = serverPixels(m_top);
    EXPECT_EQ(direct.pixel(60, 100), kRed) << "shown with no Qt event processed";
    EXPECT_EQ(direct.pixel(20, 190), before.pixel(20, 190)) << "the bar over the view keeps its pixels";
    const QWidget* scrollBar = UserWindowWidget(m_view)->findChild<QWidget*>();
    ASSERT_NE(scrollBar, nullptr);
    const QPoint inBar = scrollBar->mapTo(UserWindowWidget(m_top), scrollBar->rect().center());
    EXPECT_EQ(direct.pixel(inBar), before.pixel(inBar)) << "the scroll bar keeps its pixels";
    EXPECT_EQ(direct.pixel(5, 5), before.pixel(5, 5)) << "the frame outside the view is untouched";

    // The frame's own drawing goes into the frame's X window around what Qt
    // draws over it.
    fill(m_top, RECT{0, 0, 240, 200}, RGB(16, 200, 16));
    UserPresent::flush();
    const QImage framed = serverPixels(m_top);
    EXPECT_EQ(framed.pixel(5, 5), 0xFF10C810u);
    EXPECT_EQ(framed.pixel(60, 100), kRed) << "not over the view";
    const QRect label = m_label->geometry();
    ASSERT_GT(darkPixels(before, label), 0);
    EXPECT_EQ(darkPixels(framed, label), darkPixels(before, label)) << "the label's text is not painted over";

    UserWindowWidget(m_top)->repaint();
    settle();
    const QImage painted = serverPixels(m_top);
    int differ = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            differ += !label.contains(x, y) && painted.pixel(x, y) != framed.pixel(x, y);
    EXPECT_EQ(differ, 0) << "Qt's paint of the same surfaces changes no pixel but under the label";
}

TEST_F(PresentOnX11, WhatAFramePaintsIsLeftToQtsPaintAndAViewsGoesAtTheFlush)
{
    const QImage before = serverPixels(m_top);
    g_react = [&](HWND h, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if ((h != m_view && h != m_top) || message != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH brush = CreateSolidBrush(RGB(200, 16, 16));
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(h, &ps);
        return 0;
    };
    InvalidateRect(m_top, nullptr, FALSE);
    UpdateWindow(m_top);
    InvalidateRect(m_view, nullptr, FALSE);
    UpdateWindow(m_view);
    UserPresent::flush();
    const QImage flushed = serverPixels(m_top);
    EXPECT_EQ(flushed.pixel(5, 5), before.pixel(5, 5)) << "no second copy of a whole paint of the frame";
    EXPECT_EQ(flushed.pixel(60, 100), kRed) << "the view has no paint of Qt's to wait for";
    UserWindowWidget(m_top)->repaint();
    EXPECT_EQ(serverPixels(m_top).pixel(5, 5), kRed);
}

// A view that paints cells whose colour follows the document's coordinates,
// so that a pixel left from an earlier size or scroll position shows.
class ViewOnScreen : public PresentOnX11 {
protected:
    void SetUp() override
    {
        PresentOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Room for every size the view takes, nothing over it.
        ShowWindow(m_bar, SW_HIDE);
        MoveWindow(m_top, 10, 10, 300, 260, TRUE);
        g_react = [this](HWND h, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (h != m_view || message != WM_PAINT)
                return std::nullopt;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            for (int y = ps.rcPaint.top - ps.rcPaint.top % 10; y < ps.rcPaint.bottom; y += 10)
                for (int x = ps.rcPaint.left - ps.rcPaint.left % 10; x < ps.rcPaint.right; x += 10) {
                    const int cx = x / 10, cy = (y + m_scrolled) / 10;
                    HBRUSH brush = CreateSolidBrush(RGB((cx * 37) % 256, (cy * 53) % 256, ((cx + cy) * 29) % 256));
                    const RECT cell{x, y, x + 10, y + 10};
                    FillRect(dc, &cell, brush);
                    DeleteObject(brush);
                }
            EndPaint(h, &ps);
            return 0;
        };
        withBars(m_view);
        InvalidateRect(m_view, nullptr, FALSE);
    }

    // Both bars, and the corner between them that neither covers.
    static void withBars(HWND view)
    {
        SetScrollRange(view, SB_VERT, 0, 1000, TRUE);
        SetScrollRange(view, SB_HORZ, 0, 1000, TRUE);
        ShowScrollBar(view, SB_BOTH, TRUE);
    }

    // The view's pixels on the X server against Qt's paint of its surface and
    // scroll bar: the number that differ.
    int stale()
    {
        settle();
        return differingPixels(serverPixels(m_view), qtPixels(m_view));
    }

    void resizeView(int width, int height) { MoveWindow(m_view, 10, 50, width, height, TRUE); }

    void scroll(int dy)
    {
        m_scrolled += dy;
        ScrollWindow(m_view, 0, -dy, nullptr, nullptr);
        UpdateWindow(m_view);
    }

    int m_scrolled = 0;
};

TEST_F(ViewOnScreen, ShowsItsSurfaceThroughResizesScrollsAndWindowsOverIt)
{
    ASSERT_EQ(stale(), 0) << "after the first paint";
    QWidget* cover = nullptr;
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"grown", [&] { resizeView(230, 150); }},
        {"grown in both directions", [&] { resizeView(236, 158); }},
        {"shrunk", [&] { resizeView(120, 90); }},
        {"grown again past where it was", [&] { resizeView(228, 150); }},
        {"scrolled down", [&] { scroll(30); }},
        {"scrolled up", [&] { scroll(-20); }},
        {"drawn on outside a paint", [&] { fill(m_view, RECT{40, 30, 90, 70}, RGB(200, 16, 16)); }},
        {"uncovered",
         [&] {
             cover = new QWidget(nullptr, Qt::ToolTip);
             cover->setAttribute(Qt::WA_DeleteOnClose);
             cover->setStyleSheet(QStringLiteral("background: #203040"));
             const QPoint at = UserWindowWidget(m_view)->mapToGlobal(QPoint(20, 20));
             cover->setGeometry(at.x(), at.y(), 120, 80);
             cover->show();
             ASSERT_TRUE(pumpUntil([&] { return cover->windowHandle() && cover->windowHandle()->isExposed(); }));
             settle();
             cover->close();
         }},
        {"drawn on while hidden",
         [&] {
             ShowWindow(m_view, SW_HIDE);
             settle();
             fill(m_view, RECT{100, 60, 140, 100}, RGB(16, 200, 16));
             settle();
             ShowWindow(m_view, SW_SHOW);
         }},
        {"without its scroll bar", [&] { ShowScrollBar(m_view, SB_VERT, FALSE); }},
        {"with its scroll bar again", [&] { ShowScrollBar(m_view, SB_VERT, TRUE); }},
    };
    for (const auto& [what, act] : steps) {
        act();
        ASSERT_FALSE(HasFatalFailure()) << what;
        EXPECT_EQ(stale(), 0) << "after the view was " << what;
    }
    const QImage history = serverPixels(m_view);

    // The same state reached at once: a new view of the last size, scrolled
    // as far, drawn on the same way.
    DestroyWindow(m_view);
    m_windows.erase(std::find(m_windows.begin(), m_windows.end(), m_view));
    m_view = CreateWindowExW(0, testClass(), u"view", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10, 50, 228, 150, m_top,
                             reinterpret_cast<HMENU>(intptr_t(3)), nullptr, nullptr);
    m_windows.push_back(m_view);
    withBars(m_view);
    InvalidateRect(m_view, nullptr, FALSE);
    settle();
    fill(m_view, RECT{40, 30, 90, 70}, RGB(200, 16, 16));
    fill(m_view, RECT{100, 60, 140, 100}, RGB(16, 200, 16));
    EXPECT_EQ(stale(), 0);
    EXPECT_EQ(differingPixels(serverPixels(m_view), history), 0) << "the history's pixels are a fresh view's";
}

} // namespace
