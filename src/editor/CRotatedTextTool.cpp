/*
 * Turns keys and input-method results into edits of m_lines and keeps the bounds, edit count and
 * caret in step. Each text change hands LineBuffer's report to m_bounds, raises m_nEdits and
 * places the caret; the message hooks then call RenderText. DrawFeedback starts a tracking by
 * taking its DC and creating the caret, and OnEndTrack stops that caret and lets the DC go.
 */
#include "CRotatedTextTool.h"

#include "EditorAngle.h"
#include "EditorStep.h"
#include "ImeResult.h"
#include "RotatedCaretRegistry.h"

using namespace EditorStep;

CRotatedTextTool::CRotatedTextTool(CWnd* view) : CTrackTool(view)
{
    // No DC is set yet, so the PlaceCaret inside returns at once.
    NewLine();
}

CRotatedTextTool::~CRotatedTextTool()
{
    delete m_pBackground;
    m_pBackground = nullptr;
    // Empties the whole registry, not just this view's entry; a timer that still ticks finds no
    // caret and does nothing.
    DestroyAllRotatedCarets();
}

int CRotatedTextTool::ReducedAngle(int angle)
{
    return EditorAngle::Reduced(angle);
}

HWND CRotatedTextTool::ViewWindow() const
{
    return m_pView ? m_pView->m_hWnd : nullptr;
}

// ---------------------------------------------------------------------------
// Edit operations

void CRotatedTextTool::InsertText(CString text)
{
    m_bounds.Follow(LineBuffer::Insert(m_lines, m_nCaretLine, m_nCaretColumn, text));
    ++m_nEdits;
    PlaceCaret();
}

void CRotatedTextTool::MoveCaret(UINT key)
{
    LineBuffer::Move(m_lines, m_nCaretLine, m_nCaretColumn, key);
    PlaceCaret();
}

void CRotatedTextTool::DeleteChar(BOOL backspace)
{
    const LineEdit edit = LineBuffer::Delete(m_lines, m_nCaretLine, m_nCaretColumn, backspace != FALSE);
    // Leaving before m_nEdits rises keeps ShownNow unchanged when the text is.
    if (!edit.Any())
        return;
    m_bounds.Follow(edit);
    ++m_nEdits;
    PlaceCaret();
}

void CRotatedTextTool::NewLine()
{
    m_bounds.Follow(LineBuffer::Split(m_lines, m_nCaretLine, m_nCaretColumn));
    ++m_nEdits;
    PlaceCaret();
}

void CRotatedTextTool::SetAngle(int angle)
{
    // Only stores the angle; a caret already started keeps its own until DrawFeedback creates it
    // anew.
    m_nAngle = angle;
}

// ---------------------------------------------------------------------------
// Tracking hooks

int CRotatedTextTool::OnBeginTrack(UINT, int, int)
{
    return 0;
}

int CRotatedTextTool::OnEndTrack(int result)
{
    // The caret erases itself through the tracking's DC, so it is stopped before that DC is given
    // up.
    const HWND window = ViewWindow();
    if (CRotatedCaret* caret = FindRotatedCaret(window))
        caret->StopRotatedCaret(window);
    // The DC belongs to the tracking that just ended; keep no pointer to it.
    m_pDC = nullptr;
    m_bRendered = false;
    return result;
}

int CRotatedTextTool::OnMouseMessage(UINT, UINT, int, int)
{
    return 0;
}

int CRotatedTextTool::OnKeyMessage(UINT message, UINT wParam, UINT repeat, UINT flags)
{
    if (message == WM_KEYDOWN) {
        // A new key press ends the suppression of WM_CHAR that an input-method result began.
        m_bImeResult = 0;
        switch (wParam) {
        case VK_BACK:
            DeleteChar(TRUE);
            RenderText();
            break;
        case VK_DELETE:
            DeleteChar(FALSE);
            RenderText();
            break;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            // The text stays the same, so no rendering follows.
            MoveCaret(wParam);
            break;
        default:
            break;
        }
    } else if (message == WM_CHAR && !m_bImeResult) {
        if (wParam == 0x0D) {
            NewLine();
            // Other control characters are ignored: Backspace also arrives as 0x08, but WM_KEYDOWN
            // has already handled it.
            RenderText();
        } else if (wParam >= 0x20 && wParam <= 0x7E) {
            InsertText(CString(WCHAR(wParam)));
            RenderText();
        }
    }
    return CTrackTool::OnKeyMessage(message, wParam, repeat, flags);
}

int CRotatedTextTool::OnOtherMessage(MSG* msg)
{
    if (msg && msg->message == WM_IME_COMPOSITION) {
        if (std::optional<CString> result = ReadImeResult(ViewWindow())) {
            // The result goes in whole; the flag set below then keeps WM_CHAR messages repeating
            // it from inserting it twice.
            InsertText(*result);
            RenderText();
            m_bImeResult = 1;
        } else {
            m_bImeResult = 0;
        }
    }
    // Dispatching may destroy the view and this tool: nothing may follow it.
    return CTrackTool::OnOtherMessage(msg);
}

void CRotatedTextTool::DrawFeedback(CDC* dc, UINT flags)
{
    if (flags & TF_BEGIN) {
        if (!dc)
            return;
        // Set before TellInputMethod, which does nothing without a DC.
        m_pDC = dc;
        m_bRendered = false;
        CreateRotatedCaret(dc, ViewWindow(), m_ptStart.x, m_ptStart.y, kCaretPenWidth, kCaretLength,
                           EditorAngle::CaretDegrees(m_nAngle), kCaretBlink);
        TellInputMethod(m_ptStart);
    } else if (flags & TF_END) {
        RenderText();
    }
}
