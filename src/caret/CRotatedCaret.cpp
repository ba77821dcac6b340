/*
 * Blinks a slanted line by stroking it repeatedly in the DC's raster mode. Each toggle flips
 * m_bHidden and strokes once, so moving or stopping a shown caret toggles it first, while the old
 * position is still stored.
 */
#include "CRotatedCaret.h"

#include "RotatedCaretRegistry.h"
#include "Rotation.h"

int CRotatedCaret::StartRotatedCaret(CDC* dc, int x, int y, HWND window, int penWidth, int length,
                                     int angle, UINT elapse)
{
    if (!::IsWindow(window))
        return 0;
    // Nothing is drawn here: a hidden caret appears at the first timer tick.
    m_pDC = dc;
    m_ptPos.x = x;
    m_ptPos.y = y;
    m_nPenWidth = penWidth;
    m_nLength = length;
    m_nAngle = angle;
    ::SetTimer(window, ROTATED_CARET_TIMER_ID, elapse, RotatedCaretTimerProc);
    return 1;
}

void CRotatedCaret::ToggleRotatedCaret()
{
    m_bHidden = m_bHidden ? 0 : 1;
    // A caret started without a DC still blinks, it just has nowhere to draw.
    if (m_pDC == nullptr)
        return;
    DrawRotatedCaret(m_pDC);
}

void CRotatedCaret::DrawRotatedCaret(CDC* dc) const
{
    // The pen width is in device units and converted; m_nLength is used as logical units.
    CSize width(m_nPenWidth, 0);
    dc->DPtoLP(&width);

    LOGBRUSH brush{BS_SOLID, RGB(0, 0, 0), 0};
    CPen pen;
    pen.CreatePen(int(PS_GEOMETRIC | PS_ENDCAP_SQUARE), width.cx, &brush);
    CPen* oldPen = dc->SelectObject(&pen);

    dc->MoveTo(m_ptPos);

    // Length 20 at 90 degrees gives (0, 20), straight down.
    const POINT vector = RotatedVector(POINT{m_nLength, 0}, REAL(m_nAngle));
    dc->LineTo(m_ptPos.x + vector.x, m_ptPos.y + vector.y);
    dc->SelectObject(oldPen);
}

void CRotatedCaret::MoveRotatedCaret(int x, int y)
{
    if (!m_bHidden)
        ToggleRotatedCaret();
    // The moved caret stays hidden until the next tick.
    m_ptPos.x = x;
    m_ptPos.y = y;
}

void CRotatedCaret::StopRotatedCaret(HWND window)
{
    if (!::IsWindow(window))
        return;
    if (!m_bHidden)
        ToggleRotatedCaret();
    ::KillTimer(window, ROTATED_CARET_TIMER_ID);
}
