#include "GdiTextRun.h"

#include "GdiFontFace.h"
#include "wingdi.h"

#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <list>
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

// The caches keep what was used lately: the lines and glyph hulls used in the
// current period or in the one before it. A period ends once it has added a
// reserve's worth of new layouts. So what is drawn again and again stays,
// however large, and of the states of a text that exist no more (every
// keystroke makes one) at most two periods' worth stay: those made while the
// current text was being typed.
constexpr size_t kReserveBytes = size_t(1) << 20;
constexpr size_t kReserveRuns = size_t(1) << 11;

struct Period {
    uint64_t number = 1;
    size_t addedBytes = 0;
    size_t addedRuns = 0;
    bool over() const { return addedBytes >= kReserveBytes || addedRuns >= kReserveRuns; }
};
// The cache of laid-out text is the process's: glyph runs are shared by every
// DC that draws the same text in the same face.
Period g_period;
size_t g_bytes = 0; // of every counted run alive and every glyph hull kept
size_t g_runs = 0;

void added(size_t bytes, size_t runs)
{
    g_bytes += bytes;
    g_runs += runs;
    g_period.addedBytes += bytes;
    g_period.addedRuns += runs;
}

struct Entry {
    RunKey key;
    std::shared_ptr<GdiTextRun> run;
    uint64_t period = 0; // of its latest use
};

struct Cache {
    std::list<Entry> order; // most recently used first
    std::unordered_map<RunKey, std::list<Entry>::iterator, RunKeyHash> index;
    // The pieces of long lines, alive while a kept line is made of them:
    // successive states of a line share nearly all of theirs.
    std::unordered_map<RunKey, std::weak_ptr<const GdiTextRun>, RunKeyHash> pieces;
};

Cache& cache()
{
    static auto* c = new Cache;
    return *c;
}

size_t glyphBytes(const GdiTextRun& run)
{
    size_t n = 0;
    for (const QGlyphRun& g : run.glyphs)
        n += sizeof(QGlyphRun) + size_t(g.glyphIndexes().size()) * (sizeof(quint32) + sizeof(QPointF));
    return n;
}

// Appends a glyph's outline, marking the last point of each figure closed;
// a final line back to the figure's start is the closing itself.
void appendFigures(const QPainterPath& path, QPointF offset, double shift, GdiTextRun::Outline& out)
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
        // Added in the order the hulls add them, so both give the same point.
        const QPointF p(e.x + offset.x() + shift, e.y + offset.y());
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

double cross(QPointF o, QPointF a, QPointF b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

// Drops the points well inside the quadrilateral of the extreme points in x
// and y, which cannot be on the hull: most of a line's outline points.
void dropInterior(std::vector<QPointF>& p)
{
    if (p.size() < 16)
        return;
    QPointF l = p[0], r = p[0], t = p[0], b = p[0];
    for (const QPointF& q : p) {
        if (q.x() < l.x())
            l = q;
        if (q.x() > r.x())
            r = q;
        if (q.y() < t.y())
            t = q;
        if (q.y() > b.y())
            b = q;
    }
    // Counter-clockwise with y down: left, bottom, right, top.
    const QPointF quad[4] = {l, b, r, t};
    const double scale = std::max({r.x() - l.x(), b.y() - t.y(), 1.0});
    const double margin = scale * scale * 1e-9;
    auto inside = [&](QPointF q) {
        for (int i = 0; i < 4; ++i) {
            if (cross(quad[i], quad[(i + 1) % 4], q) > -margin)
                return false;
        }
        return true;
    };
    p.erase(std::remove_if(p.begin(), p.end(), inside), p.end());
}

// Andrew's monotone chain; the points kept are points of the input, unchanged.
std::vector<QPointF> convexHull(std::vector<QPointF> p)
{
    dropInterior(p);
    std::sort(p.begin(), p.end(), [](QPointF a, QPointF b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (p.size() < 3)
        return p;
    std::vector<QPointF> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0)
            --k;
        h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    h.shrink_to_fit();
    return h;
}

struct GlyphKey {
    QRawFont font;
    size_t fontHash;
    quint32 glyph;
    bool operator==(const GlyphKey& o) const { return glyph == o.glyph && fontHash == o.fontHash && font == o.font; }
};
struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const { return k.fontHash ^ (size_t(k.glyph) * 0x9E3779B97F4A7C15ull); }
};

} // namespace

