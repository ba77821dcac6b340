// The cache of laid-out lines holds the lines in use and a bounded reserve
// however long the lines are, and what it gives back does not depend on what
// it holds.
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

} // namespace
