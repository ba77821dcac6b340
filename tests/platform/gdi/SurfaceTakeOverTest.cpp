// A window surface that has not been drawn on yet, and the whole bitmap
// copied onto a whole surface, whose pixels the surface takes instead.
#include "GdiTestSupport.h"

#include "GdiBitmap.h"
#include "GdiObject.h"
#include "GdiPixels.h"
#include "GdiSurface.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kWidth = 50, kHeight = 40;
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 160, 0);
const COLORREF kBlue = RGB(0, 0, 255);

std::shared_ptr<GdiSurface> blankSurface(int width = kWidth, int height = kHeight)
{
    auto surface = std::make_shared<GdiSurface>();
    surface->image = GdiNewUnwrittenImage(width, height);
    surface->blank = true;
    return surface;
}

void fill(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// A memory DC holding a red bitmap of the given size, its pixels.
struct RedBitmap {
    RedBitmap(HDC like, int width, int height)
    {
        dc = CreateCompatibleDC(like);
        bitmap = CreateCompatibleBitmap(like, width, height);
        old = SelectObject(dc, bitmap);
        fill(dc, RECT{0, 0, width, height}, kRed);
    }
    ~RedBitmap()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    const QImage& pixels() const { return GdiLookupAs<GdiBitmap>(bitmap, OBJ_BITMAP)->image; }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

TEST(BlankSurface, ReadsWhiteAndStaysUnwrittenUnderWhite)
{
    auto surface = blankSurface();
    HDC dc = GdiCreateSurfaceDC(surface);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(PatBlt(dc, 5, 5, 20, 20, PATCOPY));
    EXPECT_TRUE(surface->blank) << "white on white wrote nothing";
    // Anything else brings the pixels in, white where it did not draw.
    fill(dc, RECT{10, 10, 20, 20}, kBlue);
    EXPECT_FALSE(surface->blank);
    EXPECT_EQ(TestCanvas::PixelOf(surface->image, 15, 15), kBlue);
    EXPECT_EQ(TestCanvas::PixelOf(surface->image, 0, 0), kWhite);
    EXPECT_EQ(TestCanvas::PixelOf(surface->image, kWidth - 1, kHeight - 1), kWhite);
    DeleteDC(dc);

    // A first read of a blank surface sees white too.
    auto read = blankSurface();
    HDC other = GdiCreateSurfaceDC(read);
    EXPECT_EQ(TestCanvas::PixelOf(GdiDCImage(other), 3, 3), kWhite);
    DeleteDC(other);
}

// The surface shares the bitmap's pixels; whichever side is drawn on next
// gets a copy of its own, and the other keeps what it had.
TEST(SurfaceTakeOver, AWholeBitmapOntoAWholeSurfaceIsSharedAndEachSideKeepsItsOwnDrawing)
{
    for (const bool surfaceFirst : {false, true}) {
        SCOPED_TRACE(surfaceFirst ? "the surface drawn on first" : "the bitmap drawn on first");
        auto surface = blankSurface();
        HDC dc = GdiCreateSurfaceDC(surface);
        RedBitmap red(dc, kWidth, kHeight);
        ASSERT_TRUE(BitBlt(dc, 0, 0, kWidth, kHeight, red.dc, 0, 0, SRCCOPY));
        EXPECT_FALSE(surface->blank);
        EXPECT_EQ(surface->image.cacheKey(), red.pixels().cacheKey()) << "shared, not copied";
        const RECT corner{0, 0, 10, 10};
        if (surfaceFirst) {
            fill(dc, corner, kGreen);
            EXPECT_EQ(TestCanvas::PixelOf(red.pixels(), 5, 5), kRed);
            EXPECT_EQ(TestCanvas::PixelOf(surface->image, 5, 5), kGreen);
        } else {
            fill(red.dc, corner, kBlue);
            EXPECT_EQ(TestCanvas::PixelOf(surface->image, 5, 5), kRed);
            EXPECT_EQ(TestCanvas::PixelOf(red.pixels(), 5, 5), kBlue);
        }
        EXPECT_NE(surface->image.cacheKey(), red.pixels().cacheKey());
        EXPECT_EQ(TestCanvas::PixelOf(surface->image, 30, 30), kRed);
        DeleteDC(dc);
    }
}

// Copies that leave part of the surface as it was, or move pixels, are made
// pixel by pixel as before.
struct PartialCopy {
    const char* name;
    int bitmapWidth, x, width, xSrc;
    QRegion clip;
    DWORD rop;
    QPoint red, white; // a pixel the copy reaches, one it leaves white
};

TEST(SurfaceTakeOver, CopiesOfLessThanTheWholeAreMadePixelByPixel)
{
    const PartialCopy cases[] = {
        {"a narrower copy", kWidth, 0, kWidth - 1, 0, {}, SRCCOPY, {0, 0}, {kWidth - 1, 0}},
        {"moved right", kWidth, 1, kWidth, 0, {}, SRCCOPY, {1, 0}, {0, 0}},
        {"from a larger bitmap", kWidth + 10, 0, kWidth, 0, {}, SRCCOPY, {0, 0}, {-1, -1}},
        {"from inside the bitmap", kWidth, 0, kWidth, 1, {}, SRCCOPY, {0, 0}, {kWidth - 1, 0}},
        {"under a clip", kWidth, 0, kWidth, 0, QRegion(0, 0, 20, kHeight), SRCCOPY, {0, 0}, {20, 0}},
        {"another operation", kWidth, 0, kWidth, 0, {}, SRCAND, {0, 0}, {-1, -1}},
    };
    for (const PartialCopy& c : cases) {
        SCOPED_TRACE(c.name);
        auto surface = blankSurface();
        HDC dc = GdiCreateSurfaceDC(surface);
        if (!c.clip.isEmpty())
            GdiSetDeviceClip(dc, c.clip);
        RedBitmap red(dc, c.bitmapWidth, kHeight);
        ASSERT_TRUE(BitBlt(dc, c.x, 0, c.width, kHeight, red.dc, c.xSrc, 0, c.rop));
        EXPECT_NE(surface->image.cacheKey(), red.pixels().cacheKey());
        EXPECT_EQ(TestCanvas::PixelOf(surface->image, c.red.x(), c.red.y()), kRed);
        if (c.white.x() >= 0) {
            EXPECT_EQ(TestCanvas::PixelOf(surface->image, c.white.x(), c.white.y()), kWhite);
        }
        DeleteDC(dc);
    }
}

} // namespace
