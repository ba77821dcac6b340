/*
 * Puts a real window under the editor and lets a test script it through the message queue. A test
 * stores a continuation in g_onUserMessage and posts WM_USER; the procedure runs it once, and the
 * continuation may store its successor. Open makes the window before it attaches the view and
 * takes the DC, and Close undoes these in reverse, ending with a drain that runs no script.
 */
#include "EditorHarness.h"

#include "RotatedCaretRegistry.h"

#include <map>
#include <string>

std::function<void(HWND)> g_onUserMessage;
std::function<void(HWND)> g_onComposition;

LRESULT ScriptedWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_IME_COMPOSITION) {
        const LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
        PostMessageW(hwnd, WM_USER, 0, 0);
        if (g_onComposition) {
            auto run = std::move(g_onComposition);
            g_onComposition = nullptr;
            run(hwnd);
        }
        return r;
    }
    if (message == WM_USER) {
        if (g_onUserMessage) {
            // Emptied before the call, because the continuation may set g_onUserMessage again for
            // the next step; clearing it afterwards would lose that step.
            auto next = std::move(g_onUserMessage);
            g_onUserMessage = nullptr;
            next(hwnd);
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

namespace {

// One window class per procedure, registered on first use.
LPCWSTR ClassFor(WNDPROC proc)
{
    static std::map<WNDPROC, std::u16string> classes;
    auto found = classes.find(proc);
    if (found != classes.end())
        return found->second.c_str();
    // The map's size picks the suffix: the first procedure gets 'A', the second 'B'. A failed
    // registration adds no entry, so its letter is tried again.
    std::u16string name = u"SlantpadTestWindow" + std::u16string(1, char16_t(u'A' + classes.size()));
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name.c_str();
    if (!RegisterClassW(&wc))
        return nullptr;
    // Map nodes stay put when others are added, so the returned pointer remains valid.
    return classes.emplace(proc, std::move(name)).first->second.c_str();
}

} // namespace

HWND CreateTestWindow(int width, int height, WNDPROC proc, DWORD style)
{
    LPCWSTR name = ClassFor(proc);
    if (!name)
        return nullptr;
    return CreateWindowExW(0, name, u"", style, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
}

void DrainQueue()
{
    g_onUserMessage = nullptr;
    g_onComposition = nullptr;
    queuepump::Drain(kScriptedQueue);
}

bool EditorWindow::Open(int width, int height, WNDPROC proc, DWORD style)
{
    m_hwnd = CreateTestWindow(width, height, proc, style);
    if (!m_hwnd)
        return false;
    m_nWidth = width;
    m_nHeight = height;
    m_view.Attach(m_hwnd);
    m_dc = std::make_unique<CClientDC>(&m_view);
    return true;
}

void EditorWindow::Close()
{
    m_dc.reset();
    DestroyAllRotatedCarets();
    g_onUserMessage = nullptr;
    g_onComposition = nullptr;
    if (m_view.m_hWnd)
        m_view.Detach();
    if (m_hwnd && IsWindow(m_hwnd)) {
        KillTimer(m_hwnd, ROTATED_CARET_TIMER_ID);
        DestroyWindow(m_hwnd);
    }
    // Lets the destructor call Close again after an explicit one.
    m_hwnd = nullptr;
    DrainQueue();
}

void EditorWindow::FillClient(COLORREF color)
{
    m_dc->SetROP2(R2_COPYPEN);
    m_dc->FillSolidRect(0, 0, m_nWidth, m_nHeight, color);
}

void EditorWindow::PrepareForTracking()
{
    m_dc->SetROP2(R2_NOTXORPEN);
    m_dc->SetBkColor(RGB(255, 255, 255));
}
