// What the view shows after a history of edits, angle changes, moves,
// repaints, blinks and resizes is what a fresh view shows once it has been
// brought straight to the same lines, anchor, angle and caret by plain
// typing: after every key and Esc, while tracking and between trackings.
#include "CRotatedTextTool.h"
#include "CanvasTestSupport.h"
#include "EditorHarness.h"
#include "RotatedCaretRegistry.h"

#include <QDir>

#include <algorithm>
#include <deque>
#include <sstream>
#include <vector>

using namespace canvastest;

namespace {

// Work handed to the loop that runs at that moment (the tracking loop while
// editing): one posted WM_USER runs the next piece, in queue order with the
// keys around it.
std::deque<std::function<void()>> g_work;

LRESULT WorkProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER && !g_work.empty()) {
        auto work = std::move(g_work.front());
        g_work.pop_front();
        work();
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// The editor's state that decides the picture.
struct ShownState {
    std::vector<std::u16string> lines;
    int caretLine = 0;
    int caretColumn = 0;
    CPoint anchor;
    int angle = 45;
    CSize size;
    CPoint scroll;         // the view's scroll position now
    CPoint scrollAtClick;  // and when the anchor was clicked
    bool tracking = false;
    // Whether the caret was on when the last Esc came: Esc renders over it
    // before stopping it, so a fresh view needs the same blink.
    bool caretOnAtEsc = false;

    bool operator==(const ShownState&) const = default;
};

std::string Describe(const ShownState& s)
{
    std::ostringstream out;
    out << (s.tracking ? "editing" : "idle") << " at (" << s.anchor.x << ", " << s.anchor.y << "), angle " << s.angle
        << ", caret " << s.caretLine << ":" << s.caretColumn << ", " << s.size.cx << " x " << s.size.cy
        << " scrolled to (" << s.scroll.x << ", " << s.scroll.y << "), lines";
    for (const std::u16string& line : s.lines)
        out << " \"" << QString::fromStdU16String(line).toStdString() << "\"";
    return out.str();
}

// A canvas view over a document in a top-level window of its own.
class Canvas {
public:
    ~Canvas()
    {
        if (m_parent.GetSafeHwnd())
            m_parent.DestroyWindow();
        queuepump::Drain();
    }

    bool Make(CSize size)
    {
        if (!m_parent.CreateEx(0, nullptr, u"canvas", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1200, 1200, nullptr,
                               nullptr))
            return false;
        m_view = new CSlantpadView;
        CCreateContext context;
        context.m_pCurrentDoc = &m_doc;
        if (!m_view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, size.cx, size.cy), &m_parent, 0xE900,
                            &context))
            return false;
        m_view->SendMessage(WM_INITIALUPDATE);
        m_size = size;
        Repaint();
        return true;
    }

    CSlantpadView* View() const { return m_view; }
    HWND Hwnd() const { return m_view->GetSafeHwnd(); }
    CRotatedTextTool& Tool() const { return *m_view->m_pTool; }

    void Repaint()
    {
        queuepump::Drain();
        m_view->UpdateWindow();
    }
    // The view invalidated and painted at once, from whatever loop runs.
    void InvalidateAndPaint()
    {
        m_view->Invalidate(TRUE);
        m_view->UpdateWindow();
    }
    // The angle command confirmed with `angle`: the tool takes it and the
    // view is painted again.
    void ConfirmAngle(int angle)
    {
        m_view->m_dlgAngle.m_nAngle = angle;
        Tool().SetAngle(angle);
        m_view->Invalidate(TRUE);
        Repaint();
    }
    void Scroll(CPoint to)
    {
        m_view->ScrollToPosition(to);
        Repaint();
    }
    // A click at the view's device point, with its keys already queued.
    void Click(CPoint device)
    {
        scrollAtClick = m_view->GetScrollPosition();
        tracking = true;
        m_view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(device.x), WORD(device.y)));
        tracking = false;
    }
    // As the frame's layout resizes its pane: without a repaint, so that the
    // view paints only what it newly shows and what its bars move.
    void Resize(CSize size)
    {
        m_view->MoveWindow(0, 0, size.cx, size.cy, FALSE);
        m_size = size;
        Repaint();
    }
    // One blink of the caret, as its timer gives it.
    void Blink()
    {
        if (CRotatedCaret* caret = FindRotatedCaret(Hwnd()))
            caret->ToggleRotatedCaret();
    }

    ShownState State(bool tracking) const
    {
        ShownState s;
        for (const CString& line : Tool().m_lines)
            s.lines.emplace_back(line.GetString(), size_t(line.GetLength()));
        s.caretLine = Tool().m_nCaretLine;
        s.caretColumn = Tool().m_nCaretColumn;
        s.anchor = Tool().m_ptStart;
        s.angle = Tool().m_nAngle;
        s.size = m_size;
        s.scroll = m_view->GetScrollPosition();
        s.scrollAtClick = scrollAtClick;
        s.tracking = tracking;
        s.caretOnAtEsc = !tracking && caretOnAtEsc;
        return s;
    }

    // The view's pixels with the caret off: a shown caret is taken away for
    // the copy and put back, so a blink never decides a comparison.
    QImage Shown()
    {
        CRotatedCaret* caret = tracking ? FindRotatedCaret(Hwnd()) : nullptr;
        const bool shown = caret && !caret->m_bHidden;
        if (shown)
            caret->ToggleRotatedCaret();
        QImage image = WindowImage(m_view);
        if (shown)
            caret->ToggleRotatedCaret();
        return image;
    }

    bool CaretOn() const
    {
        const CRotatedCaret* caret = FindRotatedCaret(Hwnd());
        return caret && !caret->m_bHidden;
    }

    bool tracking = false;
    bool caretOnAtEsc = false;
    CPoint scrollAtClick;

