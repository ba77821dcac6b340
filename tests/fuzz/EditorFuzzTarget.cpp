// Feeds random sequences of messages into the rotated text editor while it
// runs the real tracking loop on an offscreen window. The input is a script
// of operations; after every message a hook sees, the editor's line buffer
// and caret are checked against a model of the editing rules.
#include "EditorFuzzTarget.h"

#include "CRotatedTextTool.h"
#include "EditorHarness.h"
#include "RotatedCaretRegistry.h"
#include "UserBridge.h"

#include <QApplication>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QString>
#include <QWidget>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT kMarker = WM_USER + 7;
// Every mouse message clears an off-screen surface the size of the client
// area, so the window's area weighs on every execution. This still holds a
// few lines of text, and text still runs off its edges.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Enough for results that run off the window at any angle; short enough that
// one execution stays in the millisecond range (every later keystroke
// measures the whole line again). Long results have tests of their own.
constexpr size_t kMaxImeUnits = 160;
// Every keystroke measures its whole line again, so a run's cost grows with
// the square of the text it builds: random scripts of a few kilobytes made
// lines of thousands of units and took seconds each. Past this much text the
// script's typing is read but not sent, and its other keys go on (Backspace
// brings the text under it again). Still far more than the window shows.
constexpr size_t kMaxTextUnits = 96;

[[noreturn]] void Fail(const char* what, long a = 0, long b = 0)
{
    std::fprintf(stderr, "editor fuzz: invariant broken: %s (%ld, %ld)\n", what, a, b);
    std::fflush(stderr);
    std::abort();
}

void Require(bool ok, const char* what, long a = 0, long b = 0)
{
    if (!ok)
        Fail(what, a, b);
}

