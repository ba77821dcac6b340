/*
 * Selects a bitmap into a compatible device context and puts the old one back on destruction.
 */
#include "CMemoryDC.h"

#include "CBitmap.h"

CMemoryDC::CMemoryDC(CDC* target, CBitmap* bitmap)
{
    if (CreateCompatibleDC(target) && bitmap)
        m_pOldBitmap = SelectObject(bitmap);
}

CMemoryDC::~CMemoryDC()
{
    if (m_pOldBitmap)
        SelectObject(m_pOldBitmap);
}
