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
    // The text as screen readers read it: the lines joined by "\n", and
    // the caret as an offset into that.
    LRESULT OnGetTextLength(WPARAM, LPARAM);
    LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetSel(WPARAM wParam, LPARAM lParam);

    CAngleDlg m_dlgAngle;
    CRotatedTextTool* m_pTool = nullptr;

    DECLARE_MESSAGE_MAP()
};
