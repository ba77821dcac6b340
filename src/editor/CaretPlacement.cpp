// Where the caret's line and column stand on the screen, and the input
// method told where its candidate window belongs.
#include "CRotatedTextTool.h"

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

    if (CRotatedCaret* caret = FindRotatedCaret(ViewWindow()))
        caret->MoveRotatedCaret(point.x, point.y);
    TellInputMethod(point);
}

// An input method opens its candidate window next to the caret's far end,
// that is on the side of the next line, clear of the text being typed.
void CRotatedTextTool::TellInputMethod(POINT caretPoint)
{
    const HWND window = ViewWindow();
    if (!window || !m_pDC)
        return;
    const POINT along = RotatedVector(POINT{kCaretLength, 0}, REAL(EditorAngle::CaretDegrees(m_nAngle)));
    POINT end{ClampToInt(int64_t(caretPoint.x) + along.x), ClampToInt(int64_t(caretPoint.y) + along.y)};
    m_pDC->LPtoDP(&end, 1);

    HIMC context = ImmGetContext(window);
    if (!context)
        return;
    CANDIDATEFORM form{};
    form.dwIndex = 0;
    form.dwStyle = CFS_EXCLUDE;
    form.ptCurrentPos = end;
    form.rcArea = RECT{ClampToInt(int64_t(end.x) - 1), ClampToInt(int64_t(end.y) - 1),
                       ClampToInt(int64_t(end.x) + 1), ClampToInt(int64_t(end.y) + 1)};
    ImmSetCandidateWindow(context, &form);
    ImmReleaseContext(window, context);
}
