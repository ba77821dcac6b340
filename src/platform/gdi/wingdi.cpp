// The drawing interface's entry points: each looks its handles up in the
// registry of live handles and hands the call to the DC or object.
#include "wingdi.h"

#include "GdiBitmap.h"
#include "GdiBrush.h"
#include "GdiDC.h"
#include "GdiFont.h"
#include "GdiObject.h"
#include "GdiPen.h"
#include "GdiStock.h"
#include "GdiSurface.h"

#include <cstring>

namespace {

// Turns a handle into its live DC, or null when the handle names none. Entry points here call it
// afresh each time and keep no pointer between calls, so a handle whose DC is gone ends in the
// call's own failure value instead of a stale pointer being used.
GdiDC* dcOf(HDC hdc) { return GdiLookupDC(hdc); }

} // namespace

// ---- device contexts -------------------------------------------------------------

HDC CreateCompatibleDC(HDC hdc)
{
    // A null hdc and a dead one are told apart here: null leaves ref null and still makes a DC,
    // while a handle that finds no DC fails the call.
    const GdiDC* ref = nullptr;
    if (hdc && !(ref = dcOf(hdc)))
        return nullptr;
    // Only the handle goes back to the caller; the DC itself lives on the heap until DeleteDC is
    // called with that handle.
    return GdiDC::createMemory(ref)->handle();
}

BOOL DeleteDC(HDC hdc)
{
    GdiDC* dc = dcOf(hdc);
    if (!dc)
        return FALSE;
    delete dc;
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    const GdiDC* dc = dcOf(hdc);
    return dc ? dc->deviceCaps(index) : 0;
}

int SaveDC(HDC hdc)
{
    GdiDC* dc = dcOf(hdc);
    return dc ? dc->save() : 0;
}

BOOL RestoreDC(HDC hdc, int savedDC)
{
    GdiDC* dc = dcOf(hdc);
    // The lookup and the DC's own refusal of savedDC both come out as FALSE, so the caller cannot
    // tell which of them failed.
    return dc && dc->restore(savedDC) ? TRUE : FALSE;
}

// ---- objects -----------------------------------------------------------------------

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj)
{
    GdiDC* dc = dcOf(hdc);
    GdiObject* o = GdiLookup(obj);
    // Both handles must be live before the DC is touched, so a failed call leaves its current
    // selection as it was.
    if (!dc || !o)
        return nullptr;
    return dc->select(o);
}

BOOL DeleteObject(HGDIOBJ obj)
{
    GdiObject* o = GdiLookup(obj);
    // GdiDestroy has the last word: it can turn down a live object, and the caller then gets FALSE
    // just as for a dead handle.
    return o && GdiDestroy(o) ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int index)
{
    GdiObject* o = GdiStock(index);
    return o ? o->handle() : nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    const GdiDC* dc = dcOf(hdc);
    return dc ? dc->current(type) : nullptr;
}

// Objects are looked up first and DCs second, since a handle of either sort may be passed in. Only
// a DC whose kind is Memory reports OBJ_MEMDC; a handle found in neither lookup gives 0.
DWORD GetObjectType(HGDIOBJ obj)
{
    if (GdiObject* o = GdiLookup(obj))
        return o->type();
    if (const GdiDC* dc = dcOf(reinterpret_cast<HDC>(obj)))
        return dc->kind() == GdiDC::Kind::Memory ? OBJ_MEMDC : OBJ_DC;
    return 0;
}

