/*
 * Wraps a device context as two handles: m_hDC receives the drawing and m_hAttribDC answers
 * questions and measures. They are usually equal after Attach, but SetAttribDC and SetOutputDC can
 * part them. Setters for both then call the output handle first and the attribute handle second,
 * so the latter's previous value is the one returned; when the handles are equal the call is made
 * once. A map from handles to objects lets FromHandle return the attached object or a temporary
 * one.
 */
#include "CDC.h"

#include "CBitmap.h"
#include "CBrush.h"
#include "CFont.h"
#include "CGdiObject.h"
#include "CHandleMap.h"
#include "CPen.h"

IMPLEMENT_DYNCREATE(CDC, CObject)

namespace {

// Kept to the end of the process (see CGdiObject).
CHandleMap& dcMap()
{
    // The initialiser of a local static runs once, so the map is made and registered a single
    // time, on first use.
    static CHandleMap* map = [] {
        auto* m = new CHandleMap(
            [](void* h) -> CObject* {
                auto* dc = new CDC;
                dc->m_hDC = dc->m_hAttribDC = static_cast<HDC>(h);
                return dc;
            },
            [](CObject* o) {
                auto* dc = static_cast<CDC*>(o);
                // A temporary object only borrows its handle; clearing it keeps ~CDC from deleting
                // a DC that belongs to someone else.
                dc->m_hDC = dc->m_hAttribDC = nullptr;
            });
        AfxRegisterTempMap(m);
        return m;
    }();
    return *map;
}

} // namespace

CDC::~CDC()
{
    // Derived classes that obtained the DC in another way must detach it in their own destructor,
    // as CClientDC does before ReleaseDC; this test then finds null.
    if (m_hDC)
        ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hdc)
{
    // GetObjectType gives 0 for a handle that is not a live GDI object, so no wrapper is made for
    // it.
    if (!hdc || ::GetObjectType(reinterpret_cast<HGDIOBJ>(hdc)) == 0)
        return nullptr;
    return static_cast<CDC*>(dcMap().FromHandle(hdc));
}

void CDC::DeleteTempMap()
{
    dcMap().DeleteTemp();
}

BOOL CDC::Attach(HDC hdc)
{
    // An object holds one DC at a time: call Detach before attaching another.
    if (!hdc || m_hDC)
        return FALSE;
    m_hDC = m_hAttribDC = hdc;
    dcMap().SetPermanent(hdc, this);
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    // The handle may have come from SetOutputDC or belong to a temporary object, so the map entry
    // is removed only when it names this object.
    if (h && dcMap().LookupPermanent(h) == this)
        dcMap().RemoveHandle(h);
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

// These four change one handle only; they neither touch the handle map nor delete a DC.
void CDC::SetAttribDC(HDC hdc) { m_hAttribDC = hdc; }
void CDC::SetOutputDC(HDC hdc) { m_hDC = hdc; }
void CDC::ReleaseAttribDC() { m_hAttribDC = nullptr; }
void CDC::ReleaseOutputDC() { m_hDC = nullptr; }

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    HDC h = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    if (!h)
        return FALSE;
    // A failed Attach leaves the new DC without an owner, so it is deleted here.
    if (!Attach(h)) {
        ::DeleteDC(h);
        return FALSE;
    }
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

// Saves both handles when they differ, and then returns the output handle's level.
int CDC::SaveDC()
{
    int level = 0;
    if (m_hAttribDC)
        level = ::SaveDC(m_hAttribDC);
    if (m_hDC && m_hDC != m_hAttribDC)
        level = ::SaveDC(m_hDC);
    return level;
}

BOOL CDC::RestoreDC(int savedDC)
{
    BOOL ok = TRUE;
    if (m_hDC && m_hDC != m_hAttribDC)
        ok = ::RestoreDC(m_hDC, savedDC);
    // The call stands before "&& ok" so that the attribute handle is restored even when the output
    // handle failed.
    if (m_hAttribDC)
        ok = ::RestoreDC(m_hAttribDC, savedDC) && ok;
    return ok;
}

int CDC::GetDeviceCaps(int index) const
{
    return ::GetDeviceCaps(m_hAttribDC, index);
}

// ---- selection -----------------------------------------------------------------

HGDIOBJ CDC::SelectObject(HGDIOBJ handle)
{
    // Both handles get the object, so that measuring (attribute handle) and
    // drawing (output handle) agree; the attribute handle's previous object
    // is the one reported.
    if (!handle)
        return nullptr;
    HGDIOBJ old = nullptr;
    if (m_hDC && m_hDC != m_hAttribDC)
        old = ::SelectObject(m_hDC, handle);
    if (m_hAttribDC)
        old = ::SelectObject(m_hAttribDC, handle);
    return old;
}

CGdiObject* CDC::SelectStockObject(int index)
{
    // Goes through the handle overload, so the stock object reaches both handles.
    return CGdiObject::FromHandle(SelectObject(::GetStockObject(index)));
}

CPen* CDC::SelectObject(CPen* pen)
{
    // A null pen selects nothing and returns null; otherwise the result wraps the pen that was
    // selected before. The brush and font overloads work alike.
    return pen ? CPen::FromHandle(static_cast<HPEN>(SelectObject(pen->m_hObject))) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    return brush ? CBrush::FromHandle(static_cast<HBRUSH>(SelectObject(brush->m_hObject))) : nullptr;
}

CFont* CDC::SelectObject(CFont* font)
{
    return font ? CFont::FromHandle(static_cast<HFONT>(SelectObject(font->m_hObject))) : nullptr;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    // A bitmap goes into the output handle only: it can be in one DC at a time.
    if (!bitmap || !m_hDC || !bitmap->m_hObject)
        return nullptr;
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap->m_hObject)));
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    if (!object || !object->m_hObject)
        return nullptr;
    // A CGdiObject pointer can hide a bitmap, so the handle is asked for its type to keep bitmaps
    // out of the attribute handle.
    if (::GetObjectType(object->m_hObject) == OBJ_BITMAP)
        return CGdiObject::FromHandle(m_hDC ? ::SelectObject(m_hDC, object->m_hObject) : nullptr);
    return CGdiObject::FromHandle(SelectObject(object->m_hObject));
}

