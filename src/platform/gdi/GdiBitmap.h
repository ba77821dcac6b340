// The drawing layer's bitmap object.
#pragma once

#include "GdiObject.h"

#include <QImage>

// A bitmap: a 32-bit image. The stock bitmap of a new memory DC is the only
// one without pixels; it reports 1 x 1, one bit per pixel.
class GdiBitmap : public GdiObject {
public:
    GdiBitmap() : GdiObject(OBJ_BITMAP) {}
    QImage image;               // Format_RGB32; null for the stock bitmap
    GdiDC* selectedIn = nullptr; // a bitmap is selected into one DC at a time

    // Largest accepted bitmap: each side and the pixel memory are capped so a
    // size that cannot be held is refused before anything is allocated.
    static constexpr int64_t kMaxSide = 32767;
    static constexpr int64_t kMaxBytes = int64_t(256) << 20;
    static bool sizeAcceptable(int64_t width, int64_t height);
    // A new black bitmap, or null when the size is refused or memory is short.
    static GdiBitmap* create(int width, int height);
    static GdiBitmap* stockBitmap();
};
