// One caret blink, one feedback surface, and one mouse step of the tracking
// loop with rubber-band feedback, on a window surface.
#include "CFeedbackDC.h"
#include "CRotatedCaret.h"
#include "CTrackTool.h"
#include "EditorHarness.h"
#include "RotatedCaretRegistry.h"
#include "afxwin.h"

#include <benchmark/benchmark.h>

namespace {

// A client DC of a window, as the view gives tracking.
struct Surface : EditorWindow {
    Surface(int width, int height)
    {
        Open(width, height, DefWindowProcW, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        FillClient();
        queuepump::Drain(kScriptedQueue);
    }
    CDC& dc() { return *m_dc; }
};

void BM_CaretBlink(benchmark::State& state)
{
    Surface s(800, 600);
    s.dc().SetROP2(R2_NOTXORPEN);
    CRotatedCaret* caret = CreateRotatedCaret(&s.dc(), s.m_hwnd, 300, 200, 3, 16, 90 - int(state.range(0)), 600);
    for (auto _ : state)
        caret->ToggleRotatedCaret();
    caret->StopRotatedCaret(s.m_hwnd);
    DestroyAllRotatedCarets();
}
BENCHMARK(BM_CaretBlink)->Arg(0)->Arg(45);

// One surface over the whole client area: construct, erase and draw a
// rectangle, combine into the window.
void BM_FeedbackSurface(benchmark::State& state)
{
    const int side = int(state.range(0));
    Surface s(side, side);
    s.dc().SetBkColor(RGB(255, 255, 255));
    int x = 10;
    for (auto _ : state) {
        CFeedbackDC surface(&s.dc(), TRACK_FEEDBACK_ROP);
        surface.SetROP2(R2_NOTXORPEN);
        surface.Rectangle(10, 10, x, side / 2);
        x = x >= side - 10 ? 20 : x + 1;
        surface.Rectangle(10, 10, x, side / 2);
    }
}
BENCHMARK(BM_FeedbackSurface)->Arg(400)->Arg(1000);

class RubberBand : public CTrackTool {
public:
    using CTrackTool::CTrackTool;

protected:
    void DrawFeedback(CDC* dc, UINT) override
    {
        if (dc)
            dc->Rectangle(m_ptStart.x, m_ptStart.y, m_ptCurrent.x, m_ptCurrent.y);
    }
};

// Per iteration: one tracking with one mouse move (surface, erase, draw,
// transfer) ended by Esc.
void BM_TrackMouseStep(benchmark::State& state)
{
    Surface s(800, 600);
    RubberBand tool(&s.m_view);
    int x = 100;
    for (auto _ : state) {
        ::PostMessageW(s.m_hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(x), WORD(300)));
        ::PostMessageW(s.m_hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
        benchmark::DoNotOptimize(tool.Track(&s.dc(), MK_LBUTTON, 50, 50, false));
        x = x >= 700 ? 100 : x + 3;
    }
}
BENCHMARK(BM_TrackMouseStep);

} // namespace
