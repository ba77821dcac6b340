/*
 * Hands out shared drawing objects by index, building each on the first request for it. A helper
 * for each kind fills in the object, makeStock marks and registers it, and the pointer then stays
 * in a static table, so later calls return the same object.
 */
#include "GdiStock.h"

#include "GdiBrush.h"
#include "GdiFont.h"
#include "GdiPen.h"

#include <string>

namespace {

GdiObject* makeStock(GdiObject* o)
{
    o->stock = true;
    GdiRegister(o);
    return o;
}

GdiObject* brush(UINT style, COLORREF c)
{
    auto* b = new GdiBrush;
    b->style = style;
    b->color = c;
    return makeStock(b);
}

GdiObject* pen(DWORD style, COLORREF c)
{
    auto* p = new GdiPen;
    p->style = style;
    p->color = c;
    p->width = 1;
    return makeStock(p);
}

GdiObject* font(int height, int weight, const char16_t* face)
{
    auto* f = new GdiFont;
    f->logFont.lfHeight = height;
    f->logFont.lfWeight = weight;
    f->logFont.lfCharSet = DEFAULT_CHARSET;
    // The closing zero is not copied, so the array must hold zeros beforehand, and the name must
    // leave room for one.
    std::char_traits<char16_t>::copy(f->logFont.lfFaceName, face, std::char_traits<char16_t>::length(face));
    return makeStock(f);
}

} // namespace

GdiObject* GdiStock(int index)
{
    static GdiObject* objects[DEFAULT_GUI_FONT + 1] = {};
    if (index < 0 || index > DEFAULT_GUI_FONT)
        return nullptr;
    GdiObject*& slot = objects[index];
    if (slot)
        return slot;
    switch (index) {
    case WHITE_BRUSH: slot = brush(BS_SOLID, RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: slot = brush(BS_SOLID, RGB(192, 192, 192)); break;
    case GRAY_BRUSH: slot = brush(BS_SOLID, RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: slot = brush(BS_SOLID, RGB(64, 64, 64)); break;
    case BLACK_BRUSH: slot = brush(BS_SOLID, RGB(0, 0, 0)); break;
    case NULL_BRUSH: slot = brush(BS_NULL, 0); break;
    case WHITE_PEN: slot = pen(PS_SOLID, RGB(255, 255, 255)); break;
    case BLACK_PEN: slot = pen(PS_SOLID, RGB(0, 0, 0)); break;
    case NULL_PEN: slot = pen(PS_NULL, 0); break;
    case SYSTEM_FONT: slot = font(16, FW_BOLD, u"System"); break;
    // A negative height asks for the character height, a positive one for the cell height, which
    // includes internal leading.
    case DEFAULT_GUI_FONT: slot = font(-12, FW_NORMAL, u""); break;
    // An index in range but without a case leaves its slot null, and null is returned.
    default: break;
    }
    return slot;
}
