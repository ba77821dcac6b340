// Large input through the real tracking loop: a 1 MB input-method result, and
// a text of 100,000 lines. Neither may crash, make the next keystroke pause,
// or take memory out of proportion to the text.
#include "CRotatedTextTool.h"
#include "EditorHarness.h"
#include "GdiTextRun.h"
#include "RotatedCaretRegistry.h"
#include "UserBridge.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <memory>
#include <string>

namespace {

// The next step of a test's script: WM_USER runs it, and a composition
// posts WM_USER behind the characters its default handling posts.
std::function<void(HWND)>& g_next = g_onUserMessage;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Resident memory in KiB, from the kernel's account of this process, with
// the memory that is free but not yet handed back (an earlier test's) given back.
long ResidentKiB()
{
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        std::string rest;
        std::getline(status, rest);
    }
    return -1;
}

class LargeInputTest : public ::testing::Test, public EditorWindow {
protected:
    void SetUp() override
    {
        const int side = WindowSide();
        ASSERT_TRUE(Open(side, side));
        FillClient();
    }

    virtual int WindowSide() const { return 1000; }

    void TearDown() override { Close(); }

    int Track(CRotatedTextTool& tool, int x, int y)
    {
        return tool.Track(m_dc.get(), MK_LBUTTON, x, y, false);
    }

    void Commit(const std::u16string& text)
    {
        QWidget* widget = UserWindowWidget(m_hwnd);
        ASSERT_NE(widget, nullptr);
        QInputMethodEvent event;
        event.setCommitString(QString::fromUtf16(text.data(), qsizetype(text.size())));
        QCoreApplication::sendEvent(widget, &event);
    }

    // The time the loop takes for one key (its key-down, its character and
    // the rendering), from posting it to the marker queued behind it.
    // `then` runs after the key's marker.
    void TimeKey(UINT vk, double* ms, std::function<void(HWND)> then)
    {
        const Clock::time_point start = Clock::now();
        PostMessageW(m_hwnd, WM_KEYDOWN, vk, 1);
        PostMessageW(m_hwnd, WM_USER, 0, 0);
        g_next = [=](HWND hwnd) {
            *ms = MillisecondsSince(start);
            then(hwnd);
        };
    }

    // The fastest of several keys of the same kind, which is what the key
    // costs when nothing else on the machine gets in the way.
    void TimeKeys(UINT vk, int count, double* best, std::function<void(HWND)> then)
    {
        *best = 1e9;
        NextTimedKey(vk, count, best, std::move(then));
    }

    void NextTimedKey(UINT vk, int left, double* best, std::function<void(HWND)> then)
    {
        auto timing = std::make_shared<double>(0);
        TimeKey(vk, timing.get(), [=, this](HWND hwnd) {
            *best = std::min(*best, *timing);
            if (left <= 1)
                then(hwnd);
            else
                NextTimedKey(vk, left - 1, best, then);
        });
    }
};

std::u16string Megabyte()
{
    // 2^19 UTF-16 units: a mebibyte of Chinese text, with spaces so that the
    // line holds words, and a surrogate pair now and then.
    std::u16string text;
    text.reserve(1u << 19);
    for (size_t i = 0; text.size() < (1u << 19); ++i) {
        if (i % 97 == 96 && text.size() + 2 <= (1u << 19))
            text += u"\U0001F600";
        else if (i % 11 == 10)
            text.push_back(u' ');
        else
            text.push_back(char16_t(0x4E00 + i % 0x5000));
    }
    return text;
}

