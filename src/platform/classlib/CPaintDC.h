// BeginPaint/EndPaint around the object's life: the DC is clipped to the
// window's invalid area.
#pragma once

#include "CDC.h"
#include "winuser.h"

class CWnd;

class CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps{};

protected:
    HWND m_hWnd = nullptr;
};
