// A device context: the drawing state and the primitives, over a window
// surface, a memory DC's bitmap or a Qt paint device (printer, PDF).
#pragma once

#include "GdiPath.h"
#include "GdiSurface.h"
#include "wingdi.h"

#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRegion>

#include <memory>
#include <vector>

class GdiBitmap;
class GdiBrush;
class GdiFont;
class GdiFontFace;
struct GdiGlyphPart;
class GdiTextRun;
class GdiObject;
class GdiPen;
class QPaintDevice;

struct GdiDCState {
    GdiPen* pen = nullptr;
    GdiBrush* brush = nullptr;
    GdiFont* font = nullptr;
    GdiBitmap* bitmap = nullptr; // memory DCs only
    int rop2 = R2_COPYPEN;
    int bkMode = OPAQUE;
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    UINT textAlign = TA_TOP | TA_LEFT;
    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0};
    POINT viewportOrg{0, 0};
    SIZE windowExt{1, 1};
    SIZE viewportExt{1, 1};
    POINT position{0, 0};
    bool hasClip = false;
    QRect clip; // device units
};

class GdiDC {
public:
    enum class Kind { Memory, Surface, Device };

    static GdiDC* createMemory(const GdiDC* compatible);
    static GdiDC* createSurface(std::shared_ptr<GdiSurface> surface);
    static GdiDC* createDevice(QPaintDevice* device);
    ~GdiDC();
    GdiDC(const GdiDC&) = delete;
    GdiDC& operator=(const GdiDC&) = delete;

    HDC handle() { return reinterpret_cast<HDC>(this); }
    Kind kind() const { return m_kind; }
    GdiDCState& state() { return m_state; }
    const GdiDCState& state() const { return m_state; }

    // Objects.
    HGDIOBJ select(GdiObject* object); // the previous object's handle, null on failure
    HGDIOBJ current(UINT type) const;
    int save();
    bool restore(int level);

    // Coordinates.
    int setMapMode(int mode);
    bool setWindowExt(int cx, int cy);
    bool setViewportExt(int cx, int cy);
    QPoint toDevice(int x, int y) const;
    QPoint toLogical(int x, int y) const;
    QPointF toDeviceF(QPointF p) const;
    QPointF toLogicalF(QPointF p) const;
    // Sizes as magnitudes: value * |viewport ext| / |window ext|.
    int lengthToDeviceX(int v) const;
    int lengthToDeviceY(int v) const;
    int lengthToLogicalX(int v) const;
    int lengthToLogicalY(int v) const;
    QRect deviceRectOf(int l, int t, int r, int b) const; // normalised, right/bottom exclusive
    RECT logicalRectOf(const QRect& device) const;        // normalised

    int deviceCaps(int index) const;
    QRect deviceBounds() const; // the surface, bitmap or page in device units
    // How the pixels drawn into lie under the device units: the surface's or
    // the selected bitmap's scale; for a memory DC without a bitmap, the scale
    // its compatible bitmaps get. Printers draw vectors: unit scale.
    GdiScale scale() const;
    int clipBox(RECT* out) const;
    int intersectClip(int l, int t, int r, int b);
    void setDeviceClip(const QRegion& region) { m_deviceClip = region; }

    // Drawing.
    bool moveTo(int x, int y, POINT* old);
    bool lineTo(int x, int y);
    bool rectangle(int l, int t, int r, int b);
    bool fillRect(const RECT& rect, COLORREF colour);
    bool patBlt(int x, int y, int w, int h, DWORD rop);
    bool bitBlt(int x, int y, int w, int h, GdiDC* src, int xs, int ys, DWORD rop);
    bool textOut(int x, int y, UINT options, const RECT* rect, const WCHAR* text, int count);
    bool textExtent(const WCHAR* text, int count, SIZE* out) const;
    bool textMetrics(TEXTMETRICW* out) const;

