/*
 * Gives each test a fresh window and two things to compare: what the tool did, read back by
 * Snapshot, CaretPos and Lines, and what is expected, worked out by EveryLine, FullPathFrame,
 * TurnedPoint and PrefixWidth. SetUp opens the window and fills the canvas; BeginAt then hands the
 * DC to a tool, and Type drives it. The expected pictures still take the font and the line advance
 * from the tool, so they test what is drawn with these two, not their values.
 */
#include "EditorFixture.h"

#include "GdiSurface.h"

#include <cmath>
#include <numbers>

void EditorTest::SetUp()
{
    // Messages or carets left over from an earlier test could otherwise reach this one.
    DrainQueue();
    DestroyAllRotatedCarets();
    ASSERT_TRUE(Open(1000, 1000));
    RECT client{};
    GetClientRect(m_hwnd, &client);
    ASSERT_EQ(client.right - client.left, 1000);
    ASSERT_EQ(client.bottom - client.top, 1000);
    FillCanvas();
}

void EditorTest::TearDown()
{
    Close();
}

void EditorTest::FillCanvas(COLORREF color)
{
    FillClient(color);
    PrepareForTracking();
}

void EditorTest::BeginAt(CRotatedTextTool& tool, int x, int y)
{
    // The anchor must be set first, because the caret starts there.
    tool.m_ptStart = CPoint(x, y);
    tool.DrawFeedback(m_dc.get(), TF_BEGIN | TF_DRAW | MK_LBUTTON);
}

QImage EditorTest::Snapshot() const
{
    // A deep copy, so that later drawing does not change a picture already taken.
    return GdiDCImage(m_dc->m_hDC).copy();
}

QImage EditorTest::EveryLine(CRotatedTextTool& tool, POINT start)
{
    // Wipes whatever the tool has drawn, so take a Snapshot of that before calling this.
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
    // Without a caret the result is a point no test expects, so a comparison fails instead of
    // reading through null.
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
    // y grows downwards, so a positive angle turns the text upwards: u = 10 at 90 degrees gives
    // (0, -10). Each coordinate is rounded once, after both parts are summed.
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
    // The extent is measured as for unrotated text, so cx is the width along the line at any
    // angle. `count` must not exceed the text's length.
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
    // Between BeginPath and EndPath, TextOut records outlines and leaves the canvas as it was.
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
    // Silver (192) is not dark, but inverted silver (63) is, so pixels of the frame count too.
    return qRed(c) < 110 && qGreen(c) < 110 && qBlue(c) < 110;
}
