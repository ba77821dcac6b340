// Rendering: the inverted frame, the black text, the background put back at
// the next rendering, the repaint without frame, and the path bounds.
#include "EditorFixture.h"

#include "GdiSurface.h"

namespace {

// The outline is one pixel wide, and right and bottom are exclusive: a frame with right 10 has its
// last column at x = 9.
bool OnOutline(const CRect& r, int x, int y)
{
    const bool inX = x >= r.left && x < r.right;
    const bool inY = y >= r.top && y < r.bottom;
    return (inY && (x == r.left || x == r.right - 1)) || (inX && (y == r.top || y == r.bottom - 1));
}

// Pixels of the canvas that differ between two images.
int Differences(const QImage& a, const QImage& b, const std::function<bool(int, int)>& skip = {})
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((!skip || !skip(x, y)) && a.pixel(x, y) != b.pixel(x, y))
                ++n;
    return n;
}

// Checks the part of the outline that falls on the image; a frame may run past the edges.
void ExpectFrame(const QImage& image, const CRect& frame)
{
    const CRect canvas(0, 0, image.width(), image.height());
    int outline = 0;
    for (int y = std::max<int>(frame.top, 0); y < std::min<int>(frame.bottom, canvas.bottom); ++y)
        for (int x = std::max<int>(frame.left, 0); x < std::min<int>(frame.right, canvas.right); ++x)
            if (OnOutline(frame, x, y)) {
                ++outline;
                ASSERT_EQ(image.pixel(x, y), kInvertedSilverRgb) << x << "," << y;
            }
    // A frame wholly outside the image would pass the loop without one comparison, so at least one
    // outline pixel must have been seen.
    EXPECT_GT(outline, 0);
}

// Counts ink one pixel in from each side of the frame, so that the inverted outline is not taken
// for text.
int DarkInside(const QImage& image, const CRect& frame)
{
    int n = 0;
    for (int y = std::max<int>(frame.top + 1, 0); y < std::min<int>(frame.bottom - 1, image.height()); ++y)
        for (int x = std::max<int>(frame.left + 1, 0); x < std::min<int>(frame.right - 1, image.width()); ++x)
            if (IsDark(image.pixel(x, y)))
                ++n;
    return n;
}

TEST_F(EditorTest, EditShowsInvertedFrameAndBlackText)
{
    CRotatedTextTool tool(&m_view);
    BeginAt(tool, 200, 500);
    const QImage before = Snapshot();
    Type(tool, u"Hi");
    const QImage after = Snapshot();
    const CRect frame = tool.m_rcBackground;
    ASSERT_FALSE(frame.IsRectEmpty());
    // A point slightly right of and above the click must be covered, which ties the frame to the
    // place of the click.
    EXPECT_TRUE(frame.PtInRect(CPoint(205, 495)));
    ExpectFrame(after, frame);
    EXPECT_GT(DarkInside(after, frame), 10);
    // Nothing outside the frame has changed.
    EXPECT_EQ(Differences(before, after, [&](int x, int y) { return frame.PtInRect(CPoint(x, y)); }), 0);
    // The frame keeps what the screen showed inside it, except the ink.
    for (int y = frame.top + 1; y < frame.bottom - 1; ++y)
        for (int x = frame.left + 1; x < frame.right - 1; ++x) {
            const QRgb c = after.pixel(x, y);
            // Inside the frame a pixel is either plain silver or darker in red, which leaves room
            // for softened glyph edges but not for a lighter colour.
            ASSERT_TRUE(c == kSilverRgb || qRed(c) < 192) << x << "," << y;
        }
}

