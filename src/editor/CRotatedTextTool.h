// The rotated text editor: a tracking tool that holds a multi-line text, edits
// it from keys and input-method results, draws it turned by an angle with an
// inverted frame around it, and keeps the rotated caret at its line and column.
// Its pieces: the line buffer (LineBuffer), the measured bounds
// (TextBoundsCache), the angle's forms (EditorAngle); its members are defined
// by concern in CRotatedTextTool.cpp (edits and input), CaretPlacement.cpp,
// RotatedRendering.cpp and SavedBackground.cpp.
#pragma once

#include "CTrackTool.h"
#include "TextBoundsCache.h"

#include <cstdint>
#include <optional>
#include <vector>

class CBitmap;
class DamageArea;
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

    // What the rendering keeps between keystrokes, for reading its size.
    const TextBoundsCache& BoundsCache() const { return m_bounds; }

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
    // The view's window, which keys the caret and the input context.
    HWND ViewWindow() const;
    void TellInputMethod(POINT caretPoint);
    void CurrentLineBox(POINT (&corners)[4]);
    // Draws every line whose ink may meet `clip`, from the synced bounds.
    void DrawSyncedLines(CDC* dc, CSize advance, const CRect& clip);
    TextBoundsCache::Layout LayoutOf(CDC* dc, CSize advance) const;

    // Everything besides the text that the pixels of a rendering depend on.
    // When it is the same as at the last rendering, only what the text's
    // changes touch is drawn again (RenderChanges); the rest is on screen.
    struct DrawState {
        const void* device = nullptr;
        CRect clip;
        TextBoundsCache::Layout layout;
        int rop2 = 0;
        COLORREF textColor = 0;
        HGDIOBJ pen = nullptr;
        HGDIOBJ brush = nullptr;
        int penWidth = -1;      // -1: not known
        bool fillKeeps = false; // the frame's fill leaves the pixels as they are
        uint64_t invalidation = 0;
        bool operator==(const DrawState&) const = default;
    };
    // None where the DC is not one whose pixels the editor can reason about
    // (another mapping than 1:1, a clip that is not one rectangle).
    std::optional<DrawState> DrawStateOf(CDC* dc, const TextBoundsCache::Layout& layout) const;
    // Draws only what `changes` and the frame's move can alter; false, having
    // drawn nothing, where that cannot be worked out safely.
    bool RenderChanges(CDC* dc, const DrawState& state, const std::vector<TextBoundsCache::OldLine>& changes,
                       const CRect& frame);
    // Whether the saved background covers the old frame as it shows and can
    // hold the new one as it is.
    bool BackgroundServes(CDC* dc, const DrawState& state, const CRect& frame) const;
    // Adds where the changed lines' ink was or will be; false where a line's
    // outline leaves the bounds that reasoning relies on.
    bool AddChangedInk(CDC* dc, const DrawState& state, const std::vector<TextBoundsCache::OldLine>& changes,
                       DamageArea& damage) const;
    // Draws each damaged rectangle anew: background, frame and lines.
    void RedrawDamage(CDC* dc, const DrawState& state, const DamageArea& damage, const CRect& frame,
                      const CRect& oldSaved);
    // Draws the lines as they stand, without frame.
    void DrawLines(CDC* dc);

    // Saved pixels are only as good as the screen they came from. They can
    // take away what the last rendering drew; once a repaint has shown the
    // text under another angle, anchor or text, or where nothing was saved,
    // putting them back would show the past.
    struct ShownState {
        int angle = 0;
        CPoint start{0, 0};
        uint64_t edits = 0;
        bool operator==(const ShownState&) const = default;
    };
    ShownState ShownNow() const { return ShownState{m_nAngle, m_ptStart, m_nEdits}; }
    void NoteSaved();
    // A repaint between renderings: marks the saved pixels stale where it
    // leaves ink they cannot take away.
    void NoteRepaint(CDC* dc);
    // A repaint while editing shows what the editor shows, frame and caret
    // included, and its fresh canvas becomes the saved background.
    void DrawEditing(CDC* dc);
    // Repaints the view without the text, so that nothing of it is left
    // anywhere before it is drawn anew.
    void RepaintWithoutText();
    // Takes the caret off the screen before a rendering, so that no saved
    // background ever holds it and no restore wipes it while it counts as shown.
    void HideCaret(CDC* dc);

    TextBoundsCache m_bounds;
    std::optional<DrawState> m_lastDraw;
    uint64_t m_nEdits = 0;        // changes of the lines so far
    ShownState m_savedUnder;      // the state the last saved background was taken in
    bool m_bBackgroundStale = false;
    bool m_bRendered = false;     // the current tracking has rendered
    bool m_bNoText = false;       // Draw draws nothing while set
};