    // Paths and bounds.
    GdiPath& path() { return m_path; }
    int getPath(POINT* points, BYTE* types, int size) const;
    // The least and greatest coordinates of the points a path of
    // textOut(x, y, text) would hold, as getPath gives them, without making
    // the path; false when the text has no outline.
    bool textPathBounds(int x, int y, const WCHAR* text, int count, POINT* least, POINT* greatest) const;
    UINT setBounds(const RECT* rect, UINT flags);
    UINT getBounds(RECT* out, UINT flags);

    // The raster image drawn into; null for paint devices and bitmap-less DCs.
    QImage* image();
    const QImage* image() const;
    QPaintDevice* paintDevice() const { return m_device; }
    bool newPage();

private:
    explicit GdiDC(Kind kind);
    void initDefaults();
    void clipRects(std::vector<QRect>& out) const;
    // The clip rectangles in pixels of the image drawn into.
    void pixelClipRects(std::vector<QRect>& out) const;
    void touched(const QRect& deviceRect);
    QPainter* painter(); // device DCs: the painter, clipped
    uint32_t penPixel() const;
    COLORREF overPaper(COLORREF colour) const; // a colour under the ROP2 mode, over white
    // The fills return the device box they may have changed; the caller reports it.
    QRect fillConvex(const QPointF* v, int n, uint32_t colour, bool throughRop2);
    QRect wideLine(QPoint a, QPoint b, int width);
    QRect fillDeviceRect(const QRect& r, uint32_t colour, bool throughRop2, int rop2);
    int fontDeviceHeight(int lfHeight) const;
    // A block transfer onto a printer, which has no pixels to combine with.
    // Hands a whole bitmap's pixels to the whole surface this DC draws on
    // where a copy would give the same pixels; false, having done nothing,
    // elsewhere.
    bool takesWholePicture(const QRect& target, const GdiDC& src, const QImage& picture, QPoint shift, int idx);
    void deviceBlt(const QRect& target, const QImage* source, const QRect& sourcePixels, uint32_t pattern, int idx);
    // The source's pixels for `pixels` of the destination, where the two
    // grids do not line up; `d` turns destination units into source units.
    static QImage resampled(const QImage& source, const GdiScale& ss, const GdiScale& ds, const QRect& pixels,
                            QPoint d);
    // Where textOut puts a run: from the pen position on the baseline to device pixels.
    QTransform textPlacement(const GdiFontFace& face, const GdiTextRun& run, POINT ref, double* oy) const;
    // Where textOut's glyphs go, in pixels: the image (null for a device),
    // the part that may be painted (null: all of it) and ETO_CLIPPED's
    // rectangle; `nothing` when no pixel may change.
    struct GlyphTarget {
        QImage* image = nullptr;
        QRectF visible;
        QRect clipped;
        bool hasClipped = false;
        bool nothing = false;
    };
    GlyphTarget glyphTarget(UINT options, const RECT* rect);
    // Draws the glyphs into the image (or onto the device) within the clip
    // rectangles gathered last, and within `clipped` where given (pixels).
    void paintGlyphs(const std::vector<GdiGlyphPart>& parts, QImage* img, bool antialiased,
                     const QTransform& toPixels, const QRect* clipped);
    // Device points to logical units, rounded as paths are read back.
    struct PathToLogical {
        double sx, sy, ox, oy;
        POINT operator()(double x, double y) const;
    };
    PathToLogical pathToLogical() const;

    Kind m_kind;
    GdiDCState m_state;
    std::vector<GdiDCState> m_saved;
    std::shared_ptr<GdiSurface> m_surface;
    QRegion m_deviceClip;
    QPaintDevice* m_device = nullptr;
    std::unique_ptr<QPainter> m_painter;
    GdiScale m_scale; // memory DCs: for compatible bitmaps while none is selected
    int m_dpiX = 96;
    int m_dpiY = 96;
    GdiPath m_path;
    bool m_boundsEnabled = false;
    QRect m_bounds; // device units
    std::vector<QRect> m_clipScratch;
    std::vector<QRect> m_pixelClips;
};