TEST_F(LargeInputTest, MegabyteInputMethodResultIsInsertedAndTheNextKeyIsQuick)
{
    CRotatedTextTool tool(&m_view);
    const std::u16string big = Megabyte();
    tool.InsertText(CString(u"<"));
    double commitMs = 0;
    double keyMs = 0;
    bool reached = false;
    const Clock::time_point start = Clock::now();
    Commit(big);
    g_next = [&](HWND) {
        commitMs = MillisecondsSince(start);
        // The key-down clears the result flag, so its character is typed.
        TimeKeys('X', 5, &keyMs, [&](HWND hwnd) {
            reached = true;
            PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
        });
    };
    EXPECT_EQ(Track(tool, 100, 600), -1);
    ASSERT_TRUE(reached);
    ASSERT_EQ(tool.m_lines.size(), 1u);
    const CString& line = tool.m_lines[0];
    ASSERT_EQ(size_t(line.GetLength()), big.size() + 1 + 5);
    EXPECT_EQ(std::u16string(line.GetString() + 1, big.size()), big);
    EXPECT_EQ(std::u16string(line.GetString() + 1 + big.size(), 5), u"xxxxx");
    EXPECT_EQ(tool.m_nCaretColumn, line.GetLength());
    // Rendered: the frame runs from the anchor up to the right, past the window.
    EXPECT_TRUE(tool.m_rcBackground.PtInRect(CPoint(105, 595)));
    EXPECT_GE(tool.m_rcBackground.right, 1000);
    EXPECT_LE(tool.m_rcBackground.top, 0);
    // What the keystroke after it costs is bench/editor_bench's
    // BM_TypedAfterMegabyteLine.
    std::printf("1 MB result: inserted and rendered in %.0f ms; next key %.2f ms\n", commitMs, keyMs);
}

// Lines made with Enter through the loop, `count` of them with a short text
// each; then the cost of one more character at the end.
struct LinesResult {
    double keyMs = 0;
    long residentGrowthKiB = 0;
    size_t textUnits = 0;
};

// Every keystroke draws what is visible of the text again; a small window
// keeps the 300,000 keystrokes that make the text quick, and shows as well
// that the lines out of sight cost nothing.
class ManyLinesTest : public LargeInputTest {
protected:
    int WindowSide() const override { return 300; }
};

TEST_F(ManyLinesTest, HundredThousandLinesCostMemoryInProportionAndKeysAtTheVisibleText)
{
    auto build = [&](CRotatedTextTool& tool, int count, LinesResult& out) {
        const long before = ResidentKiB();
        int made = 0;
        bool done = false;
        // Each round posts a batch of lines and continues behind it.
        std::function<void(HWND)> round = [&](HWND hwnd) {
            if (made >= count) {
                out.residentGrowthKiB = ResidentKiB() - before;
                TimeKeys('Q', 5, &out.keyMs, [&](HWND h) {
                    done = true;
                    PostMessageW(h, WM_KEYDOWN, VK_ESCAPE, 1);
                });
                return;
            }
            for (int i = 0; i < 1000 && made < count; ++i, ++made) {
                PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 1);
                PostMessageW(hwnd, WM_CHAR, 'a' + made % 26, 1);
                PostMessageW(hwnd, WM_CHAR, '0' + made % 10, 1);
            }
            PostMessageW(hwnd, WM_USER, 0, 0);
            g_next = round;
        };
        PostMessageW(m_hwnd, WM_USER, 0, 0);
        g_next = round;
        EXPECT_EQ(Track(tool, 100, 100), -1);
        EXPECT_TRUE(done);
        for (const CString& l : tool.m_lines)
            out.textUnits += size_t(l.GetLength());
    };

    LinesResult small;
    {
        CRotatedTextTool tool(&m_view);
        build(tool, 100, small);
        EXPECT_EQ(tool.m_lines.size(), 101u);
    }
    m_dc->FillSolidRect(0, 0, WindowSide(), WindowSide(), RGB(192, 192, 192));
    // The address sanitizer makes every keystroke several times dearer;
    // there a fifth of the lines still lies far out of sight.
    const int count = kAddressSanitizer ? 20000 : 100000;
    LinesResult large;
    {
        CRotatedTextTool tool(&m_view);
        build(tool, count, large);
        ASSERT_EQ(tool.m_lines.size(), size_t(count) + 1);
        const int last = count - 1;
        EXPECT_EQ(std::u16string(tool.m_lines[size_t(count)].GetString(), 2),
                  (std::u16string{char16_t(u'a' + last % 26), char16_t(u'0' + last % 10)}));
        EXPECT_EQ(tool.m_nCaretLine, count);
        EXPECT_EQ(tool.m_nCaretColumn, 7);
    }
    std::printf("keystroke at 100 lines %.3f ms, at %d lines %.3f ms; resident growth %ld KiB for %zu units\n",
                small.keyMs, count, large.keyMs, large.residentGrowthKiB, large.textUnits);
    // Two units a line: a few hundred bytes of bookkeeping per line at most.
    // The address sanitizer holds freed memory back, so there resident
    // memory says nothing about the program's.
    if (!kAddressSanitizer) {
        EXPECT_LT(large.residentGrowthKiB * 1024L, long(count) * 512L);
    }
    // That the keystroke costs about as much as at 100 lines, the lines off
    // screen being neither measured nor drawn again, is bench/editor_bench's
    // BM_TypedAmongManyLines.
}

