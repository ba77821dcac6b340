/*
 * Types CGdiObject's handle lookup for fonts and attaches newly created font handles.
 */
#include "CFont.h"

IMPLEMENT_DYNAMIC(CFont, CGdiObject)

CFont* CFont::FromHandle(HFONT handle)
{
    return static_cast<CFont*>(CGdiObject::FromHandle(handle));
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* lf)
{
    return AttachNew(::CreateFontIndirectW(lf));
}
