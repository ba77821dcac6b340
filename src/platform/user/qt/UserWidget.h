// The Qt widget that shows a window: its paint event copies the window's
// surface to the screen; its input events become messages posted to the
// window; it lays out the window's scroll bars around the client area.
#pragma once

#include "winuser.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

class UserCompositionWindow;

class UserWidget : public QWidget {
public:
    UserWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags);

    HWND hwnd() const { return m_hwnd; }
    // On X11 a child window can be a native window of its own whose pixels
    // the surface puts there directly: Qt then neither copies them into its
    // backing store nor repaints them when the window grows.
    void paintOnScreen();
    bool paintsOnScreen() const { return m_onScreen; }
    QPaintEngine* paintEngine() const override;
    // The client area changed size, or the scroll bars moved.
    void clientSized();
    // These units of the surface went to the X window's mirror as they are
    // now; only what the mirror lacks need go there for Qt's paint.
    void shownOnX(const QRegion& units);
    const QRegion& onX() const { return m_onX; }
    // The mirror moved the pixels of `to`; of them it now holds `moved`.
    void scrolledOnX(const QRect& to, const QRegion& moved);
    // These units could not go to the mirror as they are now.
    void lostOnX(const QRegion& units) { m_onX -= units; }
    // The mirror was made anew: it holds only this much of what it held.
    void mirrorKept(const QSize& units);
    // Places the scroll bars for the current size.
    void layoutScrollBars();
    // The candidate-window rectangle changed.
    void candidateMoved();
    // The pop-up that shows the pre-edit; null while nothing is composed.
    UserCompositionWindow* compositionWindow() const;
    // The input method left: a pre-edit it leaves behind is dropped, as one it
    // cancelled would be.
    void inputMethodGone();
    // Mouse or wheel input that happened elsewhere while this window holds
    // the capture, already in this widget's coordinates.
    void takeRouted(QEvent* e);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void postMouse(UINT message, const QMouseEvent* e, WORD high = 0);
    void postButton(const QMouseEvent* e, int kind); // 0 down, 1 up, 2 double
    // The rectangle the input method is told to keep clear, in widget
    // coordinates: the program's own, grown by the composition window.
    QRect candidateRect(bool withComposition) const;
    // candidateRect as the input method in use reads it (see inputMethodQuery).
    QRect reportedCandidateRect() const;
    void showComposition(const QInputMethodEvent* e);
    void hideComposition();
    void paintOffScreen();
    void keepOnX();
    // Where the window's child widgets lie.
    QRegion childrenArea() const;
    // Hides the window and ends a composition that is open, without result.
    void dropComposition();

    HWND m_hwnd;
    bool m_composing = false;
    bool m_onScreen = false;
    // What the X window's mirror holds of the surface, while it paints on
    // screen.
    QRegion m_onX;
    QPointer<UserCompositionWindow> m_compositionWindow;
};
