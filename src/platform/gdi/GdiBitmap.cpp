/*
 * Creates bitmaps whose size is checked before memory is taken, registers them with the object
 * layer, and shares one stock bitmap without pixels, built on first use.
 */
#include "GdiBitmap.h"

#include "GdiPixels.h"

bool GdiBitmap::sizeAcceptable(int64_t width, int64_t height, const GdiScale& scale)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    const int64_t pw = scale.pixel(width), ph = scale.pixel(height);
    // The memory limit counts scaled pixels at four bytes each: 8192 x 8192 pixels come to exactly
    // 256 MB and still pass.
    return pw * ph * 4 <= kMaxBytes;
}

GdiBitmap* GdiBitmap::create(int width, int height, const GdiScale& scale)
{
    if (!sizeAcceptable(width, height, scale))
        return nullptr;
    auto* b = new GdiBitmap;
    b->scale = scale;
    const QSize pixels = scale.pixelSize(width, height);
    b->image = GdiNewImage(pixels.width(), pixels.height());
    if (b->image.isNull()) {
        delete b;
        return nullptr;
    }
    b->image.fill(0xFF000000u);
    GdiRegister(b);
    return b;
}

GdiBitmap* GdiBitmap::stockBitmap()
{
    static GdiBitmap* stock = [] {
        auto* b = new GdiBitmap;
        b->stock = true;
        GdiRegister(b);
        return b;
    }();
    return stock;
}
