// Bitmaps: creation and refusal, the stock bitmap of a new memory DC,
// selection rules, device capabilities.
#include "GdiTestSupport.h"

#include "CBitmap.h"
#include "CDC.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Creates bitmaps through the GDI calls and the CBitmap wrapper, then reads them back as fields,
// pixels or device capabilities. Refused sizes run through one parameterised test, and a later
// test carries such a refusal on into a wrapped DC to show that drawing there has no effect. Pixel
// checks go through GdiBitmapImage, which turns a handle into a QImage. A bitmap that was selected
// into a DC is swapped out for the previous one before it is deleted, and the tests rely on that
// order.
struct RefusedSize {
    int width, height;
};

class BitmapRefusalTest : public ::testing::TestWithParam<RefusedSize> {};

TEST_P(BitmapRefusalTest, IsRefusedBeforeAllocating)
{
    // Both creation calls must give null, so there is no bitmap to delete on the expected path.
    const RefusedSize s = GetParam();
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(dc, s.width, s.height), nullptr);
    EXPECT_EQ(CreateBitmap(s.width, s.height, 1, 32, nullptr), nullptr);
    DeleteDC(dc);
}

// The sizes fail for different reasons. 65536 x 65536 is 2^32 pixels, which wraps to 0 in 32 bits,
// and INT_MAX x 2 wraps to -2, so a product taken in int could slip past a limit. 20000 x 20000 at
// 4 bytes is 1.6 billion bytes, which still fits an int, so it tests the cap itself and not
// overflow. Zero and negative sides are refused as well, 0 x 0 included.
INSTANTIATE_TEST_SUITE_P(Sizes, BitmapRefusalTest,
                         ::testing::Values(RefusedSize{10000003, 10000003}, RefusedSize{65536, 65536},
                                           RefusedSize{INT_MAX, 2}, RefusedSize{2, INT_MAX},
                                           RefusedSize{INT_MAX, INT_MAX}, RefusedSize{20000, 20000},
                                           RefusedSize{0, 0}, RefusedSize{0, 10}, RefusedSize{-5, 10},
                                           RefusedSize{10, -5}, RefusedSize{INT_MIN, INT_MIN}));

TEST(Bitmap, AcceptedBitmapReportsItsFields)
{
    HDC dc = CreateCompatibleDC(nullptr);
    const int planes = GetDeviceCaps(dc, PLANES), bits = GetDeviceCaps(dc, BITSPIXEL);
    EXPECT_EQ(planes, 1);
    EXPECT_EQ(bits, 32);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    // The planes and depth come from the DC, so the bitmap matches what the device reports.
    HBITMAP b = CreateBitmap(120, 70, UINT(planes), UINT(bits), nullptr);
    ASSERT_NE(b, nullptr);
    BITMAP bm{};
    EXPECT_EQ(GetObjectW(b, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 120);
    EXPECT_EQ(bm.bmHeight, 70);
    // 120 pixels of 32 bits are 120 * 4 = 480 bytes, already an even count, so the row needs no
    // padding.
    EXPECT_EQ(bm.bmWidthBytes, 480);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    HGDIOBJ old = SelectObject(dc, b);
    // A memory DC takes its resolution from the selected bitmap, so these values hold only while b
    // is selected.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 120);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 70);
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(dc)), DWORD(OBJ_MEMDC));
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(b));
    DeleteDC(dc);
    // The largest square the cap allows still works.
    HBITMAP big = CreateBitmap(8192, 8192, 1, 32, nullptr);
    // 8192 * 8192 * 4 bytes is 256 MB, so this test needs that much memory to be available.
    EXPECT_NE(big, nullptr);
    DeleteObject(big);
}

