// What each line's glyph outline contributes to the bounds of the editor's
// path, kept with what it was measured for, so that a keystroke measures only
// the lines it changed or moved; and the same for runs of lines, so that a
// keystroke neither gathers nor tests every line of a long text.
#pragma once

#include "LineBuffer.h"

#include <algorithm>
#include <optional>
#include <vector>

class CDC;

class TextBoundsCache {
public:
    // Everything of a DC that the outline of a line depends on, besides the
    // text, its position and the font.
    struct DcKey {
        int mapMode = 0;
        CPoint windowOrg{0, 0};
        CPoint viewportOrg{0, 0};
        CSize windowExt{0, 0};
        CSize viewportExt{0, 0};
        int dpiX = 0;
        int dpiY = 0;
        int textAlign = 0;
        bool operator==(const DcKey&) const = default;
    };
    // Everything the origins of all lines depend on.
    struct Layout {
        int angle = 0; // reduced
        DcKey key;
        CPoint start{0, 0};
        CSize advance{0, 0};
        bool operator==(const Layout&) const = default;
    };

    static DcKey KeyOf(CDC* dc);
    static POINT LineOrigin(POINT start, CSize advance, size_t i);

    // Follows an edit of the line list: entries move with their lines.
    void Follow(const LineEdit& edit);
    // Brings every entry up to date for the DC, whose font is the editor's.
    void Sync(CDC* dc, const std::vector<CString>& lines, const Layout& layout);
    // Whether every entry is up to date for this layout.
    bool IsSynced(const Layout& layout, size_t lineCount) const;
    // A line whose text changed since the last Sync, as that Sync measured it.
    struct OldLine {
        size_t index = 0;
        CString text;
        std::optional<CRect> box; // its outline's bounds; none without points
    };
    // The lines whose text changed since the last Sync, when nothing else
    // did: no line moved and the layout is the same. None otherwise.
    std::optional<std::vector<OldLine>> TextChangesSince(const Layout& layout, size_t lineCount) const;
    // The synced bounds of line i's outline; none without points.
    std::optional<CRect> LineBox(size_t i) const;
    // The bounds of all outline points of the synced text; none when no line
    // has any.
    std::optional<CRect> Extent() const;
    // Calls show(i) for every line whose ink may meet `clip`, from the synced entries.
    template <class Show>
    void ForEachShown(const CRect& clip, Show show) const;
    // Whether line i may put ink inside `clip` at `origin` in `layout` (true
    // when nothing is known).
    bool MayShow(size_t i, const CString& text, POINT origin, const Layout& layout, const CRect& clip) const;

    // What the cache holds: entries for lines, and the text units they keep.
    size_t Lines() const { return m_lines.size(); }
    size_t HeldUnits() const;

private:
    struct Box {
        LONG minX = 0, minY = 0, maxX = 0, maxY = 0;
        void Include(const Box& o)
        {
            minX = std::min(minX, o.minX);
            minY = std::min(minY, o.minY);
            maxX = std::max(maxX, o.maxX);
            maxY = std::max(maxY, o.maxY);
        }
    };
    // The points are the DC's own rounded path points, so the bounds equal
    // those of a path of the whole block.
    struct LineBounds {
        CString text;
        POINT origin{0, 0};
        int angle = 0;
        DcKey key;
        bool valid = false;
        bool hasPoints = false;
        Box box;
    };
    struct BlockBounds {
        bool dirty = true;
        bool hasPoints = false;
        bool unknownInk = false; // a line with text but no outline points
        Box box;
    };
    static constexpr size_t kBlockLines = 256;

    static bool Matches(const LineBounds& b, const CString& text, POINT origin, int angle, const DcKey& key);
    // Bounds of line i at `origin`, from the cache or measured (and cached) now.
    void Measure(CDC* dc, size_t i, const CString& text, POINT origin, const Layout& layout);
    // Moves a line's cached bounds with its origin where that is exact.
    static bool ShiftTo(LineBounds& b, POINT origin);
    static bool BoxMayMeet(const Box& box, const CRect& clip);
    static bool InkMayMeet(const LineBounds& b, const CRect& clip);
    void RebuildBlock(size_t block);

    std::vector<LineBounds> m_lines;
    std::vector<BlockBounds> m_blocks;
    std::vector<size_t> m_changedLines; // lines whose text changed
    size_t m_checkFrom = 0;             // every line from here on is checked again
    bool m_linesMoved = false;          // a line was put in or taken out since the last Sync
    std::optional<Layout> m_layout;
};

template <class Show>
void TextBoundsCache::ForEachShown(const CRect& clip, Show show) const
{
    // A run whose joint box misses the clip holds no line whose own box meets it.
    for (size_t block = 0; block < m_blocks.size(); ++block) {
        const BlockBounds& agg = m_blocks[block];
        if (!agg.unknownInk && (!agg.hasPoints || !BoxMayMeet(agg.box, clip)))
            continue;
        const size_t end = std::min(m_lines.size(), (block + 1) * kBlockLines);
        for (size_t i = block * kBlockLines; i < end; ++i) {
            if (InkMayMeet(m_lines[i], clip))
                show(i);
        }
    }
}