TEST_F(EditorTest, NextEditRemovesOldFrame)
{
    CRotatedTextTool tool(&m_view);
    BeginAt(tool, 200, 500);
    // Taken before the first rendering, so it holds neither frame nor ink and can stand for the
    // clean canvas below.
    const QImage canvas = Snapshot();
    Type(tool, u"Hi");
    const CRect first = tool.m_rcBackground;
    Type(tool, u"\r");
    Type(tool, u"there");
    const CRect second = tool.m_rcBackground;
    // With equal frames the comparison below would skip the very pixels where the first frame
    // stood and prove nothing.
    ASSERT_FALSE(first == second);
    const QImage after = Snapshot();
    ExpectFrame(after, second);
    // Outside the new frame the canvas is as it was before any rendering.
    EXPECT_EQ(Differences(canvas, after, [&](int x, int y) { return second.PtInRect(CPoint(x, y)); }), 0);
    EXPECT_GT(DarkInside(after, second), 20);
}

TEST_F(EditorTest, ShrinkingTextRestoresWhatItUncovers)
{
    CRotatedTextTool tool(&m_view);
    BeginAt(tool, 300, 600);
    const QImage canvas = Snapshot();
    Type(tool, u"Wide words here");
    // Each deletion is rendered by itself, so every step has to put back what the one before it
    // drew. Of the 15 characters 13 go, which leaves "Wi".
    for (int i = 0; i < 13; ++i) {
        tool.DeleteChar(TRUE);
        tool.RenderText();
    }
    const CRect small = tool.m_rcBackground;
    const QImage after = Snapshot();
    EXPECT_EQ(Differences(canvas, after, [&](int x, int y) { return small.PtInRect(CPoint(x, y)); }), 0);
    ExpectFrame(after, small);
}

TEST_F(EditorTest, EmptyTextFrameLiesOutsideCanvas)
{
    CRotatedTextTool tool(&m_view);
    BeginAt(tool, 400, 400);
    const QImage before = Snapshot();
    tool.RenderText();
    // The bounds of an empty path are (0, 0, 9999999, 9999999), and the frame lies 2 further out
    // on each side: -2 at the left and top, 9999999 + 2 = 10000001 at the right and bottom. No
    // edge of it crosses the canvas.
    EXPECT_EQ(tool.m_rcBackground, CRect(-2, -2, 10000001, 10000001));
    // The flag is cleared even when there is no text, so the next rendering already counts as a
    // later one and goes through the restore.
    EXPECT_EQ(tool.m_bFirstRender, 0);
    EXPECT_EQ(Differences(before, Snapshot()), 0);
    // Rendering it again restores nothing visible either.
    tool.RenderText();
    EXPECT_EQ(Differences(before, Snapshot()), 0);
    // And a first character afterwards only adds its own frame and ink.
    Type(tool, u"a");
    const CRect frame = tool.m_rcBackground;
    EXPECT_EQ(Differences(before, Snapshot(), [&](int x, int y) { return frame.PtInRect(CPoint(x, y)); }), 0);
}

TEST_F(EditorTest, FirstRenderRestoresNothing)
{
    // Even with a background at hand, the first rendering of a tool must not
    // put it back over what the canvas shows now.
    m_dc->SetROP2(R2_COPYPEN);
    m_dc->FillSolidRect(0, 0, 50, 50, RGB(0, 0, 255));
    PrepareForTracking();
    CRotatedTextTool tool(&m_view);
    // The tool is given a white bitmap that claims to be the saved corner. If the first rendering
    // put it back, the blue corner would turn white.
    tool.m_pBackground = new CBitmap;
    ASSERT_TRUE(tool.m_pBackground->CreateBitmap(50, 50, 1, 32, nullptr));
    {
        CDC memory;
        memory.CreateCompatibleDC(m_dc.get());
        CBitmap* old = memory.SelectObject(tool.m_pBackground);
        memory.FillSolidRect(0, 0, 50, 50, RGB(255, 255, 255));
        // The bitmap has to leave the memory DC before the tool uses it, because GDI lets a bitmap
        // be selected into only one DC at a time.
        memory.SelectObject(old);
    }
    tool.m_rcSaved = CRect(0, 0, 50, 50);
    tool.m_rcBitmap = CRect(0, 0, 50, 50);
    BeginAt(tool, 400, 400);
    Type(tool, u"x");
    // The same blue as RGB(0, 0, 255) above: a COLORREF keeps red in its lowest byte, while a QRgb
    // keeps blue there and alpha at the top.
    EXPECT_EQ(Snapshot().pixel(10, 10), 0xFF0000FFu);
    EXPECT_EQ(tool.m_bFirstRender, 0);
    ASSERT_NE(tool.m_pBackground, nullptr);
    // The second rendering restores what the first one saved.
    Type(tool, u"y");
    // By now the saved area must be the one from the first rendering; the planted white pixels
    // would show here if they were still in use.
    EXPECT_EQ(Snapshot().pixel(10, 10), 0xFF0000FFu);
}

