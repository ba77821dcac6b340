// Window surfaces: client DCs, paint DCs, erasing, scrolling and resizing.
#include "UserTestSupport.h"

#include "GdiPixels.h"
#include "GdiSurface.h"
#include "UserWindow.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using PaintTest = UserTest;

// QRgb is laid out as 0xAARRGGBB. Both colours are opaque, and the pixel readers below force the
// alpha byte to FF, so comparisons depend on red, green and blue alone.
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

QRgb surfacePixel(HWND h, int x, int y)
{
    // Reads the window's own surface through a client DC, without going through Qt's painting.
    HDC dc = GetDC(h);
    const QRgb p = GdiDCImage(dc).pixel(x, y) | 0xFF000000;
    ReleaseDC(h, dc);
    return p;
}

QRgb screenPixel(HWND h, int x, int y)
{
    // grab() has Qt render the widget with its children into a pixmap, so this tells what would be
    // shown, where surfacePixel() tells what is stored.
    return UserWindowWidget(h)->grab().toImage().pixel(x, y) | 0xFF000000;
}

size_t residentBytes(const void* from, size_t bytes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((bytes + page - 1) / page);
    if (mincore(const_cast<void*>(from), bytes, in.data()) != 0)
        return 0;
    size_t n = 0;
    for (unsigned char c : in)
        n += c & 1;
    return n * page;
}

size_t roundUpTo2MiB(size_t bytes)
{
    constexpr size_t k = size_t(2) << 20;
    return (bytes + k - 1) / k * k;
}

void fillBlack(HWND h)
{
    HDC dc = GetDC(h);
    // A client rectangle starts at 0,0, so right and bottom serve as width and height. Drawing
    // through GetDC leaves the update region alone, so a caller that needs a valid window must
    // validate it itself.
    RECT rc;
    GetClientRect(h, &rc);
    PatBlt(dc, 0, 0, rc.right, rc.bottom, BLACKNESS);
    ReleaseDC(h, dc);
}

TEST_F(PaintTest, DrawingThroughAClientDcReachesTheSurfaceAndTheScreen)
{
    HWND h = makeWindow(120, 80);
    drainAll();
    EXPECT_EQ(screenPixel(h, 30, 30), kWhite);
    HDC dc = GetDC(h);
    ASSERT_NE(dc, nullptr);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // With the black brush and the default black pen this covers x 20 to 59 and y 20 to 49: (30,
    // 30) is inside, (70, 30) is outside.
    Rectangle(dc, 20, 20, 60, 50);
    ReleaseDC(h, dc);
    EXPECT_EQ(surfacePixel(h, 30, 30), kBlack);
    EXPECT_EQ(screenPixel(h, 30, 30), kBlack) << "the widget's paint shows the surface with no further call";
    EXPECT_EQ(screenPixel(h, 70, 30), kWhite);
}

// What Qt's paint put into the top-level window's own pixels, where the
// platform keeps them in an image.
const QImage* windowPixels(HWND top)
{
    // The device type is checked before the cast because a backing store need not paint into a
    // QImage. A null result lets the caller skip the test.
    QBackingStore* store = UserWindowWidget(top)->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    return device && device->devType() == QInternal::Image ? static_cast<const QImage*>(device) : nullptr;
}

