// A view over a document larger than its window: scroll bars where the
// window is smaller than the document, scrolling by the bars, the wheel and
// the page and line sizes, and DCs prepared so that logical coordinates are
// document coordinates.
#pragma once

#include "CView.h"

class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    // Asks for the default page size (a tenth of the total) or line size (a
    // tenth of the page).
    static const SIZE sizeDefault;

    CScrollView();

    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                        const SIZE& sizeLine = sizeDefault);
    CSize GetTotalSize() const { return m_totalLog; } // logical units
    CPoint GetScrollPosition() const;                  // logical units
    CPoint GetDeviceScrollPosition() const { return m_ptDevPos; }
    void GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const;
    // Scrolls so that a logical point is at the top-left, as far as the bars go.
    void ScrollToPosition(POINT pt);

    // Sets the mapping mode and, on screen, the viewport origin to minus the
    // scroll position.
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // Scrolls by a device offset, clamped to the bars; FALSE when nothing moved.
    virtual BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE);

    // Message handlers.
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnMouseWheel(UINT flags, short zDelta, CPoint point);
    LRESULT OnHScrollMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnVScrollMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseHWheelMessage(WPARAM wParam, LPARAM lParam);

protected:
    // Shows the bars the client needs, sets their ranges and keeps the
    // position inside them.
    void UpdateBars();
    void ScrollToDevicePosition(POINT ptDev);
    void OnScrollCode(int bar, UINT code);
    // Scrolls along one bar by whole wheel notches, keeping partial ones.
    void ScrollByWheel(int bar, int delta);

    int m_nMapMode = 0;
    CSize m_totalLog;
    CSize m_totalDev;
    CSize m_pageDev;
    CSize m_lineDev;
    CPoint m_ptDevPos;
    bool m_bHorzBar = false;
    bool m_bVertBar = false;
    bool m_bInsideUpdate = false;
    int m_nWheelRest[2] = {0, 0};

    DECLARE_MESSAGE_MAP()
};
