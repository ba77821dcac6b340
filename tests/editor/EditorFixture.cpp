#include "EditorFixture.h"

#include "GdiSurface.h"

#include <cmath>
#include <numbers>

std::function<void(HWND)> g_onUserMessage;
std::function<void(HWND)> g_onComposition;

namespace {

constexpr WCHAR kClassName[] = u"SlantpadEditorTest";

LRESULT TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_IME_COMPOSITION) {
        // The default procedure posts the result as characters; the marker
        // posted behind them lets a test continue once they have passed.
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
            auto next = std::move(g_onUserMessage);
            g_onUserMessage = nullptr;
            next(hwnd);
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

// Paint messages come for as long as a window is invalid, so they are
// dispatched (and validated by the default procedure) rather than dropped.
void DrainQueue()
{
    g_onUserMessage = nullptr;
    g_onComposition = nullptr;
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
        DispatchMessageW(&msg);
}

void EditorTest::SetUp()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = TestWindowProc;
        wc.lpszClassName = kClassName;
        ASSERT_NE(RegisterClassW(&wc), 0);
        registered = true;
    }
    DrainQueue();
    DestroyAllRotatedCarets();
    g_onUserMessage = nullptr;
    g_onComposition = nullptr;
    m_hwnd = CreateWindowExW(0, kClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 1000, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(m_hwnd, nullptr);
    RECT client{};
    GetClientRect(m_hwnd, &client);
    ASSERT_EQ(client.right - client.left, 1000);
    ASSERT_EQ(client.bottom - client.top, 1000);
    m_view.Attach(m_hwnd);
    m_dc = std::make_unique<CClientDC>(&m_view);
    FillCanvas();
}

void EditorTest::TearDown()
{
    m_dc.reset();
    DestroyAllRotatedCarets();
    g_onUserMessage = nullptr;
    g_onComposition = nullptr;
    m_view.Detach();
    if (m_hwnd && IsWindow(m_hwnd)) {
        KillTimer(m_hwnd, ROTATED_CARET_TIMER_ID);
        DestroyWindow(m_hwnd);
    }
    DrainQueue();
}

void EditorTest::FillCanvas(COLORREF color)
{
    m_dc->SetROP2(R2_COPYPEN);
    m_dc->FillSolidRect(0, 0, 1000, 1000, color);
    PrepareForTracking();
}

void EditorTest::PrepareForTracking()
{
    m_dc->SetROP2(R2_NOTXORPEN);
    m_dc->SetBkColor(RGB(255, 255, 255));
}

void EditorTest::BeginAt(CRotatedTextTool& tool, int x, int y)
{
    tool.m_ptStart = CPoint(x, y);
    tool.DrawFeedback(m_dc.get(), TF_BEGIN | TF_DRAW | MK_LBUTTON);
}

QImage EditorTest::Snapshot() const
{
    return GdiDCImage(m_dc->m_hDC).copy();
}

QImage EditorTest::EveryLine(CRotatedTextTool& tool, POINT start)
{
    FillCanvas();
    const LOGFONTW lf = CRotatedTextTool::EditorFont(tool.m_nAngle);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old = m_dc->SelectObject(&font);
    m_dc->SetBkMode(TRANSPARENT);
    const CSize advance = tool.GetLineAdvance(m_dc.get());
    for (size_t i = 0; i < tool.m_lines.size(); ++i)
        m_dc->TextOut(start.x + int(i) * advance.cx, start.y + int(i) * advance.cy, tool.m_lines[i]);
    m_dc->SelectObject(old);
    return Snapshot();
}

POINT EditorTest::CaretPos() const
{
    const CRotatedCaret* caret = FindRotatedCaret(m_hwnd);
    if (!caret)
        return POINT{INT_MIN, INT_MIN};
    return caret->m_ptPos;
}

void EditorTest::Type(CRotatedTextTool& tool, const std::u16string& text)
{
    for (char16_t unit : text) {
        if (unit == u'\r') {
            tool.NewLine();
            tool.RenderText();
        } else {
            tool.InsertText(CString(WCHAR(unit)));
            tool.RenderText();
        }
    }
}

std::u16string Str(const CString& s)
{
    return std::u16string(s.GetString(), size_t(s.GetLength()));
}

std::vector<std::u16string> Lines(const CRotatedTextTool& tool)
{
    std::vector<std::u16string> out;
    for (const CString& line : tool.m_lines)
        out.push_back(Str(line));
    return out;
}

POINT TurnedPoint(POINT anchor, double u, double v, int angle)
{
    const double a = double(angle) * std::numbers::pi / 180.0;
    return POINT{anchor.x + LONG(std::lround(u * std::cos(a) + v * std::sin(a))),
                 anchor.y + LONG(std::lround(-u * std::sin(a) + v * std::cos(a)))};
}

int PrefixWidth(CDC& dc, const std::u16string& text, int count, int angle)
{
    const LOGFONTW lf = CRotatedTextTool::EditorFont(angle);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc.m_hDC, text.c_str(), count, &size);
    dc.SelectObject(old);
    return size.cx;
}

CRect FullPathFrame(CRotatedTextTool& tool, CDC& dc)
{
    const LOGFONTW lf = CRotatedTextTool::EditorFont(tool.m_nAngle);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    const CSize advance = tool.GetLineAdvance(&dc);
    dc.BeginPath();
    for (size_t i = 0; i < tool.m_lines.size(); ++i) {
        const CString& line = tool.m_lines[i];
        dc.TextOut(tool.m_ptStart.x + int(i) * advance.cx, tool.m_ptStart.y + int(i) * advance.cy,
                   line.GetString(), line.GetLength());
    }
    dc.EndPath();
    CRect r = tool.GetPathBounds(&dc);
    dc.SelectObject(old);
    r.InflateRect(2, 2);
    return r;
}

bool IsDark(QRgb c)
{
    return qRed(c) < 110 && qGreen(c) < 110 && qBlue(c) < 110;
}