TEST_F(PaintTest, TheWindowShowsEachChangedBoxOfItsChildsSurfaceAtTheChildsPlace)
{
    // A popup has no caption or border, so pixel (x, y) of the view is expected at (17 + x, 9 + y)
    // in the window's image.
    HWND top = makeWindow(160, 120, WS_POPUP | WS_VISIBLE);
    HWND view = makeChild(top, 1, 17, 9, 120, 90);
    // Paints at once, so that a backing store exists to look at and the boxes below are changes to
    // a window already shown.
    UserWindowWidget(top)->repaint();
    const QImage* shown = windowPixels(top);
    if (!shown)
        GTEST_SKIP() << "this platform keeps no window image to look at";
    // Tall thin boxes, as a keystroke's frame edges, a wide one, and one
    // that crosses the view's right edge.
    HDC dc = GetDC(view);
    const struct {
        RECT r;
        COLORREF c;
    } boxes[] = {{{3, 2, 6, 85}, RGB(200, 10, 10)},
                 {{40, 30, 70, 44}, RGB(10, 150, 20)},
                 {{66, 40, 68, 88}, RGB(10, 20, 230)},
                 {{110, 5, 130, 12}, RGB(90, 90, 90)}};
    for (const auto& b : boxes) {
        HBRUSH brush = CreateSolidBrush(b.c);
        FillRect(dc, &b.r, brush);
        DeleteObject(brush);
    }
    ReleaseDC(view, dc);
    // Qt defers the repaint of changed areas to its event processing. The image is fetched anew
    // afterwards, since the backing store may have replaced it.
    QApplication::processEvents();
    shown = windowPixels(top);
    ASSERT_NE(shown, nullptr);
    HDC check = GetDC(view);
    // The deep copy keeps the pixels independent of the DC, which is released next.
    const QImage surface = GdiDCImage(check).copy();
    ReleaseDC(view, check);
    // Mismatches are counted, so a bad blit gives one failure with a number and not up to 10800
    // separate ones.
    int wrong = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            if ((shown->pixel(17 + x, 9 + y) | 0xFF000000) != (surface.pixel(x, y) | 0xFF000000))
                ++wrong;
    EXPECT_EQ(wrong, 0) << "the window's pixels under the view are the view's surface";
    // View pixel (4, 50) lies in the first box, x 3 to 5 and y 2 to 84, and RGB(200, 10, 10) is
    // 0xC80A0A. The fixed value catches the case where both images agree on the wrong content.
    EXPECT_EQ(shown->pixel(17 + 4, 9 + 50) | 0xFF000000, 0xFFC80A0A);
    EXPECT_EQ(shown->pixel(10, 5) | 0xFF000000, surfacePixel(top, 10, 5)) << "the frame outside the view";
}

TEST_F(PaintTest, DefaultEraseFillsOnlyTheInvalidAreaWhite)
{
    HWND h = makeWindow(120, 80);
    drainAll();
    // Black beforehand makes the white erase visible, and shows where it stopped.
    fillBlack(h);
    RECT r{10, 10, 40, 30};
    InvalidateRect(h, &r, TRUE);
    dispatchPending();
    EXPECT_EQ(messagesOf(WM_PAINT).size(), 1u);
    EXPECT_EQ(messagesOf(WM_ERASEBKGND).size(), 1u);
    EXPECT_EQ(surfacePixel(h, 15, 15), kWhite);
    // Right and bottom are exclusive: (39, 29) is the last pixel of the rectangle and (40, 15) the
    // first beside it.
    EXPECT_EQ(surfacePixel(h, 39, 29), kWhite);
    EXPECT_EQ(surfacePixel(h, 40, 15), kBlack);
    EXPECT_EQ(surfacePixel(h, 5, 5), kBlack);
    RECT u;
    EXPECT_FALSE(GetUpdateRect(h, &u, FALSE)) << "BeginPaint validated the window";
}

TEST_F(PaintTest, NoEraseWithoutTheEraseFlag)
{
    HWND h = makeWindow(120, 80);
    drainAll();
    fillBlack(h);
    // A null rectangle invalidates the whole client area. The window is still painted, but without
    // the erase flag its old pixels remain.
    InvalidateRect(h, nullptr, FALSE);
    dispatchPending();
    EXPECT_TRUE(messagesOf(WM_ERASEBKGND).empty());
    EXPECT_EQ(surfacePixel(h, 15, 15), kBlack);
}

