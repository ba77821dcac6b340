// The drawing layer's brush object: a style and a colour.
#pragma once

#include "GdiObject.h"

class GdiBrush : public GdiObject {
public:
    GdiBrush() : GdiObject(OBJ_BRUSH) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;

    bool isNull() const { return style == BS_NULL; }
};