// Reads the script; past its end every read gives zero.
class Script {
public:
    Script(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_pos >= m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t Unit() { return uint16_t(Byte() | (Byte() << 8)); }
    uint32_t Word() { return uint32_t(Unit()) | (uint32_t(Unit()) << 16); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// The editing rules, kept independently of the editor.
struct Model {
    std::vector<std::u16string> lines{u""};
    size_t line = 0;
    size_t column = 0;
    bool imeResult = false;
    size_t units = 0;

    bool Full() const { return units >= kMaxTextUnits; }
    void Insert(const std::u16string& text)
    {
        lines[line].insert(column, text);
        column += text.size();
        units += text.size();
    }
    void Split()
    {
        std::u16string tail = lines[line].substr(column);
        lines[line].erase(column);
        lines.insert(lines.begin() + std::ptrdiff_t(line + 1), tail);
        ++line;
        ++units; // a line costs a measurement as a unit does
        column = 0;
    }
    void Backspace()
    {
        if (column > 0) {
            lines[line].erase(--column, 1);
            --units;
        } else if (line > 0) {
            column = lines[line - 1].size();
            lines[line - 1] += lines[line];
            lines.erase(lines.begin() + std::ptrdiff_t(line));
            --units;
            --line;
        }
    }
    void Delete()
    {
        if (column < lines[line].size()) {
            lines[line].erase(column, 1);
            --units;
        } else if (line + 1 < lines.size()) {
            lines[line] += lines[line + 1];
            lines.erase(lines.begin() + std::ptrdiff_t(line + 1));
            --units;
        }
    }
    void Move(UINT key)
    {
        switch (key) {
        case VK_LEFT:
            if (column > 0)
                --column;
            else if (line > 0)
                column = lines[--line].size();
            break;
        case VK_RIGHT:
            if (column < lines[line].size())
                ++column;
            else if (line + 1 < lines.size())
                ++line, column = 0;
            break;
        case VK_UP:
            if (line > 0)
                column = std::min(column, lines[--line].size());
            break;
        case VK_DOWN:
            if (line + 1 < lines.size())
                column = std::min(column, lines[++line].size());
            break;
        default:
            break;
        }
    }
};

// The context's result string up to its first zero unit; `any` tells whether
// there was a result at all (a result of only zeros still counts).
std::u16string ResultString(HWND hwnd, bool& any)
{
    HIMC context = ImmGetContext(hwnd);
    const LONG size = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
    any = size > 0;
    std::u16string out;
    if (size > 0) {
        std::vector<WCHAR> buffer(size_t(size) / 2 + 1, 0);
        ImmGetCompositionStringW(context, GCS_RESULTSTR, buffer.data(), DWORD(buffer.size() * 2));
        for (WCHAR unit : buffer) {
            if (unit == 0)
                break;
            out.push_back(unit);
        }
    }
    ImmReleaseContext(hwnd, context);
    return out;
}

class FuzzTool;

struct Run {
    Script* script = nullptr;
    FuzzTool* tool = nullptr;
    CDC* dc = nullptr;
    bool clickPending = false;
    POINT click{100, 100};
};

Run* g_run = nullptr;
HWND g_window = nullptr;
HWND g_other = nullptr;
CWnd* g_view = nullptr;
CClientDC* g_dc = nullptr;
EditorWindow* g_editorWindow = nullptr; // kept for the whole process

class FuzzTool : public CRotatedTextTool {
public:
    using CRotatedTextTool::CRotatedTextTool;

    Model model;
    CDC* trackingDC = nullptr;

    void Check() const
    {
        Require(!m_lines.empty(), "the line list is never empty");
        Require(m_nCaretLine >= 0 && size_t(m_nCaretLine) < m_lines.size(), "caret line in range", m_nCaretLine,
                long(m_lines.size()));
        Require(m_nCaretColumn >= 0 && m_nCaretColumn <= m_lines[size_t(m_nCaretLine)].GetLength(),
                "caret column in range", m_nCaretColumn, m_lines[size_t(m_nCaretLine)].GetLength());
        Require(m_bImeResult == 0 || m_bImeResult == 1, "result flag is a truth value", m_bImeResult);
        Require(m_lines.size() == model.lines.size(), "line count as the rules say", long(m_lines.size()),
                long(model.lines.size()));
        for (size_t i = 0; i < m_lines.size(); ++i) {
            const CString& l = m_lines[i];
            Require(l.GetLength() >= 0, "line length", l.GetLength());
            // Compared in place: copying every line after every message made
            // the check cost more than the editing it checks.
            const std::u16string& want = model.lines[i];
            Require(size_t(l.GetLength()) == want.size() &&
                        (want.empty() || std::memcmp(l.GetString(), want.data(), want.size() * sizeof(char16_t)) == 0),
                    "line text as the rules say", long(i));
        }
        Require(size_t(m_nCaretLine) == model.line && size_t(m_nCaretColumn) == model.column,
                "caret as the rules say", m_nCaretLine, long(model.line));
        Require((m_bImeResult != 0) == model.imeResult, "result flag as the rules say", m_bImeResult);
        if (!m_rcSaved.IsRectEmpty())
            Require(m_rcSaved.left >= m_rcBitmap.left && m_rcSaved.top >= m_rcBitmap.top &&
                        m_rcSaved.right <= m_rcBitmap.right && m_rcSaved.bottom <= m_rcBitmap.bottom,
                    "saved pixels lie inside the bitmap");
        if (m_bTracking) {
            Require(m_pDC == trackingDC, "the tool draws into the tracking DC");
            Require(FindRotatedCaret(g_window) != nullptr, "a caret exists while tracking");
        }
    }

    int OnKeyMessage(UINT message, UINT wParam, UINT repeat, UINT flags) override
    {
        if (message == WM_KEYDOWN) {
            model.imeResult = false;
            if (wParam == VK_BACK)
                model.Backspace();
            else if (wParam == VK_DELETE)
                model.Delete();
            else
                model.Move(wParam);
        } else if (message == WM_CHAR && !model.imeResult) {
            if (wParam == 0x0D)
                model.Split();
            else if (wParam >= 0x20 && wParam <= 0x7E)
                model.Insert(std::u16string(1, char16_t(wParam)));
        }
        const int r = CRotatedTextTool::OnKeyMessage(message, wParam, repeat, flags);
        Check();
        return r;
    }

    int OnMouseMessage(UINT message, UINT keys, int x, int y) override
    {
        const int r = CRotatedTextTool::OnMouseMessage(message, keys, x, y);
        Require(r == 0, "the mouse never ends editing", r);
        Check();
        return r;
    }

    int OnOtherMessage(MSG* msg) override
    {
        if (msg->message == WM_IME_COMPOSITION) {
            bool any = false;
            const std::u16string result = ResultString(g_window, any);
            if (!any) {
                model.imeResult = false;
            } else {
                model.Insert(result);
                model.imeResult = true;
            }
        }
        const int r = CRotatedTextTool::OnOtherMessage(msg);
        Check();
        return r;
    }

    void DrawFeedback(CDC* dc, UINT flags) override
    {
        if (flags & TF_BEGIN)
            trackingDC = dc;
        CRotatedTextTool::DrawFeedback(dc, flags);
        Check();
    }

    int OnEndTrack(int result) override
    {
        const int r = CRotatedTextTool::OnEndTrack(result);
        Require(m_pDC == nullptr, "no DC is kept after tracking");
        const CRotatedCaret* caret = FindRotatedCaret(g_window);
        Require(caret == nullptr || caret->m_bHidden, "the caret is stopped after tracking");
        Check();
        return r;
    }
};

void Commit(const std::u16string& units, bool preedit)
{
    QWidget* widget = UserWindowWidget(g_window);
    if (!widget)
        Fail("the window has no widget");
    const QString text = QString::fromUtf16(units.data(), qsizetype(units.size()));
    if (preedit) {
        QInputMethodEvent event(text, {});
        QCoreApplication::sendEvent(widget, &event);
    } else {
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(widget, &event);
    }
}

std::u16string ImeText(Script& s)
{
    size_t length = s.Byte();
    if (length & 0x80)
        length = (length & 0x7F) + 32;
    length = std::min(length, kMaxImeUnits);
    const uint16_t seed = s.Unit();
    std::u16string units;
    units.reserve(length);
    uint32_t state = seed;
    for (size_t i = 0; i < length; ++i) {
        // The first units come from the script, the rest from a generator
        // seeded by it, so short scripts still reach long results.
        if (i < 8 && !s.AtEnd()) {
            units.push_back(char16_t(s.Unit()));
        } else {
            // From the ranges an input method gives and the awkward ones,
            // not from all of them: units of every script made each result
            // load a dozen fallback fonts, which cost more than the editing.
            static const char16_t kRanges[][2] = {{0x4E00, 0x9FFF}, {0x0020, 0x007E}, {0x3000, 0x303F},
                                                  {0xFF00, 0xFFEF}, {0x0300, 0x036F}, {0xD800, 0xDFFF},
                                                  {0x0000, 0x001F}, {0xFFF0, 0xFFFF}};
            state = state * 1103515245u + 12345u;
            const char16_t* range = kRanges[(state >> 8) % (sizeof(kRanges) / sizeof(kRanges[0]))];
            units.push_back(char16_t(range[0] + (state >> 16) % (range[1] - range[0] + 1u)));
        }
    }
    return units;
}

int ChooseAngle(Script& s)
{
    static const int kAngles[] = {INT_MIN, INT_MAX, INT_MIN + 1, INT_MAX - 1, 0, 45, -45, 90, 180, 270, 359,
                                  360, -360, 720, -1, 1};
    const uint8_t pick = s.Byte();
    if (pick < 128)
        return kAngles[pick % (sizeof(kAngles) / sizeof(kAngles[0]))];
    return int(s.Word());
}

// One operation of the script, run while the loop is tracking. It queues what
// it makes; the next marker is queued behind it.
void Step(Run& run)
{
    Script& s = *run.script;
    const uint8_t op = s.Byte();
    const bool full = run.tool->model.Full();
    switch (op % 16) {
    case 0: { // a key of any virtual-key code
        static const UINT kMessages[] = {WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP};
        const UINT message = kMessages[s.Byte() % 5];
        const UINT vk = s.Byte();
        PostMessageW(g_window, message, vk, LPARAM(s.Word()));
        break;
    }
    case 1: // an editing key
    case 2: {
        static const UINT kKeys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_RETURN, VK_BACK, VK_DELETE, 'A', 'Z',
                                     '1', VK_SPACE, VK_HOME, VK_END, VK_TAB};
        PostMessageW(g_window, WM_KEYDOWN, kKeys[s.Byte() % (sizeof(kKeys) / sizeof(kKeys[0]))], 1);
        break;
    }
    case 3: // a character of any UTF-16 unit, lone surrogates included
    case 4: {
        static const UINT kMessages[] = {WM_CHAR, WM_CHAR, WM_CHAR, WM_SYSCHAR, WM_DEADCHAR, WM_UNICHAR};
        const UINT message = kMessages[s.Byte() % 6];
        const UINT unit = s.Unit();
        if (!full)
            PostMessageW(g_window, message, unit, 1);
        break;
    }
    case 5: // printable text, the common case
        for (int n = 1 + s.Byte() % 8; n > 0; --n) {
            const UINT unit = 0x20 + s.Byte() % 0x5F;
            if (!full)
                PostMessageW(g_window, WM_CHAR, unit, 1);
        }
        break;
    case 6: { // an input-method result
        const std::u16string text = ImeText(s);
        if (!full)
            Commit(text, false);
        break;
    }
    case 7: // a pre-edit change, or a composition message with whatever the context holds
        if (s.Byte() & 1)
            Commit(ImeText(s), true);
        else if (const LPARAM which = s.Byte() & 1 ? GCS_RESULTSTR : GCS_COMPSTR; !full || which != GCS_RESULTSTR)
            PostMessageW(g_window, WM_IME_COMPOSITION, 0, which); // a result inserts the context's again
        break;
    case 8: { // a mouse message
        const UINT message = WM_MOUSEMOVE + s.Byte() % (WM_MOUSELAST - WM_MOUSEMOVE + 1);
        const WPARAM keys = s.Byte();
        PostMessageW(g_window, message, keys, LPARAM(s.Word()));
        break;
    }
    case 9: // a blink of the caret's timer, or a made-up timer message
        if (s.Byte() & 1)
            PostMessageW(g_window, WM_TIMER, ROTATED_CARET_TIMER_ID,
                         LPARAM(reinterpret_cast<intptr_t>(&RotatedCaretTimerProc)));
        else
            PostMessageW(g_window, WM_TIMER, s.Unit(), LPARAM(s.Word()));
        break;
    case 10: // the capture goes elsewhere
        if (s.Byte() & 1)
            ReleaseCapture();
        else
            SetCapture(g_other);
        break;
    case 11:
        PostMessageW(g_window, WM_CANCELMODE, 0, 0);
        break;
    case 12:
        run.tool->SetAngle(ChooseAngle(s));
        break;
    case 13: { // a new click: this tracking ends and another starts there
        // One window's width and height of room on every side.
        const int x = int(s.Unit() % (4 * kWidth)) - kWidth;
        const int y = int(s.Unit() % (4 * kHeight)) - kHeight;
        run.click = POINT{x, y};
        run.clickPending = true;
        PostMessageW(g_window, WM_KEYDOWN, VK_ESCAPE, 1);
        break;
    }
    case 14: // the window needs painting
        InvalidateRect(g_window, nullptr, FALSE);
        break;
    default: // something unrelated to the editor
        PostMessageW(g_window, WM_USER + 100 + s.Byte(), s.Byte(), 0);
        break;
    }
}

LRESULT FuzzWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kMarker) {
        Run* run = g_run;
        if (!run || !run->tool || !run->tool->m_bTracking)
            return 0;
        if (run->script->AtEnd()) {
            PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
            return 0;
        }
        Step(*run);
        PostMessageW(hwnd, kMarker, 0, 0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

void EditorFuzzSetUp()
{
    if (g_window)
        return;
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "editor_fuzz";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    // The offscreen platform warns at every capture; the noise would drown a
    // real report and slow every execution.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            std::abort();
        }
    });
    g_editorWindow = new EditorWindow;
    if (!g_editorWindow->Open(kWidth, kHeight, FuzzWindowProc))
        Fail("cannot create the window");
    g_other = CreateTestWindow(50, 50, FuzzWindowProc);
    if (!g_other)
        Fail("cannot create the other window");
    g_window = g_editorWindow->m_hwnd;
    g_view = &g_editorWindow->m_view;
    g_dc = g_editorWindow->m_dc.get();
}

