// Where the caret's line and column stand on the screen, and the input
// method told where its candidate window belongs.
#include "CRotatedTextTool.h"

#include "CandidateArea.h"
#include "EditorAngle.h"
#include "EditorStep.h"
#include "RotatedCaretRegistry.h"
#include "Rotation.h"

using namespace EditorStep;

void CRotatedTextTool::PlaceCaret()
{
    CDC* dc = m_pDC;
    if (!dc || m_nCaretLine < 0 || size_t(m_nCaretLine) >= m_lines.size())
        return;
    SelectedFont font(dc, m_nAngle);

    CSize height(0, kLineHeight);
    dc->DPtoLP(&height);
    const CString& line = m_lines[size_t(m_nCaretLine)];
    int width = 0;
    if (m_nCaretColumn > 0)
        width = dc->GetTextExtent(line.GetString(), std::min(m_nCaretColumn, line.GetLength())).cx;

    const POINT unturned{ClampToInt(int64_t(m_ptStart.x) + width),
                         ClampToInt(int64_t(m_ptStart.y) + int64_t(m_nCaretLine) * height.cy)};
    const POINT point = RotatedAbout(unturned, m_ptStart, EditorAngle::MatrixDegrees(m_nAngle));

    const HWND window = ViewWindow();
    if (CRotatedCaret* caret = FindRotatedCaret(window))
        caret->MoveRotatedCaret(point.x, point.y);
    TellInputMethod(point);
    // Every edit ends here: screen readers hear of the text and the caret.
    ::NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
    ::NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, window, OBJID_CARET, CHILDID_SELF);
}

// An input method opens its windows next to the caret's far end, on the side
// of the next line, and keeps them off the line being typed; the composition
// window shows upright in the editor's font.
void CRotatedTextTool::TellInputMethod(POINT caretPoint)
{
    const HWND window = ViewWindow();
    if (!window || !m_pDC)
        return;
    const POINT along = RotatedVector(POINT{kCaretLength, 0}, REAL(EditorAngle::CaretDegrees(m_nAngle)));
    POINT end{ClampToInt(int64_t(caretPoint.x) + along.x), ClampToInt(int64_t(caretPoint.y) + along.y)};
    POINT line[4];
    CurrentLineBox(line);
    m_pDC->LPtoDP(&end, 1);
    m_pDC->LPtoDP(line, 4);

    HIMC context = ImmGetContext(window);
    if (!context)
        return;
    const LOGFONTW font = EditorFont(0);
    ImmSetCompositionFontW(context, &font);
    CANDIDATEFORM form{};
    form.dwIndex = 0;
    form.dwStyle = CFS_EXCLUDE;
    form.ptCurrentPos = end;
    form.rcArea = CandidateExcludeArea(line, end);
    ImmSetCandidateWindow(context, &form);
    ImmReleaseContext(window, context);
}

// The caret line's cells, turned as the text is and grown by the frame's
// margin for ink beyond them, in logical units.
void CRotatedTextTool::CurrentLineBox(POINT (&corners)[4])
{
    CSize height(0, kLineHeight);
    m_pDC->DPtoLP(&height);
    int width = 0;
    if (m_nCaretLine >= 0 && size_t(m_nCaretLine) < m_lines.size()) {
        const CString& text = m_lines[size_t(m_nCaretLine)];
        if (text.GetLength() > 0) {
            SelectedFont font(m_pDC, m_nAngle);
            width = m_pDC->GetTextExtent(text.GetString(), text.GetLength()).cx;
        }
    }
    const int64_t top = int64_t(std::max(m_nCaretLine, 0)) * height.cy - kFrameMargin;
    const int64_t bottom = top + height.cy + 2 * kFrameMargin;
    const int64_t left = -kFrameMargin, right = int64_t(width) + kFrameMargin;
    const int64_t u[4] = {left, right, right, left};
    const int64_t v[4] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; ++i) {
        const POINT unturned{ClampToInt(m_ptStart.x + u[i]), ClampToInt(m_ptStart.y + v[i])};
        corners[i] = RotatedAbout(unturned, m_ptStart, EditorAngle::MatrixDegrees(m_nAngle));
    }
}