// ---- attributes ----------------------------------------------------------------

namespace {
// Sets an attribute on both handles and reports the attribute handle's old value.
template <typename T, typename F>
T setBoth(HDC out, HDC attrib, F&& set)
{
    // Without a handle the result is the zero value of T, which callers must tell from a real old
    // value where zero is valid.
    T prev{};
    if (out && out != attrib)
        prev = set(out);
    if (attrib)
        prev = set(attrib);
    return prev;
}
} // namespace

int CDC::SetROP2(int mode)
{
    return setBoth<int>(m_hDC, m_hAttribDC, [mode](HDC h) { return ::SetROP2(h, mode); });
}
int CDC::GetROP2() const { return ::GetROP2(m_hAttribDC); }

int CDC::SetBkMode(int mode)
{
    return setBoth<int>(m_hDC, m_hAttribDC, [mode](HDC h) { return ::SetBkMode(h, mode); });
}
int CDC::GetBkMode() const { return ::GetBkMode(m_hAttribDC); }

COLORREF CDC::SetBkColor(COLORREF color)
{
    // Zero is black, a valid colour, so the case without handles needs its own answer.
    if (!m_hDC && !m_hAttribDC)
        return CLR_INVALID;
    return setBoth<COLORREF>(m_hDC, m_hAttribDC, [color](HDC h) { return ::SetBkColor(h, color); });
}
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hAttribDC); }

COLORREF CDC::SetTextColor(COLORREF color)
{
    if (!m_hDC && !m_hAttribDC)
        return CLR_INVALID;
    return setBoth<COLORREF>(m_hDC, m_hAttribDC, [color](HDC h) { return ::SetTextColor(h, color); });
}
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hAttribDC); }

UINT CDC::SetTextAlign(UINT flags)
{
    // Zero is a valid alignment (left, top), so failure is reported as GDI_ERROR instead.
    if (!m_hDC && !m_hAttribDC)
        return GDI_ERROR;
    return setBoth<UINT>(m_hDC, m_hAttribDC, [flags](HDC h) { return ::SetTextAlign(h, flags); });
}

// ---- coordinates ---------------------------------------------------------------

int CDC::SetMapMode(int mode)
{
    return setBoth<int>(m_hDC, m_hAttribDC, [mode](HDC h) { return ::SetMapMode(h, mode); });
}
UINT CDC::GetTextAlign() const
{
    // Falls back to the output handle when there is no attribute handle.
    return ::GetTextAlign(m_hAttribDC ? m_hAttribDC : m_hDC);
}

HGDIOBJ CDC::GetCurrentObject(UINT type) const
{
    // Asks the output handle, the only one that SelectObject gives a bitmap.
    return ::GetCurrentObject(m_hDC, type);
}

