#include "CPaintDC.h"

#include "CWnd.h"

IMPLEMENT_DYNAMIC(CPaintDC, CDC)

CPaintDC::CPaintDC(CWnd* wnd)
    : m_hWnd(wnd ? wnd->GetSafeHwnd() : nullptr)
{
    if (HDC hdc = ::BeginPaint(m_hWnd, &m_ps))
        Attach(hdc);
}

CPaintDC::~CPaintDC()
{
    // Unbind before EndPaint releases the handle, so no map keeps a dead DC.
    Detach();
    if (m_hWnd)
        ::EndPaint(m_hWnd, &m_ps);
}
