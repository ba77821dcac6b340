// What the direct present keeps for a window on the X connection goes with
// the window, and with the native window it was made for.
#include "UserTestSupport.h"

#include "UserPresent.h"
#include "UserPresentX11.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#ifdef SLANTPAD_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

// Reads the pixels back through the screen by native window id, child windows included, so the
// result is what the X server holds and not what Qt last painted. RGB32 makes every alpha 0xFF,
// which lets the tests compare with literals such as 0xFFC81010, the hex form of RGB(200, 16, 16).
QImage serverPixels(HWND top)
{
    QWidget* w = UserWindowWidget(top);
    return w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Draws through a window DC with no WM_PAINT involved. The tests call UserPresent::flush()
// afterwards, before they look at what is held or shown.
void fill(HWND h, COLORREF colour)
{
    HDC dc = GetDC(h);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r;
    GetClientRect(h, &r);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(h, dc);
}

class PresentTargetsOnX11 : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
#ifndef SLANTPAD_HAVE_XCB
        GTEST_SKIP() << "built without xcb";
#endif
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display";
        m_sink = dynamic_cast<UserPresentX11*>(&UserPresent::sink());
        ASSERT_NE(m_sink, nullptr) << "the direct sink is the one installed on X11";
        m_top = makeWindow(240, 160, WS_POPUP | WS_VISIBLE);
        // The view covers (10, 10) to (210, 150) of the frame, so the frame's pixel (60, 60) that
        // the tests read is the view's (50, 50).
        m_view = makeChild(m_top, 1, 10, 10, 200, 140);
        ASSERT_TRUE(waitShown());
    }

    // Fails if the frame's native window is missing or still not exposed when pumpUntil gives up.
    // The window pointer is fetched once, so the native window must exist before the call.
    bool waitShown()
    {
        QWindow* window = UserWindowWidget(m_top)->windowHandle();
        if (!pumpUntil([&] { return window && window->isExposed(); }))
            return false;
        dispatchPending();
        UserWindowWidget(m_top)->repaint();
        return true;
    }

#ifdef SLANTPAD_HAVE_XCB
    static xcb_connection_t* connection()
    {
        return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    }
    // A request about a resource of ours came back without an error: the
    // server still knows it.
    static bool known(xcb_generic_error_t* error)
    {
        const bool answered = !error;
        // xcb hands over errors as malloc'ed memory; free also takes the null of a success.
        free(error);
        return answered;
    }
    static bool serverHasGc(std::uint32_t gc)
    {
        const uint32_t value = 0;
        // The checked form leaves any error to xcb_request_check, which waits for the server's
        // verdict; an id the server does not know gives an error. On success the context's
        // foreground is left at 0.
        return known(xcb_request_check(connection(), xcb_change_gc_checked(connection(), gc, XCB_GC_FOREGROUND, &value)));
    }
    static bool serverHasPixmap(std::uint32_t pixmap)
    {
        xcb_generic_error_t* error = nullptr;
        // A pixmap is a drawable, so a geometry query tells whether its id is alive. The reply's
        // contents are not needed, but it must be freed.
        free(xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), pixmap), &error));
        return known(error);
    }
#else
    static bool serverHasGc(std::uint32_t) { return false; }
    static bool serverHasPixmap(std::uint32_t) { return false; }
#endif

    const UserX11Targets& targets() const { return m_sink->targets(); }

    UserPresentX11* m_sink = nullptr;
    HWND m_top = nullptr;
    HWND m_view = nullptr;
};

TEST_F(PresentTargetsOnX11, DestroyingAWindowFreesWhatWasHeldForIt)
{
    fill(m_top, RGB(10, 20, 230));
    fill(m_view, RGB(200, 16, 16));
    UserPresent::flush();
    const auto view = targets().held(m_view);
    const auto top = targets().held(m_top);
    ASSERT_TRUE(view && top);
    // Counted relative to whatever else is held: with 2 entries now, before is 0, and the size
    // must go to 1 and then to 0.
    const std::size_t before = targets().size() - 2;
    EXPECT_EQ(view->window, UserWindowWidget(m_view)->winId()) << "the view's pixels are in its own X window";
    EXPECT_NE(top->window, view->window);
    ASSERT_NE(view->gc, 0u);
    EXPECT_TRUE(serverHasGc(view->gc));
    ASSERT_NE(view->pixmap, 0u) << "the view's own window has a mirror";
    EXPECT_TRUE(serverHasPixmap(view->pixmap));
    EXPECT_EQ(top->pixmap, 0u) << "the frame's is Qt's";
    EXPECT_EQ(serverPixels(m_top).pixel(60, 60), 0xFFC81010u);

    ASSERT_TRUE(DestroyWindow(m_view));
    EXPECT_FALSE(targets().held(m_view));
    EXPECT_EQ(targets().size(), before + 1);
    // The ids saved in view are used after its entry is gone, to ask the server itself and not
    // only the table of targets.
    EXPECT_FALSE(serverHasGc(view->gc)) << "the view's graphics context is freed";
    EXPECT_FALSE(serverHasPixmap(view->pixmap)) << "and its mirror";
    EXPECT_TRUE(serverHasGc(top->gc)) << "the frame's is still in use";

    // The frame takes its child windows with it, here none left.
    ASSERT_TRUE(DestroyWindow(m_top));
    EXPECT_FALSE(targets().held(m_top));
    EXPECT_EQ(targets().size(), before);
    EXPECT_FALSE(serverHasGc(top->gc));
}

TEST_F(PresentTargetsOnX11, ANativeWindowMadeAgainIsCheckedAgain)
{
    fill(m_view, RGB(200, 16, 16));
    UserPresent::flush();
    const auto first = targets().held(m_view);
    ASSERT_TRUE(first && first->gc);

    QWidget* frame = UserWindowWidget(m_top);
    frame->hide();
    // Destroying the frame's native window takes the view's X window with it, while both HWNDs
    // live on.
    frame->windowHandle()->destroy();
    // Gone with the native window, before any new one can come back under
    // the same id and meet the old entry.
    EXPECT_FALSE(targets().held(m_view));
    EXPECT_FALSE(serverHasGc(first->gc));

    frame->show();
    ASSERT_TRUE(waitShown());
    const quintptr id = UserWindowWidget(m_view)->winId();
    // With a reused id the checks below could not tell a fresh entry from a stale one.
    ASSERT_NE(id, first->window) << "a new native window";
    fill(m_view, RGB(16, 200, 16));
    UserPresent::flush();
    const auto second = targets().held(m_view);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->window, id);
    EXPECT_NE(second->gc, 0u);
    EXPECT_TRUE(serverHasGc(second->gc));
    EXPECT_EQ(serverPixels(m_top).pixel(60, 60), 0xFF10C810u) << "shown in the new window with no Qt event processed";
}

} // namespace
