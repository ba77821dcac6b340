/*
 * Keeps the outline bounds of each text line, together with the text, origin, angle and DC state
 * they were measured for, and joins them in blocks of 256 lines. Follow records an edit without
 * measuring; the next Sync measures the entries that no longer match and then rebuilds the dirty
 * blocks. Extent reads the block boxes, so it is current only after Sync. TextChangesSince has to
 * run between Follow and Sync, while the changed entries still hold their old text and box.
 */
#include "TextBoundsCache.h"

#include "EditorStep.h"

using EditorStep::ClampToInt;

TextBoundsCache::DcKey TextBoundsCache::KeyOf(CDC* dc)
{
    DcKey key;
    key.mapMode = dc->GetMapMode();
    key.windowOrg = dc->GetWindowOrg();
    key.viewportOrg = dc->GetViewportOrg();
    key.windowExt = dc->GetWindowExt();
    key.viewportExt = dc->GetViewportExt();
    key.dpiX = dc->GetDeviceCaps(LOGPIXELSX);
    key.dpiY = dc->GetDeviceCaps(LOGPIXELSY);
    key.textAlign = int(dc->GetTextAlign());
    return key;
}

POINT TextBoundsCache::LineOrigin(POINT start, CSize advance, size_t i)
{
    const int64_t k = int64_t(i);
    return POINT{ClampToInt(start.x + k * advance.cx), ClampToInt(start.y + k * advance.cy)};
}

void TextBoundsCache::Follow(const LineEdit& edit)
{
    // The removal comes first, so the insertion index counts in the list as it is after the
    // removal. An insertion index equal to the size appends, and the blank entry put in is not
    // valid, so it gets measured.
    if (edit.removed != LineEdit::kNone && edit.removed < m_lines.size())
        m_lines.erase(m_lines.begin() + std::ptrdiff_t(edit.removed));
    if (edit.inserted != LineEdit::kNone && edit.inserted <= m_lines.size())
        m_lines.insert(m_lines.begin() + std::ptrdiff_t(edit.inserted), LineBounds{});
    // Edits only ever lower this mark; Sync alone raises it again.
    m_checkFrom = std::min(m_checkFrom, edit.MovedFrom());
    if (edit.removed != LineEdit::kNone || edit.inserted != LineEdit::kNone)
        m_linesMoved = true;
    // Lines from the mark on are checked by Sync anyway, so only changes before it need recording.
    // The same line may be recorded more than once.
    if (edit.changed < m_checkFrom)
        m_changedLines.push_back(edit.changed);
}

bool TextBoundsCache::IsSynced(const Layout& layout, size_t lineCount) const
{
    return m_layout == layout && m_lines.size() == lineCount && m_checkFrom >= lineCount && m_changedLines.empty();
}

void TextBoundsCache::Sync(CDC* dc, const std::vector<CString>& lines, const Layout& layout)
{
    const size_t n = lines.size();
    if (m_layout != layout || m_lines.size() != n) {
        // Entries that no longer line up are measured again where their
        // text or origin differs; nothing is trusted without that check.
        m_lines.resize(n);
        m_checkFrom = 0;
        m_changedLines.clear();
        m_layout = layout;
    }
    // Rounds up, so 257 lines make two blocks. Blocks added by the resize start out dirty.
    const size_t blocks = (n + kBlockLines - 1) / kBlockLines;
    m_blocks.resize(blocks);
    for (size_t b = m_checkFrom / kBlockLines; b < blocks; ++b)
        m_blocks[b].dirty = true;
    for (size_t i : m_changedLines) {
        // A later edit may have lowered the mark below a recorded line; the loop after this one
        // measures it then.
        if (i >= m_checkFrom || i >= n)
            continue;
        Measure(dc, i, lines[i], LineOrigin(layout.start, layout.advance, i), layout);
        m_blocks[i / kBlockLines].dirty = true;
    }
    for (size_t i = m_checkFrom; i < n; ++i)
        Measure(dc, i, lines[i], LineOrigin(layout.start, layout.advance, i), layout);
    m_checkFrom = n;
    m_changedLines.clear();
    m_linesMoved = false;
    // Rebuilding has to wait until all lines are measured, because it reads their entries.
    for (size_t b = 0; b < blocks; ++b) {
        if (m_blocks[b].dirty)
            RebuildBlock(b);
    }
}