TEST_F(EditorTest, LaterRenderRestoresOldPlaceAfterNewClick)
{
    CRotatedTextTool tool(&m_view);
    BeginAt(tool, 150, 300);
    const QImage canvas = Snapshot();
    Type(tool, u"first");
    tool.DrawFeedback(m_dc.get(), TF_END);
    tool.OnEndTrack(-1);
    // The frame of the finished tracking is still held after OnEndTrack, and the next tracking
    // depends on it to clear the old place.
    const CRect old = tool.m_rcBackground;

    // The view's repaint after tracking: canvas and text without frame.
    FillCanvas();
    tool.Draw(m_dc.get());
    PrepareForTracking();
    EXPECT_GT(DarkInside(Snapshot(), old), 10);

    BeginAt(tool, 600, 800);
    Type(tool, u"!");
    const CRect now = tool.m_rcBackground;
    // The two places must not overlap, or skipping the new frame in the comparison below could
    // hide remains of the old block.
    ASSERT_FALSE(CRect().IntersectRect(old, now));
    const QImage after = Snapshot();
    // The block at the old place is gone, the new one has its frame.
    EXPECT_EQ(Differences(canvas, after, [&](int x, int y) { return now.PtInRect(CPoint(x, y)); }), 0);
    ExpectFrame(after, now);
}

TEST_F(EditorTest, DrawPaintsTheRenderedTextWithoutFrame)
{
    for (int angle : {45, 0, 90, -30}) {
        FillCanvas();
        CRotatedTextTool tool(&m_view);
        tool.SetAngle(angle);
        BeginAt(tool, 400, 500);
        Type(tool, u"Draw me\rtwo lines\r\rand a third");
        const QImage rendered = Snapshot();
        const CRect frame = tool.m_rcBackground;
        tool.OnEndTrack(-1);

        FillCanvas();
        tool.Draw(m_dc.get());
        const QImage drawn = Snapshot();
        // The rendering and the repaint may differ only on the outline, so Draw has to place the
        // glyphs exactly where RenderText did.
        EXPECT_EQ(Differences(rendered, drawn, [&](int x, int y) { return OnOutline(frame, x, y); }), 0) << angle;
        // The comparison above skips the outline, so the top edge is checked by itself: plain
        // silver there shows that Draw left no frame. A top edge off the canvas has no pixels to
        // read.
        if (frame.top >= 0 && frame.top < 1000) {
            for (int x = std::max<int>(frame.left, 0); x < std::min<int>(frame.right, 1000); ++x)
                ASSERT_EQ(drawn.pixel(x, frame.top), kSilverRgb);
        }
        EXPECT_GT(DarkInside(drawn, frame), 30) << angle;
        // Draw must leave the remembered frame alone, because a later rendering restores by it.
        EXPECT_EQ(tool.m_rcBackground, frame);
    }
}

TEST_F(EditorTest, DrawWithEmptyLineListDrawsNothing)
{
    CRotatedTextTool tool(&m_view);
    tool.InsertText(CString(u"abc"));
    // Cleared behind the tool's back, so that Draw meets a list without a single line.
    tool.m_lines.clear();
    const QImage before = Snapshot();
    tool.Draw(m_dc.get());
    EXPECT_EQ(Differences(before, Snapshot()), 0);
}