TEST_F(PaintTest, UpdateWindowPaintsNowAndValidateRectCancels)
{
    HWND h = makeWindow();
    drainAll();
    InvalidateRect(h, nullptr, FALSE);
    // UpdateWindow sends WM_PAINT straight to the window, so it is in the log although nothing was
    // dispatched from the queue.
    UpdateWindow(h);
    EXPECT_EQ(messagesOf(WM_PAINT).size(), 1u);
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    RECT r{0, 0, 10, 10};
    InvalidateRect(h, &r, FALSE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.right, 10);
    // WM_PAINT is made from the update region on demand and not stored in the queue, so emptying
    // the region is enough to cancel it.
    ValidateRect(h, &r);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(PaintTest, UpdateWindowPaintsInvalidChildrenTooEachAfterItsSize)
{
    HWND h = makeWindow(120, 80, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND shown = makeChild(h, 1, 0, 0, 50, 40);
    HWND hidden = makeChild(h, 2, 60, 0, 50, 40);
    drainAll();
    ShowWindow(hidden, SW_HIDE);
    // Resized the way a layout resizes it: its WM_SIZE is queued.
    UserWindowWidget(shown)->resize(70, 40);
    InvalidateRect(hidden, nullptr, FALSE);
    MSG queued;
    // Makes sure the size message is still waiting; had it been delivered already, the order
    // checked below would prove nothing about UpdateWindow.
    ASSERT_TRUE(PeekMessageW(&queued, shown, WM_SIZE, WM_SIZE, PM_NOREMOVE));
    g_log.clear();
    UpdateWindow(h);
    std::vector<UINT> ofShown;
    for (const auto& m : g_log)
        if (m.hwnd == shown && (m.message == WM_SIZE || m.message == WM_PAINT))
            ofShown.push_back(m.message);
    EXPECT_EQ(ofShown, (std::vector<UINT>{WM_SIZE, WM_PAINT})) << "its new size first, then its paint";
    for (const auto& m : g_log)
        EXPECT_FALSE(m.hwnd == hidden && m.message == WM_PAINT) << "a hidden child waits";
    MSG m;
    // The queued WM_SIZE was used up by the update, so the child doesn't get it a second time.
    EXPECT_FALSE(PeekMessageW(&m, shown, WM_SIZE, WM_SIZE, PM_NOREMOVE));
}

TEST_F(PaintTest, ScrollWindowMovesPixelsAndInvalidatesOnlyWhatIsUncovered)
{
    HWND h = makeWindow(100, 60);
    drainAll();
    HDC dc = GetDC(h);
    PatBlt(dc, 0, 0, 100, 60, WHITENESS);
    PatBlt(dc, 10, 10, 5, 5, BLACKNESS);
    ReleaseDC(h, dc);
    // The black square at x 10 to 14 lands at x 30 to 34 with y unchanged: (32, 12) is in it, (36,
    // 12) right of it and (32, 17) below it. The strip x 0 to 19 is uncovered over the full height
    // of 60.
    ASSERT_TRUE(ScrollWindow(h, 20, 0, nullptr, nullptr));
    EXPECT_EQ(surfacePixel(h, 32, 12), kBlack) << "moved right by 20";
    EXPECT_EQ(surfacePixel(h, 36, 12), kWhite);
    EXPECT_EQ(surfacePixel(h, 32, 17), kWhite);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.top, 0);
    EXPECT_EQ(u.right, 20);
    EXPECT_EQ(u.bottom, 60);
}

// Scrolling in each direction moves every pixel that stays in view by exactly
// the shift, overlapping source and destination rows included, and leaves the
// uncovered part as it was until it is painted.
TEST_F(PaintTest, ScrollWindowMovesEveryPixelByTheShiftInEachDirection)
{
    const QPoint shifts[] = {{0, 7}, {0, -7}, {9, 0}, {-9, 0}, {5, 3}, {-5, 3}, {5, -3}, {-5, -3}, {1, 1}};
    constexpr int kWidth = 64, kHeight = 48;
    // A colour of its own for every pixel.
    const auto colourAt = [](int x, int y) { return RGB(x * 3, y * 5, (x * 7 + y * 11) & 0xFF); };
    for (const QPoint& d : shifts) {
        SCOPED_TRACE(testing::Message() << "by " << d.x() << ", " << d.y());
        HWND h = makeWindow(kWidth, kHeight);
        drainAll();
        RECT rc;
        GetClientRect(h, &rc);
        ASSERT_EQ(rc.right, kWidth);
        HDC dc = GetDC(h); // brings the surface to size
        ReleaseDC(h, dc);
        UserWindow* w = UserRegistry::find(h);
        ASSERT_TRUE(w && w->surface);
        w->surface->whiten(); // written below behind the DCs' back
        QImage& pixels = w->surface->image;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const COLORREF c = colourAt(x, y);
                pixels.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
            }
        ValidateRect(h, nullptr);
        ASSERT_TRUE(ScrollWindow(h, d.x(), d.y(), nullptr, nullptr));
        HDC after = GetDC(h);
        const QImage image = GdiDCImage(after);
        ReleaseDC(h, after);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int sx = x - d.x(), sy = y - d.y();
                const bool moved = sx >= 0 && sy >= 0 && sx < kWidth && sy < kHeight;
                const COLORREF want = moved ? colourAt(sx, sy) : colourAt(x, y);
                const QRgb got = image.pixel(x, y);
                if (RGB(qRed(got), qGreen(got), qBlue(got)) != want)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        RECT u;
        ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
        EXPECT_EQ(u.right - u.left == kWidth, d.y() != 0) << "the uncovered rows";
        EXPECT_EQ(u.bottom - u.top == kHeight, d.x() != 0) << "the uncovered columns";
        DestroyWindow(h);
    }
}