// One edit of a cycle: a click at a new point, two characters typed, Esc;
// then the repaint the view makes after every tracking.
struct CycleCase {
    const char* name;
    std::u16string typed; // consumed two units a cycle, round and round
};

TEST_F(LargeInputTest, ClicksAndEditsOfAGrowingLineKeepTheCachesToTheCurrentText)
{
    const CycleCase cases[] = {
        // Words: a long line is laid out in pieces cut at the spaces.
        {"words", u"lorem ipsum dolor sit amet consectetur adipiscing elit "},
        // One word: no place to cut, every state of the line is laid out whole.
        {"one word", u"abcdefghijklmnopqrstuvwxyz"},
    };
    const int cycles = kAddressSanitizer ? 600 : 2000;
    for (const CycleCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRotatedTextTool tool(&m_view);
        // As the view paints: into a buffer made for the one paint.
        auto repaint = [&] {
            CDC buffer;
            buffer.CreateCompatibleDC(m_dc.get());
            CBitmap bitmap;
            bitmap.CreateCompatibleBitmap(m_dc.get(), WindowSide(), WindowSide());
            CBitmap* old = buffer.SelectObject(&bitmap);
            buffer.FillSolidRect(0, 0, WindowSide(), WindowSide(), RGB(192, 192, 192));
            tool.Draw(&buffer);
            buffer.SelectObject(old);
        };
        const long residentBefore = ResidentKiB();
        size_t typed = 0;
        size_t mostBytes = 0, mostRuns = 0; // beyond what the current text may take
        for (int i = 0; i < cycles; ++i) {
            for (int k = 0; k < 2; ++k, ++typed)
                PostMessageW(m_hwnd, WM_CHAR, c.typed[typed % c.typed.size()], 1);
            PostMessageW(m_hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
            // A walk over the window's left half; the line runs up to the right.
            ASSERT_EQ(Track(tool, 40 + (i * 37) % 460, 300 + (i * 53) % 650), -1);
            repaint();
            ASSERT_EQ(tool.m_lines.size(), 1u);
            const size_t units = size_t(tool.m_lines[0].GetLength());
            ASSERT_EQ(units, typed);
            // The bounds: one entry for the one line, with its text.
            ASSERT_EQ(tool.BoundsCache().Lines(), 1u);
            ASSERT_EQ(tool.BoundsCache().HeldUnits(), units);
            // The layouts: the current line's (its glyphs, their hulls and
            // its text) and the reserve of earlier states, the last of which
            // may be as large as the line: well under 200 bytes a unit
            // besides the reserve. The line's states together hold many
            // times that. What earlier tests left goes within the first cycles.
            const size_t bytes = GdiTextRun::cachedBytes(), runs = GdiTextRun::cachedRuns();
            if (i >= 250) {
                mostBytes = std::max(mostBytes, bytes - std::min(bytes, 200 * units));
                mostRuns = std::max(mostRuns, runs - std::min(runs, units / 16));
            }
            if ((i + 1) % 250 == 0)
                std::printf("%s: cycle %d: text-run cache %zu KiB in %zu runs, resident %+ld KiB\n", c.name, i + 1,
                            bytes / 1024, runs, ResidentKiB() - residentBefore);
        }
        std::printf("%s: at most %zu KiB in %zu runs beyond the current text's share\n", c.name, mostBytes / 1024,
                    mostRuns);
        EXPECT_LE(mostBytes, GdiTextRun::cacheReserveBytes());
        EXPECT_LE(mostRuns, GdiTextRun::cacheReserveRuns());
    }
}

} // namespace