private:
    CWnd m_parent;
    CanvasDocument m_doc;
    CSlantpadView* m_view = nullptr;
    CSize m_size;
};

// One step of a history. Keys, blinks and repaints given while a tracking
// runs are queued before its click and taken by its loop.
struct Step {
    enum Kind { Click, Keys, Esc, Angle, Repaint, Blink, Resize, Scroll } kind;
    int x = 0;
    int y = 0;
    std::u16string keys{}; // '\n' is Enter, '\b' Backspace
};

Step ClickAt(int x, int y) { return {Step::Click, x, y}; }
Step Type(std::u16string keys) { return {Step::Keys, 0, 0, std::move(keys)}; }
Step Esc() { return {Step::Esc}; }
Step AngleOf(int angle) { return {Step::Angle, angle}; }
Step Repaint() { return {Step::Repaint}; }
Step Blink() { return {Step::Blink}; }
Step ResizeTo(int width, int height) { return {Step::Resize, width, height}; }
Step ScrollTo(int x, int y) { return {Step::Scroll, x, y}; }

struct Snapshot {
    size_t step;
    std::string what;
    ShownState state;
    QImage image;
    // A caret that blinked before any key of its tracking stood at the click
    // point, not at its line and column, when Esc rendered over it: no
    // fresh view shows that.
    bool comparable = true;
};

void PostKey(HWND hwnd, char16_t key)
{
    // Enter's character and Backspace's key-down are what the editor acts on;
    // posting those keeps every piece of work in order behind them.
    if (key == u'\n')
        ASSERT_TRUE(::PostMessageW(hwnd, WM_CHAR, 0x0D, 1));
    else if (key == u'\b')
        ASSERT_TRUE(::PostMessageW(hwnd, WM_KEYDOWN, VK_BACK, 1));
    else
        ASSERT_TRUE(::PostMessageW(hwnd, WM_CHAR, key, 1));
}

class ShownStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxSetResources(AngleResources());
        m_work = CreateTestWindow(10, 10, WorkProc, WS_POPUP);
        ASSERT_NE(m_work, nullptr);
    }
    void TearDown() override
    {
        g_work.clear();
        DestroyAllRotatedCarets();
        if (m_work)
            ::DestroyWindow(m_work);
        queuepump::Drain();
        AfxClearResources();
    }

    void Later(std::function<void()> work)
    {
        g_work.push_back(std::move(work));
        ASSERT_TRUE(::PostMessageW(m_work, WM_USER, 0, 0));
    }

    // Runs the history on one view, taking a snapshot after every step (in a
    // tracking, after every key).
    std::vector<Snapshot> Run(CSize size, const std::vector<Step>& history)
    {
        std::vector<Snapshot> shots;
        Canvas canvas;
        EXPECT_TRUE(canvas.Make(size));
        auto shoot = [&](size_t step, std::string what) {
            shots.push_back({step, std::move(what), canvas.State(canvas.tracking), canvas.Shown()});
        };
        for (size_t i = 0; i < history.size(); ++i) {
            const Step& step = history[i];
            switch (step.kind) {
            case Step::Click: {
                // Everything up to the Esc goes into the queue first.
                size_t end = i + 1;
                for (; end < history.size() && history[end].kind != Step::Esc; ++end) {
                    const Step& inner = history[end];
                    if (inner.kind == Step::Keys) {
                        for (size_t k = 0; k < inner.keys.size(); ++k) {
                            PostKey(canvas.Hwnd(), inner.keys[k]);
                            Later([&, end] { shoot(end, "key"); });
                        }
                    } else if (inner.kind == Step::Repaint) {
                        Later([&, end] {
                            canvas.InvalidateAndPaint();
                            shoot(end, "repaint while editing");
                        });
                    } else if (inner.kind == Step::Blink) {
                        Later([&] { canvas.Blink(); });
                    } else {
                        ADD_FAILURE() << "step " << end << " cannot run while editing";
                    }
                }
                EXPECT_LT(end, history.size()) << "a tracking without its Esc";
                bool keyed = false;
                for (size_t k = i + 1; k < end; ++k)
                    keyed = keyed || history[k].kind == Step::Keys;
                Later([&] { canvas.caretOnAtEsc = canvas.CaretOn(); });
                ::PostMessageW(canvas.Hwnd(), WM_KEYDOWN, VK_ESCAPE, 1);
                canvas.Click(CPoint(step.x, step.y));
                shoot(end, "Esc, before the view repaints");
                shots.back().comparable = keyed || !canvas.caretOnAtEsc;
                canvas.Repaint();
                shoot(end, "Esc and the view's repaint");
                i = end;
                break;
            }
            case Step::Angle:
                canvas.ConfirmAngle(step.x);
                shoot(i, "angle");
                break;
            case Step::Repaint:
                canvas.InvalidateAndPaint();
                shoot(i, "repaint");
                break;
            case Step::Resize:
                canvas.Resize(CSize(step.x, step.y));
                shoot(i, "resize");
                break;
            case Step::Scroll:
                canvas.Scroll(CPoint(step.x, step.y));
                shoot(i, "scroll");
                break;
            default:
                ADD_FAILURE() << "step " << i << " needs a tracking";
            }
        }
        return shots;
    }

    // A fresh view brought to `state` by plain typing: the angle set, the
    // view scrolled as it was, a click at the anchor, the lines typed, the
    // arrows to the caret, and Esc and the scrolling since when the state is
    // between trackings.
    QImage Fresh(const ShownState& state, bool beforeRepaint)
    {
        Canvas canvas;
        EXPECT_TRUE(canvas.Make(state.size));
        if (state.angle != 45)
            canvas.ConfirmAngle(state.angle);
        canvas.Scroll(state.scrollAtClick);
        for (size_t line = 0; line < state.lines.size(); ++line) {
            if (line)
                PostKey(canvas.Hwnd(), u'\n');
            for (char16_t c : state.lines[line])
                PostKey(canvas.Hwnd(), c);
        }
        for (size_t line = state.lines.size() - 1; line > size_t(state.caretLine); --line)
            ::PostMessageW(canvas.Hwnd(), WM_KEYDOWN, VK_UP, 1);
        // The column after the Ups: the shortest line passed cuts it.
        int column = int(state.lines.back().size());
        for (size_t line = state.lines.size() - 1; line > size_t(state.caretLine); --line)
            column = std::min(column, int(state.lines[line - 1].size()));
        for (; column > state.caretColumn; --column)
            ::PostMessageW(canvas.Hwnd(), WM_KEYDOWN, VK_LEFT, 1);
        for (; column < state.caretColumn; ++column)
            ::PostMessageW(canvas.Hwnd(), WM_KEYDOWN, VK_RIGHT, 1);
        QImage shown;
        if (state.tracking)
            Later([&] { shown = canvas.Shown(); });
        else if (state.caretOnAtEsc)
            Later([&] { canvas.Blink(); });
        Later([&] { canvas.caretOnAtEsc = canvas.CaretOn(); });
        ::PostMessageW(canvas.Hwnd(), WM_KEYDOWN, VK_ESCAPE, 1);
        canvas.Click(state.anchor - state.scrollAtClick);
        if (!state.tracking && state.scroll != state.scrollAtClick) {
            canvas.Repaint();
            canvas.Scroll(state.scroll);
        }
        EXPECT_EQ(canvas.State(state.tracking), state) << "the fresh view did not reach " << Describe(state);
        if (state.tracking)
            return shown;
        if (!beforeRepaint)
            canvas.Repaint();
        return canvas.Shown();
    }

    // Compares every snapshot with its fresh picture; each difference is
    // reported with both images saved.
    void Expect(const char* name, CSize size, const std::vector<Step>& history)
    {
        const std::vector<Snapshot> shots = Run(size, history);
        ASSERT_FALSE(shots.empty());
        for (const Snapshot& shot : shots) {
            if (!shot.comparable)
                continue;
            const QImage fresh = Fresh(shot.state, shot.what == "Esc, before the view repaints");
            if (fresh == shot.image)
                continue;
            int differ = 0;
            QRect box;
            for (int y = 0; y < std::min(fresh.height(), shot.image.height()); ++y)
                for (int x = 0; x < std::min(fresh.width(), shot.image.width()); ++x)
                    if (fresh.pixel(x, y) != shot.image.pixel(x, y)) {
                        ++differ;
                        box |= QRect(x, y, 1, 1);
                    }
            const QString base = QDir::temp().filePath(
                QStringLiteral("shown-%1-%2-%3").arg(name).arg(shot.step).arg(&shot - shots.data()));
            shot.image.save(base + QStringLiteral("-history.png"));
            fresh.save(base + QStringLiteral("-fresh.png"));
            ADD_FAILURE() << name << ": step " << shot.step << " (" << shot.what << "), " << Describe(shot.state)
                          << ": " << differ << " pixels differ from a fresh view, within (" << box.left() << ", "
                          << box.top() << ")-(" << box.right() << ", " << box.bottom() << "); images "
                          << base.toStdString() << "-{history,fresh}.png";
        }
    }

    HWND m_work = nullptr;
};