// A 50 x 40 child painted black, then resized through `sizes` with nothing
// drawn between: what every size on the way kept stays black, the rest is
// white, and the update region reaches the final size.
struct ResizeCase {
    const char* name;
    std::vector<QSize> sizes;
    std::vector<QPoint> black, white;
    int updateLeft; // where the part no size kept begins
};

TEST_F(PaintTest, ResizeKeepsWhatEverySizeKeptAndInvalidatesTheRest)
{
    // Growing from 50 to 80 keeps x 0 to 49, so the update begins at 50. Going through 20 x 10
    // keeps only that corner: (30, 20) turns white although it lies in both the first and the last
    // size, and the lost strip below row 9 reaches x 0, so the update begins there.
    const ResizeCase cases[] = {
        {"grown", {{80, 40}}, {{45, 20}, {5, 5}}, {{60, 20}}, 50},
        // Layout passes through a small size and back.
        {"shrunk and grown", {{20, 10}, {80, 40}}, {{5, 5}}, {{30, 20}, {45, 20}, {70, 20}}, 0},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = makeWindow(120, 80);
        HWND child = makeChild(h, 1, 0, 0, 50, 40);
        drainAll();
        fillBlack(child);
        // Clears what is pending from creation, so the region measured at the end comes from the
        // resizes alone.
        ValidateRect(child, nullptr);
        for (const QSize& size : c.sizes)
            MoveWindow(child, 0, 0, size.width(), size.height(), FALSE);
        for (const QPoint& p : c.black)
            EXPECT_EQ(surfacePixel(child, p.x(), p.y()), kBlack) << p.x() << "," << p.y();
        for (const QPoint& p : c.white)
            EXPECT_EQ(surfacePixel(child, p.x(), p.y()), kWhite) << p.x() << "," << p.y();
        RECT u;
        ASSERT_TRUE(GetUpdateRect(child, &u, FALSE));
        EXPECT_EQ(u.left, c.updateLeft);
        EXPECT_EQ(u.right, c.sizes.back().width());
        EXPECT_EQ(u.bottom, c.sizes.back().height());
    }
}

// A live resize: ten steps from 800 x 600 to 1600 x 1200 and back. Every
// step's pixels lie in a store at least as large as the window needs and
// never more than twice it, which changes shape in its own memory: over the
// twenty steps the pixels move to new memory once at most (when the window
// outgrows the address room of its first store); the memory it holds
// resident is no more than twice what its size takes. What was drawn stays while the rest is
// white. The first surface gets no room: a window that never grows pays
// nothing for it.
TEST_F(PaintTest, ResizeStepsGrowTheSurfaceWithRoomAndKeepNoneTheyDoNotNeed)
{
    HWND h = makeWindow(800, 600);
    fillBlack(h);
    ValidateRect(h, nullptr);
    const UserWindow* w = UserRegistry::find(h);
    ASSERT_TRUE(w && w->surface);
    EXPECT_EQ(w->surface->store.size(), QSize(800, 600)) << "a new surface has no room";
    const uchar* memory = w->surface->store.constBits();
    size_t room = GdiReservedAt(memory);
    int moves = 0;
    ASSERT_GT(room, size_t(0)) << "the store is in pool memory";
    std::vector<QSize> steps;
    for (int i = 1; i <= 10; ++i)
        steps.emplace_back(800 + 80 * i, 600 + 60 * i);
    for (int i = 9; i >= 0; --i)
        steps.emplace_back(800 + 80 * i, 600 + 60 * i);
    QSize drawn(800, 600); // what every step since kept
    for (const QSize& size : steps) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        MoveWindow(h, 0, 0, size.width(), size.height(), FALSE);
        RECT rc;
        GetClientRect(h, &rc);
        const QSize client(rc.right, rc.bottom);
        drawn = drawn.boundedTo(client);
        ASSERT_EQ(surfacePixel(h, 0, 0), kBlack); // brings the surface to size
        const QImage& store = w->surface->store;
        EXPECT_EQ(w->surface->image.size(), client);
        EXPECT_GE(store.width(), client.width());
        EXPECT_GE(store.height(), client.height());
        EXPECT_LE(int64_t(store.width()) * store.height(), 2 * int64_t(client.width()) * client.height())
            << "no memory the window does not need";
        EXPECT_EQ(w->surface->image.constBits(), store.constBits()) << "the surface is a view of its store";
        if (store.constBits() != memory) {
            ++moves;
            memory = store.constBits();
            room = GdiReservedAt(memory);
            ASSERT_GT(room, size_t(0)) << "the new store is in pool memory";
        }
        const size_t takes = size_t(store.bytesPerLine()) * size_t(store.height());
        EXPECT_LE(residentBytes(memory, room), 2 * roundUpTo2MiB(takes)) << "nothing resident it does not need";
        EXPECT_EQ(surfacePixel(h, drawn.width() - 1, drawn.height() - 1), kBlack);
        if (drawn.width() < client.width()) {
            EXPECT_EQ(surfacePixel(h, drawn.width(), 0), kWhite);
        }
        if (drawn.height() < client.height()) {
            EXPECT_EQ(surfacePixel(h, 0, drawn.height()), kWhite);
        }
        EXPECT_EQ(surfacePixel(h, client.width() - 1, client.height() - 1),
                  client == drawn ? kBlack : kWhite);
    }
    EXPECT_LE(moves, 1) << "the store changed shape where it lies";
}

