// Handles, selection, deletion, stock objects, DC defaults and saved states.
#include "GdiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Follows handles through creation, selection, deletion and release, checking after each step what
// the DC holds and what GetObjectType still recognises. An object deleted while selected stays
// usable by its DC but is no longer recognised through its handle, and several tests build on that
// split. Saved DC states add a second way for a selection to end, through RestoreDC. Where
// deletion is not deferred on purpose, objects are first selected out and then deleted.
TEST(Objects, NewDCStartsWithTheDocumentedDefaults)
{
    HDC dcs[] = {CreateCompatibleDC(nullptr), nullptr};
    auto surface = std::make_shared<GdiSurface>();
    // The image's pixels are not initialised here, so the checks look at DC state and not at
    // colours.
    surface->image = QImage(8, 8, QImage::Format_RGB32);
    dcs[1] = GdiCreateSurfaceDC(surface);
    for (HDC dc : dcs) {
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
        EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
        EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
        EXPECT_EQ(GetBkMode(dc), OPAQUE);
        EXPECT_EQ(GetTextAlign(dc), UINT(TA_TOP | TA_LEFT));
        EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
        EXPECT_EQ(GetMapMode(dc), MM_TEXT);
        // A non-empty start value; DCB_RESET as the result says that no bounds have been gathered.
        RECT b{1, 1, 1, 1};
        EXPECT_EQ(GetBoundsRect(dc, &b, 0), UINT(DCB_RESET));
        EXPECT_EQ(GetPath(dc, nullptr, nullptr, 0), -1); // no path
        LOGPEN lp{};
        GetObjectW(GetCurrentObject(dc, OBJ_PEN), sizeof lp, &lp);
        EXPECT_EQ(lp.lopnWidth.x, 1);
        EXPECT_EQ(lp.lopnColor, RGB(0, 0, 0));
        // Bounds accumulation is off until enabled.
        Rectangle(dc, 0, 0, 4, 4);
        EXPECT_EQ(GetBoundsRect(dc, &b, 0), UINT(DCB_RESET));
        EXPECT_TRUE(DeleteDC(dc));
    }
}

TEST(Objects, SelectObjectReturnsThePreviousObject)
{
    TestCanvas c(4, 4);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    // Each call returns what the one before selected, so the chain black, red, blue, black also
    // leaves both new pens deselected and ready to delete.
    EXPECT_EQ(SelectObject(c.dc, red), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(c.dc, blue), red);
    EXPECT_EQ(SelectObject(c.dc, GetStockObject(BLACK_PEN)), blue);
    HBRUSH br = CreateSolidBrush(RGB(1, 1, 1));
    EXPECT_EQ(SelectObject(c.dc, br), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(c.dc, GetStockObject(WHITE_BRUSH)), br);
    LOGFONTW lf = EditorFont(0);
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ oldFont = SelectObject(c.dc, f);
    // The default font is checked by type alone, since the test does not tie it to a particular
    // stock index.
    EXPECT_EQ(GetObjectType(oldFont), DWORD(OBJ_FONT));
    EXPECT_EQ(SelectObject(c.dc, oldFont), f);
    for (HGDIOBJ o : {HGDIOBJ(red), HGDIOBJ(blue), HGDIOBJ(br), HGDIOBJ(f)})
        EXPECT_TRUE(DeleteObject(o));
}

