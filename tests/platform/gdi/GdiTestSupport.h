// Small fixtures for the drawing tests: a memory DC over a filled bitmap and
// pixel access in COLORREF terms.
#pragma once

#include "GdiSurface.h"
#include "wingdi.h"

#include <QImage>

#include <vector>

class TestCanvas {
public:
    TestCanvas(int width, int height, COLORREF fill = RGB(255, 255, 255))
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, width, height);
        oldBitmap = SelectObject(dc, bitmap);
        Fill(fill);
    }
    ~TestCanvas()
    {
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    TestCanvas(const TestCanvas&) = delete;
    TestCanvas& operator=(const TestCanvas&) = delete;

    void Fill(COLORREF colour)
    {
        HBRUSH b = CreateSolidBrush(colour);
        RECT r{-100000, -100000, 100000, 100000};
        // Device coordinates: fill before any mapping is set.
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    QImage Image() const { return GdiDCImage(dc); }
    COLORREF Pixel(int x, int y) const { return PixelOf(Image(), x, y); }

    static COLORREF PixelOf(const QImage& img, int x, int y)
    {
        const QRgb p = img.pixel(x, y);
        return RGB(BYTE(qRed(p)), BYTE(qGreen(p)), BYTE(qBlue(p)));
    }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
};

// Every pixel that differs from `background`.
inline std::vector<QPoint> InkPixels(const QImage& img, COLORREF background)
{
    std::vector<QPoint> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (TestCanvas::PixelOf(img, x, y) != background)
                out.emplace_back(x, y);
    return out;
}

// The editor's font: cell height 16, turned by `tenths` of a degree.
inline LOGFONTW EditorFont(int tenths)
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