// Pixels a step gave up are white when a later step shows them again, even
// though they are still in the store's memory.
TEST_F(PaintTest, PixelsAShrinkGaveUpComeBackWhiteWithinTheSameStore)
{
    HWND h = makeWindow(400, 300);
    MoveWindow(h, 0, 0, 600, 450, FALSE); // room to shrink and grow in
    fillBlack(h);
    const UserWindow* w = UserRegistry::find(h);
    ASSERT_TRUE(w && w->surface);
    const uchar* store = w->surface->store.constBits();
    ASSERT_NE(store, nullptr);
    MoveWindow(h, 0, 0, 560, 420, FALSE);
    ASSERT_EQ(surfacePixel(h, 0, 0), kBlack);
    MoveWindow(h, 0, 0, 600, 450, FALSE);
    ASSERT_EQ(surfacePixel(h, 0, 0), kBlack);
    ASSERT_EQ(w->surface->store.constBits(), store) << "the steps stayed in one store";
    RECT rc;
    GetClientRect(h, &rc);
    EXPECT_EQ(surfacePixel(h, 559, 419), kBlack);
    EXPECT_EQ(surfacePixel(h, 560, 10), kWhite);
    EXPECT_EQ(surfacePixel(h, 10, 420), kWhite);
    EXPECT_EQ(surfacePixel(h, rc.right - 1, rc.bottom - 1), kWhite);
}

// A window's surface may be made in the memory of one just destroyed: what
// it shows before its first paint is white all the same.
// A new window's pixels take no memory until they are drawn: not even the
// memory kept from a window of the same size that went, which another image
// (the first paint's off-screen bitmap) can use instead. They read white, as
// the erase leaves them.
TEST_F(PaintTest, ANewSurfaceTakesNoMemoryUntilDrawnAndReadsWhite)
{
    HWND gone = makeWindow(700, 500);
    fillBlack(gone);
    DestroyWindow(gone);
    drainAll();
    const GdiPixelStats before = GdiPixelStatistics();
    HWND h = makeWindow(700, 500);
    HDC dc = GetDC(h);
    const UserWindow* w = UserRegistry::find(h);
    ASSERT_TRUE(w && w->surface);
    EXPECT_TRUE(w->surface->blank);
    InvalidateRect(h, nullptr, TRUE);
    PAINTSTRUCT ps;
    BeginPaint(h, &ps); // erases white
    EndPaint(h, &ps);
    EXPECT_TRUE(w->surface->blank) << "white on white writes nothing";
    EXPECT_EQ(GdiPixelStatistics().reused, before.reused) << "no kept memory was taken";
    const QImage image = GdiDCImage(dc);
    ReleaseDC(h, dc);
    EXPECT_FALSE(w->surface->blank);
    ASSERT_EQ(image.size(), QSize(700, 500));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y) | 0xFF000000, kWhite) << x << "," << y;
}

