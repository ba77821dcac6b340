// The rotated text editor: a tracking tool that holds a multi-line text, edits
// it from keys and input-method results, draws it turned by an angle with an
// inverted frame around it, and keeps the rotated caret at its line and column.
#pragma once

#include "CTrackTool.h"

#include <vector>

class CBitmap;
class CDC;
class CWnd;

class CRotatedTextTool : public CTrackTool {
public:
    explicit CRotatedTextTool(CWnd* view);
    ~CRotatedTextTool() override;

    void Draw(CDC* dc) override;

    // Edit operations; each ends by placing the caret, except the two that
    // change nothing (Backspace at the very start, Delete at the very end).
    void InsertText(CString text);
    void MoveCaret(UINT key);
    void DeleteChar(BOOL backspace);
    void NewLine();
    void SetAngle(int angle);

    // Tracking hooks. Public so that the editor can be driven without the loop.
    int OnBeginTrack(UINT keyFlags, int x, int y) override;
    int OnEndTrack(int result) override;
    int OnMouseMessage(UINT message, UINT keys, int x, int y) override;
    int OnKeyMessage(UINT message, UINT wParam, UINT repeat, UINT flags) override;
    int OnOtherMessage(MSG* msg) override;
    void DrawFeedback(CDC* dc, UINT flags) override;

    void RenderText();
    void PlaceCaret();

    // Bounding box of the DC's current path; the maxima start at 0, so a box of
    // points that all lie left of (or above) 0 ends at 0.
    CRect GetPathBounds(CDC* dc);
    // Makes m_pBackground hold the DC's pixels under the part of `rect` that
    // the DC can show (its clip box) and sets m_rcSaved to that part. Pixels
    // the DC cannot show are never put back. Where the bitmap already equals
    // the screen (`held`, just restored) nothing is copied.
    void SaveBackground(CDC* dc, const RECT& rect, const RECT& held);
    // Puts the pixels under m_rcSaved back.
    void RestoreBackground(CDC* dc);

    // The editor font for an angle, and the vector from one line's start to
    // the next in the DC's logical units.
    static LOGFONTW EditorFont(int angle);
    CSize GetLineAdvance(CDC* dc) const;

    // The angle reduced to [0, 360), computed without overflow for every int.
    static int ReducedAngle(int angle);

    int m_bImeResult = 0;
    std::vector<CString> m_lines;
    int m_nAngle = 45;
    int m_bFirstRender = 1;
    CBitmap* m_pBackground = nullptr;
    CRect m_rcBackground;
    CDC* m_pDC = nullptr;
    int m_nCaretLine = -1;
    int m_nCaretColumn = 0;

    // The part of m_rcBackground that m_pBackground holds, and the logical
    // rectangle the bitmap maps 1:1 (its pixel (0, 0) is the top-left corner).
    CRect m_rcSaved;
    CRect m_rcBitmap;

private:
    // Everything of a DC that the outline of a line depends on, besides the
    // text, its position and the font.
    struct DcKey {
        int mapMode = 0;
        POINT windowOrg{0, 0};
        POINT viewportOrg{0, 0};
        SIZE windowExt{0, 0};
        SIZE viewportExt{0, 0};
        int dpiX = 0;
        int dpiY = 0;
        int textAlign = 0;
    };
    // What one line's glyph outline contributes to a path's bounds, kept with
    // what it was measured for, so that unchanged lines are not measured again
    // at every keystroke. The points are the DC's own rounded path points, so
    // the bounds equal those of a path of the whole block.
    struct LineBounds {
        CString text;
        POINT origin{0, 0};
        int angle = 0;
        DcKey key;
        bool valid = false;
        bool hasPoints = false;
        LONG minX = 0, minY = 0, maxX = 0, maxY = 0;
    };
    static DcKey KeyOf(CDC* dc);
    static bool Matches(const LineBounds& b, const CString& text, POINT origin, int angle, const DcKey& key);
    // Bounds of line i at `origin`, from the cache or measured (and cached) now.
    const LineBounds& BoundsOfLine(CDC* dc, size_t i, POINT origin, int angle, const DcKey& key);
    // Moves a line's cached bounds with its origin where that is exact.
    static bool ShiftTo(LineBounds& b, POINT origin);
    static POINT LineOrigin(POINT start, CSize advance, size_t i);
    // Whether line i may put ink inside `clip` (true when nothing is known).
    bool MayShow(size_t i, POINT origin, int angle, const DcKey& key, const CRect& clip) const;
    static bool InkMayMeet(const LineBounds& b, const CRect& clip);
    void TellInputMethod(POINT caretPoint);
    void CurrentLineBox(POINT (&corners)[4]);

    // Aggregate bounds of a run of consecutive lines, so that a keystroke
    // neither gathers nor tests every line of a long text.
    struct BlockBounds {
        bool dirty = true;
        bool hasPoints = false;
        bool unknownInk = false; // a line with text but no outline points
        LONG minX = 0, minY = 0, maxX = 0, maxY = 0;
    };
    static constexpr size_t kBlockLines = 256;
    // Everything the cached origins of all lines depend on.
    struct LayoutKey {
        bool valid = false;
        int angle = 0;
        DcKey key;
        POINT start{0, 0};
        CSize advance;
    };
    static bool SameLayout(const LayoutKey& a, const LayoutKey& b);
    // Lines whose text changed, and the first line whose position may have
    // changed (every line from there on is checked again).
    void LineChanged(size_t i);
    void LinesMovedFrom(size_t i);
    // Brings every entry of m_lineBounds and m_blocks up to date for the DC.
    void SyncBounds(CDC* dc, int angle, const DcKey& key, CSize advance);
    void RebuildBlock(size_t block);
    // Draws every line whose ink may meet `clip`, from the synced entries.
    void DrawSyncedLines(CDC* dc, CSize advance, const CRect& clip);

    std::vector<LineBounds> m_lineBounds;
    std::vector<BlockBounds> m_blocks;
    std::vector<size_t> m_changedLines;
    size_t m_checkFrom = 0;
    LayoutKey m_layout;
};