int CDC::GetMapMode() const { return ::GetMapMode(m_hAttribDC); }

CPoint CDC::SetWindowOrg(int x, int y)
{
    CPoint old;
    if (m_hDC && m_hDC != m_hAttribDC)
        ::SetWindowOrgEx(m_hDC, x, y, &old);
    // Overwrites the origin read from the output handle, so the caller gets the attribute
    // handle's.
    if (m_hAttribDC)
        ::SetWindowOrgEx(m_hAttribDC, x, y, &old);
    return old;
}

CPoint CDC::GetWindowOrg() const
{
    CPoint p;
    ::GetWindowOrgEx(m_hAttribDC, &p);
    return p;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    CPoint old;
    if (m_hDC && m_hDC != m_hAttribDC)
        ::SetViewportOrgEx(m_hDC, x, y, &old);
    if (m_hAttribDC)
        ::SetViewportOrgEx(m_hAttribDC, x, y, &old);
    return old;
}

CPoint CDC::GetViewportOrg() const
{
    CPoint p;
    ::GetViewportOrgEx(m_hAttribDC, &p);
    return p;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    CPoint old;
    if (m_hDC && m_hDC != m_hAttribDC)
        ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
    // Each handle moves from its own origin, so a difference between the two remains.
    if (m_hAttribDC)
        ::OffsetViewportOrgEx(m_hAttribDC, dx, dy, &old);
    return old;
}

// Extents take effect only in the isotropic and anisotropic map modes, so call SetMapMode first.
// In isotropic mode set the window extent before the viewport extent, because GDI adjusts the
// viewport to keep the scale equal on both axes.
CSize CDC::SetWindowExt(int cx, int cy)
{
    CSize old;
    if (m_hDC && m_hDC != m_hAttribDC)
        ::SetWindowExtEx(m_hDC, cx, cy, &old);
    if (m_hAttribDC)
        ::SetWindowExtEx(m_hAttribDC, cx, cy, &old);
    return old;
}

CSize CDC::GetWindowExt() const
{
    CSize s;
    ::GetWindowExtEx(m_hAttribDC, &s);
    return s;
}

CSize CDC::SetViewportExt(int cx, int cy)
{
    CSize old;
    if (m_hDC && m_hDC != m_hAttribDC)
        ::SetViewportExtEx(m_hDC, cx, cy, &old);
    if (m_hAttribDC)
        ::SetViewportExtEx(m_hAttribDC, cx, cy, &old);
    return old;
}

CSize CDC::GetViewportExt() const
{
    CSize s;
    ::GetViewportExtEx(m_hAttribDC, &s);
    return s;
}

void CDC::DPtoLP(LPPOINT points, int count) const { ::DPtoLP(m_hAttribDC, points, count); }
// A RECT has the layout of two POINTs, left-top and right-bottom, so it converts as an array of
// two.
void CDC::DPtoLP(LPRECT rect) const { ::DPtoLP(m_hAttribDC, reinterpret_cast<LPPOINT>(rect), 2); }
void CDC::LPtoDP(LPPOINT points, int count) const { ::LPtoDP(m_hAttribDC, points, count); }
void CDC::LPtoDP(LPRECT rect) const { ::LPtoDP(m_hAttribDC, reinterpret_cast<LPPOINT>(rect), 2); }

namespace {
// An extent is negative where an axis is flipped; a size must keep its sign all the same.
int absInt(int v) { return v < 0 ? -v : v; }
} // namespace

void CDC::DPtoLP(LPSIZE size) const
{
    if (!size)
        return;
    const CSize we = GetWindowExt(), ve = GetViewportExt();
    // Sizes are scaled by the extents alone, since an origin does not affect a length. With a
    // window extent of 1000 and a viewport extent of 500, 50 device units become 50 * 1000 / 500 =
    // 100 logical units. MulDiv rounds to nearest and keeps the product in 64 bits.
    size->cx = MulDiv(size->cx, absInt(we.cx), absInt(ve.cx));
    size->cy = MulDiv(size->cy, absInt(we.cy), absInt(ve.cy));
}

void CDC::LPtoDP(LPSIZE size) const
{
    if (!size)
        return;
    const CSize we = GetWindowExt(), ve = GetViewportExt();
    // The inverse ratio: with the same extents, 100 logical units become 100 * 500 / 1000 = 50
    // device units.
    size->cx = MulDiv(size->cx, absInt(ve.cx), absInt(we.cx));
    size->cy = MulDiv(size->cy, absInt(ve.cy), absInt(we.cy));
}

