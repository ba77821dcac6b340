// One caret blink, one feedback surface, and one mouse step of the tracking
// loop with rubber-band feedback, on a window surface.
#include "CFeedbackDC.h"
#include "CRotatedCaret.h"
#include "CTrackTool.h"
#include "RotatedCaretRegistry.h"
#include "afxwin.h"

#include <benchmark/benchmark.h>

namespace {

LRESULT BenchWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakeWindow(int width, int height)
{
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = BenchWndProc;
        wc.lpszClassName = u"SlantpadCaretTrackingBench";
        return ::RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return ::CreateWindowExW(0, u"SlantpadCaretTrackingBench", u"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
}

void Drain()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&msg);
}

// A client DC of a window, as the view gives tracking.
struct Surface {
    HWND hwnd;
    CDC dc;
    Surface(int width, int height) : hwnd(MakeWindow(width, height))
    {
        dc.Attach(::GetDC(hwnd));
        dc.FillSolidRect(0, 0, width, height, RGB(192, 192, 192));
        Drain();
    }
    ~Surface()
    {
        ::ReleaseDC(hwnd, dc.Detach());
        ::DestroyWindow(hwnd);
        Drain();
    }
};

void BM_CaretBlink(benchmark::State& state)
{
    Surface s(800, 600);
    s.dc.SetROP2(R2_NOTXORPEN);
    CRotatedCaret* caret = CreateRotatedCaret(&s.dc, s.hwnd, 300, 200, 3, 16, 90 - int(state.range(0)), 600);
    for (auto _ : state)
        caret->ToggleRotatedCaret();
    caret->StopRotatedCaret(s.hwnd);
    DestroyAllRotatedCarets();
}
BENCHMARK(BM_CaretBlink)->Arg(0)->Arg(45);

// One surface over the whole client area: construct, erase and draw a
// rectangle, combine into the window.
void BM_FeedbackSurface(benchmark::State& state)
{
    const int side = int(state.range(0));
    Surface s(side, side);
    s.dc.SetBkColor(RGB(255, 255, 255));
    int x = 10;
    for (auto _ : state) {
        CFeedbackDC surface(&s.dc, TRACK_FEEDBACK_ROP);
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
    CWnd view;
    view.Attach(s.hwnd);
    RubberBand tool(&view);
    int x = 100;
    for (auto _ : state) {
        ::PostMessageW(s.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(x), WORD(300)));
        ::PostMessageW(s.hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
        benchmark::DoNotOptimize(tool.Track(&s.dc, MK_LBUTTON, 50, 50, false));
        x = x >= 700 ? 100 : x + 3;
    }
    view.Detach();
}
BENCHMARK(BM_TrackMouseStep);

} // namespace