// Lines skipped because their ink lies outside the canvas would not have
// shown anyway: drawing every line gives the same pixels. The layouts put
// lines across every edge of the canvas, and some wholly beyond it.
TEST_F(EditorTest, DrawSkipsOnlyInvisibleLines)
{
    struct Layout { int angle; POINT start; };
    // At angle 0 from (880, -40), for example, the first line starts above the canvas, the lines
    // run off its right edge and the last of the 150 fall below it.
    const Layout layouts[] = {{45, {100, 200}}, {0, {880, -40}}, {90, {-30, 990}}, {180, {120, 990}}, {-45, {-60, 30}}};
    for (const Layout& layout : layouts) {
        FillCanvas();
        CRotatedTextTool tool(&m_view);
        tool.SetAngle(layout.angle);
        BeginAt(tool, layout.start.x, layout.start.y);
        for (int i = 0; i < 150; ++i) {
            if (i > 0)
                tool.NewLine();
            const std::u16string line = u"line of Wide glyphs " + std::u16string(1, char16_t(u'A' + i % 26));
            tool.InsertText(CString(line.c_str(), int(line.size())));
        }
        tool.RenderText();
        const QImage rendered = Snapshot();
        const CRect frame = tool.m_rcBackground;
        tool.OnEndTrack(-1);

        FillCanvas();
        tool.Draw(m_dc.get());
        const QImage drawn = Snapshot();

        const QImage everyLine = EveryLine(tool, layout.start);
        // Draw has no frame, so it must match in every pixel; the rendering below is excused only
        // for its outline.
        EXPECT_EQ(Differences(drawn, everyLine), 0) << layout.angle;
        EXPECT_EQ(Differences(rendered, everyLine, [&](int x, int y) { return OnOutline(frame, x, y); }), 0)
            << layout.angle;
    }
}

// Compares the frame, after each kind of edit, with one measured afresh from a path of the whole
// text. Bounds kept for a line that has since changed or moved would make the two differ.
TEST_F(EditorTest, RememberedBoundsEqualPathOfWholeBlock)
{
    for (int angle : {45, 0, 90, -45, 30, 200}) {
        CRotatedTextTool tool(&m_view);
        tool.SetAngle(angle);
        BeginAt(tool, 500, 500);
        Type(tool, u"The quick\rbrown fox\r\rjumps over\rthe lazy dog");
        EXPECT_EQ(tool.m_rcBackground, FullPathFrame(tool, *m_dc)) << angle;
        // Edits that leave most lines as they were.
        tool.m_nCaretLine = 1;
        // Column 3 of "brown fox" turns it into "broWWWwn fox"; the other four lines keep their
        // text.
        tool.m_nCaretColumn = 3;
        Type(tool, u"WWW");
        EXPECT_EQ(tool.m_rcBackground, FullPathFrame(tool, *m_dc)) << angle;
        tool.DeleteChar(TRUE);
        tool.RenderText();
        EXPECT_EQ(tool.m_rcBackground, FullPathFrame(tool, *m_dc)) << angle;
        tool.m_nCaretLine = 0;
        tool.m_nCaretColumn = 0;
        // A new line before everything leaves the old texts as they were but raises each index by
        // one, so bounds kept per line have to move along with their lines.
        Type(tool, u"\r");
        EXPECT_EQ(tool.m_rcBackground, FullPathFrame(tool, *m_dc)) << angle;
        tool.OnEndTrack(-1);
        // A new click moves every line; a scrolled DC maps them elsewhere.
        BeginAt(tool, 317, 611);
        Type(tool, u"j");
        EXPECT_EQ(tool.m_rcBackground, FullPathFrame(tool, *m_dc)) << angle;
        // The anchor stays at (317, 611) in logical units but now maps to device point (280, 558),
        // so bounds measured under the old origin no longer fit.
        m_dc->SetViewportOrg(-37, -53);
        Type(tool, u"g");
        EXPECT_EQ(tool.m_rcBackground, FullPathFrame(tool, *m_dc)) << angle;
        // The DC is shared by all rounds of the loop, so the origin goes back before the next
        // angle.
        m_dc->SetViewportOrg(0, 0);
        tool.OnEndTrack(-1);
    }
}

