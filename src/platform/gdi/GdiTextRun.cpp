#include "GdiTextRun.h"

#include "GdiFontFace.h"
#include "wingdi.h"

#include <QRawFont>
#include <QTextLayout>

#include <memory>
#include <unordered_map>

namespace {

struct RunKey {
    int face;
    QString text;
    bool operator==(const RunKey& o) const { return face == o.face && text == o.text; }
};
struct RunKeyHash {
    size_t operator()(const RunKey& k) const { return size_t(qHash(k.text)) ^ (size_t(k.face) * 0x9E3779B97F4A7C15ull); }
};

// Bounded by count and by the memory the runs hold, since one run of a long
// line may hold millions of outline points: a full cache is simply emptied.
constexpr size_t kMaxRuns = 2048;
constexpr size_t kMaxBytes = size_t(64) << 20;
size_t g_bytes = 0;

size_t glyphBytes(const GdiTextRun& run)
{
    size_t n = 0;
    for (const QGlyphRun& g : run.glyphs)
        n += sizeof(QGlyphRun) + size_t(g.glyphIndexes().size()) * (sizeof(quint32) + sizeof(QPointF));
    return n;
}

std::unordered_map<RunKey, std::unique_ptr<GdiTextRun>, RunKeyHash>& runs()
{
    static auto* m = new std::unordered_map<RunKey, std::unique_ptr<GdiTextRun>, RunKeyHash>;
    return *m;
}

} // namespace

namespace {

// Appends a glyph's outline, marking the last point of each figure closed;
// a final line back to the figure's start is the closing itself.
void appendFigures(const QPainterPath& path, QPointF offset, GdiTextRun::Outline& out)
{
    size_t figureStart = out.points.size();
    QPointF start;
    auto close = [&] {
        if (out.points.size() <= figureStart + 1)
            return;
        if (out.types.back() == PT_LINETO && out.points.back() == start && out.points.size() > figureStart + 2) {
            out.points.pop_back();
            out.types.pop_back();
        }
        out.types.back() |= PT_CLOSEFIGURE;
    };
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p(e.x + offset.x(), e.y + offset.y());
        switch (e.type) {
        case QPainterPath::MoveToElement:
            close();
            figureStart = out.points.size();
            start = p;
            out.points.push_back(p);
            out.types.push_back(PT_MOVETO);
            break;
        case QPainterPath::LineToElement:
            out.points.push_back(p);
            out.types.push_back(PT_LINETO);
            break;
        case QPainterPath::CurveToElement:
        case QPainterPath::CurveToDataElement:
            // Quadratic outlines arrive as cubic segments already.
            out.points.push_back(p);
            out.types.push_back(PT_BEZIERTO);
            break;
        }
    }
    close();
}

} // namespace

const GdiTextRun::Outline& GdiTextRun::outline() const
{
    if (!m_outlineReady) {
        for (const QGlyphRun& run : glyphs) {
            const QRawFont raw = run.rawFont();
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i)
                appendFigures(raw.pathForGlyph(indexes[i]), positions[i], m_outline);
        }
        m_outlineReady = true;
        g_bytes += m_outline.points.capacity() * sizeof(QPointF) + m_outline.types.capacity();
    }
    return m_outline;
}

const GdiTextRun& GdiTextRun::get(const GdiFontFace& face, const QString& text)
{
    auto& cache = runs();
    RunKey key{face.id, text};
    auto it = cache.find(key);
    if (it != cache.end())
        return *it->second;
    if (cache.size() >= kMaxRuns || g_bytes >= kMaxBytes) {
        cache.clear();
        g_bytes = 0;
    }

    auto run = std::make_unique<GdiTextRun>();
    QTextLayout layout(text, face.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(1e7);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    if (line.isValid()) {
        const double baseline = line.ascent();
        run->advance = line.horizontalAdvance();
        for (QGlyphRun g : line.glyphRuns()) {
            // The layout's box is kept with the run, so it moves with the positions.
            const QRectF box = g.boundingRect().translated(0, -baseline);
            QList<QPointF> pos = g.positions();
            for (QPointF& p : pos)
                p.ry() -= baseline;
            g.setPositions(pos);
            g.setBoundingRect(box);
            run->inkBox |= box;
            run->glyphs.push_back(g);
        }
    }
    g_bytes += glyphBytes(*run) + size_t(text.size()) * sizeof(QChar) + sizeof(GdiTextRun);
    const GdiTextRun& ref = *run;
    cache.emplace(std::move(key), std::move(run));
    return ref;
}

size_t GdiTextRun::cachedBytes()
{
    return g_bytes;
}

size_t GdiTextRun::cacheLimitBytes()
{
    return kMaxBytes;
}