// An empty list means that nothing changed, while nullopt means that the old entries cannot be
// compared line by line.
std::optional<std::vector<TextBoundsCache::OldLine>> TextBoundsCache::TextChangesSince(const Layout& layout,
                                                                                      size_t lineCount) const
{
    // A line taken out at the end leaves no line to check, but its ink goes.
    if (m_layout != layout || m_lines.size() != lineCount || m_checkFrom < lineCount || m_linesMoved)
        return std::nullopt;
    std::vector<OldLine> changed;
    for (size_t i : m_changedLines) {
        if (i >= m_lines.size())
            return std::nullopt;
        const LineBounds& b = m_lines[i];
        // The entry's own text is passed in, so this tests all but the text: the old box must have
        // been measured at this origin, angle and DC state.
        if (!Matches(b, b.text, LineOrigin(layout.start, layout.advance, i), layout.angle, layout.key))
            return std::nullopt;
        // A line edited several times since the last Sync is reported once.
        if (std::any_of(changed.begin(), changed.end(), [i](const OldLine& o) { return o.index == i; }))
            continue;
        OldLine old{i, b.text, std::nullopt};
        if (b.hasPoints)
            old.box = CRect(b.box.minX, b.box.minY, b.box.maxX, b.box.maxY);
        changed.push_back(std::move(old));
    }
    return changed;
}

std::optional<CRect> TextBoundsCache::LineBox(size_t i) const
{
    if (i >= m_lines.size() || !m_lines[i].valid || !m_lines[i].hasPoints)
        return std::nullopt;
    const Box& b = m_lines[i].box;
    return CRect(b.minX, b.minY, b.maxX, b.maxY);
}

size_t TextBoundsCache::HeldUnits() const
{
    size_t units = 0;
    for (const LineBounds& b : m_lines)
        units += size_t(b.text.GetLength());
    return units;
}

// Joining blocks instead of lines keeps this short: 100000 lines need 391 steps. Lines without
// points add nothing here.
std::optional<CRect> TextBoundsCache::Extent() const
{
    std::optional<Box> all;
    for (const BlockBounds& b : m_blocks) {
        if (!b.hasPoints)
            continue;
        if (all)
            all->Include(b.box);
        else
            all = b.box;
    }
    if (!all)
        return std::nullopt;
    return CRect(all->minX, all->minY, all->maxX, all->maxY);
}

// The text is compared last, so a long string is read only when everything else agrees.
bool TextBoundsCache::Matches(const LineBounds& b, const CString& text, POINT origin, int angle, const DcKey& key)
{
    return b.valid && b.origin.x == origin.x && b.origin.y == origin.y && b.angle == angle && b.key == key &&
           b.text == text;
}

void TextBoundsCache::Measure(CDC* dc, size_t i, const CString& text, POINT origin, const Layout& layout)
{
    LineBounds& b = m_lines[i];
    if (Matches(b, text, origin, layout.angle, layout.key))
        return;
    // Passing the entry's own origin asks whether only the origin differs; then the box may be
    // moved instead of measured.
    if (Matches(b, text, b.origin, layout.angle, layout.key) && ShiftTo(b, origin))
        return;

    // The entry stays invalid until all its fields are written, so an exception on the way leaves
    // it to be measured again.
    b.valid = false;
    b.text = text;
    b.origin = origin;
    b.angle = layout.angle;
    b.key = layout.key;
    b.hasPoints = false;
    // The extremes of the line's path, without making the path: a long
    // line's outline holds millions of points.
    POINT least{}, greatest{};
    // Empty text and a failed call both leave a valid entry without points; InkMayMeet tells them
    // apart by the text.
    if (!text.IsEmpty() &&
        dc->GetTextPathBounds(origin.x, origin.y, text.GetString(), text.GetLength(), &least, &greatest)) {
        b.box = Box{least.x, least.y, greatest.x, greatest.y};
        b.hasPoints = true;
    }
    b.valid = true;
}