TEST_F(EditorTest, PathBoundsStartMaximaAtZero)
{
    CRotatedTextTool tool(&m_view);
    const LOGFONTW lf = CRotatedTextTool::EditorFont(0);
    CFont font;
    font.CreateFontIndirect(&lf);
    // The font must be selected before the paths are recorded, because TextOut adds the outlines
    // of the current font to the path.
    CFont* old = m_dc->SelectObject(&font);

    m_dc->BeginPath();
    m_dc->EndPath();
    // A path without points gives a huge rectangle, not an empty one, and the frame of an empty
    // text follows from it.
    EXPECT_EQ(tool.GetPathBounds(m_dc.get()), CRect(0, 0, 9999999, 9999999));

    m_dc->BeginPath();
    m_dc->TextOut(-300, 40, CString(u"ab"));
    m_dc->EndPath();
    CRect r = tool.GetPathBounds(m_dc.get());
    EXPECT_LT(r.left, -250);
    // The text lies wholly left of zero, yet right is 0 and not the negative edge of the ink,
    // since the maximum starts from 0. The bottom behaves the same way for text above zero.
    EXPECT_EQ(r.right, 0);
    EXPECT_GE(r.top, 40);
    EXPECT_LE(r.bottom, 56);

    m_dc->BeginPath();
    m_dc->TextOut(40, -300, CString(u"ab"));
    m_dc->EndPath();
    r = tool.GetPathBounds(m_dc.get());
    EXPECT_LT(r.top, -250);
    EXPECT_EQ(r.bottom, 0);
    EXPECT_GE(r.left, 40);

    // Both axes are negative here, so both maxima stay at their starting value together.
    m_dc->BeginPath();
    m_dc->TextOut(-300, -300, CString(u"ab"));
    m_dc->EndPath();
    r = tool.GetPathBounds(m_dc.get());
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
    m_dc->SelectObject(old);
}

TEST_F(EditorTest, BackgroundKeepsOnlyWhatTheDcShows)
{
    CRotatedTextTool tool(&m_view);
    BeginAt(tool, 950, 60);
    Type(tool, u"runs off the canvas");
    const CRect frame = tool.m_rcBackground;
    EXPECT_GT(frame.right, 1000);
    EXPECT_LT(frame.top, 0);
    CRect expected;
    expected.IntersectRect(frame, CRect(0, 0, 1000, 1000));
    // The frame runs past the canvas, but the saved part is cut to the 1000 by 1000 pixels that
    // can be read back.
    EXPECT_EQ(tool.m_rcSaved, expected);
    BITMAP bm{};
    ASSERT_NE(tool.m_pBackground, nullptr);
    ASSERT_NE(tool.m_pBackground->GetBitmap(&bm), 0);
    EXPECT_EQ(bm.bmWidth, tool.m_rcBitmap.Width());
    EXPECT_EQ(bm.bmHeight, tool.m_rcBitmap.Height());
    // The bitmap may cover more than the saved part but never less, or the restore would lack
    // pixels.
    EXPECT_LE(tool.m_rcBitmap.left, expected.left);
    EXPECT_LE(tool.m_rcBitmap.top, expected.top);
    EXPECT_GE(tool.m_rcBitmap.right, expected.right);
    EXPECT_GE(tool.m_rcBitmap.bottom, expected.bottom);
    EXPECT_LE(bm.bmWidth, 1000);
    EXPECT_LE(bm.bmHeight, 1000);
}

