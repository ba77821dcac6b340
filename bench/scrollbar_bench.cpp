// Repainting a window's tall scroll bar whole, as a resize step does, against
// a plain Qt scroll bar of the same size and state. Process CPU time counts
// the work Qt's raster engine hands to its thread pool.
#include "UserBridge.h"
#include "windows.h"

#include <QImage>
#include <QScrollBar>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kHeight = 1100;

LRESULT Plain(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A shown window whose vertical bar is kHeight pixels tall, with a slider.
struct BarWindow {
    BarWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = u"ScrollBarBench";
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, u"ScrollBarBench", u"bench", WS_OVERLAPPEDWINDOW | WS_VSCROLL, 0, 0, 300, kHeight,
                               nullptr, nullptr, nullptr, nullptr);
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 1999, 600, 300, 0};
        SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
        ShowWindow(hwnd, SW_SHOW);
        for (QScrollBar* b : UserWindowWidget(hwnd)->findChildren<QScrollBar*>())
            if (b->orientation() == Qt::Vertical)
                bar = b;
    }
    ~BarWindow() { DestroyWindow(hwnd); }
    HWND hwnd = nullptr;
    QScrollBar* bar = nullptr;
};

void Repaint(benchmark::State& state, QScrollBar* bar)
{
    if (!bar) {
        state.SkipWithError("no scroll bar");
        return;
    }
    QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        bar->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_WindowScrollBarRepaint(benchmark::State& state)
{
    BarWindow window;
    Repaint(state, window.bar);
}
BENCHMARK(BM_WindowScrollBarRepaint)->MeasureProcessCPUTime()->UseRealTime();

void BM_QtScrollBarRepaint(benchmark::State& state)
{
    BarWindow window; // the same size and state, in a bar of Qt's own
    QScrollBar plain(Qt::Vertical);
    plain.setRange(window.bar->minimum(), window.bar->maximum());
    plain.setPageStep(window.bar->pageStep());
    plain.setValue(window.bar->value());
    plain.resize(window.bar->size());
    Repaint(state, &plain);
}
BENCHMARK(BM_QtScrollBarRepaint)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
