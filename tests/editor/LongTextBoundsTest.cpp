// The bounds the editor keeps between keystrokes for texts of many lines: after
// any edit, wherever it falls among the lines, the frame equals the bounds of
// one path of the whole block and the pixels equal those of drawing every line.
#include "EditorFixture.h"

#include <QImage>

#include <string>

namespace {

bool OnFrameOutline(const CRect& r, int x, int y)
{
    const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    return inside && (x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1);
}

int DifferingPixels(const QImage& a, const QImage& b, const CRect* skipOutline)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (pa[x] != pb[x] && !(skipOutline && OnFrameOutline(*skipOutline, x, y)))
                ++n;
        }
    }
    return n;
}

enum class Op { Type, Enter, Backspace, Delete };
struct Edit {
    const char* what;
    int line;   // negative: counted from the last line
    int column; // negative: the end of the line
    Op op;
};

class LongTextBoundsTest : public EditorTest {
protected:
    QImage EveryLine(CRotatedTextTool& tool) { return EditorTest::EveryLine(tool, tool.m_ptStart); }

    static void Apply(CRotatedTextTool& tool, const Edit& e)
    {
        const int count = int(tool.m_lines.size());
        tool.m_nCaretLine = e.line < 0 ? count + e.line : e.line;
        const int length = tool.m_lines[size_t(tool.m_nCaretLine)].GetLength();
        tool.m_nCaretColumn = e.column < 0 ? length : std::min(e.column, length);
        switch (e.op) {
        case Op::Type:
            tool.InsertText(CString(u"Wq"));
            break;
        case Op::Enter:
            tool.NewLine();
            break;
        case Op::Backspace:
            tool.DeleteChar(TRUE);
            break;
        case Op::Delete:
            tool.DeleteChar(FALSE);
            break;
        }
        tool.RenderText();
    }
};

// Lines in runs of a few hundred; the edits fall inside runs, on the borders
// between them, at both ends of the text, and move lines across the borders.
const Edit kEdits[] = {
    {"type in a middle line", 300, 4, Op::Type},
    {"enter inside the last line of a run", 255, 3, Op::Enter},
    {"backspace joins across a run border", 256, 0, Op::Backspace},
    {"delete joins the last line of a run with the next", 511, -1, Op::Delete},
    {"enter at the very end", -1, -1, Op::Enter},
    {"type on the new last line", -1, 0, Op::Type},
    {"backspace joins the last line", -1, 0, Op::Backspace},
    {"type in the first line", 0, 0, Op::Type},
    {"enter before everything", 0, 0, Op::Enter},
    {"delete inside a far line", 640, 2, Op::Delete},
    {"backspace empties the first line's join", 1, 0, Op::Backspace},
    {"backspace inside a line of the first run", 10, 5, Op::Backspace},
};

TEST_F(LongTextBoundsTest, EveryEditKeepsTheFrameAndPixelsOfTheWholeBlock)
{
    struct Layout {
        int angle;
        POINT start;
    };
    // Straight down from far above the canvas, so that only a middle run
    // shows; turned, across the canvas and past its edges; and lines that
    // edits move across zero on either axis.
    const Layout layouts[] = {{0, {20, -5000}}, {45, {150, 150}}, {300, {400, -200}}, {0, {-1, -60}},
                              {90, {-90, 400}}};
    for (const Layout& layout : layouts) {
        FillCanvas();
        CRotatedTextTool tool(&m_view);
        tool.SetAngle(layout.angle);
        BeginAt(tool, layout.start.x, layout.start.y);
        for (int i = 0; i < 700; ++i) {
            if (i > 0)
                tool.NewLine();
            const std::u16string line = u"row " + std::u16string(1 + i % 7, char16_t(u'A' + i % 26));
            tool.InsertText(CString(line.c_str(), int(line.size())));
        }
        tool.RenderText();
        for (const Edit& e : kEdits) {
            Apply(tool, e);
            const CRect frame = tool.m_rcBackground;
            const QImage rendered = Snapshot();
            EXPECT_EQ(frame, FullPathFrame(tool, *m_dc)) << layout.angle << ": " << e.what;
            const QImage everyLine = EveryLine(tool);
            EXPECT_EQ(DifferingPixels(rendered, everyLine, &frame), 0) << layout.angle << ": " << e.what;
            // Back to the rendered state, so that the next restore puts back silver.
            FillCanvas();
            tool.m_bFirstRender = 1;
            tool.RenderText();
            ASSERT_EQ(DifferingPixels(Snapshot(), rendered, nullptr), 0) << layout.angle << ": " << e.what;
        }
        tool.OnEndTrack(-1);
        const QImage everyLine = EveryLine(tool);
        FillCanvas();
        tool.Draw(m_dc.get());
        EXPECT_EQ(DifferingPixels(Snapshot(), everyLine, nullptr), 0) << layout.angle;
    }
}

// Edits made without a rendering in between are all taken into account by
// the next one.
TEST_F(LongTextBoundsTest, SeveralEditsBeforeOneRendering)
{
    FillCanvas();
    CRotatedTextTool tool(&m_view);
    tool.SetAngle(0);
    BeginAt(tool, 30, 20);
    for (int i = 0; i < 600; ++i) {
        if (i > 0)
            tool.NewLine();
        tool.InsertText(CString(u"ab"));
    }
    tool.RenderText();
    // A line made wide in a run, one removed from another, a long one at the end.
    tool.m_nCaretLine = 5;
    tool.m_nCaretColumn = 1;
    tool.InsertText(CString(u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
    tool.m_nCaretLine = 400;
    tool.m_nCaretColumn = 0;
    tool.DeleteChar(TRUE);
    tool.m_nCaretLine = int(tool.m_lines.size()) - 1;
    tool.m_nCaretColumn = 2;
    tool.NewLine();
    tool.InsertText(CString(u"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"));
    tool.RenderText();
    const CRect frame = tool.m_rcBackground;
    EXPECT_EQ(frame, FullPathFrame(tool, *m_dc));
    const QImage rendered = Snapshot();
    EXPECT_EQ(DifferingPixels(rendered, EveryLine(tool), &frame), 0);
    tool.OnEndTrack(-1);
}

} // namespace
