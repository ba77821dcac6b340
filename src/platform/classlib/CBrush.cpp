/*
 * Creates solid GDI brushes and hands the new handle to the base class.
 */
#include "CBrush.h"

IMPLEMENT_DYNAMIC(CBrush, CGdiObject)

CBrush* CBrush::FromHandle(HBRUSH handle)
{
    return static_cast<CBrush*>(CGdiObject::FromHandle(handle));
}

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    return AttachNew(::CreateSolidBrush(color));
}