// What a grown window newly covers counts as white without being written:
// white drawn there writes nothing, and whatever reads or draws on the
// surface next finds it white beside what was drawn before, whichever way
// the store grew.
TEST_F(PaintTest, WhatAGrownWindowNewlyCoversReadsWhiteWithoutBeingWritten)
{
    for (const QSize& grown : {QSize(330, 240), QSize(1800, 1400)}) {
        HWND h = makeWindow(300, 200);
        fillBlack(h);
        RECT small;
        GetClientRect(h, &small);
        const UserWindow* w = UserRegistry::find(h);
        ASSERT_TRUE(w && w->surface);
        MoveWindow(h, 10, 10, grown.width(), grown.height(), FALSE);
        RECT rc;
        GetClientRect(h, &rc);
        HDC dc = GetDC(h);
        PatBlt(dc, small.right, 0, rc.right - small.right, rc.bottom, WHITENESS);
        PatBlt(dc, 0, small.bottom, small.right, rc.bottom - small.bottom, WHITENESS);
        EXPECT_TRUE(w->surface->partlyWritten) << "white where the window grew wrote nothing";
        const QImage image = GdiDCImage(dc);
        ReleaseDC(h, dc);
        ASSERT_EQ(image.size(), QSize(rc.right, rc.bottom)) << grown.width();
        EXPECT_FALSE(w->surface->partlyWritten) << "reading made it whole";
        int black = 0, white = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y) | 0xFF000000;
                const bool old = x < small.right && y < small.bottom;
                black += old && p == kBlack;
                white += !old && p == kWhite;
            }
        EXPECT_EQ(black, small.right * small.bottom) << grown.width();
        EXPECT_EQ(white, image.width() * image.height() - black) << grown.width();
        DestroyWindow(h);
    }
}

// A window that shrinks gives back its pixels before it is painted again
// (one its children cover never is), and the memory kept for images of its
// old size goes with them.
TEST_F(PaintTest, AShrunkWindowGivesItsLargePixelsBackAtOnce)
{
    HWND h = makeWindow(3000, 2000);
    fillBlack(h);
    {
        // An off-screen bitmap of the large size, freed into kept memory.
        const QImage bitmap = GdiNewImage(3000, 2000);
        ASSERT_FALSE(bitmap.isNull());
    }
    MoveWindow(h, 10, 10, 300, 200, FALSE);
    RECT rc;
    GetClientRect(h, &rc);
    const UserWindow* w = UserRegistry::find(h);
    ASSERT_TRUE(w && w->surface);
    EXPECT_EQ(w->surface->image.size(), QSize(rc.right, rc.bottom)) << "the surface follows at once";
    EXPECT_EQ(surfacePixel(h, 5, 5), kBlack) << "what was drawn stays";
    // Whatever memory serves the large size again holds no more than the
    // small window's images could use.
    const QImage again = GdiNewImage(3000, 2000);
    ASSERT_FALSE(again.isNull());
    EXPECT_LE(residentBytes(again.constBits(), size_t(3000) * 2000 * 4), size_t(2) << 20)
        << "no memory of the large size was kept";
}

TEST_F(PaintTest, QtResizeOfAShownWindowPostsSize)
{
    HWND h = makeWindow(100, 60);
    ShowWindow(h, SW_SHOW);
    drainAll();
    g_log.clear();
    UserWindowWidget(h)->resize(130, 70);
    MSG m;
    bool sized = false;
    while (PeekMessageW(&m, h, 0, 0, PM_REMOVE)) {
        if (m.message == WM_SIZE) {
            sized = true;
            // WM_SIZE carries the width in the low word and the height in the high word.
            EXPECT_EQ(m.lParam, MAKELPARAM(130, 70));
        }
        // The messages are taken but never dispatched, so nothing else validates the window.
        // WM_PAINT would come back at each peek and the loop would not end.
        if (m.message == WM_PAINT)
            ValidateRect(h, nullptr);
    }
    EXPECT_TRUE(sized);
    RECT rc;
    GetClientRect(h, &rc);
    EXPECT_EQ(rc.right, 130);
    EXPECT_EQ(rc.bottom, 70);
}

