// A window's own scroll bar: a QScrollBar whose user actions become
// WM_HSCROLL / WM_VSCROLL messages; the window decides where it goes.
#pragma once

#include "winuser.h"

#include <QScrollBar>

class UserScrollBar : public QScrollBar {
public:
    UserScrollBar(HWND hwnd, int bar, QWidget* parent);

    // Shows the range, page and position the window set.
    void sync(int nMin, int nMax, UINT nPage, int nPos);

    QPaintEngine* paintEngine() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void sliderChange(SliderChange change) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void onAction(int action);
    void post(WORD code, int pos = 0);

    HWND m_hwnd;
    int m_bar; // SB_HORZ or SB_VERT
    bool m_syncing = false;
    bool m_acted = false;
    // Inside a window that paints on screen, the bar does so too: in Qt's
    // backing store its pixels alone would be written into a page of every
    // row of the window.
    bool m_onScreen = false;
    // Something may look otherwise since it was last put on screen.
    bool m_changed = true;
};
