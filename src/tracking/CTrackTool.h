// A reusable modal tracking mode inside one window: Track captures the mouse,
// runs its own message loop and hands every message to overridable hooks.
#pragma once

#include "afxwin.h"

class CDC;
class CWnd;

// Feedback flag words: the low 7 bits carry the mouse key state.
constexpr UINT TF_DRAW = 0x0400;
constexpr UINT TF_BEGIN = 0x0800;
constexpr UINT TF_ERASE = 0x1000;
constexpr UINT TF_MOVE = 0x2000;
constexpr UINT TF_END = 0x4000;

class CTrackTool {
public:
    explicit CTrackTool(CWnd* view);
    virtual ~CTrackTool();

    virtual void Draw(CDC* dc);
    int Track(CDC* dc, UINT keyFlags, int x, int y, bool clip);

protected:
    virtual int OnBeginTrack(UINT keyFlags, int x, int y);
    virtual int OnEndTrack(int result);
    virtual int OnMouseMessage(UINT message, UINT keys, int x, int y);
    virtual int OnKeyMessage(UINT message, UINT wParam, UINT repeat, UINT flags);
    virtual int OnOtherMessage(MSG* msg);
    virtual void DrawFeedback(CDC* dc, UINT flags);

public:
    CPoint m_ptCurrent{0, 0};
    CPoint m_ptPrevious{0, 0};
    CPoint m_ptStart{0, 0};
    CWnd* m_pView = nullptr;
    bool m_bTracking = false;
    bool m_bMoved = false;
    CSize m_sizeTolerance{1, 1};
};
