// A keystroke draws only the area its change can reach: the result must be
// the picture a rendering of everything gives, at every angle and scroll
// position, after any sequence of edits.
#include "EditorFixture.h"

#include <random>

namespace {

int Differences(const QImage& a, const QImage& b, const CRect& skip = CRect())
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!skip.PtInRect(CPoint(x, y)) && a.pixel(x, y) != b.pixel(x, y))
                ++n;
    return n;
}

class ChangedAreaTest : public EditorTest {
protected:
    // A rendering of everything: once the window has been invalidated, what
    // the editor drew before cannot be relied on and it draws it all again.
    QImage FullRendering(CRotatedTextTool& tool)
    {
        InvalidateRect(m_hwnd, nullptr, FALSE);
        ValidateRect(m_hwnd, nullptr);
        tool.RenderText();
        return Snapshot();
    }
};

TEST_F(ChangedAreaTest, RandomEditsGiveTheFullRendering)
{
    struct Case {
        int angle;
        POINT scroll; // the view's scroll position, as its DC preparation sets it
        POINT start;  // logical
    };
    const Case cases[] = {
        {45, {0, 0}, {120, 420}}, {0, {0, 0}, {60, 80}},     {90, {0, 0}, {80, 700}},
        {30, {150, 90}, {260, 520}}, {-30, {0, 200}, {90, 400}}, {200, {300, 0}, {900, 500}},
        {45, {500, 500}, {560, 900}}, // partly scrolled out of view
    };
    const char16_t alphabet[] = u"abcdefghijklmnopqrstuvwxyz ABCXYZ0123456789.,;!?WMgjpqy\u4E2D\u6587";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << " scroll " << c.scroll.x << "," << c.scroll.y);
        // A patterned canvas, so that pixels put back in the wrong place show.
        m_dc->SetROP2(R2_COPYPEN);
        for (int y = 0; y < 1000; y += 10)
            for (int x = 0; x < 1000; x += 10)
                m_dc->FillSolidRect(x, y, 10, 10, RGB(BYTE(x / 4), BYTE(y / 4), BYTE((x + y) % 251)));
        PrepareForTracking();
        m_dc->SetViewportOrg(-c.scroll.x, -c.scroll.y);
        const QImage canvas = Snapshot();
        CRotatedTextTool tool(&m_view);
        tool.SetAngle(c.angle);
        BeginAt(tool, c.start.x, c.start.y);
        std::mt19937 random(unsigned(c.angle * 7919 + c.scroll.x + c.scroll.y));
        Type(tool, u"first line\rsecond line of the text\rthird");
        FullRendering(tool);
        for (int step = 0; step < 120; ++step) {
            const unsigned pick = random() % 100;
            if (pick < 50) {
                const size_t n = sizeof alphabet / sizeof alphabet[0] - 1;
                tool.InsertText(CString(WCHAR(alphabet[random() % n])));
            } else if (pick < 62) {
                tool.DeleteChar(TRUE);
            } else if (pick < 70) {
                tool.DeleteChar(FALSE);
            } else if (pick < 76) {
                tool.InsertText(CString(u"\u8F93\u5165\u6CD5"));
            } else if (pick < 80) {
                tool.NewLine();
            } else if (pick < 86) {
                // To the start of the line, where Backspace joins it to the one above.
                tool.m_nCaretColumn = 0;
                tool.DeleteChar(TRUE);
            } else {
                // Arrows only move the caret; the next edit renders.
                tool.MoveCaret(VK_LEFT + random() % 4);
                continue;
            }
            tool.RenderText();
            const QImage changed = Snapshot();
            // Outside the frame the canvas shows as it was.
            CRect frame = tool.m_rcBackground;
            frame.OffsetRect(-c.scroll.x, -c.scroll.y);
            ASSERT_EQ(Differences(changed, canvas, frame), 0) << "step " << step;
            // Now and then: many changes drawn in turn must add up as well.
            if (step % 10 == 9)
                ASSERT_EQ(Differences(changed, FullRendering(tool)), 0) << "step " << step;
        }
        tool.OnEndTrack(-1);
        m_dc->SetViewportOrg(0, 0);
    }
}

TEST_F(ChangedAreaTest, KeystrokeLeavesFarPixelsAlone)
{
    CRotatedTextTool tool(&m_view);
    BeginAt(tool, 100, 600);
    for (int i = 0; i < 20; ++i)
        Type(tool, std::u16string(i ? u"\r" : u"") + u"line of text number " + char16_t(u'a' + i));
    // A mark inside the frame, far from the last line's end: a rendering of
    // everything would put the saved background back over it.
    const CRect frame = tool.m_rcBackground;
    const CPoint mark(frame.left + 3, frame.top + 3);
    m_dc->SetROP2(R2_COPYPEN);
    m_dc->FillSolidRect(mark.x, mark.y, 1, 1, RGB(255, 0, 0));
    PrepareForTracking();
    Type(tool, u"x");
    tool.DeleteChar(TRUE);
    tool.RenderText();
    EXPECT_EQ(Snapshot().pixel(mark.x, mark.y), qRgb(255, 0, 0));
    // Once the window was invalidated, everything is drawn again.
    InvalidateRect(m_hwnd, nullptr, FALSE);
    ValidateRect(m_hwnd, nullptr);
    Type(tool, u"x");
    EXPECT_EQ(Snapshot().pixel(mark.x, mark.y), kSilverRgb);
    tool.OnEndTrack(-1);
}

// Each key at the end of the longest line moves the frame's edges a little:
// its old and new places, and the lines they pass, are drawn as one band.
TEST_F(ChangedAreaTest, KeysAtTheEndOfTheLongestLineGiveTheFullRenderingEachTime)
{
    for (int angle : {45, 0, 90, 30, 135, 225, 300}) {
        SCOPED_TRACE(testing::Message() << "angle " << angle);
        m_dc->SetROP2(R2_COPYPEN);
        for (int y = 0; y < 1000; y += 8)
            for (int x = 0; x < 1000; x += 8)
                m_dc->FillSolidRect(x, y, 8, 8, RGB(BYTE(x / 4), BYTE(255 - y / 4), BYTE((x * 3 + y) % 251)));
        PrepareForTracking();
        CRotatedTextTool tool(&m_view);
        tool.SetAngle(angle);
        BeginAt(tool, 500, 500);
        for (int i = 0; i < 8; ++i)
            Type(tool, std::u16string(i ? u"\r" : u"") + u"line " + char16_t(u'a' + i) + u" of the text, wide W");
        const char16_t keys[] = u"aW.i\u4E2Dm ";
        for (int step = 0; step < 14; ++step) {
            if (step % 2 == 0)
                tool.InsertText(CString(WCHAR(keys[(step / 2) % 7])));
            else
                tool.DeleteChar(TRUE);
            tool.RenderText();
            const QImage changed = Snapshot();
            ASSERT_EQ(Differences(changed, FullRendering(tool)), 0) << "step " << step;
        }
        tool.OnEndTrack(-1);
    }
}

} // namespace
