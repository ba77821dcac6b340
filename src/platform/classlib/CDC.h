// A device context object: an output handle that drawing goes to and an
// attribute handle that queries and coordinate conversions read (the two are
// the same except in print preview).
#pragma once

#include "CObject.h"
#include "CPoint.h"
#include "CRect.h"
#include "CSize.h"
#include "CString.h"
#include "wingdi.h"

class CGdiObject;
class CPen;
class CBrush;
class CFont;
class CBitmap;

class CDC : public CObject {
    DECLARE_DYNCREATE(CDC)
public:
    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;
    BOOL m_bPrinting = FALSE;

    CDC() = default;
    ~CDC() override; // deletes a DC it still holds

    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL IsPrinting() const { return m_bPrinting; }

    static CDC* FromHandle(HDC hdc);
    static void DeleteTempMap();

    // Attach sets both handles; Detach clears both and returns the output handle.
    BOOL Attach(HDC hdc);
    HDC Detach();
    virtual void SetAttribDC(HDC hdc);
    virtual void SetOutputDC(HDC hdc);
    virtual void ReleaseAttribDC();
    virtual void ReleaseOutputDC();

    BOOL CreateCompatibleDC(CDC* dc); // null: compatible with the screen
    BOOL DeleteDC();
    int SaveDC();
    BOOL RestoreDC(int savedDC);
    int GetDeviceCaps(int index) const;

    // Selection returns the object selected before, as a (possibly temporary) wrapper.
    CGdiObject* SelectStockObject(int index);
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectObject(CGdiObject* object);
    HGDIOBJ SelectObject(HGDIOBJ handle);

    int SetROP2(int mode);
    int GetROP2() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const;
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const;
    UINT SetTextAlign(UINT flags);
    UINT GetTextAlign() const; // of the attribute handle, else the output handle
    // The pen, brush or other object selected into the output handle.
    HGDIOBJ GetCurrentObject(UINT type) const;
    // What tells one device from another while both live: a key for what a
    // caller keeps about the pixels it drew there, never a handle to draw with.
    const void* GetDeviceKey() const { return m_hDC; }

    virtual int SetMapMode(int mode);
    int GetMapMode() const;
    virtual CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
    CPoint GetWindowOrg() const;
    virtual CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint GetViewportOrg() const;
    virtual CPoint OffsetViewportOrg(int dx, int dy);
    virtual CSize SetWindowExt(int cx, int cy);
    CSize SetWindowExt(SIZE s) { return SetWindowExt(s.cx, s.cy); }
    CSize GetWindowExt() const;
    virtual CSize SetViewportExt(int cx, int cy);
    CSize SetViewportExt(SIZE s) { return SetViewportExt(s.cx, s.cy); }
    CSize GetViewportExt() const;

    // Points and rectangles through the attribute handle's mapping.
    void DPtoLP(LPPOINT points, int count = 1) const;
    void DPtoLP(LPRECT rect) const;
    void LPtoDP(LPPOINT points, int count = 1) const;
    void LPtoDP(LPRECT rect) const;
    // Sizes: value * abs(window extent) / abs(viewport extent), rounded as MulDiv.
    void DPtoLP(LPSIZE size) const;
    void LPtoDP(LPSIZE size) const;

    virtual int GetClipBox(LPRECT rect) const;
    int IntersectClipRect(int left, int top, int right, int bottom);
    UINT SetBoundsRect(LPCRECT rect, UINT flags);
    UINT GetBoundsRect(LPRECT rect, UINT flags);

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(LPCRECT rect);
    void FillRect(LPCRECT rect, CBrush* brush);
    // Fills with a colour, which is left as the background colour.
    void FillSolidRect(LPCRECT rect, COLORREF color);
    void FillSolidRect(int x, int y, int width, int height, COLORREF color);
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop);

    virtual BOOL TextOut(int x, int y, LPCTSTR text, int count);
    BOOL TextOut(int x, int y, const CString& text);
    CSize GetTextExtent(LPCTSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const;
    BOOL GetTextMetrics(TEXTMETRICW* out) const;

    BOOL BeginPath();
    BOOL EndPath();
    BOOL AbortPath();
    int GetPath(LPPOINT points, LPBYTE types, int count) const;
    // The extremes of the outline points that TextOut would add to a path at
    // (x, y), without making the path; FALSE when the outline has no points.
    BOOL GetTextPathBounds(int x, int y, LPCTSTR text, int count, LPPOINT least, LPPOINT greatest) const;
};
