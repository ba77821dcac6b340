/*
 * Makes simple and extended pens and hands each new handle to AttachNew.
 */
#include "CPen.h"

IMPLEMENT_DYNAMIC(CPen, CGdiObject)

CPen* CPen::FromHandle(HPEN handle)
{
    return static_cast<CPen*>(CGdiObject::FromHandle(handle));
}

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    return AttachNew(::CreatePen(style, width, color));
}

BOOL CPen::CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount, const DWORD* styles)
{
    // Negative values become 0 first, since -1 as a DWORD would be 4294967295.
    return AttachNew(::ExtCreatePen(DWORD(style), DWORD(width < 0 ? 0 : width), brush,
                                    DWORD(styleCount < 0 ? 0 : styleCount), styles));
}