void EditorFuzzRun(const uint8_t* data, size_t size)
{
    EditorFuzzSetUp();
    queuepump::Drain(kScriptedQueue);
    g_editorWindow->FillClient();

    Script script(data, size);
    auto tool = std::make_unique<FuzzTool>(g_view);
    Run run;
    run.script = &script;
    run.tool = tool.get();
    run.dc = g_dc;
    g_run = &run;
    tool->Check();

    // Every tracking takes at least one operation, so this ends.
    POINT at{100, 100};
    while (!script.AtEnd()) {
        if (GetCapture())
            ReleaseCapture();
        queuepump::Drain(kScriptedQueue);
        PostMessageW(g_window, kMarker, 0, 0);
        bool destroyed = false;
        const int result = tool->Track(g_dc, MK_LBUTTON, at.x, at.y, false, &destroyed);
        Require(!destroyed, "the tool outlives its tracking");
        Require(result == -1 || result == -2, "editing ends only by Esc or by losing the mouse", result);
        Require(!tool->m_bTracking, "tracking is over");
        Require(tool->m_ptStart.x == at.x && tool->m_ptStart.y == at.y, "the anchor is the click point");
        tool->Check();
        if (run.clickPending) {
            at = run.click;
            run.clickPending = false;
        }
    }
    // A repaint draws the text without the frame, at whatever angle it has.
    tool->Draw(g_dc);
    tool->Check();

    g_run = nullptr;
    tool.reset();
    Require(FindRotatedCaret(g_window) == nullptr, "the tool takes its carets with it");
    KillTimer(g_window, ROTATED_CARET_TIMER_ID);
    if (GetCapture())
        ReleaseCapture();
    queuepump::Drain(kScriptedQueue);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EditorFuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EditorFuzzRun(data, size);
    return 0;
}
