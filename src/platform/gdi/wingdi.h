// The drawing interface: device contexts over raster surfaces and printers,
// drawing objects, text, paths, raster operations and coordinate mapping.
#pragma once

#include "windef.h"

// Binary raster operations (SetROP2).
enum {
    // Each code is a truth table plus one: bit number pen*2 + destination of (code - 1) holds the
    // result for that pair of bits. R2_XORPEN is 7, so 6 = 0110 binary, set where pen and
    // destination differ; R2_COPYPEN is 13, so 12 = 1100, set wherever the pen bit is.
    R2_BLACK = 1,
    R2_NOTMERGEPEN = 2,
    R2_MASKNOTPEN = 3,
    R2_NOTCOPYPEN = 4,
    R2_MASKPENNOT = 5,
    R2_NOT = 6,
    R2_XORPEN = 7,
    R2_NOTMASKPEN = 8,
    R2_MASKPEN = 9,
    R2_NOTXORPEN = 10,
    R2_NOP = 11,
    R2_MERGENOTPEN = 12,
    R2_COPYPEN = 13,
    R2_MERGEPENNOT = 14,
    R2_MERGEPEN = 15,
    R2_WHITE = 16,
};

// Ternary raster operations (BitBlt, PatBlt): the operation index is in bits 16-23.
constexpr DWORD SRCCOPY = 0x00CC0020;
// The index byte is a truth table over pattern, source and destination: bit number pattern*4 +
// source*2 + destination holds the result. 0xEE has bits 1, 2, 3, 5, 6 and 7 set, which is source
// OR destination, and the pattern makes no difference.
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
// Index 0xC0 has bits 6 and 7 set, so the result is pattern AND source. The destination's old
// contents do not matter, but both a brush and a source are needed.
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
// Index 0xFB has every bit but 2 set: the result is 0 only where the pattern is 0, the source 1
// and the destination 0. It therefore depends on a source, unlike PATCOPY and PATINVERT.
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
// Index 0x55 depends on the destination alone, so neither a source nor a brush affects the result;
// the same holds for BLACKNESS (0x00) and WHITENESS (0xFF).
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Background modes.
enum { TRANSPARENT = 1, OPAQUE = 2 };

// Mapping modes.
enum {
    MM_TEXT = 1,
    MM_LOMETRIC = 2,
    MM_HIMETRIC = 3,
    MM_LOENGLISH = 4,
    MM_HIENGLISH = 5,
    MM_TWIPS = 6,
    MM_ISOTROPIC = 7,
    MM_ANISOTROPIC = 8,
};

// GetDeviceCaps indices.
enum {
    // The SIZE pair is in millimetres and the RES pair in pixels, so the two must not be mixed
    // without LOGPIXELSX or LOGPIXELSY, which give pixels per logical inch.
    HORZSIZE = 4,
    VERTSIZE = 6,
    HORZRES = 8,
    VERTRES = 10,
    BITSPIXEL = 12,
    PLANES = 14,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
    // For printers, in device units: the whole sheet, followed by the offset from its corner to
    // the printable area where device coordinates start.
    PHYSICALWIDTH = 110,
    PHYSICALHEIGHT = 111,
    PHYSICALOFFSETX = 112,
    PHYSICALOFFSETY = 113,
};

// Pen styles.
constexpr DWORD PS_SOLID = 0;
constexpr DWORD PS_DASH = 1;
constexpr DWORD PS_DOT = 2;
constexpr DWORD PS_NULL = 5;
// The zero-valued styles cannot be tested with a plain AND. Mask out the field first: line style
// in the low digit, end cap in 0x0F00, join in 0xF000, pen type in 0xF0000. A geometric,
// flat-ended, mitred solid pen is 0x00012200.
constexpr DWORD PS_COSMETIC = 0x00000000;
constexpr DWORD PS_GEOMETRIC = 0x00010000;
constexpr DWORD PS_ENDCAP_ROUND = 0x00000000;
constexpr DWORD PS_ENDCAP_SQUARE = 0x00000100;
constexpr DWORD PS_ENDCAP_FLAT = 0x00000200;
constexpr DWORD PS_JOIN_ROUND = 0x00000000;
constexpr DWORD PS_JOIN_BEVEL = 0x00001000;
constexpr DWORD PS_JOIN_MITER = 0x00002000;

// Brush styles.
enum { BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1 };

// Gives ExtCreatePen the colour and fill of a pen.
struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};

struct LOGPEN {
    UINT lopnStyle;
    // Being a POINT, it also has a y, which carries no meaning for a pen.
    POINT lopnWidth; // x is the width
    COLORREF lopnColor;
};

// Stock objects.
enum {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH = 1,
    GRAY_BRUSH = 2,
    DKGRAY_BRUSH = 3,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    // A second name for the same index, as BS_HOLLOW is for BS_NULL, so a switch cannot have a
    // case for both.
    HOLLOW_BRUSH = NULL_BRUSH,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    SYSTEM_FONT = 13,
    DEFAULT_GUI_FONT = 17,
};

// Object types (GetObjectType, GetCurrentObject).
enum {
    OBJ_PEN = 1,
    OBJ_BRUSH = 2,
    OBJ_DC = 3,
    OBJ_FONT = 6,
    OBJ_BITMAP = 7,
    OBJ_MEMDC = 10,
};

// Counts the terminating null, so a face name has at most 31 UTF-16 units.
constexpr int LF_FACESIZE = 32;

