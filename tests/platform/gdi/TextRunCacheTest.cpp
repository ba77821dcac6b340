// The cache of laid-out lines holds the lines in use and a bounded reserve
// however long the lines are, and what it gives back does not depend on what
// it holds.
#include "GdiFontFace.h"
#include "GdiTestSupport.h"
#include "GdiTextRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct PathCopy {
    std::vector<POINT> points;
    std::vector<BYTE> types;
};

PathCopy PathOfText(HDC dc, const std::u16string& text)
{
    BeginPath(dc);
    TextOutW(dc, 10, 40, text.data(), int(text.size()));
    EndPath(dc);
    PathCopy out;
    const int n = GetPath(dc, nullptr, nullptr, 0);
    if (n > 0) {
        out.points.resize(size_t(n));
        out.types.resize(size_t(n));
        GetPath(dc, out.points.data(), out.types.data(), n);
    }
    AbortPath(dc);
    return out;
}

TEST(TextRunCacheTest, LongLinesKeepTheCacheWithinItsMemoryAndPathsExact)
{
    TestCanvas canvas(64, 64);
    LOGFONTW lf{};
    lf.lfHeight = 16;
    lf.lfWeight = FW_NORMAL;
    const WCHAR face[] = u"\u5B8B\u4F53";
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(canvas.dc, font);

    auto longText = [](int k) {
        std::u16string t;
        for (int i = 0; i < 20000; ++i)
            t.push_back(i % 9 == 8 ? u' ' : char16_t(u'A' + (i + k) % 26));
        return t;
    };
    const size_t before = GdiTextRun::cachedBytes();
    const PathCopy first = PathOfText(canvas.dc, longText(0));
    ASSERT_GT(first.points.size(), 20000u);
    // What one long line with its outline holds; the lines together would
    // exceed the reserve many times over.
    const size_t perLine = GdiTextRun::cachedBytes() - before;
    ASSERT_GT(perLine, first.points.size() * (sizeof(POINT) + 1));
    const size_t reserve = GdiTextRun::cacheReserveBytes();
    const int lines = int(std::max<size_t>(8, 3 * reserve / perLine + 2));
    for (int k = 1; k <= lines; ++k) {
        PathOfText(canvas.dc, longText(k));
        // The line in use, and at most the reserve besides: not the lines before it.
        ASSERT_LT(GdiTextRun::cachedBytes(), before + 2 * perLine + reserve) << k;
    }
    // Laid out again after it left the cache, the first line gives the same path.
    const PathCopy again = PathOfText(canvas.dc, longText(0));
    EXPECT_EQ(again.types, first.types);
    ASSERT_EQ(again.points.size(), first.points.size());
    for (size_t i = 0; i < first.points.size(); ++i) {
        ASSERT_EQ(again.points[i].x, first.points[i].x) << i;
        ASSERT_EQ(again.points[i].y, first.points[i].y) << i;
    }

    SelectObject(canvas.dc, old);
    DeleteObject(font);
}

// What is drawn again at every keystroke stays laid out, however much is laid
// out around it and however large it is, while the states that are used once
// go: a screen of short lines and one line longer than the whole reserve,
// among edits that together lay out many reserves' worth.
TEST(TextRunCacheTest, WhatIsUsedAgainStaysAndWhatIsUsedOnceGoes)
{
    LOGFONTW lf{};
    lf.lfHeight = 16;
    lf.lfWeight = FW_NORMAL;
    const WCHAR name[] = u"\u5B8B\u4F53";
    std::copy(std::begin(name), std::end(name), lf.lfFaceName);
    const GdiFontFace& face = GdiFontFace::resolve(lf, 16);

    std::vector<QString> screen;
    for (int i = 0; i < 200; ++i)
        screen.push_back(QStringLiteral("line %1 of the text on the screen, drawn at every keystroke").arg(i));
    QString longLine;
    for (int n = 0; size_t(longLine.size()) * 40 < GdiTextRun::cacheReserveBytes(); ++n)
        longLine += QStringLiteral("word %1 of a long line ").arg(n);
    auto draw = [&](std::vector<const GdiTextRun*>& seen) {
        seen.clear();
        for (const QString& line : screen)
            seen.push_back(&GdiTextRun::get(face, line));
        seen.push_back(&GdiTextRun::get(face, longLine));
    };
    const size_t beforeLong = GdiTextRun::cachedBytes();
    GdiTextRun::get(face, longLine);
    ASSERT_GT(GdiTextRun::cachedBytes() - beforeLong, GdiTextRun::cacheReserveBytes());
    std::vector<const GdiTextRun*> first, now;
    draw(first);

    // Each keystroke makes a new state of an edited line and draws the screen.
    QString edited = QStringLiteral("the line being edited ");
    size_t laidOut = 0;
    int keys = 0;
    while (laidOut < 8 * GdiTextRun::cacheReserveBytes()) {
        edited += QChar(u'a' + keys % 26);
        const size_t before = GdiTextRun::cachedBytes();
        GdiTextRun::get(face, edited.repeated(20));
        laidOut += GdiTextRun::cachedBytes() - std::min(before, GdiTextRun::cachedBytes()) + 1;
        draw(now);
        ASSERT_EQ(now, first) << "laid out again at keystroke " << keys;
        ++keys;
    }
    // The screen, the long line and the reserve: not the states of the edited line.
    size_t screenBytes = 0;
    for (const QString& line : screen)
        screenBytes += size_t(line.size()) * 100;
    EXPECT_LT(GdiTextRun::cachedBytes(),
              screenBytes + size_t(longLine.size()) * 100 + 2 * GdiTextRun::cacheReserveBytes());
}

} // namespace