TEST_F(ShownStateTest, PlainEditingMatchesAFreshView)
{
    // The reference itself: without moves, angles or repaints the two agree.
    Expect("plain", {1000, 900}, {ClickAt(300, 400), Type(u"Hello\nWorld\b\bd"), Esc()});
}

TEST_F(ShownStateTest, AngleChangeThenMoveLeavesNothingOfTheOldText)
{
    Expect("angle-move", {1000, 900},
           {ClickAt(300, 400), Type(u"HelloHello\nWorldabc"), Esc(), AngleOf(90), ClickAt(600, 650), Type(u"x"),
            Esc()});
}

TEST_F(ShownStateTest, SecondAngleChangeBringsNoEarlierStateBack)
{
    Expect("two-angles", {1000, 900},
           {ClickAt(300, 400), Type(u"Hello\nWorld"), Esc(), AngleOf(90), ClickAt(500, 500), Type(u"a"), Esc(),
            AngleOf(30), ClickAt(400, 300), Type(u"b"), Esc()});
}

TEST_F(ShownStateTest, AngleChangeAndEditingAtTheSameAnchor)
{
    Expect("angle-same-anchor", {1000, 900},
           {ClickAt(300, 400), Type(u"Hello\nabc"), Esc(), AngleOf(0), ClickAt(300, 400), Type(u"!"), Esc()});
}

TEST_F(ShownStateTest, RepaintWhileEditingShowsWhatEditingShows)
{
    Expect("repaint-editing", {1000, 900},
           {ClickAt(300, 400), Type(u"Hello"), Repaint(), Type(u"W\nab"), Repaint(), Type(u"\b\b\b"), Esc()});
}

TEST_F(ShownStateTest, RepaintsAndMovesWithLinesJoined)
{
    Expect("repaint-move", {1000, 900},
           {ClickAt(300, 300), Type(u"ab\ncd"), Esc(), Repaint(), ClickAt(350, 500), Type(u"\b\b\b"), Repaint(),
            Type(u"e"), Esc()});
}

TEST_F(ShownStateTest, CaretShownWhenEditingEndsLeavesNoMark)
{
    Expect("caret-move", {1000, 900},
           {ClickAt(200, 300), Type(u"abc"), Esc(), ClickAt(500, 300), Blink(), Esc(), ClickAt(400, 600), Type(u"d"),
            Esc()});
}

TEST_F(ShownStateTest, TextPastTheEdgeThenALargerViewLeavesNothingBehind)
{
    Expect("edge-resize", {600, 450},
           {ClickAt(540, 200), Type(u"abcdefghij"), Esc(), ResizeTo(900, 700), ClickAt(200, 300), Type(u"x"),
            Esc()});
}

// A live resize in steps, grown and shrunk across the sizes where the bars
// come and go, from a scrolled position the growth takes back to the origin.
TEST_F(ShownStateTest, ResizedInStepsShowsWhatAFreshViewShows)
{
    Expect("resize-steps", {600, 450},
           {ClickAt(300, 250), Type(u"steps\nof a\nresize"), Esc(), ScrollTo(150, 100), ResizeTo(700, 525),
            ResizeTo(800, 600), ResizeTo(1000, 750), ResizeTo(1100, 1050), ResizeTo(900, 800), ResizeTo(640, 480),
            ResizeTo(1020, 1010), ClickAt(100, 700), Type(u"x"), Esc(), ResizeTo(760, 560), ResizeTo(990, 1000)});
}

TEST_F(ShownStateTest, TextPastTheEdgeThenScrolledIntoViewLeavesNothingBehind)
{
    Expect("edge-scroll", {600, 450},
           {ClickAt(540, 200), Type(u"abcdefghij"), Esc(), ScrollTo(200, 0), ClickAt(100, 300), Type(u"x"), Esc()});
}

TEST_F(ShownStateTest, EditingInAScrolledViewThenScrolledBack)
{
    Expect("scroll-back", {600, 450},
           {ScrollTo(300, 200), ClickAt(200, 200), Type(u"Hello\nab"), Esc(), ScrollTo(0, 0), ClickAt(300, 300),
            Type(u"c"), Esc()});
}

} // namespace
