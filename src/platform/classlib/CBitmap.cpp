/*
 * Creates GDI bitmaps and hands each new handle to AttachNew of the base class, whose result tells
 * the caller whether it worked.
 */
#include "CBitmap.h"

#include "CDC.h"

IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)

CBitmap* CBitmap::FromHandle(HBITMAP handle)
{
    // The cast is unchecked, so the handle must belong to a bitmap.
    return static_cast<CBitmap*>(CGdiObject::FromHandle(handle));
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    return AttachNew(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return AttachNew(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

int CBitmap::GetBitmap(BITMAP* out) const
{
    return GetObject(int(sizeof(BITMAP)), out);
}
