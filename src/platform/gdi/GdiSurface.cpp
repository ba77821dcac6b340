/*
 * Joins Qt's images, paint devices and screens to the handle-based drawing calls. Creation
 * functions wrap a Qt object and return its handle; the others look the handle up on each call and
 * answer an unknown one with a null image, FALSE, a ratio of 1 or no action.
 */
#include "GdiSurface.h"

#include "GdiBitmap.h"
#include "GdiDC.h"
#include "GdiObject.h"

#include <QGuiApplication>
#include <QScreen>

HDC GdiCreateSurfaceDC(std::shared_ptr<GdiSurface> surface)
{
    if (!surface)
        return nullptr;
    return GdiDC::createSurface(std::move(surface))->handle();
}

void GdiSetDeviceClip(HDC hdc, const QRegion& deviceClip)
{
    if (GdiDC* dc = GdiLookupDC(hdc))
        dc->setDeviceClip(deviceClip);
}

HDC GdiCreatePaintDeviceDC(QPaintDevice* device)
{
    if (!device)
        return nullptr;
    GdiDC* dc = GdiDC::createDevice(device);
    return dc ? dc->handle() : nullptr;
}

BOOL GdiNewPage(HDC hdc)
{
    GdiDC* dc = GdiLookupDC(hdc);
    return dc && dc->kind() == GdiDC::Kind::Device && dc->newPage() ? TRUE : FALSE;
}

GdiScale GdiDisplayScale()
{
    double ratio = 1;
    // The screens belong to a QGuiApplication; without one the ratio stays 1. Displays at 1.25 and
    // 1.75 give 1.75, kept as 210/120.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        for (const QScreen* screen : QGuiApplication::screens())
            ratio = std::max(ratio, screen->devicePixelRatio());
    return GdiScale::fromRatio(ratio);
}

double GdiDCPixelRatio(HDC hdc)
{
    const GdiDC* dc = GdiLookupDC(hdc);
    return dc ? dc->scale().ratio() : 1.0;
}

HBITMAP GdiCreateBitmapFromImage(const QImage& image)
{
    if (image.isNull() || !GdiBitmap::sizeAcceptable(image.width(), image.height()))
        return nullptr;
    GdiBitmap* b = GdiBitmap::create(image.width(), image.height());
    if (!b)
        return nullptr;
    // Transparent pixels become the white of a page, then every pixel is opaque.
    QImage opaque(image.size(), QImage::Format_RGB32);
    // The white must be there before the image is drawn over it: a half-transparent black pixel
    // then ends up mid grey.
    opaque.fill(0xFFFFFFFFu);
    {
        // The block ends the painter before the image is handed to the bitmap.
        QPainter p(&opaque);
        p.drawImage(0, 0, image);
    }
    b->image = opaque;
    return static_cast<HBITMAP>(b->handle());
}

QImage GdiBitmapImage(HBITMAP bitmap)
{
    const GdiBitmap* b = GdiLookupAs<GdiBitmap>(bitmap, OBJ_BITMAP);
    // A deep copy, so later drawing into the bitmap does not show in the returned image.
    return b ? b->image.copy() : QImage();
}

QImage GdiDCImage(HDC hdc)
{
    GdiDC* dc = GdiLookupDC(hdc);
    const QImage* img = dc ? dc->image() : nullptr;
    return img ? img->copy() : QImage();
}
