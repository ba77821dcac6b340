// The drawing layer's bitmap object.
#pragma once

#include "GdiObject.h"
#include "GdiScale.h"

#include <QImage>

// A bitmap: a 32-bit image at a pixel scale; its size in device units is
// what the program sees. The stock bitmap of a new memory DC is the only one
// without pixels; it reports 1 x 1, one bit per pixel.
class GdiBitmap : public GdiObject {
public:
    GdiBitmap() : GdiObject(OBJ_BITMAP) {}
    QImage image;               // Format_RGB32; null for the stock bitmap
    GdiScale scale;
    GdiDC* selectedIn = nullptr; // a bitmap is selected into one DC at a time

    // Largest accepted bitmap: each side and the pixel memory are capped so a
    // size that cannot be held is refused before anything is allocated.
    static constexpr int64_t kMaxSide = 32767;
    static constexpr int64_t kMaxBytes = int64_t(256) << 20;
    static bool sizeAcceptable(int64_t width, int64_t height, const GdiScale& scale = GdiScale());
    // A new black bitmap of width x height units, or null when the size is
    // refused or memory is short.
    static GdiBitmap* create(int width, int height, const GdiScale& scale = GdiScale());
    // Its size in device units.
    QSize units() const { return scale.unitsIn(image.size()); }
    static GdiBitmap* stockBitmap();
};