TEST_F(PaintTest, AWindowAllUnderItsChildIsStillPaintedAndItsPaintComesBackWhenItShows)
{
    HWND h = makeWindow(120, 80);
    HWND child = makeChild(h, 1, 0, 0, 120, 80);
    drainAll();
    // The parent paints itself black; its child covers every pixel of it.
    g_react = [h](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd != h || message != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        PatBlt(dc, 0, 0, 120, 80, BLACKNESS);
        EndPaint(hwnd, &ps);
        return 0;
    };
    // The log is not cleared again in this test, so the later count of 2 is this paint plus the
    // one after the child is hidden.
    g_log.clear();
    InvalidateRect(h, nullptr, TRUE);
    dispatchPending();
    ASSERT_EQ(messagesOf(WM_PAINT).size(), 1u) << "the covered window gets its paint all the same";
    EXPECT_EQ(messagesOf(WM_ERASEBKGND).size(), 1u);
    const UserWindow* w = UserRegistry::find(h);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->surface->image.size(), QSize(120, 80)) << "nothing of it shows: its pixels wait";
    UserWindowWidget(h)->grab();
    EXPECT_NE(w->surface->image.size(), QSize(120, 80)) << "nor does Qt's painting of it show any";

    ShowWindow(child, SW_HIDE);
    // The first look makes the surface full size but white: the black painted while covered was
    // not kept, so only a new WM_PAINT can bring it back.
    EXPECT_EQ(surfacePixel(h, 60, 40), kWhite) << "brought to size when looked at";
    dispatchPending();
    EXPECT_EQ(messagesOf(WM_PAINT).size(), 2u) << "what it painted unseen is painted again";
    EXPECT_EQ(surfacePixel(h, 60, 40), kBlack);
    EXPECT_EQ(surfacePixel(h, 119, 79), kBlack);
}

TEST_F(PaintTest, DefaultEraseOfASplitRegionWhitensEachPartOnly)
{
    HWND h = makeWindow(120, 80);
    drainAll();
    fillBlack(h);
    RECT a{0, 0, 20, 20};
    RECT b{60, 40, 100, 70};
    // Both calls add to one update region, so a single paint with a single erase serves them. An
    // erase of the bounding box, x 0 to 99 and y 0 to 69, would also whiten (40, 30).
    InvalidateRect(h, &a, TRUE);
    InvalidateRect(h, &b, TRUE);
    dispatchPending();
    ASSERT_EQ(messagesOf(WM_ERASEBKGND).size(), 1u);
    EXPECT_EQ(surfacePixel(h, 0, 0), kWhite);
    EXPECT_EQ(surfacePixel(h, 19, 19), kWhite);
    EXPECT_EQ(surfacePixel(h, 60, 40), kWhite);
    EXPECT_EQ(surfacePixel(h, 99, 69), kWhite);
    EXPECT_EQ(surfacePixel(h, 40, 30), kBlack) << "inside the box around both parts, outside either";
    EXPECT_EQ(surfacePixel(h, 100, 69), kBlack);
    EXPECT_EQ(surfacePixel(h, 20, 10), kBlack);
}

TEST_F(PaintTest, DefaultEraseFollowsAnOriginMovedBeforeIt)
{
    HWND h = makeWindow(120, 80);
    drainAll();
    fillBlack(h);
    // A handler that moves the origin and then lets the default erase run:
    // the clip box is then in the moved coordinates, and so is the erase.
    g_react = [h](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (hwnd != h || message != WM_ERASEBKGND)
            return std::nullopt;
        // WM_ERASEBKGND passes the DC to erase in wParam, so the moved origin is still in force
        // when the default procedure draws.
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetViewportOrgEx(dc, 10, 10, nullptr);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    };
    RECT r{20, 20, 40, 40};
    InvalidateRect(h, &r, TRUE);
    dispatchPending();
    // Device pixels 20 to 39 are logical 10 to 29 once the origin is at 10, 10. An erase that took
    // the device numbers as logical would start at device 30 and leave (20, 20) black.
    EXPECT_EQ(surfacePixel(h, 20, 20), kWhite);
    EXPECT_EQ(surfacePixel(h, 39, 39), kWhite);
    EXPECT_EQ(surfacePixel(h, 45, 45), kBlack) << "the clip still holds";
    EXPECT_EQ(surfacePixel(h, 15, 15), kBlack);
}

} // namespace
