// A window on screens of different pixel ratios: its surface holds the
// screen's own pixels, shows them one for one, and follows a change of screen.
// Runs with screens at 1, 1.5 and 2 pixels per unit; skipped without them.
#include "UserTestSupport.h"

#include "GdiSurface.h"
#include "UserWindow.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace {

class ScreenRatioTest : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        for (QScreen* s : QGuiApplication::screens()) {
            if (s->devicePixelRatio() == 1.0)
                plain = s;
            else if (s->devicePixelRatio() == 2.0)
                dense = s;
            else if (s->devicePixelRatio() == 1.5)
                between = s;
        }
        if (!plain || !dense || !between)
            GTEST_SKIP() << "needs screens at ratios 1, 1.5 and 2";
    }

    // A window that paints a black box at units (20, 20)-(60, 50).
    HWND makePaintingWindow()
    {
        g_react = [](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_PAINT)
                return std::nullopt;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
            Rectangle(dc, 20, 20, 60, 50);
            EndPaint(hwnd, &ps);
            return 0;
        };
        HWND h = makeWindow(120, 80);
        ShowWindow(h, SW_SHOW);
        return h;
    }

    static void moveTo(HWND h, QScreen* screen)
    {
        QWidget* top = UserWindowWidget(h)->window();
        top->windowHandle()->setScreen(screen);
        QCoreApplication::processEvents();
    }

    static QImage surfaceImage(HWND h)
    {
        HDC dc = GetDC(h);
        QImage img = GdiDCImage(dc);
        ReleaseDC(h, dc);
        return img;
    }

    static double ratioOf(HWND h)
    {
        HDC dc = GetDC(h);
        const double r = GdiDCPixelRatio(dc);
        ReleaseDC(h, dc);
        return r;
    }

    QScreen* plain = nullptr;
    QScreen* dense = nullptr;
    QScreen* between = nullptr;
};

TEST_F(ScreenRatioTest, AWindowMovedToADenserScreenRepaintsAtItsRatioAndBack)
{
    HWND h = makePaintingWindow();
    moveTo(h, plain);
    ASSERT_TRUE(pumpUntil([&] { return ratioOf(h) == 1.0 && surfaceImage(h).pixel(30, 30) == 0xFF000000u; }));
    EXPECT_EQ(surfaceImage(h).size(), QSize(120, 80));

    moveTo(h, dense);
    g_log.clear();
    ASSERT_TRUE(pumpUntil([&] { return !messagesOf(WM_PAINT).empty(); })) << "the new ratio repaints the window";
    EXPECT_DOUBLE_EQ(ratioOf(h), 2.0);
    RECT client;
    GetClientRect(h, &client);
    EXPECT_EQ(client.right, 120) << "units do not change";
    EXPECT_EQ(client.bottom, 80);
    const QImage dense = surfaceImage(h);
    ASSERT_EQ(dense.size(), QSize(240, 160));
    // Units 20..59 are pixels 40..119; the edge lies between two pixels.
    EXPECT_EQ(dense.pixel(40, 40), 0xFF000000u);
    EXPECT_EQ(dense.pixel(119, 99), 0xFF000000u);
    EXPECT_EQ(dense.pixel(39, 60), 0xFFFFFFFFu);
    EXPECT_EQ(dense.pixel(120, 60), 0xFFFFFFFFu);

    // The screen gets the surface's pixels one for one.
    const QImage shown = UserWindowWidget(h)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), dense.size());
    EXPECT_EQ(shown, dense);

    moveTo(h, plain);
    g_log.clear();
    ASSERT_TRUE(pumpUntil([&] { return !messagesOf(WM_PAINT).empty(); }));
    EXPECT_EQ(surfaceImage(h).size(), QSize(120, 80));
    EXPECT_EQ(surfaceImage(h).pixel(20, 20), 0xFF000000u);
    EXPECT_EQ(surfaceImage(h).pixel(60, 30), 0xFFFFFFFFu);
}

TEST_F(ScreenRatioTest, ScrollingMovesPixelsOnlyByWholePixels)
{
    HWND h = makePaintingWindow();
    moveTo(h, dense);
    ASSERT_TRUE(pumpUntil([&] { return ratioOf(h) == 2.0 && surfaceImage(h).pixel(50, 50) == 0xFF000000u; }));
    // At ratio 2 every shift of whole units is whole pixels: the pixels move.
    ScrollWindow(h, 3, 0, nullptr, nullptr);
    const QImage moved = surfaceImage(h);
    EXPECT_EQ(moved.pixel(2 * 23, 50), 0xFF000000u);
    EXPECT_EQ(moved.pixel(2 * 23 - 1, 50), 0xFFFFFFFFu);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.right, 3) << "only the uncovered strip waits to be painted";
    ValidateRect(h, nullptr);

    // At 1.5 a shift of one unit is a pixel and a half: nothing is smeared
    // by half a pixel, the whole area is painted again.
    moveTo(h, between);
    ASSERT_TRUE(pumpUntil([&] { return ratioOf(h) == 1.5 && surfaceImage(h).pixel(50, 50) == 0xFF000000u; }));
    RECT client;
    GetClientRect(h, &client);
    EXPECT_EQ(surfaceImage(h).size(), QSize(int(std::ceil(client.right * 1.5 - 0.5)), int(std::ceil(client.bottom * 1.5 - 0.5))));
    ScrollWindow(h, 1, 0, nullptr, nullptr);
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.right, client.right);
    EXPECT_EQ(u.bottom, client.bottom);
    // Two units are three pixels: they move.
    ValidateRect(h, nullptr);
    ScrollWindow(h, 2, 0, nullptr, nullptr);
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.right, 2);
}

} // namespace
