/*
 * Combines pen, pattern, source and screen colours bit by bit, for single values or straight into
 * the rows of a 32-bit image. A binary mode is first reduced to an AND and an XOR mask, which
 * SpanWriter applies to whatever part of a span or block its clips let through. Ternary block
 * operations are reduced to four words, one per source and destination bit pair. Pixels are stored
 * with an alpha byte of 0xFF, while the single-value functions return colour bits alone.
 */
#include "GdiRaster.h"

#include "GdiPixels.h"

#include <cstring>

namespace gdiraster {

namespace {
constexpr uint32_t kRgb = 0x00FFFFFF;
constexpr uint32_t kOpaque = 0xFF000000;
} // namespace

// The results for a screen bit of 1 and of 0 are worked out apart: the XOR mask is the result for
// 0, and the AND mask marks the bits where the two differ. Mode 7 (R2_XORPEN) gives t = 6, so
// withD1 = ~pen and withD0 = pen, and the masks 0xFFFFFF and pen make dst ^ pen.
Rop2Mask rop2Mask(int mode, uint32_t pen)
{
    // Index bit (P<<1 | D) of (mode - 1) is the result for those input bits.
    const unsigned t = unsigned(mode - 1) & 0xF;
    const uint32_t p = pen & kRgb, np = ~pen & kRgb;
    const uint32_t withD1 = ((t & 8) ? p : 0) | ((t & 2) ? np : 0);
    const uint32_t withD0 = ((t & 4) ? p : 0) | ((t & 1) ? np : 0);
    return Rop2Mask{withD1 ^ withD0, withD0};
}

uint32_t rop2Apply(int mode, uint32_t pen, uint32_t dst)
{
    const Rop2Mask m = rop2Mask(mode, pen);
    return ((dst & m.andMask) ^ m.xorMask) & kRgb;
}

uint32_t rop3Apply(int idx, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t out = 0;
    // Each set index bit adds the colour bits whose inputs spell its number: 0xCC has bits 2, 3, 6
    // and 7 set, the four with S = 1, so out becomes s.
    for (int i = 0; i < 8; ++i) {
        if (!((idx >> i) & 1))
            continue;
        const uint32_t pm = (i & 4) ? p : ~p;
        const uint32_t sm = (i & 2) ? s : ~s;
        const uint32_t dm = (i & 1) ? d : ~d;
        out |= pm & sm & dm;
    }
    return out & kRgb;
}

void bltRop3(QImage& dst, const QRect& r, const QImage* src, QPoint sp, uint32_t pattern, int idx)
{
    if (r.isEmpty())
        return;
    if (idx == 0xAA) // destination unchanged
        return;
    const bool useS = rop3UsesSource(idx);
    if (useS && !src)
        return;
    uchar* dbits = dst.bits();
    const qsizetype dbpl = dst.bytesPerLine();
    const uchar* sbits = useS ? src->constBits() : nullptr;
    const qsizetype sbpl = useS ? src->bytesPerLine() : 0;
    const int w = r.width();
    // 32-bit RGB images keep their alpha byte at 0xFF, so a copy needs no fix-up.
    const bool opaqueSource = useS && src->format() == QImage::Format_RGB32;

    // Per (S, D) input pair, the output bits with the pattern fixed.
    const uint32_t p = pattern & kRgb;
    // For 0x5A, m[0] and m[2] are p while m[1] and m[3] are ~p, which is D ^ P.
    uint32_t m[4];
    for (int sd = 0; sd < 4; ++sd) {
        const bool b1 = (idx >> (4 | sd)) & 1; // P = 1
        const bool b0 = (idx >> sd) & 1;       // P = 0
        m[sd] = (b1 ? p : 0) | (b0 ? ~p & kRgb : 0);
    }

    // BLACKNESS, WHITENESS and the like give one colour whatever is there:
    // an erase of a whole window should cost a fill, not a read per pixel.
    if (m[0] == m[1] && m[1] == m[2] && m[2] == m[3]) {
        const uint32_t v = (m[0] & kRgb) | kOpaque;
        for (int y = 0; y < r.height(); ++y) {
            uint32_t* d = reinterpret_cast<uint32_t*>(dbits + qsizetype(r.y() + y) * dbpl) + r.x();
            GdiFillPixels(d, size_t(w), v);
        }
        return;
    }

    for (int y = 0; y < r.height(); ++y) {
        uint32_t* d = reinterpret_cast<uint32_t*>(dbits + qsizetype(r.y() + y) * dbpl) + r.x();
        const uint32_t* s = useS ? reinterpret_cast<const uint32_t*>(sbits + qsizetype(sp.y() + y) * sbpl) + sp.x() : nullptr;
        switch (idx) {
        case 0xCC: // SRCCOPY
            std::memcpy(d, s, size_t(w) * 4);
            if (!opaqueSource)
                for (int x = 0; x < w; ++x)
                    d[x] |= kOpaque;
            break;
        case 0x99: // DSxn
            for (int x = 0; x < w; ++x)
                d[x] = (~(s[x] ^ d[x]) & kRgb) | kOpaque;
            break;
        case 0x66: // DSx
            for (int x = 0; x < w; ++x)
                d[x] = ((s[x] ^ d[x]) & kRgb) | kOpaque;
            break;
        case 0xF0: // PATCOPY
            for (int x = 0; x < w; ++x)
                d[x] = p | kOpaque;
            break;
        case 0x55: // DSTINVERT
            for (int x = 0; x < w; ++x)
                d[x] = (~d[x] & kRgb) | kOpaque;
            break;
        default:
            for (int x = 0; x < w; ++x) {
                // Without a source any sv serves, since such an operation has m[0] == m[2] and
                // m[1] == m[3].
                const uint32_t sv = s ? s[x] : 0, dv = d[x];
                const uint32_t out = (sv & dv & m[3]) | (sv & ~dv & m[2]) | (~sv & dv & m[1]) | (~sv & ~dv & m[0]);
                d[x] = (out & kRgb) | kOpaque;
            }
        }
    }
}

// Keeps a reference to the clip list and a raw pointer to the pixels, so both must outlive the
// writer. Without an image, spans are still recorded but not written.
SpanWriter::SpanWriter(QImage* image, const std::vector<QRect>& clips, Rop2Mask mask)
    : m_clips(clips), m_mask(mask)
{
    if (image && !image->isNull()) {
        m_bits = image->bits();
        m_bpl = image->bytesPerLine();
    }
}

void SpanWriter::span(int y, int x0, int x1)
{
    if (x1 <= x0)
        return;
    // left >= right marks a box that is still empty. It grows before any clipping, so touched()
    // may reach outside the clips.
    if (m_left >= m_right) {
        m_left = x0;
        m_right = x1;
        m_top = m_bottom = y;
    } else {
        m_left = std::min(m_left, x0);
        m_right = std::max(m_right, x1);
        m_top = std::min(m_top, y);
        m_bottom = std::max(m_bottom, y);
    }
    if (!m_bits)
        return;
    if ((m_mask.andMask & kRgb) == kRgb && (m_mask.xorMask & kRgb) == 0)
        return; // leaves every pixel as it is (a white pen under NOT-XOR, R2_NOP)
    // The clips must not overlap under an XOR mask, or a shared pixel would be inverted twice and
    // come back unchanged.
    for (const QRect& c : m_clips) {
        if (y < c.top() || y > c.bottom())
            continue;
        // QRect::right() is the last column inside, hence the + 1: a clip of columns 10 to 14 cuts
        // the span [8, 20) to [10, 15).
        const int a = std::max(x0, c.left()), b = std::min(x1, c.right() + 1);
        if (a < b)
            write(reinterpret_cast<uint32_t*>(m_bits + qsizetype(y) * m_bpl), a, b);
    }
}

void SpanWriter::fill(const QRect& block)
{
    if (!m_bits || block.isEmpty())
        return;
    if ((m_mask.andMask & kRgb) == kRgb && (m_mask.xorMask & kRgb) == 0)
        return;
    for (const QRect& c : m_clips) {
        // Where the two do not meet, part is an empty QRect with bottom -1 above top 0, so the
        // loop writes no row.
        const QRect part = block & c;
        for (int y = part.top(); y <= part.bottom(); ++y)
            write(reinterpret_cast<uint32_t*>(m_bits + qsizetype(y) * m_bpl), part.left(), part.right() + 1);
    }
}

void SpanWriter::write(uint32_t* row, int a, int b) const
{
    const uint32_t am = m_mask.andMask & kRgb, xm = m_mask.xorMask & kRgb;
    // The old pixel has no say here, so the row is filled without being read.
    if (am == 0) {
        GdiFillPixels(row + a, size_t(b - a), xm | kOpaque);
        return;
    }
    for (int x = a; x < b; ++x)
        row[x] = ((row[x] & am) ^ xm) | kOpaque;
}

} // namespace gdiraster