struct LOGFONTW {
    LONG lfHeight;      // > 0: cell height; < 0: character height; 0: default
    LONG lfWidth;
    LONG lfEscapement;  // tenths of a degree, counter-clockwise on screen
    LONG lfOrientation; // ignored
    // On the FW_ scale, where 400 is normal and 700 bold.
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTW LOGFONT;

enum { FW_DONTCARE = 0, FW_THIN = 100, FW_LIGHT = 300, FW_NORMAL = 400, FW_MEDIUM = 500, FW_SEMIBOLD = 600, FW_BOLD = 700 };
enum { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, GB2312_CHARSET = 134 };
enum { OUT_DEFAULT_PRECIS = 0, OUT_STRING_PRECIS = 1, OUT_CHARACTER_PRECIS = 2, OUT_STROKE_PRECIS = 3 };
enum { CLIP_DEFAULT_PRECIS = 0, CLIP_CHARACTER_PRECIS = 1, CLIP_STROKE_PRECIS = 2 };
enum { DEFAULT_QUALITY = 0, DRAFT_QUALITY = 1, PROOF_QUALITY = 2, NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4 };
enum { DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2 };

// Height is ascent plus descent and already contains the internal leading. The external leading
// lies outside it and is added between lines: ascent 13, descent 3 and external leading 1 give a
// height of 16 and a line step of 17.
struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
};

// Text alignment.
enum { TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24 };

// ExtTextOut options.
enum { ETO_OPAQUE = 0x0002, ETO_CLIPPED = 0x0004 };

// Path point types (GetPath).
enum { PT_CLOSEFIGURE = 0x01, PT_LINETO = 0x02, PT_BEZIERTO = 0x04, PT_MOVETO = 0x06 };

// Bounds accumulation flags (SetBoundsRect, GetBoundsRect).
enum {
    DCB_RESET = 0x0001,
    DCB_ACCUMULATE = 0x0002,
    // Shares its value with DCB_ACCUMULATE: the bit is a request when passed in and a state when
    // returned.
    DCB_DIRTY = DCB_ACCUMULATE,
    // Contains the DCB_RESET bit too, so a returned value must be compared with the whole of
    // DCB_SET; testing for a non-zero AND would also accept an empty rectangle.
    DCB_SET = DCB_RESET | DCB_ACCUMULATE,
    DCB_ENABLE = 0x0004,
    DCB_DISABLE = 0x0008,
};

// Region complexity (GetClipBox result).
enum { ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };

// A COLORREF made from red, green and blue has a zero top byte, so this cannot be mistaken for
// white, 0x00FFFFFF.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr DWORD GDI_ERROR = 0xFFFFFFFF;

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // Bytes from one row to the next, padding included. Step through rows with this, not with a
    // size worked out from bmWidth.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

// Device contexts.
HDC CreateCompatibleDC(HDC hdc); // null: compatible with the screen
BOOL DeleteDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);
// The result identifies the saved state for RestoreDC, which also takes a negative number counted
// back from the newest: -1 undoes the latest SaveDC.
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int savedDC);

// Objects.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
// Select another object into the device context first; an object still selected there must not be
// deleted.
BOOL DeleteObject(HGDIOBJ obj);
HGDIOBJ GetStockObject(int index);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
DWORD GetObjectType(HGDIOBJ obj);
int GetObjectW(HGDIOBJ obj, int size, LPVOID out);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HPEN CreatePen(int style, int width, COLORREF color);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF color);
HFONT CreateFontIndirectW(const LOGFONTW* lf);

// Attributes.
int SetROP2(HDC hdc, int mode);
int GetROP2(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);

// Coordinates.
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
// Window values are logical and viewport values are in device units: device = (logical - window
// origin) * viewport extent / window extent + viewport origin. With window origin 100 and extent
// 1000, and viewport origin 20 and extent 500, logical 300 becomes 200 * 500 / 1000 + 20 = 120.
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetWindowOrgEx(HDC hdc, LPPOINT out);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT out);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old);
BOOL SetWindowExtEx(HDC hdc, int cx, int cy, LPSIZE old);
BOOL GetWindowExtEx(HDC hdc, LPSIZE out);
BOOL SetViewportExtEx(HDC hdc, int cx, int cy, LPSIZE old);
BOOL GetViewportExtEx(HDC hdc, LPSIZE out);
BOOL DPtoLP(HDC hdc, LPPOINT points, int count);
BOOL LPtoDP(HDC hdc, LPPOINT points, int count);
int GetClipBox(HDC hdc, LPRECT out); // logical units
// Can shrink the clip area but not widen it, so bracket it with SaveDC and RestoreDC to get the
// earlier area back.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);

// Drawing.
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old);
// Starts at the current position and leaves it at the end point, so consecutive calls draw a
// connected line.
BOOL LineTo(HDC hdc, int x, int y);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);

// Text.
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
// dx, when given, holds one advance per character and replaces the font's own spacing.
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE out);
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* out);

// Paths.
BOOL BeginPath(HDC hdc);
BOOL EndPath(HDC hdc);
BOOL AbortPath(HDC hdc);
// A size of 0 asks for the number of points, so callers can size both arrays before a second call.
// PT_CLOSEFIGURE is a flag added to a line or curve type and has to be masked off before
// comparing; PT_BEZIERTO points come in threes.
int GetPath(HDC hdc, LPPOINT points, BYTE* types, int size);
// Slantpad's own: the least and greatest coordinates of the points that
// BeginPath, TextOutW(hdc, x, y, text, count) and EndPath would leave in the
// path, as GetPath gives them, without making it (a long line's outline has
// millions of points). FALSE when the text has no outline or on error.
BOOL GetTextPathBounds(HDC hdc, int x, int y, LPCWSTR text, int count, LPPOINT least, LPPOINT greatest);

// Bounds accumulation (logical units).
UINT SetBoundsRect(HDC hdc, const RECT* rect, UINT flags);
UINT GetBoundsRect(HDC hdc, LPRECT out, UINT flags);