namespace {

struct Hull {
    std::vector<QPointF> points;
    uint64_t period = 0; // of its latest use
    size_t bytes = 0;
};
using HullMap = std::unordered_map<GlyphKey, Hull, GlyphKeyHash>;

HullMap& hulls()
{
    static auto* h = new HullMap;
    return *h;
}

void endPeriod()
{
    Cache& c = cache();
    const uint64_t ending = g_period.number;
    while (!c.order.empty() && c.order.back().period != ending) {
        c.index.erase(c.order.back().key);
        c.order.pop_back();
    }
    std::erase_if(c.pieces, [](const auto& p) { return p.second.expired(); });
    std::erase_if(hulls(), [ending](const auto& e) {
        if (e.second.period == ending)
            return false;
        g_bytes -= std::min(g_bytes, e.second.bytes);
        return true;
    });
    ++g_period.number;
    g_period.addedBytes = 0;
    g_period.addedRuns = 0;
}

} // namespace

const std::vector<QPointF>& GdiTextRun::glyphHull(const QRawFont& font, size_t fontHash, quint32 glyph)
{
    HullMap& h = hulls();
    GlyphKey key{font, fontHash, glyph};
    auto it = h.find(key);
    if (it != h.end()) {
        it->second.period = g_period.number;
        return it->second.points;
    }
    const QPainterPath path = font.pathForGlyph(glyph);
    std::vector<QPointF> points;
    points.reserve(size_t(path.elementCount()));
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        points.emplace_back(e.x, e.y);
    }
    Hull hull{convexHull(std::move(points)), g_period.number, 0};
    hull.bytes = hull.points.capacity() * sizeof(QPointF) + sizeof(GlyphKey) + sizeof(Hull) + 32;
    added(hull.bytes, 0);
    return h.emplace(std::move(key), std::move(hull)).first->second.points;
}

namespace {

// Pieces: texts up to this length are laid out at once.
constexpr qsizetype kPiecesFrom = 1024;
constexpr qsizetype kMinPiece = 32;
constexpr qsizetype kMaxPiece = 512;

bool ideograph(char16_t c)
{
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Shaping never reaches across a space into a new cluster, nor from one
// ideograph to the next; a cut there leaves every glyph where it was.
bool mayCutBefore(const char16_t* s, qsizetype i)
{
    const char16_t prev = s[i - 1], cur = s[i];
    if (ideograph(prev) && ideograph(cur))
        return true;
    if (prev != u' ' || QChar::isSurrogate(cur))
        return false;
    const QChar::Category cat = QChar::category(char32_t(cur));
    return cat != QChar::Mark_NonSpacing && cat != QChar::Mark_SpacingCombining && cat != QChar::Mark_Enclosing &&
           cat != QChar::Other_Format;
}

// Right-to-left text is reordered across the whole line, and tabs stop at
// positions counted from the line's start: such texts stay whole.
bool mayLayOutInPieces(const QString& text)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c < 0x0590)
            continue; // Latin, Greek, Cyrillic and the rest of the left-to-right start of the table
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), s[++i]);
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirPDF:
        case QChar::DirRLI:
        case QChar::DirLRI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return false;
        default:
            break;
        }
    }
    return text.indexOf(u'\t') < 0;
}

// Where pieces start: decided by the characters at the cut, so an edit moves
// only the cuts near it, and the pieces after it are found in the cache.
std::vector<qsizetype> cutsOf(const QString& text)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    std::vector<qsizetype> cuts{0};
    qsizetype start = 0;
    for (qsizetype i = kMinPiece; i < n; ++i) {
        const qsizetype length = i - start;
        if (length < kMinPiece || !mayCutBefore(s, i))
            continue;
        const uint32_t mix = (uint32_t(s[i - 1]) * 0x9E3779B1u) ^ (uint32_t(s[i]) * 0x85EBCA77u);
        if (length >= kMaxPiece || ((mix >> 24) & 63) == 0) {
            cuts.push_back(i);
            start = i;
        }
    }
    return cuts;
}

// Counts a new run in the caches' account from now until it is destroyed.
void count(const GdiTextRun& run)
{
    run.counted = true;
    added(run.bytes, 1);
}

std::shared_ptr<GdiTextRun> layOutPieces(const GdiFontFace& face, const QString& text,
                                         const std::vector<qsizetype>& cuts);