TEST(Objects, StaleAndMadeUpHandlesAreRefused)
{
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), 0u);
    int local = 0;
    // The address of a live variable is readable memory but no handle, so the calls must recognise
    // that it was not issued by them.
    auto fake = reinterpret_cast<HGDIOBJ>(&local);
    EXPECT_FALSE(DeleteObject(fake));
    EXPECT_EQ(GetObjectType(fake), 0u);
    EXPECT_EQ(GetObjectW(fake, 4, &local), 0);

    // The canvas creates objects of its own after the pen is gone; the stale pen handle must not
    // come to stand for one of them.
    TestCanvas c(4, 4);
    EXPECT_EQ(SelectObject(c.dc, pen), nullptr);
    EXPECT_EQ(SelectObject(c.dc, fake), nullptr);
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), GetStockObject(BLACK_PEN));

    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_FALSE(Rectangle(dc, 0, 0, 2, 2));
    // Each call has its own failure value: 0 here, CLR_INVALID for the colour below, FALSE for
    // drawing.
    EXPECT_EQ(GetROP2(dc), 0);
    EXPECT_EQ(SetBkColor(dc, 0), CLR_INVALID);
    EXPECT_FALSE(BitBlt(c.dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
    auto fakeDC = reinterpret_cast<HDC>(&local);
    EXPECT_FALSE(TextOutW(fakeDC, 0, 0, u"x", 1));
    // Null is accepted as a reference DC elsewhere in these tests, but a made-up one yields no DC.
    EXPECT_EQ(CreateCompatibleDC(fakeDC), nullptr);
}

TEST(Objects, DeletingASelectedObjectDefersUntilItIsDeselected)
{
    TestCanvas c(20, 20);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(c.dc, red);
    EXPECT_TRUE(DeleteObject(red));
    // The DC keeps drawing with it safely.
    MoveToEx(c.dc, 0, 5, nullptr);
    LineTo(c.dc, 10, 5);
    EXPECT_EQ(c.Pixel(3, 5), RGB(255, 0, 0));
    EXPECT_EQ(GetObjectType(red), 0u); // gone for everyone else
    // The old handle value is still returned on deselection, but it can no longer be used as an
    // object.
    EXPECT_EQ(SelectObject(c.dc, old), red);
    EXPECT_EQ(GetObjectType(red), 0u);
    MoveToEx(c.dc, 0, 7, nullptr);
    LineTo(c.dc, 10, 7);
    // With the former pen back, a new line is black, so the deleted pen has left the DC's state.
    EXPECT_EQ(c.Pixel(3, 7), RGB(0, 0, 0));

    // A bitmap deleted while selected keeps the memory DC drawable; the DC
    // lets it go when deleted itself.
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(mem, 8, 8);
    SelectObject(mem, bmp);
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_TRUE(Rectangle(mem, 0, 0, 8, 8));
    // The corner belongs to the outline drawn by the default black pen, which shows that drawing
    // reached the bitmap after its deletion.
    EXPECT_EQ(TestCanvas::PixelOf(GdiDCImage(mem), 0, 0), RGB(0, 0, 0));
    EXPECT_TRUE(DeleteDC(mem));
}

TEST(Objects, StockObjectsSurviveDeletion)
{
    for (int index : {int(WHITE_BRUSH), int(BLACK_BRUSH), int(NULL_BRUSH), int(BLACK_PEN), int(WHITE_PEN),
                      int(NULL_PEN), int(SYSTEM_FONT), int(DEFAULT_GUI_FONT)}) {
        HGDIOBJ o = GetStockObject(index);
        ASSERT_NE(o, nullptr) << index;
        EXPECT_EQ(GetStockObject(index), o);
        // Deletion reports success on a stock object without taking it away, so callers need not
        // tell stock objects from their own.
        EXPECT_TRUE(DeleteObject(o));
        EXPECT_NE(GetObjectType(o), 0u) << index;
    }
    EXPECT_EQ(GetStockObject(99), nullptr);
}

TEST(Objects, SaveAndRestoreBringBackStateAndObjects)
{
    TestCanvas c(4, 4);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    // The first save gives level 1. The state saved here still has the black pen, because red is
    // selected afterwards.
    const int level = SaveDC(c.dc);
    EXPECT_EQ(level, 1);
    SelectObject(c.dc, red);
    SetROP2(c.dc, R2_XORPEN);
    SetMapMode(c.dc, MM_LOMETRIC);
    SetBkColor(c.dc, RGB(5, 5, 5));
    EXPECT_TRUE(DeleteObject(red)); // still held by the current state
    // -1 means the most recent save. Restoring drops the current state, which was the last holder
    // of the deleted red pen.
    EXPECT_TRUE(RestoreDC(c.dc, -1));
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetROP2(c.dc), R2_COPYPEN);
    EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
    EXPECT_EQ(GetBkColor(c.dc), RGB(255, 255, 255));
    EXPECT_EQ(GetObjectType(red), 0u);
    // The restore above used up the one saved state, so there is nothing left to go back to; 0
    // names no level at all.
    EXPECT_FALSE(RestoreDC(c.dc, -1));
    EXPECT_FALSE(RestoreDC(c.dc, 0));
}

TEST(Objects, PensAndBrushesReportTheirAttributes)
{
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
    HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE, 3, &lb, 0, nullptr);
    ASSERT_NE(wide, nullptr);
    LOGPEN lp{};
    EXPECT_EQ(GetObjectW(wide, sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnStyle, PS_GEOMETRIC | PS_ENDCAP_SQUARE);
    // A cosmetic pen has to be one unit wide, so width 3 is refused; a geometric pen needs a brush
    // description, so null is refused below.
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC, 3, &lb, 0, nullptr), nullptr);
    EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC, 3, nullptr, 0, nullptr), nullptr);
    HBRUSH b = CreateSolidBrush(RGB(9, 8, 7));
    LOGBRUSH got{};
    GetObjectW(b, sizeof got, &got);
    EXPECT_EQ(got.lbColor, RGB(9, 8, 7));
    EXPECT_EQ(got.lbStyle, UINT(BS_SOLID));
    EXPECT_EQ(GetObjectW(b, 2, &got), 0); // too small
    // A null buffer asks for the size needed, whereas a buffer shorter than the structure gives 0.
    EXPECT_EQ(GetObjectW(b, 0, nullptr), int(sizeof got));
    DeleteObject(wide);
    DeleteObject(b);
}

} // namespace
