#pragma once

#include <QGlyphRun>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <vector>

class GdiFontFace;

// A line of text laid out once in a face: the glyph runs that are drawn and
// their outlines, both with the pen position at (0, 0) on the baseline. The
// same runs serve drawing and paths, so both always agree.
class GdiTextRun {
public:
    QList<QGlyphRun> glyphs;
    double advance = 0; // along the baseline, device pixels
    QRectF inkBox;      // of all glyphs, baseline origin

    // The outline as path points and their types (the drawing layer's PT_
    // values), figures closed, ready to be turned and added to a path.
    struct Outline {
        std::vector<QPointF> points;
        std::vector<unsigned char> types;
    };
    const Outline& outline() const;

    // Cached by face and text; the reference is valid until the next call.
    static const GdiTextRun& get(const GdiFontFace& face, const QString& text);
    // What the cached runs hold, roughly in bytes, and the figure at which
    // the cache is emptied before the next run is added.
    static size_t cachedBytes();
    static size_t cacheLimitBytes();

private:
    mutable Outline m_outline;
    mutable bool m_outlineReady = false;
};