int GetObjectW(HGDIOBJ obj, int size, LPVOID out)
{
    GdiObject* o = GdiLookup(obj);
    if (!o)
        return 0;
    // Shared ending of the cases below: it copies out whichever structure the case built, with the
    // size taken from that structure's type. The null test comes before the size test, so a caller
    // can pass null with any size to learn how many bytes to provide. A buffer that is too small
    // gets nothing written and 0 back, never a partial structure.
    auto give = [&](const auto& value) -> int {
        const int need = int(sizeof value);
        if (!out)
            return need;
        if (size < need)
            return 0;
        std::memcpy(out, &value, sizeof value);
        return need;
    };
    // The type tag decides which static_cast is valid, so each case must cast to the class that
    // reports that tag.
    switch (o->type()) {
    case OBJ_BITMAP: {
        const auto* b = static_cast<GdiBitmap*>(o);
        BITMAP bm{};
        if (b->image.isNull()) { // the stock bitmap: one monochrome pixel
            // The row is 2 bytes wide although one pixel needs a single bit, because rows are
            // padded to 16 bits, as in CreateBitmap.
            bm.bmWidth = bm.bmHeight = 1;
            bm.bmWidthBytes = 2;
            bm.bmPlanes = 1;
            bm.bmBitsPixel = 1;
        } else {
            // Sizes are reported in the caller's units, not in the image's own pixels, which
            // differ when the bitmap is scaled. The row size follows from the units too: 100 units
            // wide gives 400 bytes at 4 bytes each.
            const QSize units = b->units();
            bm.bmWidth = units.width();
            bm.bmHeight = units.height();
            bm.bmWidthBytes = units.width() * 4;
            bm.bmPlanes = 1;
            bm.bmBitsPixel = 32;
        }
        return give(bm);
    }
    case OBJ_PEN: {
        const auto* p = static_cast<GdiPen*>(o);
        // The width travels in the x member of a POINT; y carries nothing and is set to 0.
        LOGPEN lp{UINT(p->style), POINT{p->width, 0}, p->color};
        return give(lp);
    }
    case OBJ_BRUSH: {
        const auto* b = static_cast<GdiBrush*>(o);
        LOGBRUSH lb{b->style, b->color, 0};
        return give(lb);
    }
    case OBJ_FONT:
        return give(static_cast<GdiFont*>(o)->logFont);
    default:
        return 0;
    }
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    const GdiDC* dc = nullptr;
    if (hdc && !(dc = dcOf(hdc)))
        return nullptr;
    // The bitmap takes the scale of the DC it is made for, and the display's scale when hdc is
    // null. A dead hdc has already failed above, so a null dc here can only mean that none was
    // given.
    GdiBitmap* b = GdiBitmap::create(width, height, dc ? dc->scale() : GdiDisplayScale());
    return b ? static_cast<HBITMAP>(b->handle()) : nullptr;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (planes != 1)
        return nullptr;
    // The depth is checked before anything is allocated. Depths 4, 8 and 16 are accepted, but
    // their pixel values are not read: given bits, such a bitmap is filled with opaque black.
    switch (bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return nullptr;
    }
    const GdiScale scale = GdiDisplayScale();
    GdiBitmap* b = GdiBitmap::create(width, height, scale);
    if (!b)
        return nullptr;
    if (bits) {
        // Rows are padded to 16 bits, as the platform lays them out. Each
        // value fills its unit's block of pixels.
        const auto* src = static_cast<const uchar*>(bits);
        // Bytes per source row, rounded up to a whole 16-bit word. A row 3 wide at 24 bits has 72
        // bits: (72 + 15) / 16 = 5 words, so 10 bytes, of which 9 hold colour. The product is
        // taken in qsizetype so that a wide row does not overflow an int.
        const qsizetype stride = ((qsizetype(width) * bitsPerPixel + 15) / 16) * 2;
        // The loops run over the pixels of the image, not over the source values, and unitOf maps
        // each pixel back to the value it shows. Looping over width and height instead would leave
        // part of a scaled image unfilled.
        for (int py = 0; py < b->image.height(); ++py) {
            auto* row = reinterpret_cast<uint32_t*>(b->image.scanLine(py));
            const int y = scale.unitOf(py);
            const uchar* s = src + y * stride;
            for (int px = 0; px < b->image.width(); ++px) {
                const int x = scale.unitOf(px);
                uint32_t v = 0;
                switch (bitsPerPixel) {
                // The leftmost pixel is the highest bit of its byte. For x = 10 the byte is s[1]
                // and the shift is 7 - 2 = 5. A set bit gives white and a clear one black.
                case 1: v = (s[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0; break;
                // Source bytes come blue, green, red, so 0x10, 0x20, 0x30 become 0x302010. The
                // fourth byte is ignored.
                case 32: v = uint32_t(s[x * 4]) | (uint32_t(s[x * 4 + 1]) << 8) | (uint32_t(s[x * 4 + 2]) << 16); break;
                case 24: v = uint32_t(s[x * 3]) | (uint32_t(s[x * 3 + 1]) << 8) | (uint32_t(s[x * 3 + 2]) << 16); break;
                default: v = 0; break; // palette formats carry no palette here
                }
                // The top byte is alpha and is forced to full, so whatever the source held there
                // cannot make a pixel transparent.
                row[px] = v | 0xFF000000u;
            }
        }
    }
    return static_cast<HBITMAP>(b->handle());
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    // The low four bits hold the line style; the other bits are left out of the test but kept in
    // the pen. A line style of 7, for example, is refused.
    const DWORD line = DWORD(style) & 0x0F;
    if (line > PS_NULL && line != 6) // up to PS_NULL and PS_INSIDEFRAME
        return nullptr;
    auto* p = new GdiPen;
    p->style = DWORD(style);
    // A negative width is stored as 0 rather than refused.
    p->width = width < 0 ? 0 : width;
    p->color = color;
    return static_cast<HPEN>(GdiRegister(p));
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles)
{
    if (!brush)
        return nullptr;
    const bool geometric = (style & PS_GEOMETRIC) != 0;
    // A pen without PS_GEOMETRIC is cosmetic and must have a width of exactly 1.
    if (!geometric && width != 1)
        return nullptr;
    // The pen keeps its width as an int, so a larger value would turn negative in the cast below.
    if (width > 0x7FFFFFFF)
        return nullptr;
    auto* p = new GdiPen;
    p->style = style;
    p->width = int(width);
    p->color = brush->lbStyle == BS_NULL ? 0 : brush->lbColor;
    // A null brush makes a null pen: the line style bits are replaced and the rest of the style
    // stays. PS_GEOMETRIC | PS_DASH, 0x10001, becomes 0x10005.
    if (brush->lbStyle == BS_NULL)
        p->style = (style & ~DWORD(0x0F)) | PS_NULL;
    p->extended = true;
    return static_cast<HPEN>(GdiRegister(p));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* b = new GdiBrush;
    b->style = BS_SOLID;
    // Only the three colour bytes are kept, so 0x020000FF is stored as 0x000000FF.
    b->color = color & 0x00FFFFFF;
    return static_cast<HBRUSH>(GdiRegister(b));
}

HFONT CreateFontIndirectW(const LOGFONTW* lf)
{
    if (!lf)
        return nullptr;
    auto* f = new GdiFont;
    f->logFont = *lf;
    // The name is copied from the caller as it is, and one that fills the whole array would have
    // no end. Ending it in the last slot keeps later reads inside the array, at the cost of that
    // one character.
    f->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(GdiRegister(f));
}

// ---- attributes --------------------------------------------------------------------

namespace {

// Every attribute setter stores a value in the DC's state and returns the one
// it replaces, or `fail` for a dead DC or a value the attribute cannot take.
template <class T>
T exchangeAttribute(HDC hdc, T GdiDCState::*field, T value, T fail, bool valid = true)
{
    // The caller works out `valid` beforehand, and nothing is stored when it is false. T is
    // deduced from the field, the value and `fail` together, so all three must have the same type;
    // hence the COLORREF and UINT casts at the calls.
    GdiDC* dc = dcOf(hdc);
    if (!dc || !valid)
        return fail;
    const T prev = dc->state().*field;
    dc->state().*field = value;
    return prev;
}

template <class T>
T readAttribute(HDC hdc, T GdiDCState::*field, T fail)
{
    const GdiDC* dc = dcOf(hdc);
    return dc ? dc->state().*field : fail;
}

} // namespace

int SetROP2(HDC hdc, int mode)
{
    // Valid modes start at R2_BLACK, which is 1, so the 0 returned on failure cannot be mistaken
    // for a previous mode.
    return exchangeAttribute(hdc, &GdiDCState::rop2, mode, 0, mode >= R2_BLACK && mode <= R2_WHITE);
}

int GetROP2(HDC hdc)
{
    return readAttribute(hdc, &GdiDCState::rop2, 0);
}

int SetBkMode(HDC hdc, int mode)
{
    return exchangeAttribute(hdc, &GdiDCState::bkMode, mode, 0, mode == TRANSPARENT || mode == OPAQUE);
}

int GetBkMode(HDC hdc)
{
    return readAttribute(hdc, &GdiDCState::bkMode, 0);
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    // Masking off the top byte also means that a colour set here can never equal CLR_INVALID, so
    // that return value stays a clear sign of failure.
    return exchangeAttribute(hdc, &GdiDCState::bkColor, COLORREF(color & 0x00FFFFFF), CLR_INVALID);
}

COLORREF GetBkColor(HDC hdc)
{
    return readAttribute(hdc, &GdiDCState::bkColor, CLR_INVALID);
}

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    return exchangeAttribute(hdc, &GdiDCState::textColor, COLORREF(color & 0x00FFFFFF), CLR_INVALID);
}

COLORREF GetTextColor(HDC hdc)
{
    return readAttribute(hdc, &GdiDCState::textColor, CLR_INVALID);
}

UINT SetTextAlign(HDC hdc, UINT align)
{
    return exchangeAttribute(hdc, &GdiDCState::textAlign, align, UINT(GDI_ERROR));
}

UINT GetTextAlign(HDC hdc)
{
    return readAttribute(hdc, &GdiDCState::textAlign, UINT(GDI_ERROR));
}

// ---- coordinates -------------------------------------------------------------------

int SetMapMode(HDC hdc, int mode)
{
    GdiDC* dc = dcOf(hdc);
    // This goes through the DC and not through exchangeAttribute, so the DC decides what a change
    // of mode does and what is returned.
    return dc ? dc->setMapMode(mode) : 0;
}

int GetMapMode(HDC hdc)
{
    const GdiDC* dc = dcOf(hdc);
    return dc ? dc->state().mapMode : 0;
}

namespace {
BOOL setPoint(HDC hdc, POINT GdiDCState::*field, int x, int y, LPPOINT old)
{
    GdiDC* dc = dcOf(hdc);
    if (!dc)
        return FALSE;
    // The old value is copied out before the field is overwritten, and a null `old` just means
    // that the caller does not want it.
    if (old)
        *old = dc->state().*field;
    dc->state().*field = POINT{x, y};
    return TRUE;
}
BOOL getPoint(HDC hdc, POINT GdiDCState::*field, LPPOINT out)
{
    const GdiDC* dc = dcOf(hdc);
    // Unlike the optional `old` of the setters, `out` is the whole purpose of the call, so null
    // fails.
    if (!dc || !out)
        return FALSE;
    *out = dc->state().*field;
    return TRUE;
}
BOOL getSize(HDC hdc, SIZE GdiDCState::*field, LPSIZE out)
{
    const GdiDC* dc = dcOf(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->state().*field;
    return TRUE;
}
} // namespace

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) { return setPoint(hdc, &GdiDCState::windowOrg, x, y, old); }
BOOL GetWindowOrgEx(HDC hdc, LPPOINT out) { return getPoint(hdc, &GdiDCState::windowOrg, out); }
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) { return setPoint(hdc, &GdiDCState::viewportOrg, x, y, old); }
BOOL GetViewportOrgEx(HDC hdc, LPPOINT out) { return getPoint(hdc, &GdiDCState::viewportOrg, out); }

BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old)
{
    GdiDC* dc = dcOf(hdc);
    if (!dc)
        return FALSE;
    POINT& o = dc->state().viewportOrg;
    if (old)
        *old = o;
    // The sum is taken in 64 bits and clamped, so it stops at the limit instead of wrapping:
    // 2147483640 moved by 100 becomes 2147483647.
    o.x = LONG(std::clamp<int64_t>(int64_t(o.x) + dx, INT32_MIN, INT32_MAX));
    o.y = LONG(std::clamp<int64_t>(int64_t(o.y) + dy, INT32_MIN, INT32_MAX));
    return TRUE;
}

BOOL SetWindowExtEx(HDC hdc, int cx, int cy, LPSIZE old)
{
    GdiDC* dc = dcOf(hdc);
    if (!dc)
        return FALSE;
    // The old extent is handed out before the DC is asked to change it, so it is filled in even
    // when the new extent is refused and the call returns FALSE.
    if (old)
        *old = dc->state().windowExt;
    return dc->setWindowExt(cx, cy) ? TRUE : FALSE;
}

BOOL GetWindowExtEx(HDC hdc, LPSIZE out) { return getSize(hdc, &GdiDCState::windowExt, out); }

BOOL SetViewportExtEx(HDC hdc, int cx, int cy, LPSIZE old)
{
    GdiDC* dc = dcOf(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->state().viewportExt;
    return dc->setViewportExt(cx, cy) ? TRUE : FALSE;
}

BOOL GetViewportExtEx(HDC hdc, LPSIZE out) { return getSize(hdc, &GdiDCState::viewportExt, out); }

BOOL DPtoLP(HDC hdc, LPPOINT points, int count)
{
    const GdiDC* dc = dcOf(hdc);
    // A null array is accepted when count is 0, and the call then succeeds without doing anything.
    if (!dc || count < 0 || (count > 0 && !points))
        return FALSE;
    for (int i = 0; i < count; ++i) {
        const QPoint p = dc->toLogical(points[i].x, points[i].y);
        // Points are converted in place, each from its own old x and y, which toLogical has read
        // before the entry is overwritten.
        points[i] = POINT{p.x(), p.y()};
    }
    return TRUE;
}

BOOL LPtoDP(HDC hdc, LPPOINT points, int count)
{
    const GdiDC* dc = dcOf(hdc);
    if (!dc || count < 0 || (count > 0 && !points))
        return FALSE;
    for (int i = 0; i < count; ++i) {
        const QPoint p = dc->toDevice(points[i].x, points[i].y);
        points[i] = POINT{p.x(), p.y()};
    }
    return TRUE;
}

int GetClipBox(HDC hdc, LPRECT out)
{
    const GdiDC* dc = dcOf(hdc);
    if (!dc || !out)
        return ERROR;
    return dc->clipBox(out);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    GdiDC* dc = dcOf(hdc);
    return dc ? dc->intersectClip(left, top, right, bottom) : ERROR;
}

// ---- drawing -------------------------------------------------------------------------

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old)
{
    GdiDC* dc = dcOf(hdc);
    return dc && dc->moveTo(x, y, old) ? TRUE : FALSE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    GdiDC* dc = dcOf(hdc);
    return dc && dc->lineTo(x, y) ? TRUE : FALSE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    GdiDC* dc = dcOf(hdc);
    return dc && dc->rectangle(left, top, right, bottom) ? TRUE : FALSE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    GdiDC* dc = dcOf(hdc);
    if (!dc || !rect)
        return 0;
    // A system colour index plus one may stand for a brush; there are none here.
    GdiBrush* b = GdiLookupAs<GdiBrush>(brush, OBJ_BRUSH);
    // A dead handle, or one that is not a brush, fails with 0. A live null brush is different: it
    // paints nothing, yet counts as success below.
    if (!b)
        return 0;
    if (b->isNull())
        return 1;
    return dc->fillRect(*rect, b->color) ? 1 : 0;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    GdiDC* dc = dcOf(hdc);
    return dc && dc->patBlt(x, y, width, height, rop) ? TRUE : FALSE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop)
{
    GdiDC* d = dcOf(dest);
    if (!d)
        return FALSE;
    // A null src is passed on as a null source DC, leaving it to bitBlt to judge whether the
    // operation needs one. A src that is given but finds no DC fails here, so that it is not taken
    // for the null case.
    GdiDC* s = nullptr;
    if (src && !(s = dcOf(src)))
        return FALSE;
    return d->bitBlt(x, y, width, height, s, xSrc, ySrc, rop) ? TRUE : FALSE;
}

