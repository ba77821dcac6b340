// The client area of a window as a DC, for as long as the object lives.
#pragma once

#include "CDC.h"

class CWnd;

class CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* wnd); // null: the screen
    ~CClientDC() override;

protected:
    HWND m_hWnd = nullptr;
};
