// The drawing layer's pen object.
#pragma once

#include "GdiObject.h"

// A cosmetic pen (width 0 or 1 draws one pixel wide) or a geometric one.
class GdiPen : public GdiObject {
public:
    GdiPen() : GdiObject(OBJ_PEN) {}
    DWORD style = PS_SOLID; // full style word: type, end cap, join, line style
    int width = 1;          // logical units
    COLORREF color = 0;
    bool extended = false;  // made by ExtCreatePen

    bool isNull() const { return (style & 0x0F) == PS_NULL; }
    bool isWide() const { return extended ? (style & PS_GEOMETRIC) != 0 && width > 1 : width > 1; }
    DWORD endCap() const { return style & 0x0F00; }
};