// ---- text ------------------------------------------------------------------------------

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count)
{
    GdiDC* dc = dcOf(hdc);
    return dc && dc->textOut(x, y, 0, nullptr, text, count) ? TRUE : FALSE;
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx)
{
    GdiDC* dc = dcOf(hdc);
    // The count is unsigned here but an int in textOut; anything above the int range would arrive
    // negative, so it is refused before the cast.
    if (!dc || count > 0x7FFFFFFF)
        return FALSE;
    return dc->textOut(x, y, options, rect, text, int(count)) ? TRUE : FALSE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE out)
{
    const GdiDC* dc = dcOf(hdc);
    // The tests run left to right, so textExtent is reached only with a live DC and somewhere to
    // write.
    return dc && out && dc->textExtent(text, count, out) ? TRUE : FALSE;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* out)
{
    const GdiDC* dc = dcOf(hdc);
    return dc && out && dc->textMetrics(out) ? TRUE : FALSE;
}

// ---- paths -----------------------------------------------------------------------------

BOOL BeginPath(HDC hdc)
{
    GdiDC* dc = dcOf(hdc);
    if (!dc)
        return FALSE;
    dc->path().begin();
    return TRUE;
}

BOOL EndPath(HDC hdc)
{
    GdiDC* dc = dcOf(hdc);
    // Only an open path can be ended, so EndPath without an earlier BeginPath returns FALSE.
    // BeginPath and AbortPath make no such check and succeed on any live DC.
    if (!dc || !dc->path().open())
        return FALSE;
    dc->path().end();
    return TRUE;
}