std::shared_ptr<GdiTextRun> cached(const GdiFontFace& face, const QString& text)
{
    Cache& c = cache();
    RunKey key{face.id, text};
    auto found = c.index.find(key);
    if (found != c.index.end()) {
        c.order.splice(c.order.begin(), c.order, found->second);
        found->second->period = g_period.number;
        return found->second->run;
    }
    std::vector<qsizetype> cuts;
    if (text.size() > kPiecesFrom && mayLayOutInPieces(text))
        cuts = cutsOf(text);
    std::shared_ptr<GdiTextRun> run = cuts.size() > 1
                                          ? layOutPieces(face, text, cuts)
                                          : std::shared_ptr<GdiTextRun>(GdiTextRun::layOutWhole(face, text));
    run->bytes += size_t(text.size()) * sizeof(QChar) + sizeof(GdiTextRun) + sizeof(Entry) + 64;
    count(*run);
    // What the periods let go of is let go before the new line joins, once
    // the new line holds the pieces it shares with the lines before it.
    if (g_period.over())
        endPeriod();
    c.order.push_front(Entry{key, run, g_period.number});
    c.index.emplace(std::move(key), c.order.begin());
    return run;
}

std::shared_ptr<const GdiTextRun> piece(const GdiFontFace& face, const QString& text)
{
    Cache& c = cache();
    RunKey key{face.id, text};
    std::weak_ptr<const GdiTextRun>& slot = c.pieces[key];
    if (std::shared_ptr<const GdiTextRun> kept = slot.lock())
        return kept;
    std::shared_ptr<GdiTextRun> made(GdiTextRun::layOutWhole(face, text));
    made->bytes += size_t(text.size()) * sizeof(QChar) + sizeof(GdiTextRun) + 64;
    count(*made);
    slot = made;
    return made;
}

std::shared_ptr<GdiTextRun> layOutPieces(const GdiFontFace& face, const QString& text,
                                         const std::vector<qsizetype>& cuts)
{
    auto run = std::make_shared<GdiTextRun>();
    run->pieces.reserve(cuts.size());
    double x = 0;
    for (size_t i = 0; i < cuts.size(); ++i) {
        const qsizetype from = cuts[i], to = i + 1 < cuts.size() ? cuts[i + 1] : text.size();
        std::shared_ptr<const GdiTextRun> p = piece(face, text.mid(from, to - from));
        if (!p->inkBox.isNull())
            run->inkBox |= p->inkBox.translated(x, 0);
        run->pieces.push_back(GdiTextRun::Piece{p, x});
        x += p->advance;
    }
    run->advance = x;
    run->bytes = run->pieces.capacity() * sizeof(GdiTextRun::Piece);
    return run;
}

} // namespace

GdiTextRun::~GdiTextRun()
{
    if (counted) {
        g_bytes -= std::min(g_bytes, bytes);
        g_runs -= std::min<size_t>(g_runs, 1);
    }
}

void GdiTextRun::account(size_t more) const
{
    bytes += more;
    if (counted)
        added(more, 0);
}

const GdiTextRun::Outline& GdiTextRun::outline() const
{
    if (!m_outlineReady) {
        // Straight from the glyphs, so the pieces of a long line keep no
        // outline of their own.
        forEachPiece([&](const GdiTextRun& piece, double x) {
            for (const QGlyphRun& run : piece.glyphs) {
                const QRawFont raw = run.rawFont();
                const QList<quint32> indexes = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i)
                    appendFigures(raw.pathForGlyph(indexes[i]), positions[i], x, m_outline);
            }
        });
        m_outlineReady = true;
        account(m_outline.points.capacity() * sizeof(QPointF) + m_outline.types.capacity());
    }
    return m_outline;
}

const std::vector<QPointF>& GdiTextRun::hull() const
{
    if (!m_hullReady) {
        std::vector<QPointF> points;
        forEachGlyphHullPoint([&](double x, double y) { points.emplace_back(x, y); });
        m_hull = convexHull(std::move(points));
        m_hullReady = true;
        account(m_hull.capacity() * sizeof(QPointF));
    }
    return m_hull;
}

std::unique_ptr<GdiTextRun> GdiTextRun::layOutWhole(const GdiFontFace& face, const QString& text)
{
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
    run->bytes = glyphBytes(*run);
    return run;
}

const GdiTextRun& GdiTextRun::get(const GdiFontFace& face, const QString& text)
{
    return *cached(face, text);
}

size_t GdiTextRun::cachedBytes()
{
    return g_bytes;
}

size_t GdiTextRun::cachedRuns()
{
    return g_runs;
}

// Two periods' worth of new layouts.
size_t GdiTextRun::cacheReserveBytes()
{
    return 2 * kReserveBytes;
}

size_t GdiTextRun::cacheReserveRuns()
{
    return 2 * kReserveRuns;
}
