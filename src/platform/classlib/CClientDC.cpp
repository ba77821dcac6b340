#include "CClientDC.h"

#include "CWnd.h"
#include "winuser.h"

IMPLEMENT_DYNAMIC(CClientDC, CDC)

CClientDC::CClientDC(CWnd* wnd)
    : m_hWnd(wnd ? wnd->GetSafeHwnd() : nullptr)
{
    // A dead window gives no DC; the object then draws nothing.
    if (HDC hdc = ::GetDC(m_hWnd))
        Attach(hdc);
}

CClientDC::~CClientDC()
{
    if (HDC hdc = Detach())
        ::ReleaseDC(m_hWnd, hdc);
}
