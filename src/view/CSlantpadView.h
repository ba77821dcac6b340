// The canvas: a scroll view over 1000 x 1000 logical units painted silver,
// where a left click starts editing the rotated text.
#pragma once

#include "CAngleDlg.h"
#include "CScrollView.h"
#include "afxwin.h"

class CRotatedTextTool;
class CDocument;

class CSlantpadView : public CScrollView {
    DECLARE_DYNCREATE(CSlantpadView)
public:
    CSlantpadView();
    ~CSlantpadView() override;

    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;

    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnSettingsAngle();
    void OnSettingsFont();

    CAngleDlg m_dlgAngle;
    CRotatedTextTool* m_pTool = nullptr;

    DECLARE_MESSAGE_MAP()
};