bool TextBoundsCache::ShiftTo(LineBounds& b, POINT origin)
{
    // Without points the origin plays no part.
    if (!b.hasPoints) {
        b.origin = origin;
        return true;
    }
    // Moving a line by whole units moves its rounded points by as much while
    // no point crosses zero, where rounding half away from zero turns round;
    // only the plain 1:1 mapping keeps whole logical units whole in device units.
    if (b.key.mapMode != MM_TEXT)
        return false;
    const Box& was = b.box;
    const int64_t dx = int64_t(origin.x) - b.origin.x;
    const int64_t dy = int64_t(origin.y) - b.origin.y;
    const int64_t minX = was.minX + dx, minY = was.minY + dy, maxX = was.maxX + dx, maxY = was.maxY + dy;
    constexpr int64_t kLimit = int64_t(1) << 30;
    // Both the old and the new box must lie between 1 and 2^30. A box from 5 to 40 moved by 2
    // becomes 7 to 42, but moved by -7 it would start at -2, so it is measured again.
    if (was.minX < 1 || was.minY < 1 || minX < 1 || minY < 1 || maxX > kLimit || maxY > kLimit ||
        was.maxX > kLimit || was.maxY > kLimit)
        return false;
    b.box = Box{LONG(minX), LONG(minY), LONG(maxX), LONG(maxY)};
    b.origin = origin;
    return true;
}

bool TextBoundsCache::MayShow(size_t i, const CString& text, POINT origin, const Layout& layout,
                              const CRect& clip) const
{
    if (text.IsEmpty())
        return false;
    // An entry measured for anything else says nothing about this line, so the answer is yes: a
    // needless draw costs less than missing text.
    if (i >= m_lines.size() || !Matches(m_lines[i], text, origin, layout.angle, layout.key))
        return true;
    return InkMayMeet(m_lines[i], clip);
}

bool TextBoundsCache::BoxMayMeet(const Box& box, const CRect& clip)
{
    // Rounded outline points may lie up to half a unit inside the ink, and
    // smoothing touches the pixels the ink only partly covers.
    constexpr int64_t slack = 2;
    // The right and bottom edges of the clip are exclusive, hence the strict comparisons. A box
    // ending at 10 meets a clip that starts at 12, but not one that starts at 13.
    return int64_t(box.minX) - slack < clip.right && int64_t(box.maxX) + slack >= clip.left &&
           int64_t(box.minY) - slack < clip.bottom && int64_t(box.maxY) + slack >= clip.top;
}

bool TextBoundsCache::InkMayMeet(const LineBounds& b, const CRect& clip)
{
    if (b.text.IsEmpty())
        return false;
    if (!b.hasPoints)
        return true;
    return BoxMayMeet(b.box, clip);
}

void TextBoundsCache::RebuildBlock(size_t block)
{
    BlockBounds agg;
    agg.dirty = false;
    const size_t end = std::min(m_lines.size(), (block + 1) * kBlockLines);
    for (size_t i = block * kBlockLines; i < end; ++i) {
        const LineBounds& b = m_lines[i];
        if (b.text.IsEmpty())
            continue;
        if (!b.hasPoints) {
            // ForEachShown must look into such a block wherever its box lies, since this line's
            // ink could be anywhere.
            agg.unknownInk = true;
            continue;
        }
        // The first box is copied, as joining it to the zeroed default would stretch the block to
        // the point 0,0.
        if (agg.hasPoints)
            agg.box.Include(b.box);
        else
            agg.box = b.box;
        agg.hasPoints = true;
    }
    m_blocks[block] = agg;
}
