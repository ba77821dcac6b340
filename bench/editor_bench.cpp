// The editor's cost per keystroke on a 1000 x 1000 window, against a
// QPlainTextEdit of the same size, text and font that takes one typed
// character and repaints its viewport.
#include "CRotatedTextTool.h"
#include "EditorHarness.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr int kColumns = 60;

std::u16string LineText(int i)
{
    std::u16string line;
    const char16_t* words = u"The quick brown fox jumps over the lazy dog 0123456789 ";
    const std::u16string w(words);
    for (int k = 0; int(line.size()) < kColumns; ++k)
        line += w[size_t((k + i * 7) % int(w.size()))];
    return line;
}

// Lines as the key-to-pixel probe types them: 40 characters, a space after
// every fifth.
std::u16string ProbeLineText(int i)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::u16string line;
    for (int c = 0; c < 40; ++c)
        line += c % 6 == 5 ? u' ' : char16_t(alphabet[(i * 7 + c) % int(sizeof alphabet - 1)]);
    return line;
}

// A window, its client DC prepared as tracking prepares it, and a tool with
// `lines` lines of 60 characters at 45 degrees, the caret in the middle.
class Editing {
public:
    explicit Editing(int lines, std::u16string (*text)(int) = LineText, CPoint start = CPoint(60, 520))
    {
        m_window.Open(1000, 1000, DefWindowProcW);
        m_window.FillClient();
        m_window.PrepareForTracking();
        m_tool = std::make_unique<CRotatedTextTool>(&m_window.m_view);
        for (int i = 0; i < lines; ++i) {
            if (i > 0)
                m_tool->NewLine();
            const std::u16string line = text(i);
            m_tool->InsertText(CString(line.c_str(), int(line.size())));
        }
        m_tool->m_ptStart = start;
        m_tool->DrawFeedback(m_window.m_dc.get(), TF_BEGIN | TF_DRAW | MK_LBUTTON);
        m_tool->m_nCaretLine = lines / 2;
        m_tool->m_nCaretColumn = kColumns / 2;
        m_tool->RenderText();
    }
    ~Editing()
    {
        m_tool->OnEndTrack(-1);
        m_tool.reset();
        m_window.Close();
    }
    CRotatedTextTool& tool() { return *m_tool; }

private:
    EditorWindow m_window;
    std::unique_ptr<CRotatedTextTool> m_tool;
};

// A character and Backspace in turn at the caret: every key changes the text.
void TypeAndDeleteInTurn(benchmark::State& state, CRotatedTextTool& tool, WPARAM character)
{
    bool type = true;
    for (auto _ : state) {
        if (type)
            tool.OnKeyMessage(WM_CHAR, character, 1, 0);
        else
            tool.OnKeyMessage(WM_KEYDOWN, VK_BACK, 1, 0);
        type = !type;
    }
}

void BM_TypedCharacter(benchmark::State& state)
{
    Editing editing(int(state.range(0)));
    CRotatedTextTool& tool = editing.tool();
    for (auto _ : state) {
        tool.OnKeyMessage(WM_CHAR, 'x', 1, 0);
        state.PauseTiming();
        // Back to 60 units, rendered, so that the next keystroke has a change
        // to draw: unrendered, the text would equal what is on screen.
        tool.DeleteChar(TRUE);
        tool.RenderText();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TypedCharacter)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
// Lines out of sight cost nothing: no more than at 100 lines.
BENCHMARK(BM_TypedCharacter)->Name("BM_TypedAmongManyLines")->Arg(100000)->Unit(benchmark::kMicrosecond);

// One line of a mebibyte (an input method's huge result), the caret at its
// end: a keystroke should stay well under a tenth of a second.
std::u16string MegabyteLine(int)
{
    std::u16string text;
    for (size_t i = 0; text.size() < (1u << 19); ++i)
        text.push_back(i % 11 == 10 ? u' ' : char16_t(0x4E00 + i % 0x5000));
    return text;
}

void BM_TypedAfterMegabyteLine(benchmark::State& state)
{
    Editing editing(1, MegabyteLine, CPoint(100, 600));
    CRotatedTextTool& tool = editing.tool();
    tool.m_nCaretLine = 0;
    tool.m_nCaretColumn = tool.m_lines[0].GetLength();
    TypeAndDeleteInTurn(state, tool, 'x');
}
BENCHMARK(BM_TypedAfterMegabyteLine)->Unit(benchmark::kMillisecond);

// What the key-to-pixel probe does: 'a' and Backspace in turn at the end of
// line 20 (or the last), where each key moves the frame's right edge.
void BM_TypedAtLineEnd(benchmark::State& state)
{
    const int lines = int(state.range(0));
    Editing editing(lines, ProbeLineText, CPoint(30, 250));
    CRotatedTextTool& tool = editing.tool();
    tool.m_nCaretLine = std::min(lines, 20) - 1;
    tool.m_nCaretColumn = tool.m_lines[size_t(tool.m_nCaretLine)].GetLength();
    TypeAndDeleteInTurn(state, tool, 'a');
}
BENCHMARK(BM_TypedAtLineEnd)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_ArrowKey(benchmark::State& state)
{
    Editing editing(int(state.range(0)));
    CRotatedTextTool& tool = editing.tool();
    bool left = true;
    for (auto _ : state) {
        tool.OnKeyMessage(WM_KEYDOWN, left ? VK_LEFT : VK_RIGHT, 1, 0);
        left = !left;
    }
}
BENCHMARK(BM_ArrowKey)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_Draw(benchmark::State& state)
{
    Editing editing(int(state.range(0)));
    CDC buffer;
    buffer.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(1000, 1000, 1, 32, nullptr);
    CBitmap* old = buffer.SelectObject(&bitmap);
    buffer.FillSolidRect(0, 0, 1000, 1000, RGB(192, 192, 192));
    for (auto _ : state)
        editing.tool().Draw(&buffer);
    buffer.SelectObject(old);
}
BENCHMARK(BM_Draw)->Arg(100)->Unit(benchmark::kMicrosecond);

// The peer: a plain text editor of the same size with the same text and the
// font the editor's face is substituted by.
void BM_PeerTypedCharacter(benchmark::State& state)
{
    const int lines = int(state.range(0));
    QPlainTextEdit edit;
    edit.resize(1000, 1000);
    QFont font(QStringLiteral("AR PL UMing CN"));
    font.setPixelSize(16);
    edit.setFont(font);
    QString text;
    for (int i = 0; i < lines; ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        const std::u16string line = LineText(i);
        text += QString::fromUtf16(line.c_str(), qsizetype(line.size()));
    }
    edit.setPlainText(text);
    edit.show();
    QCoreApplication::processEvents();
    QTextCursor cursor(edit.document()->findBlockByNumber(lines / 2));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, kColumns / 2);
    edit.setTextCursor(cursor);
    edit.ensureCursorVisible();
    edit.viewport()->repaint();

    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(&edit, &press);
        edit.viewport()->repaint();
        state.PauseTiming();
        QTextCursor c = edit.textCursor();
        c.deletePreviousChar();
        edit.setTextCursor(c);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PeerTypedCharacter)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