int CDC::GetClipBox(LPRECT rect) const
{
    // Clipping is read from the output handle, where the drawing happens.
    return ::GetClipBox(m_hDC, rect);
}

int CDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    // Stays ERROR when there is no handle to clip.
    int result = ERROR;
    if (m_hDC && m_hDC != m_hAttribDC)
        result = ::IntersectClipRect(m_hDC, left, top, right, bottom);
    if (m_hAttribDC)
        result = ::IntersectClipRect(m_hAttribDC, left, top, right, bottom);
    return result;
}

UINT CDC::SetBoundsRect(LPCRECT rect, UINT flags) { return ::SetBoundsRect(m_hDC, rect, flags); }
UINT CDC::GetBoundsRect(LPRECT rect, UINT flags) { return ::GetBoundsRect(m_hDC, rect, flags); }

// ---- drawing -------------------------------------------------------------------

CPoint CDC::MoveTo(int x, int y)
{
    CPoint old;
    if (m_hDC && m_hDC != m_hAttribDC)
        ::MoveToEx(m_hDC, x, y, &old);
    // Both handles keep the same current position, which LineTo maintains as well.
    if (m_hAttribDC)
        ::MoveToEx(m_hAttribDC, x, y, &old);
    return old;
}

BOOL CDC::LineTo(int x, int y)
{
    // The attribute handle follows the current position.
    if (m_hAttribDC && m_hAttribDC != m_hDC)
        ::MoveToEx(m_hAttribDC, x, y, nullptr);
    // Draws from the output handle's current position and moves it to (x, y), so one shared handle
    // needs no MoveToEx above.
    return ::LineTo(m_hDC, x, y);
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    return ::Rectangle(m_hDC, left, top, right, bottom);
}

BOOL CDC::Rectangle(LPCRECT rect)
{
    return rect ? ::Rectangle(m_hDC, rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

void CDC::FillRect(LPCRECT rect, CBrush* brush)
{
    // A null brush draws nothing.
    if (brush)
        ::FillRect(m_hDC, rect, static_cast<HBRUSH>(brush->m_hObject));
}

// Fills without a brush: opaque text output of zero characters paints the rectangle in the
// background colour. The output handle keeps that colour as its background afterwards.
void CDC::FillSolidRect(LPCRECT rect, COLORREF color)
{
    ::SetBkColor(m_hDC, color);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF color)
{
    // Right and bottom are exclusive edges: x = 10 and width = 20 give right = 30, and the last
    // column filled is 29.
    const RECT r{x, y, x + width, y + height};
    FillSolidRect(&r, color);
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    return ::PatBlt(m_hDC, x, y, width, height, rop);
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop)
{
    // The source may be null for raster operations that read no source, such as PATCOPY.
    return ::BitBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, xSrc, ySrc, rop);
}

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int count)
{
    return ::TextOutW(m_hDC, x, y, text, count);
}

BOOL CDC::TextOut(int x, int y, const CString& text)
{
    return TextOut(x, y, text.GetString(), text.GetLength());
}

CSize CDC::GetTextExtent(LPCTSTR text, int count) const
{
    // Measures with the font of the attribute handle; SelectObject gives both handles the same
    // font, so the result fits what TextOut draws.
    CSize s;
    ::GetTextExtentPoint32W(m_hAttribDC, text, count, &s);
    return s;
}

CSize CDC::GetTextExtent(const CString& text) const
{
    return GetTextExtent(text.GetString(), text.GetLength());
}

BOOL CDC::GetTextMetrics(TEXTMETRICW* out) const
{
    return ::GetTextMetricsW(m_hAttribDC, out);
}

// ---- paths ---------------------------------------------------------------------

BOOL CDC::BeginPath() { return ::BeginPath(m_hDC); }
BOOL CDC::EndPath() { return ::EndPath(m_hDC); }
BOOL CDC::AbortPath() { return ::AbortPath(m_hDC); }

// The path must be closed with EndPath first. A count of 0 only asks for the number of points, so
// callers can size both arrays before a second call.
int CDC::GetPath(LPPOINT points, LPBYTE types, int count) const
{
    return ::GetPath(m_hDC, points, types, count);
}

BOOL CDC::GetTextPathBounds(int x, int y, LPCTSTR text, int count, LPPOINT least, LPPOINT greatest) const
{
    // Uses the output handle, unlike GetTextExtent, so the font selected there decides the bounds.
    return ::GetTextPathBounds(m_hDC, x, y, text, count, least, greatest);
}
