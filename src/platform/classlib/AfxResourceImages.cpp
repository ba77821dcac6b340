/*
 * Turns the image paths in the resource tables into Qt icons and toolbar pictures. The icon
 * functions build QPixmaps and so need a running QGuiApplication; the toolbar functions work on
 * QImage alone. Images that fail to load give empty results instead of errors.
 */
#include "AfxResourceImages.h"

#include <QPalette>

QString AfxResourceImagePath(LPCWSTR path)
{
    return path ? QString::fromUtf16(path) : QString();
}

QIcon AfxLoadIcon(UINT nID)
{
    const AFX_ICON* icon = AfxFindIcon(nID);
    if (!icon)
        return QIcon();
    QIcon result;
    for (LPCWSTR path : icon->images) {
        QPixmap pixmap(AfxResourceImagePath(path));
        if (!pixmap.isNull())
            result.addPixmap(pixmap);
    }
    return result;
}

QIcon AfxLoadApplicationIcon()
{
    const AFX_ICON* first = AfxFirstIcon();
    return first ? AfxLoadIcon(first->nID) : QIcon();
}

QImage AfxDisabledToolBarImage(const QImage& image, const QPalette& palette)
{
    // In ARGB32 every pixel is one QRgb, which the casts on the scan lines below depend on.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(source.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    const QRgb ink = palette.color(QPalette::Disabled, QPalette::WindowText).rgb() | 0xFF000000u;
    // Light fills (a page's white, a folder's yellow) drop out; outlines and
    // dark marks keep the button's shape.
    constexpr int kDark = 0xC0;
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // A pixel must be at least half opaque and darker than 0xC0 (192) to be inked. Pure red
        // has a qGray of 87 and is kept as ink; yellow has 215 and drops out, as does silver at
        // exactly 192.
        for (int x = 0; x < source.width(); ++x)
            if (qAlpha(in[x]) >= 0x80 && qGray(in[x]) < kDark)
                line[x] = ink;
    }
    return out;
}

QList<QImage> AfxLoadToolBarImages(const AFX_TOOLBAR& toolbar)
{
    QList<QImage> images;
    if (toolbar.cxButton <= 0 || toolbar.cyButton <= 0)
        return images;
    QImage strip(AfxResourceImagePath(toolbar.lpszImage));
    if (strip.isNull())
        return images;
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    // The button face of the strip shows the toolbar's own background.
    const QRgb face = qRgb(0xC0, 0xC0, 0xC0);
    for (int y = 0; y < strip.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
        // Only fully opaque pixels of exactly this silver are cleared; near shades stay.
        for (int x = 0; x < strip.width(); ++x)
            if ((line[x] | 0xFF000000u) == face && qAlpha(line[x]) == 0xFF)
                line[x] = 0;
    }
    // Separators have no image: buttons {10, 0, 11} count as 2, cut at x = 0 and 16 for 16-pixel
    // buttons. Whoever pairs the list with the buttons must skip the zeros too.
    int count = 0;
    for (UINT id : toolbar.buttons)
        if (id != 0)
            ++count;
    // All or nothing, since QImage::copy would fill the area beyond the strip with transparent
    // pixels: three 16-pixel buttons need 48 pixels, and a strip of 47 gives none. The 64-bit
    // product cannot overflow.
    if (qint64(count) * toolbar.cxButton > strip.width() || toolbar.cyButton > strip.height())
        return images;
    for (int i = 0; i < count; ++i)
        images.append(strip.copy(i * toolbar.cxButton, 0, toolbar.cxButton, toolbar.cyButton));
    return images;
}
