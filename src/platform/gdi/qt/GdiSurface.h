// Qt side of the drawing layer, for the rest of the platform layer only:
// device contexts over window surfaces and Qt paint devices.
#pragma once

#include "GdiScale.h"
#include "wingdi.h"

#include <QImage>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

class QPaintDevice;

// The pixels of a window. The window owns it and may replace `image` when it
// is resized or its display's pixel ratio changes; DCs over the surface
// always draw into the current image. The surface holds as many device units
// as whole units fit in the image at `scale`.
struct GdiSurface {
    QImage image; // QImage::Format_RGB32
    // The memory behind `image` when the window sized it: `image` is then a
    // view of its top-left corner that owns nothing, so a live resize can
    // grow and shrink the view within it without moving a pixel.
    QImage store;
    GdiScale scale;
    // Nothing has been written to `image` since it was made: every pixel
    // counts as white, and its memory takes no pages until the first
    // drawing. Most often that is the first paint's opaque copy of a whole
    // off-screen bitmap, which hands its pixels over instead, so a new window
    // never holds its picture twice. Whoever touches the pixels first calls
    // whiten().
    bool blank = false;
    // Only the top-left `written` rectangle holds what was drawn: the rest,
    // what the window newly covers since it grew, counts as white too. The
    // first paint after a resize most often replaces the whole picture by
    // its buffer's, and the fresh memory is never written twice.
    bool partlyWritten = false;
    QSize written;
    void whiten()
    {
        if (blank) {
            blank = false;
            partlyWritten = false;
            image.fill(0xFFFFFFFFu);
        } else if (partlyWritten) {
            partlyWritten = false;
            whitenBeyond(written);
        }
    }
    // Pixels outside the top-left `kept` rectangle are to count as white.
    void whiteBeyond(const QSize& kept)
    {
        if (blank)
            return;
        written = partlyWritten ? written.boundedTo(kept) : kept;
        partlyWritten = written.width() < image.width() || written.height() < image.height();
    }
    // All of the image holds what was drawn (or is to be drawn over at once).
    void allWritten()
    {
        blank = false;
        partlyWritten = false;
    }

private:
    void whitenBeyond(const QSize& kept)
    {
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
            const int x = y < kept.height() ? std::min(kept.width(), image.width()) : 0;
            std::fill(row + x, row + image.width(), 0xFFFFFFFFu);
        }
    }

public:
    // Told the device rectangle that a drawing call may have changed, so the
    // window can schedule it for presentation. May be empty.
    std::function<void(const QRect&)> changed;
};

// A DC that draws into a window surface (client and paint DCs). DeleteDC
// releases it; the surface stays with its owner.
HDC GdiCreateSurfaceDC(std::shared_ptr<GdiSurface> surface);

// Confines a surface DC to a device region (a paint DC's invalid area); its
// clip box becomes the region's bounding box. An empty region clips nothing
// beyond the surface itself.
void GdiSetDeviceClip(HDC hdc, const QRegion& deviceClip);

// A DC that draws through QPainter onto a printer or PDF writer, in the
// device's own units. The device must outlive the DC.
HDC GdiCreatePaintDeviceDC(QPaintDevice* device);
// Ends the page of a printer DC and starts the next one; false when the
// device has no pages or is not a printer DC.
BOOL GdiNewPage(HDC hdc);

// The scale of bitmaps made without a DC to match (and of memory DCs made
// for the screen): the largest pixel ratio of the displays, so that pixels
// copied to such a bitmap from any window and back come back unchanged.
GdiScale GdiDisplayScale();
// The device pixel ratio of a DC's pixels; 1 for printer DCs.
double GdiDCPixelRatio(HDC hdc);

// Bitmaps as images, for toolbars, icons and tests.
HBITMAP GdiCreateBitmapFromImage(const QImage& image);
QImage GdiBitmapImage(HBITMAP bitmap);

// The image a DC currently draws into (a window surface or a selected bitmap);
// null for printer DCs. For tests and the window layer.
QImage GdiDCImage(HDC hdc);
