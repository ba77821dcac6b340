// Window DCs: a client DC draws into the window's surface; a paint DC is
// confined to the invalid area and validates it.
#include "CClientDC.h"
#include "CPaintDC.h"
#include "CWnd.h"
#include "GdiSurface.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// QRgb packs red above blue while COLORREF packs red lowest, so the channels are moved one by one:
// opaque red is 0xFFFF0000 in the image and 0x000000FF here. Alpha is dropped.
COLORREF pixelAt(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(BYTE(qRed(p)), BYTE(qGreen(p)), BYTE(qBlue(p)));
}

// Opens a new client DC for each probe, so the value comes from what the window's surface has kept
// and not from the state of an earlier DC. Coordinates are client coordinates.
COLORREF windowPixel(CWnd& wnd, int x, int y)
{
    CClientDC dc(&wnd);
    return pixelAt(GdiDCImage(dc.GetSafeHdc()), x, y);
}

BOOL createTop(CWnd& wnd, int width = 120, int height = 90)
{
    return wnd.CreateEx(0, nullptr, u"dc", WS_OVERLAPPED, 0, 0, width, height, nullptr, nullptr);
}

class PaintingWnd : public CWnd {
public:
    COLORREF fill = kWhite;
    int paints = 0;
    CRect clip;
    PAINTSTRUCT ps{};
    bool useDefault = false;
    // The custom path fills the whole client area and relies on the paint DC's clipping to keep
    // the colour inside the invalid part.
    void OnPaint()
    {
        ++paints;
        if (useDefault) {
            CWnd::OnPaint();
            return;
        }
        CPaintDC dc(this);
        // The clip box and paint structure are copied out now because the DC ends with this
        // handler, while the tests compare them later.
        dc.GetClipBox(&clip);
        ps = dc.m_ps;
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, fill);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintingWnd, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(CWndDC, ClientDCDrawsIntoTheWindowSurface)
{
    CWnd wnd;
    ASSERT_TRUE(createTop(wnd));
    CRect client;
    wnd.GetClientRect(&client);
    {
        CClientDC dc(&wnd);
        ASSERT_NE(dc.GetSafeHdc(), nullptr);
        const QImage image = GdiDCImage(dc.GetSafeHdc());
        EXPECT_EQ(image.width(), client.Width());
        EXPECT_EQ(image.height(), client.Height());
        dc.FillSolidRect(CRect(0, 0, client.Width(), client.Height()), kWhite);
        // The arguments are position and size, so the square covers 10 to 29 on both axes and (30,
        // 30) is the first pixel outside it.
        dc.FillSolidRect(10, 10, 20, 20, kRed);
    }
    // The pixels stay in the surface after the DC is released.
    EXPECT_EQ(windowPixel(wnd, 15, 15), kRed);
    EXPECT_EQ(windowPixel(wnd, 10, 10), kRed);
    EXPECT_EQ(windowPixel(wnd, 29, 29), kRed);
    EXPECT_EQ(windowPixel(wnd, 30, 30), kWhite);
    EXPECT_EQ(windowPixel(wnd, 5, 5), kWhite);
}

TEST(CWndDC, PaintDCIsClippedToTheInvalidArea)
{
    PaintingWnd wnd;
    ASSERT_TRUE(createTop(wnd));
    // Gives the surface a known white background, against which the later blue area can be told
    // apart.
    wnd.UpdateWindow(); // the first, full paint
    ASSERT_GE(wnd.paints, 1);
    EXPECT_EQ(windowPixel(wnd, 30, 40), kWhite);

    // Right and bottom are exclusive: columns 10 to 49 and rows 20 to 59 turn blue. The probes
    // below sit just inside and just outside these edges.
    const CRect invalid(10, 20, 50, 60);
    const int before = wnd.paints;
    wnd.fill = kBlue;
    wnd.InvalidateRect(&invalid, FALSE);
    CRect update;
    EXPECT_TRUE(wnd.GetUpdateRect(&update));
    EXPECT_EQ(update, invalid);
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.paints, before + 1);
    EXPECT_EQ(wnd.clip, invalid);
    EXPECT_EQ(CRect(wnd.ps.rcPaint), invalid);
    EXPECT_EQ(windowPixel(wnd, 10, 20), kBlue);
    EXPECT_EQ(windowPixel(wnd, 30, 40), kBlue);
    EXPECT_EQ(windowPixel(wnd, 49, 59), kBlue);
    EXPECT_EQ(windowPixel(wnd, 50, 60), kWhite);
    EXPECT_EQ(windowPixel(wnd, 9, 40), kWhite);
    EXPECT_EQ(windowPixel(wnd, 30, 19), kWhite);
    // The paint validated the area.
    EXPECT_FALSE(wnd.GetUpdateRect(&update));
}

TEST(CWndDC, InvalidateAndValidate)
{
    PaintingWnd wnd;
    ASSERT_TRUE(createTop(wnd));
    wnd.ValidateRect(nullptr);
    CRect update;
    EXPECT_FALSE(wnd.GetUpdateRect(&update));
    wnd.Invalidate(TRUE);
    CRect client;
    wnd.GetClientRect(&client);
    EXPECT_TRUE(wnd.GetUpdateRect(&update));
    EXPECT_EQ(update, client);
    const CRect part(0, 0, 10, 10);
    // Invalid areas add up, so without this the update rectangle would still be the whole client
    // area, not the 10 by 10 part.
    wnd.ValidateRect(nullptr);
    wnd.InvalidateRect(&part);
    EXPECT_TRUE(wnd.GetUpdateRect(&update));
    EXPECT_EQ(update, part);
}

TEST(CWndDC, DefaultPaintValidates)
{
    PaintingWnd wnd;
    wnd.useDefault = true;
    ASSERT_TRUE(createTop(wnd));
    wnd.Invalidate(FALSE);
    const int before = wnd.paints;
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.paints, before + 1);
    CRect update;
    EXPECT_FALSE(wnd.GetUpdateRect(&update));
    // Nothing left to paint: no further WM_PAINT.
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.paints, before + 1);
}

} // namespace
