// A line of text shaped once, shared by drawing and paths.
#pragma once

#include <QGlyphRun>
#include <QList>
#include <QPainterPath>
#include <QRawFont>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class GdiFontFace;

// A line of text laid out once in a face: the glyph runs that are drawn and
// their outlines, both with the pen position at (0, 0) on the baseline. The
// same runs serve drawing and paths, so both always agree.
//
// A long text is laid out in pieces, one after another along the baseline,
// cut only where shaping cannot reach across the cut, so the glyphs and their
// positions are those of the whole text laid out at once; an edit then lays
// out again only the pieces it touched.
class GdiTextRun {
public:
    GdiTextRun() = default;
    GdiTextRun(const GdiTextRun&) = delete;
    GdiTextRun& operator=(const GdiTextRun&) = delete;
    ~GdiTextRun();

    QList<QGlyphRun> glyphs; // empty when the run is made of pieces
    double advance = 0;      // along the baseline, device pixels
    QRectF inkBox;           // of all glyphs, baseline origin

    struct Piece {
        std::shared_ptr<const GdiTextRun> run;
        double x = 0; // pen position of its start
    };
    std::vector<Piece> pieces;

    // Calls f(run, x) for each run laid out on its own, with its pen position.
    template <class F>
    void forEachPiece(F&& f) const
    {
        if (pieces.empty()) {
            f(*this, 0.0);
            return;
        }
        for (const Piece& p : pieces)
            f(*p.run, p.x);
    }

    // The outline as path points and their types (the drawing layer's PT_
    // values), figures closed, ready to be turned and added to a path.
    struct Outline {
        std::vector<QPointF> points;
        std::vector<unsigned char> types;
    };
    const Outline& outline() const;
    // The outline points on the convex hull of a run laid out on its own
    // (computed to exactly the coordinates outline() gives them): the
    // extremes of the outline in any direction are among them. Kept, for the
    // pieces of long lines that stay the same from one keystroke to the next.
    const std::vector<QPointF>& hull() const;
    // Calls f(x, y) for the hull points of each glyph of a run laid out on
    // its own, in the run's coordinates: more points than hull(), but no
    // sorting, for a run measured once.
    template <class F>
    void forEachGlyphHullPoint(F&& f) const
    {
        for (const QGlyphRun& run : glyphs) {
            const QRawFont raw = run.rawFont();
            const size_t fontHash = qHash(raw);
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
                const QPointF at = positions[i];
                for (const QPointF& q : glyphHull(raw, fontHash, indexes[i]))
                    f(q.x() + at.x(), q.y() + at.y());
            }
        }
    }
    // The hull of one glyph's outline in its own coordinates, kept per font
    // and glyph while it is used: a long line repeats few glyphs many times.
    // The reference is valid until the next call of get().
    static const std::vector<QPointF>& glyphHull(const QRawFont& font, size_t fontHash, quint32 glyph);

    // Cached by face and text; the reference is valid until the next call.
    // Kept while it is used, and for a while after.
    static const GdiTextRun& get(const GdiFontFace& face, const QString& text);
    // The text laid out at once, never in pieces and never cached.
    static std::unique_ptr<GdiTextRun> layOutWhole(const GdiFontFace& face, const QString& text);
    // What the runs and glyph hulls kept hold, roughly in bytes, and how many
    // runs (lines and pieces of lines) are alive.
    static size_t cachedBytes();
    static size_t cachedRuns();
    // Beyond what is in use, about the most the caches keep of texts no
    // longer used (the new layouts of two periods, the last one of each
    // whatever its size): bytes and runs.
    static size_t cacheReserveBytes();
    static size_t cacheReserveRuns();

    // Held for the cache's account.
    mutable size_t bytes = 0;
    mutable bool counted = false;

private:
    void account(size_t more) const;

    mutable Outline m_outline;
    mutable bool m_outlineReady = false;
    mutable std::vector<QPointF> m_hull;
    mutable bool m_hullReady = false;
};
