#include "AfxResourceImages.h"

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
        for (int x = 0; x < strip.width(); ++x)
            if ((line[x] | 0xFF000000u) == face && qAlpha(line[x]) == 0xFF)
                line[x] = 0;
    }
    int count = 0;
    for (UINT id : toolbar.buttons)
        if (id != 0)
            ++count;
    if (qint64(count) * toolbar.cxButton > strip.width() || toolbar.cyButton > strip.height())
        return images;
    for (int i = 0; i < count; ++i)
        images.append(strip.copy(i * toolbar.cxButton, 0, toolbar.cxButton, toolbar.cyButton));
    return images;
}
