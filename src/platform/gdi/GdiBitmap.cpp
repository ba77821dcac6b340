#include "GdiBitmap.h"

#include "GdiPixels.h"

bool GdiBitmap::sizeAcceptable(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    return width * height * 4 <= kMaxBytes;
}

GdiBitmap* GdiBitmap::create(int width, int height)
{
    if (!sizeAcceptable(width, height))
        return nullptr;
    auto* b = new GdiBitmap;
    b->image = GdiNewImage(width, height);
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