BOOL AbortPath(HDC hdc)
{
    GdiDC* dc = dcOf(hdc);
    if (!dc)
        return FALSE;
    dc->path().abort();
    return TRUE;
}

int GetPath(HDC hdc, LPPOINT points, BYTE* types, int size)
{
    const GdiDC* dc = dcOf(hdc);
    // Failure is -1, not the 0 used by most calls here. A size of 0 is not an error at this point
    // and goes on to the DC.
    if (!dc || size < 0)
        return -1;
    return dc->getPath(points, types, size);
}

BOOL GetTextPathBounds(HDC hdc, int x, int y, LPCWSTR text, int count, LPPOINT least, LPPOINT greatest)
{
    const GdiDC* dc = dcOf(hdc);
    // Both corners are required, so a caller who wants only one must still supply the other.
    if (!dc || !least || !greatest)
        return FALSE;
    return dc->textPathBounds(x, y, text, count, least, greatest) ? TRUE : FALSE;
}

// ---- bounds ----------------------------------------------------------------------------

UINT SetBoundsRect(HDC hdc, const RECT* rect, UINT flags)
{
    GdiDC* dc = dcOf(hdc);
    return dc ? dc->setBounds(rect, flags) : 0;
}

UINT GetBoundsRect(HDC hdc, LPRECT out, UINT flags)
{
    GdiDC* dc = dcOf(hdc);
    return dc ? dc->getBounds(out, flags) : 0;
}
