// Surfaces and bitmaps kept at a display's pixel ratio: device units stay
// what they are, the pixels behind them scale by one rounding rule.
#include "GdiFontFace.h"
#include "GdiTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The rule written out: unit x starts at the pixel ceil(x*r - 1/2); a pixel
// belongs to the unit that holds its centre.
int FirstPixel(int x, double r) { return int(std::ceil(x * r - 0.5)); }
int UnitOf(int p, double r) { return int(std::floor((p + 0.5) / r)); }

// A window-like surface of w x h units at ratio r, with a DC over it.
struct Surface {
    Surface(int w, int h, double r, COLORREF fill = kWhite)
    {
        surface = std::make_shared<GdiSurface>();
        surface->scale = GdiScale::fromRatio(r);
        surface->image = QImage(FirstPixel(w, r), FirstPixel(h, r), QImage::Format_RGB32);
        surface->image.fill(QColor(GetRValue(fill), GetGValue(fill), GetBValue(fill)));
        dc = GdiCreateSurfaceDC(surface);
    }
    ~Surface() { DeleteDC(dc); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    const QImage& Image() const { return surface->image; }

    std::shared_ptr<GdiSurface> surface;
    HDC dc = nullptr;
};

// Something to invert and copy over: bands of colour, a rectangle and text.
void DrawScene(HDC dc)
{
    for (int i = 0; i < 8; ++i) {
        HBRUSH b = CreateSolidBrush(RGB(30 * i, 255 - 25 * i, 90 + 15 * i));
        RECT r{i * 10, 0, i * 10 + 10, 80};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    Rectangle(dc, 12, 14, 47, 33);
    LOGFONTW lf = EditorFont(300);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, 8, 50, u"Slantpad", 8);
    SelectObject(dc, old);
    DeleteObject(font);
}

// The editor's frame and caret: an inverted one-unit outline and a wide
// black line with square ends, turned.
void DrawFrameAndCaret(HDC dc)
{
    const int oldRop = SetROP2(dc, R2_NOTXORPEN);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 9, 11, 61, 47);
    LOGBRUSH lb{BS_SOLID, kBlack, 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE, 3, &lb, 0, nullptr);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, 30, 30, nullptr);
    LineTo(dc, 41, 41);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SelectObject(dc, oldBrush);
    SetROP2(dc, oldRop);
}

class PixelRatio : public ::testing::TestWithParam<double> {
protected:
    double r() const { return GetParam(); }
};

TEST_P(PixelRatio, BackingHoldsEveryUnitAsWholePixels)
{
    Surface s(101, 77, r());
    EXPECT_EQ(s.Image().size(), QSize(FirstPixel(101, r()), FirstPixel(77, r())));
    // What the program sees is in units.
    EXPECT_EQ(GetDeviceCaps(s.dc, HORZRES), 101);
    EXPECT_EQ(GetDeviceCaps(s.dc, VERTRES), 77);
    RECT clip{};
    GetClipBox(s.dc, &clip);
    EXPECT_EQ(clip.right, 101);
    EXPECT_EQ(clip.bottom, 77);
    EXPECT_DOUBLE_EQ(GdiDCPixelRatio(s.dc), r());

    // A compatible bitmap reports its units and holds the pixels for them.
    HBITMAP b = CreateCompatibleBitmap(s.dc, 33, 21);
    ASSERT_NE(b, nullptr);
    BITMAP bm{};
    GetObjectW(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 33);
    EXPECT_EQ(bm.bmHeight, 21);
    HDC mem = CreateCompatibleDC(s.dc);
    SelectObject(mem, b);
    EXPECT_EQ(GdiDCImage(mem).size(), QSize(FirstPixel(33, r()), FirstPixel(21, r())));
    EXPECT_EQ(GetDeviceCaps(mem, HORZRES), 33);
    DeleteDC(mem);
    DeleteObject(b);

    // Spans are whole pixels, at least one each, and add up.
    int total = 0;
    for (int x = 0; x < 101; ++x) {
        const int span = FirstPixel(x + 1, r()) - FirstPixel(x, r());
        EXPECT_TRUE(span == int(std::floor(r())) || span == int(std::ceil(r()))) << "unit " << x;
        total += span;
    }
    EXPECT_EQ(total, s.Image().width());
}