TEST(Bitmap, InitialBitsAreHonoured)
{
    const uint32_t bits[4] = {0x00112233, 0x00445566, 0x00FFFFFF, 0x00000000}; // B, G, R in memory order
    HBITMAP b = CreateBitmap(2, 2, 1, 32, bits);
    ASSERT_NE(b, nullptr);
    const QImage img = GdiBitmapImage(b);
    EXPECT_EQ(TestCanvas::PixelOf(img, 0, 0), RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(TestCanvas::PixelOf(img, 1, 0), RGB(0x44, 0x55, 0x66));
    EXPECT_EQ(TestCanvas::PixelOf(img, 0, 1), RGB(255, 255, 255));
    DeleteObject(b);
    // Bits run from the high end and a set bit is white. Row 0 starts at byte 0, where 0x80 sets
    // pixel 0, and row 1 starts at byte 2, where 0x40 sets pixel 1.
    const uint8_t mono[4] = {0x80, 0, 0x40, 0}; // rows padded to 16 bits
    HBITMAP m = CreateBitmap(2, 2, 1, 1, mono);
    const QImage mi = GdiBitmapImage(m);
    EXPECT_EQ(TestCanvas::PixelOf(mi, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(TestCanvas::PixelOf(mi, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(TestCanvas::PixelOf(mi, 1, 1), RGB(255, 255, 255));
    DeleteObject(m);
    EXPECT_EQ(CreateBitmap(2, 2, 3, 8, nullptr), nullptr);
}

TEST(Bitmap, NewMemoryDCHoldsTheOnePixelStockBitmap)
{
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ stock = GetCurrentObject(mem, OBJ_BITMAP);
    ASSERT_NE(stock, nullptr);
    BITMAP bm{};
    GetObjectW(stock, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Copying from it changes nothing visible, whatever the operation.
    TestCanvas target(20, 20, RGB(0x40, 0x80, 0xC0));
    // Taken before the loop and compared once after it, so one comparison covers the four
    // operations together.
    const QImage before = target.Image();
    for (DWORD rop : {SRCCOPY, DWORD(0x00990066), SRCINVERT, NOTSRCCOPY})
        BitBlt(target.dc, 0, 0, 20, 20, mem, 0, 0, rop);
    EXPECT_EQ(target.Image(), before);
    // Deleting a stock bitmap does nothing.
    EXPECT_TRUE(DeleteObject(stock));
    // DeleteObject reports success for a stock bitmap, so the type query is what shows that the
    // handle survived.
    EXPECT_EQ(GetObjectType(stock), DWORD(OBJ_BITMAP));
    DeleteDC(mem);
}

TEST(Bitmap, RefusedBitmapLeavesTheDCDrawingNothing)
{
    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
    CBitmap huge;
    // A failed creation leaves the wrapper empty, and selecting that empty wrapper then returns
    // null.
    EXPECT_FALSE(huge.CreateCompatibleBitmap(&screen, 10000003, 10000003));
    EXPECT_EQ(huge.m_hObject, nullptr);
    EXPECT_EQ(mem.SelectObject(&huge), nullptr);
    // Everything still goes through without a crash and changes nothing.
    TestCanvas target(30, 30);
    const QImage before = target.Image();
    mem.Rectangle(-2, -2, 10000001, 10000001);
    mem.MoveTo(0, 0);
    mem.LineTo(100000, 100000);
    mem.TextOut(0, 0, u"abc", 3);
    mem.FillSolidRect(0, 0, 50, 50, RGB(1, 2, 3));
    // BLACKNESS needs no source, so the null source DC is legal here.
    mem.BitBlt(0, 0, 30, 30, nullptr, 0, 0, BLACKNESS);
    // The DC is used first as source and then as destination, and the target must keep its pixels
    // both times.
    BitBlt(target.dc, 0, 0, 30, 30, mem.m_hDC, 0, 0, SRCCOPY);
    BitBlt(mem.m_hDC, 0, 0, 30, 30, target.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(target.Image(), before);
    EXPECT_TRUE(GdiDCImage(mem.m_hDC).isNull());
}

TEST(Bitmap, OneBitmapIsSelectedIntoOneDCAtATime)
{
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(a, 4, 4);
    HGDIOBJ oldA = SelectObject(a, bmp);
    EXPECT_NE(oldA, nullptr);
    // Selection fails while DC a still holds the bitmap. Once a gets its old bitmap back, the same
    // call on b succeeds.
    EXPECT_EQ(SelectObject(b, bmp), nullptr);
    SelectObject(a, oldA);
    HGDIOBJ oldB = SelectObject(b, bmp);
    // The stock bitmap is one shared handle, so unlike bmp it can sit in two DCs at once.
    EXPECT_EQ(oldB, oldA); // both had the stock bitmap
    SelectObject(b, oldB);
    DeleteObject(bmp);
    DeleteDC(a);
    DeleteDC(b);
}

TEST(Bitmap, ImagesRoundTrip)
{
    QImage img(3, 2, QImage::Format_ARGB32);
    img.fill(QColor(10, 20, 30));
    // The colour bits here are black, so merely dropping the alpha would read back as black
    // instead of white.
    img.setPixel(2, 1, qRgba(0, 0, 0, 0)); // transparent becomes white
    HBITMAP b = GdiCreateBitmapFromImage(img);
    ASSERT_NE(b, nullptr);
    const QImage back = GdiBitmapImage(b);
    EXPECT_EQ(back.size(), QSize(3, 2));
    EXPECT_EQ(back.format(), QImage::Format_RGB32);
    EXPECT_EQ(TestCanvas::PixelOf(back, 0, 0), RGB(10, 20, 30));
    EXPECT_EQ(TestCanvas::PixelOf(back, 2, 1), RGB(255, 255, 255));
    DeleteObject(b);
    // A deleted handle gives a null image, and in the other direction a null image gives a null
    // handle.
    EXPECT_TRUE(GdiBitmapImage(b).isNull());
    EXPECT_EQ(GdiCreateBitmapFromImage(QImage()), nullptr);
}

} // namespace
