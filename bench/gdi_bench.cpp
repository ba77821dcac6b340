// The drawing calls the editor makes per keystroke, at the sizes it makes them.
#include "CDC.h"
#include "CBitmap.h"
#include "CFont.h"
#include "GdiSurface.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// `tenths` is the escapement in tenths of a degree, counterclockwise, so 450 turns the baseline by
// 45 degrees. The zeroed struct also supplies the null that ends the two-character face name.
LOGFONTW EditorFont(int tenths)
{
    LOGFONTW lf{};
    lf.lfHeight = 16;
    lf.lfEscapement = tenths;
    lf.lfWeight = 400;
    lf.lfCharSet = 134;
    lf.lfOutPrecision = 3;
    lf.lfClipPrecision = 2;
    lf.lfQuality = 1;
    lf.lfPitchAndFamily = 2;
    lf.lfFaceName[0] = u'\u5B8B';
    lf.lfFaceName[1] = u'\u4F53';
    return lf;
}

// A memory DC over a 1000 x 1000 bitmap, like the view's paint buffer.
struct Canvas {
    Canvas()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, 1000, 1000);
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, 1000, 1000, RGB(192, 192, 192));
    }
    // The bitmap is declared after the DC and so is destroyed before it; putting the old one back
    // here keeps it from being deleted while still selected.
    ~Canvas() { dc.SelectObject(old); }
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

const char16_t kLine[] = u"Slantpad \u65CB\u8F6C\u6587\u5B57 rotated text, sixty units long, 0123456789!";
constexpr int kLineLength = 60;

void BM_FillSolidRect1000(benchmark::State& state)
{
    Canvas c;
    for (auto _ : state)
        c.dc.FillSolidRect(0, 0, 1000, 1000, RGB(192, 192, 192));
    state.SetItemsProcessed(state.iterations() * 1000 * 1000);
}
BENCHMARK(BM_FillSolidRect1000);

void BM_TextOutRotated45(benchmark::State& state)
{
    Canvas c;
    c.dc.SetBkMode(TRANSPARENT);
    for (auto _ : state) {
        // As the editor does: a new font for each drawing step.
        CFont font;
        LOGFONTW lf = EditorFont(450);
        font.CreateFontIndirect(&lf);
        CFont* old = c.dc.SelectObject(&font);
        c.dc.TextOut(300, 600, kLine, kLineLength);
        // `font` is destroyed at the end of each iteration, so it has to leave the DC first.
        c.dc.SelectObject(old);
    }
}
BENCHMARK(BM_TextOutRotated45);

// Between BeginPath and EndPath, TextOut records glyph outlines instead of painting them.
void BM_PathOfRotatedLine(benchmark::State& state)
{
    Canvas c;
    std::vector<POINT> points;
    std::vector<BYTE> types;
    for (auto _ : state) {
        CFont font;
        LOGFONTW lf = EditorFont(450);
        font.CreateFontIndirect(&lf);
        CFont* old = c.dc.SelectObject(&font);
        c.dc.BeginPath();
        c.dc.TextOut(300, 600, kLine, kLineLength);
        c.dc.EndPath();
        // A size of zero asks only for the number of points; the second call then fills buffers of
        // that size.
        const int n = c.dc.GetPath(nullptr, nullptr, 0);
        points.resize(size_t(n));
        types.resize(size_t(n));
        benchmark::DoNotOptimize(c.dc.GetPath(points.data(), types.data(), n));
        c.dc.SelectObject(old);
    }
}
BENCHMARK(BM_PathOfRotatedLine);

// Records a hundred lines into one path. Each starts 11 pixels right of and 11 below the one
// before: 16 x sin 45° is about 11.3, the advance of a 16-pixel line at 45 degrees.
void BM_PathOfHundredLines(benchmark::State& state)
{
    Canvas c;
    std::vector<POINT> points;
    std::vector<BYTE> types;
    for (auto _ : state) {
        CFont font;
        LOGFONTW lf = EditorFont(450);
        font.CreateFontIndirect(&lf);
        CFont* old = c.dc.SelectObject(&font);
        c.dc.BeginPath();
        for (int i = 0; i < 100; ++i)
            c.dc.TextOut(100 + i * 11, 100 + i * 11, kLine, kLineLength);
        c.dc.EndPath();
        const int n = c.dc.GetPath(nullptr, nullptr, 0);
        points.resize(size_t(n));
        types.resize(size_t(n));
        benchmark::DoNotOptimize(c.dc.GetPath(points.data(), types.data(), n));
        c.dc.SelectObject(old);
    }
}
BENCHMARK(BM_PathOfHundredLines);

void BM_BitBltSrcCopy1000(benchmark::State& state)
{
    Canvas src, dst;
    for (auto _ : state)
        dst.dc.BitBlt(0, 0, 1000, 1000, &src.dc, 0, 0, SRCCOPY);
    state.SetItemsProcessed(state.iterations() * 1000 * 1000);
}
BENCHMARK(BM_BitBltSrcCopy1000);

// This raster operation sets each destination bit to NOT (source XOR destination). With both
// canvases at 192 (0xC0), the first blit gives 0xFF and the next 0xC0 again, so the destination
// alternates between white and grey.
void BM_BitBltDSxn1000(benchmark::State& state)
{
    Canvas src, dst;
    for (auto _ : state)
        dst.dc.BitBlt(0, 0, 1000, 1000, &src.dc, 0, 0, 0x00990066);
    state.SetItemsProcessed(state.iterations() * 1000 * 1000);
}
BENCHMARK(BM_BitBltDSxn1000);

void BM_FrameRectangleNotXor(benchmark::State& state)
{
    Canvas c;
    // In this mode the default black pen inverts what it covers, 0xC0 to 0x3F and back on the next
    // pass, while the default white brush leaves the interior as it was.
    c.dc.SetROP2(R2_NOTXORPEN);
    for (auto _ : state)
        c.dc.Rectangle(100, 100, 900, 900);
}
BENCHMARK(BM_FrameRectangleNotXor);

} // namespace
