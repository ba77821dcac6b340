// The images of the resource tables as Qt objects, for the class library's
// widgets: icons by identifier and the toolbar's image strip cut into buttons.
#pragma once

#include "AfxResource.h"

#include <QIcon>
#include <QImage>
#include <QList>

class QPalette;

// Every size of icon nID; a null icon when there is none or no image loads.
QIcon AfxLoadIcon(UINT nID);

// The button images of a toolbar layout, one per non-separator button, cut in
// button order from its strip. The strip's button-face silver becomes
// transparent. Empty when the strip cannot be read or holds too few images.
QList<QImage> AfxLoadToolBarImages(const AFX_TOOLBAR& toolbar);

// A disabled button's image: where the image has a dark stroke, the
// palette's colour for disabled text; elsewhere nothing.
QImage AfxDisabledToolBarImage(const QImage& image, const QPalette& palette);

// The program's own icon: its first icon (the lowest identifier), as a shell
// shows it; null when there is none.
QIcon AfxLoadApplicationIcon();

// The path of a resource image as Qt opens it (":/..." or a file name).
QString AfxResourceImagePath(LPCWSTR path);