// The saved background is reused while it is large enough; what is put back
// is always the part saved last, never stale pixels of an earlier rendering.
TEST_F(EditorTest, ReusedBackgroundRestoresOnlyTheLastSave)
{
    CRotatedTextTool tool(&m_view);
    BeginAt(tool, 200, 600);
    const QImage canvas = Snapshot();
    Type(tool, u"A long line that will shrink");
    // Kept only to compare addresses: the same pointer after the deletions means that the bitmap
    // object was not replaced.
    const CBitmap* big = tool.m_pBackground;
    // Takes the 28 characters down to the 8 of "A long l", so the bitmap ends up larger than the
    // part saved last.
    for (int i = 0; i < 20; ++i) {
        tool.DeleteChar(TRUE);
        tool.RenderText();
    }
    EXPECT_EQ(tool.m_pBackground, big);
    // Paint over the whole canvas outside the current frame; the next
    // rendering must not bring back anything but the last saved part.
    const CRect frame = tool.m_rcBackground;
    m_dc->SetROP2(R2_COPYPEN);
    // The green fills the rows above the small frame, where longer frames had been. Restoring more
    // than the last save would bring silver back into it.
    m_dc->FillSolidRect(0, 0, 1000, frame.top, RGB(0, 128, 0));
    PrepareForTracking();
    const QImage painted = Snapshot();
    Type(tool, u"!");
    const CRect now = tool.m_rcBackground;
    const QImage after = Snapshot();
    for (int y = 0; y < 1000; y += 3)
        for (int x = 0; x < 1000; x += 3) {
            if (now.PtInRect(CPoint(x, y)))
                continue;
            // Outside the new frame there are two right answers: the clean canvas where the last
            // frame stood, and the painted image everywhere else.
            const QRgb expect = frame.PtInRect(CPoint(x, y)) ? canvas.pixel(x, y) : painted.pixel(x, y);
            ASSERT_EQ(after.pixel(x, y), expect) << x << "," << y;
        }
}

// On a canvas where every pixel differs from its neighbours, each rendering
// leaves exactly the canvas outside its frame, whatever the earlier frames
// covered, and after a new click.
TEST_F(EditorTest, PatternedCanvasComesBackAfterEveryEdit)
{
    const auto paint = [&] {
        m_dc->SetROP2(R2_COPYPEN);
        // Blocks of 10 by 10 pixels, no two with the same red and green. The block at x = 400, y =
        // 200 gets red 100, green 50 and blue 600 % 251 = 98; the largest x, 990, gives 247 and
        // still fits a byte.
        for (int y = 0; y < 1000; y += 10)
            for (int x = 0; x < 1000; x += 10)
                m_dc->FillSolidRect(x, y, 10, 10, RGB(BYTE(x / 4), BYTE(y / 4), BYTE((x + y) % 251)));
        PrepareForTracking();
    };
    for (int angle : {45, -30}) {
        paint();
        const QImage canvas = Snapshot();
        CRotatedTextTool tool(&m_view);
        tool.SetAngle(angle);
        BeginAt(tool, 300, 500);
        // Reads the frame at the moment of the call and counts the wrong pixels, so a bad step
        // gives one failure with its name and angle. The canvas image is the one taken before any
        // text, so errors left by earlier steps show up too.
        const auto check = [&](const char* step) {
            const CRect frame = tool.m_rcBackground;
            const QImage now = Snapshot();
            int wrong = 0;
            for (int y = 0; y < 1000; ++y)
                for (int x = 0; x < 1000; ++x)
                    if (!frame.PtInRect(CPoint(x, y)) && now.pixel(x, y) != canvas.pixel(x, y))
                        ++wrong;
            EXPECT_EQ(wrong, 0) << step << " at " << angle;
        };
        Type(tool, u"grow");
        check("typing");
        Type(tool, u"\rand a much longer second line");
        check("second line");
        // Cuts the 29 characters of the second line to "and ", with a rendering after each
        // deletion.
        for (int i = 0; i < 25; ++i) {
            tool.DeleteChar(TRUE);
            tool.RenderText();
        }
        check("shrinking");
        tool.m_nCaretLine = 1;
        tool.m_nCaretColumn = 0;
        tool.DeleteChar(TRUE);
        tool.RenderText();
        check("join");
        tool.m_nCaretColumn = 0;
        Type(tool, u"\r\r");
        check("new lines at the start");
        tool.OnEndTrack(-1);
        // Nothing repaints the canvas between the two trackings, so the first rendering at the new
        // place has to clear the old block and its frame itself.
        BeginAt(tool, 120, 700);
        Type(tool, u"x");
        check("new click");
        tool.OnEndTrack(-1);
    }
}

} // namespace