TEST_P(PixelRatio, LinesAndRectanglesCoverTheirUnitsPixels)
{
    // The same drawing at ratio 1 says which units are inked; at ratio r
    // every pixel must show what its unit shows there.
    auto draw = [](HDC dc) {
        HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
        HGDIOBJ oldBrush = SelectObject(dc, grey);
        Rectangle(dc, 5, 7, 31, 22);
        SelectObject(dc, oldBrush);
        DeleteObject(grey);
        MoveToEx(dc, 2, 40, nullptr);
        LineTo(dc, 57, 53); // shallow diagonal
        MoveToEx(dc, 50, 2, nullptr);
        LineTo(dc, 44, 38); // steep, drawn upwards of its end
        RECT fill{35, 5, 42, 11};
        FillRect(dc, &fill, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    };
    Surface unit(60, 60, 1.0);
    draw(unit.dc);
    Surface s(60, 60, r());
    draw(s.dc);
    const QImage& img = s.Image();
    int mismatches = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (TestCanvas::PixelOf(img, x, y) != TestCanvas::PixelOf(unit.Image(), UnitOf(x, r()), UnitOf(y, r())))
                ++mismatches;
    EXPECT_EQ(mismatches, 0);
    // The rectangle's right and bottom edges stay excluded, by whole units.
    EXPECT_EQ(TestCanvas::PixelOf(img, FirstPixel(30, r()), FirstPixel(10, r())), kBlack);
    EXPECT_EQ(TestCanvas::PixelOf(img, FirstPixel(31, r()), FirstPixel(10, r())), kWhite);
    EXPECT_EQ(TestCanvas::PixelOf(img, FirstPixel(31, r()) - 1, FirstPixel(10, r())), kBlack);
}

TEST_P(PixelRatio, InvertedFrameAndCaretDrawnTwiceLeaveTheSurfaceAsItWas)
{
    Surface s(80, 80, r());
    DrawScene(s.dc);
    const QImage before = s.Image().copy();
    DrawFrameAndCaret(s.dc);
    EXPECT_NE(s.Image(), before);
    DrawFrameAndCaret(s.dc);
    EXPECT_EQ(s.Image(), before);
}

TEST_P(PixelRatio, TransfersBetweenSurfacesCopyUnitsExactly)
{
    Surface a(80, 80, r());
    DrawScene(a.dc);
    const QImage original = a.Image().copy();

    // Saved and put back, as the editor keeps the background of its frame:
    // a bitmap over the whole visible area, copied at matching places.
    HBITMAP saved = CreateCompatibleBitmap(a.dc, 80, 80);
    HDC mem = CreateCompatibleDC(a.dc);
    HGDIOBJ old = SelectObject(mem, saved);
    BitBlt(mem, 5, 5, 65, 50, a.dc, 5, 5, SRCCOPY);
    DrawFrameAndCaret(a.dc);
    Rectangle(a.dc, 20, 20, 40, 40);
    BitBlt(a.dc, 5, 5, 65, 50, mem, 5, 5, SRCCOPY);
    EXPECT_EQ(a.Image(), original);

    // To another place, by every offset: a unit's pixels arrive in the pixels
    // of the unit it lands on, whether or not the grids line up.
    Surface blocks(80, 80, r());
    Surface blocksAtOne(80, 80, 1.0);
    for (HDC dc : {blocks.dc, blocksAtOne.dc})
        for (int i = 0; i < 8; ++i) {
            HBRUSH b = CreateSolidBrush(RGB(30 * i, 200 - 20 * i, 7 * i));
            RECT rc{i * 3, i * 2, i * 3 + 13, i * 2 + 11};
            FillRect(dc, &rc, b);
            DeleteObject(b);
        }
    for (int shift = 1; shift <= 3; ++shift) {
        Surface to(60, 60, r());
        BitBlt(to.dc, shift, shift, 40, 40, blocks.dc, 0, 0, SRCCOPY);
        const QImage& img = to.Image();
        int mismatches = 0;
        for (int y = FirstPixel(shift, r()); y < FirstPixel(shift + 40, r()); ++y)
            for (int x = FirstPixel(shift, r()); x < FirstPixel(shift + 40, r()); ++x)
                if (TestCanvas::PixelOf(img, x, y) !=
                    TestCanvas::PixelOf(blocksAtOne.Image(), UnitOf(x, r()) - shift, UnitOf(y, r()) - shift))
                    ++mismatches;
        EXPECT_EQ(mismatches, 0) << "shift " << shift;
        EXPECT_EQ(TestCanvas::PixelOf(img, FirstPixel(shift, r()) - 1, FirstPixel(shift, r())), kWhite);
    }

    // From a bitmap at ratio 1 (made for another screen), each unit fills
    // its block; and back again, the pixels come back unchanged.
    HDC plain = CreateCompatibleDC(blocksAtOne.dc);
    HBITMAP atOne = CreateCompatibleBitmap(blocksAtOne.dc, 40, 40);
    HGDIOBJ oldPlain = SelectObject(plain, atOne);
    BitBlt(plain, 0, 0, 40, 40, blocksAtOne.dc, 0, 0, SRCCOPY);
    Surface up(40, 40, r());
    BitBlt(up.dc, 0, 0, 40, 40, plain, 0, 0, SRCCOPY);
    for (int y = 0; y < up.Image().height(); y += 3)
        for (int x = 0; x < up.Image().width(); x += 3)
            ASSERT_EQ(TestCanvas::PixelOf(up.Image(), x, y),
                      TestCanvas::PixelOf(blocksAtOne.Image(), UnitOf(x, r()), UnitOf(y, r())));
    Surface down(40, 40, 1.0);
    BitBlt(down.dc, 0, 0, 40, 40, up.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(down.Image(), blocksAtOne.Image().copy(0, 0, 40, 40));
    SelectObject(plain, oldPlain);
    DeleteObject(atOne);
    DeleteDC(plain);

    SelectObject(mem, old);
    DeleteObject(saved);
    DeleteDC(mem);
}

TEST_P(PixelRatio, FeedbackCombinedCopyEqualsDrawingOnTheScreen)
{
    // Drawn off-screen on white with NOT-XOR, then combined with DSxn: the
    // same as drawing with NOT-XOR straight on the screen, and a second
    // round removes it again.
    Surface direct(80, 80, r());
    DrawScene(direct.dc);
    Surface screen(80, 80, r());
    DrawScene(screen.dc);
    const QImage before = screen.Image().copy();

    HBITMAP feedback = CreateCompatibleBitmap(screen.dc, 80, 80);
    auto combine = [&] {
        HDC mem = CreateCompatibleDC(screen.dc);
        HGDIOBJ old = SelectObject(mem, feedback);
        RECT all{0, 0, 80, 80};
        FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBoundsRect(mem, nullptr, DCB_ENABLE | DCB_ACCUMULATE | DCB_RESET);
        DrawFrameAndCaret(mem);
        RECT drawn{};
        GetBoundsRect(mem, &drawn, DCB_RESET);
        EXPECT_LT(drawn.left, drawn.right);
        BitBlt(screen.dc, drawn.left, drawn.top, drawn.right - drawn.left, drawn.bottom - drawn.top, mem, drawn.left,
               drawn.top, 0x00990066);
        SelectObject(mem, old);
        DeleteDC(mem);
    };
    combine();
    DrawFrameAndCaret(direct.dc);
    EXPECT_EQ(screen.Image(), direct.Image());
    combine();
    EXPECT_EQ(screen.Image(), before);
    DeleteObject(feedback);
}

// Darkness of a pixel, 0 (white) to 255 (black).
int Ink(const QImage& img, int x, int y) { return 255 - qGray(img.pixel(x, y)); }

// How far apart two pictures of ink are: the sum of absolute differences
// after each is blurred by a pixel, so that an offset of a fraction of a
// pixel costs little and a wrong shape costs much.
double Distance(const QImage& a, const QImage& b)
{
    auto blurred = [](const QImage& img, int x, int y) {
        int sum = 0, n = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int xx = x + dx, yy = y + dy;
                if (xx >= 0 && yy >= 0 && xx < img.width() && yy < img.height()) {
                    sum += Ink(img, xx, yy);
                    ++n;
                }
            }
        return double(sum) / n;
    };
    double d = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            d += std::abs(blurred(a, x, y) - blurred(b, x, y));
    return d;
}

TEST_P(PixelRatio, TurnedTextIsDrawnAtFullResolutionLikeQtDrawsIt)
{
    const QString text = QStringLiteral("Hill lift 111");
    const int w = 110, h = 110;
    const int x0 = 12, y0 = 95;
    LOGFONTW lf = EditorFont(450);
    Surface s(w, h, r());
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(s.dc, font);
    SetBkMode(s.dc, TRANSPARENT);
    TextOutW(s.dc, x0, y0, reinterpret_cast<const WCHAR*>(text.utf16()), int(text.size()));
    SelectObject(s.dc, old);

    // Qt drawing the same text on an image at that ratio.
    const GdiFontFace& face = GdiFontFace::resolve(lf, 16);
    QImage reference(s.Image().size(), QImage::Format_RGB32);
    reference.setDevicePixelRatio(r());
    reference.fill(Qt::white);
    {
        QPainter p(&reference);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(face.font);
        p.setPen(Qt::black);
        p.translate(x0, y0);
        p.rotate(-45);
        p.drawText(QPointF(0, face.ascent), text);
    }
    reference.setDevicePixelRatio(1);

    // The same text at ratio 1, blown up: what the window showed before.
    Surface one(w, h, 1.0);
    old = SelectObject(one.dc, font);
    SetBkMode(one.dc, TRANSPARENT);
    TextOutW(one.dc, x0, y0, reinterpret_cast<const WCHAR*>(text.utf16()), int(text.size()));
    SelectObject(one.dc, old);
    DeleteObject(font);
    QImage blownUp(s.Image().size(), QImage::Format_RGB32);
    for (int y = 0; y < blownUp.height(); ++y)
        for (int x = 0; x < blownUp.width(); ++x)
            blownUp.setPixel(x, y, one.Image().pixel(UnitOf(x, r()), UnitOf(y, r())));

    double inkOurs = 0, inkRef = 0;
    long darkOurs = 0, darkRef = 0;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x) {
            inkOurs += Ink(s.Image(), x, y);
            inkRef += Ink(reference, x, y);
            darkOurs += Ink(s.Image(), x, y) >= 128;
            darkRef += Ink(reference, x, y) >= 128;
        }
    ASSERT_GT(inkRef, 0);
    // As much ink, and stems as wide as Qt makes them, not doubled.
    EXPECT_NEAR(inkOurs / inkRef, 1.0, 0.15);
    EXPECT_NEAR(double(darkOurs) / double(darkRef), 1.0, 0.25);
    const double ours = Distance(s.Image(), reference);
    EXPECT_LT(ours, 0.25 * inkRef) << "far from Qt's own rendering";
    if (r() > 1) {
        const double blown = Distance(blownUp, reference);
        EXPECT_LT(ours, 0.6 * blown) << "no nearer Qt's rendering than ratio 1 blown up";
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, PixelRatio, ::testing::Values(1.0, 1.25, 1.5, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return "x" + std::to_string(int(info.param * 100));
                         });

} // namespace
