// Pixel memory of window-sized images: the wide fill, large images in kept
// memory, and memory made ready ahead on a helper thread.
#include "GdiPixels.h"
#include "GdiSurface.h"
#include "GdiTestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// How many of the pages in [from, from + bytes) are resident.
long residentPages(const void* from, size_t bytes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((bytes + page - 1) / page);
    if (mincore(const_cast<void*>(from), bytes, in.data()) != 0)
        return -1;
    long n = 0;
    for (unsigned char c : in)
        n += c & 1;
    return n;
}

TEST(PixelMemory, FillSetsExactlyTheGivenPixels)
{
    constexpr uint32_t kGuard = 0x12345678u, kValue = 0xFFC0C0C0u;
    for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(1000)}) {
        SCOPED_TRACE(n);
        std::vector<uint32_t> buffer(n + 2, kGuard);
        GdiFillPixels(buffer.data() + 1, n, kValue);
        EXPECT_EQ(buffer.front(), kGuard);
        EXPECT_EQ(buffer.back(), kGuard);
        for (size_t i = 1; i <= n; ++i)
            ASSERT_EQ(buffer[i], kValue) << i;
    }
}

TEST(PixelMemory, LargeAndSmallImagesAreOrdinaryWritableImages)
{
    for (QSize size : {QSize(100, 100), QSize(800, 600), QSize(1001, 700)}) {
        SCOPED_TRACE(size.width());
        QImage image = GdiNewImage(size.width(), size.height());
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), size);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(image.bytesPerLine(), size.width() * 4);
        image.fill(0xFFFFFFFFu);
        {
            QPainter p(&image);
            p.fillRect(QRect(10, 10, 5, 5), Qt::black);
        }
        EXPECT_EQ(image.pixel(12, 12), 0xFF000000u);
        EXPECT_EQ(image.pixel(size.width() - 1, size.height() - 1), 0xFFFFFFFFu);
        // A copy is the copy's own: writing it leaves the original alone.
        QImage copy = image;
        copy.setPixel(0, 0, 0xFF000000u);
        EXPECT_EQ(image.pixel(0, 0), 0xFFFFFFFFu);
    }
    EXPECT_TRUE(GdiNewImage(0, 10).isNull());
    EXPECT_TRUE(GdiNewImage(10, -1).isNull());
}

// A bitmap made in the memory of one just deleted starts black all the same.
TEST(PixelMemory, BitmapInKeptMemoryStartsBlack)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP first = CreateCompatibleBitmap(dc, 780, 520);
    ASSERT_NE(first, nullptr);
    HGDIOBJ old = SelectObject(dc, first);
    PatBlt(dc, 0, 0, 780, 520, WHITENESS);
    SelectObject(dc, old);
    DeleteObject(first);

    const GdiPixelStats before = GdiPixelStatistics();
    HBITMAP second = CreateCompatibleBitmap(dc, 780, 520);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GdiPixelStatistics().reused, before.reused + 1) << "the deleted bitmap's memory is used again";
    const QImage image = GdiBitmapImage(second);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(TestCanvas::PixelOf(image, x, y), RGB(0, 0, 0)) << x << "," << y;
    DeleteObject(second);
    DeleteDC(dc);
}

TEST(PixelMemory, PreparedMemoryServesTheNextImages)
{
    GdiPrepareImages(800, 600, 2);
    GdiFinishPreparing();
    const GdiPixelStats before = GdiPixelStatistics();
    QImage surface = GdiNewImage(784, 520);
    QImage bitmap = GdiNewImage(784, 520);
    ASSERT_FALSE(surface.isNull());
    ASSERT_FALSE(bitmap.isNull());
    EXPECT_EQ(GdiPixelStatistics().reused, before.reused + 2);
    EXPECT_NE(surface.constBits(), bitmap.constBits());
    surface.fill(0xFFFFFFFFu);
    bitmap.fill(0xFF000000u);
    EXPECT_EQ(surface.pixel(783, 519), 0xFFFFFFFFu);
    EXPECT_EQ(bitmap.pixel(0, 0), 0xFF000000u);

    // Asked again while enough is kept, it prepares nothing more.
    surface = QImage();
    bitmap = QImage();
    const long long prepared = GdiPixelStatistics().prepared;
    GdiPrepareImages(800, 600, 2);
    GdiFinishPreparing();
    EXPECT_EQ(GdiPixelStatistics().prepared, prepared);
    // Images too small for 2 MiB pages take nothing kept.
    const long long reused = GdiPixelStatistics().reused;
    EXPECT_FALSE(GdiNewImage(200, 200).isNull());
    EXPECT_EQ(GdiPixelStatistics().reused, reused);
}

// A view's image below 2 MiB, made in memory prepared for its larger window,
// holds no more resident memory than its own pixels.
TEST(PixelMemory, ImageBelowTwoMiBHoldsOnlyItsPixels)
{
    GdiDropKeptImages();
    GdiPrepareImages(800, 600, 1);
    GdiFinishPreparing();
    const GdiPixelStats before = GdiPixelStatistics();
    QImage image = GdiNewImage(784, 520);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(GdiPixelStatistics().reused, before.reused + 1) << "made in the prepared memory";
    image.fill(0xFFC0C0C0u);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t used = (size_t(784) * 520 * 4 + page - 1) / page * page;
    const size_t prepared = (size_t(800) * 600 * 4 + page - 1) / page * page;
    EXPECT_EQ(residentPages(image.constBits(), used), long(used / page));
    EXPECT_EQ(residentPages(image.constBits() + used, prepared - used), 0);
}

// A window grown step by step paints through an off-screen bitmap of its
// size at every step: once the first steps have made their blocks, the
// later ones find memory kept, though each asks for more than the last, and
// the largest sizes are not pushed out by the smaller ones freed after them.
TEST(PixelMemory, ImagesGrownStepByStepReuseKeptMemory)
{
    GdiTrimImages(0, 0);
    {
        // The pool full of the blocks a growing window leaves, larger ones
        // last; a small one freed after them does not push the largest out.
        QImage small = GdiNewImage(800, 600);
        std::vector<QImage> held;
        for (int width : {1000, 1100, 1600})
            held.push_back(GdiNewImage(width, width * 3 / 4));
        for (QImage& image : held)
            image = QImage();
        small = QImage();
    }
    const GdiPixelStats before = GdiPixelStatistics();
    EXPECT_FALSE(GdiNewImage(1600, 1200).isNull());
    EXPECT_EQ(GdiPixelStatistics().reused, before.reused + 1) << "the largest size was kept";

    GdiTrimImages(0, 0);
    int reused = 0;
    for (int step = 0; step <= 10; ++step) {
        const long long was = GdiPixelStatistics().reused;
        QImage bitmap = GdiNewImage(800 + 80 * step, 600 + 60 * step);
        ASSERT_FALSE(bitmap.isNull());
        bitmap.fill(0xFF000000u);
        reused += int(GdiPixelStatistics().reused - was);
    }
    EXPECT_GE(reused, 5) << "most steps fit in memory a step before made";
}

} // namespace

namespace {

// Memory prepared for a large window that shrinks before it is ready is not
// kept: the shrink's trim stands for it too.
TEST(PixelMemory, MemoryPreparedBeforeAShrinkIsNotKept)
{
    GdiDropKeptImages();
    GdiPrepareImages(3000, 2000, 2);
    GdiTrimImages(300, 200);
    GdiFinishPreparing();
    const GdiPixelStats before = GdiPixelStatistics();
    EXPECT_FALSE(GdiNewImage(3000, 2000).isNull());
    EXPECT_EQ(GdiPixelStatistics().reused, before.reused) << "no memory of the large size was kept";
}

} // namespace

namespace {

constexpr size_t kTwoMiB = size_t(2) << 20;

size_t pagesIn(size_t bytes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page;
}

size_t residentBytes(const void* from, size_t bytes)
{
    const long pages = residentPages(from, bytes);
    return pages < 0 ? 0 : size_t(pages) * size_t(sysconf(_SC_PAGESIZE));
}

// A growing window asks for a larger off-screen bitmap at every step: the
// block a smaller one left serves it within its room, and what the smaller
// one wrote is still there, so only the rest is fresh memory.
TEST(PixelMemory, AKeptBlockServesALargerImageWithinItsRoom)
{
    GdiDropKeptImages();
    const uchar* base = nullptr;
    {
        QImage first = GdiNewImage(800, 600);
        ASSERT_FALSE(first.isNull());
        first.fill(0xFFC0C0C0u);
        base = first.constBits();
    }
    const GdiPixelStats before = GdiPixelStatistics();
    QImage larger = GdiNewImage(1600, 1200);
    ASSERT_FALSE(larger.isNull());
    EXPECT_EQ(GdiPixelStatistics().reused, before.reused + 1);
    EXPECT_EQ(larger.constBits(), base) << "the kept block holds four times its first image";
    const size_t written = size_t(800) * 600 * 4;
    EXPECT_EQ(size_t(residentPages(base, written)), pagesIn(written)) << "the pixels written before stay resident";
    larger.fill(0xFF000000u);
    EXPECT_EQ(larger.pixel(1599, 1199), 0xFF000000u);

    // An image larger than any block's room is made in memory of its own.
    QImage huge = GdiNewImage(5000, 4000);
    ASSERT_FALSE(huge.isNull());
    EXPECT_NE(huge.constBits(), base);
    EXPECT_GE(GdiReservedAt(huge.constBits()), size_t(5000) * 4000 * 4);
}

// A trim gives back what kept blocks hold beyond the whole pages an image of
// the window's size fills, and keeps those for it.
TEST(PixelMemory, ATrimGivesBackResidentMemoryBeyondTheWindowsSize)
{
    GdiDropKeptImages();
    const size_t large = size_t(3000) * 2000 * 4;
    const uchar* base = nullptr;
    {
        QImage image = GdiNewImage(3000, 2000);
        ASSERT_FALSE(image.isNull());
        image.fill(0xFFFFFFFFu);
        base = image.constBits();
    }
    ASSERT_GE(GdiReservedAt(base), large) << "kept";
    ASSERT_EQ(size_t(residentPages(base, large)), pagesIn(large)) << "kept with its pixels";

    GdiTrimImages(1000, 700);
    const size_t window = size_t(1000) * 700 * 4;
    EXPECT_LE(residentBytes(base, large), window) << "no more than the window's images take stays";
    EXPECT_EQ(residentBytes(base, kTwoMiB), kTwoMiB) << "the whole 2 MiB pages they fill stay";
    const GdiPixelStats before = GdiPixelStatistics();
    QImage again = GdiNewImage(1000, 700);
    EXPECT_EQ(GdiPixelStatistics().reused, before.reused + 1);
    EXPECT_EQ(again.constBits(), base);

    // Trimmed to less than one such page, the block goes back whole.
    again = QImage();
    GdiTrimImages(800, 600);
    EXPECT_EQ(GdiReservedAt(base), size_t(0));
}

QRgb pattern(int x, int y)
{
    return 0xFF000000u | QRgb(x) | QRgb(y) << 12;
}

void paintPattern(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = pattern(x, y);
    }
}

// An image changes shape in its own memory: rows move in an order that
// overwrites none before it has moved, whether they widen or narrow.
TEST(PixelMemory, AnImageIsResizedInItsOwnMemoryKeepingItsPixels)
{
    struct Case {
        QSize from, to, keep;
    };
    const Case cases[] = {
        {{800, 600}, {1000, 700}, {800, 600}},   // wider and taller
        {{1000, 700}, {700, 700}, {700, 700}},   // narrower
        {{1000, 600}, {1000, 900}, {1000, 600}}, // taller only
        {{1200, 900}, {1100, 1000}, {900, 500}}, // keeping part of it
        {{1600, 1200}, {900, 400}, {900, 400}},  // much smaller
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.width() << "x" << c.from.height() << " to " << c.to.width()
                                        << "x" << c.to.height());
        QImage image = GdiNewImage(c.from.width(), c.from.height());
        ASSERT_FALSE(image.isNull());
        paintPattern(image);
        const uchar* base = image.constBits();
        ASSERT_TRUE(GdiResizeImage(image, c.to.width(), c.to.height(), c.keep));
        EXPECT_EQ(image.constBits(), base);
        EXPECT_EQ(image.size(), c.to);
        EXPECT_EQ(image.bytesPerLine(), c.to.width() * 4);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        for (int y = 0; y < c.keep.height(); ++y)
            for (int x = 0; x < c.keep.width(); ++x)
                ASSERT_EQ(image.pixel(x, y), pattern(x, y)) << x << "," << y;
        image.fill(0xFF000000u);
        EXPECT_EQ(image.pixel(c.to.width() - 1, c.to.height() - 1), 0xFF000000u);
    }
}

// What a resize to a much smaller size leaves goes back to the system, and the
// resized image's memory goes back to the pool when it is given up.
TEST(PixelMemory, AResizedImageHoldsOnlyWhatItsSizeNeeds)
{
    GdiDropKeptImages();
    const size_t large = size_t(3000) * 2000 * 4;
    QImage image = GdiNewImage(3000, 2000);
    ASSERT_FALSE(image.isNull());
    image.fill(0xFFFFFFFFu);
    const uchar* base = image.constBits();
    ASSERT_TRUE(GdiResizeImage(image, 1000, 400, QSize(1000, 400)));
    EXPECT_LE(residentBytes(base, large), kTwoMiB);
    EXPECT_EQ(image.pixel(999, 399), 0xFFFFFFFFu);
    image = QImage();
    ASSERT_GT(GdiReservedAt(base), size_t(0)) << "kept";
    const GdiPixelStats before = GdiPixelStatistics();
    QImage next = GdiNewImage(1000, 400);
    EXPECT_EQ(GdiPixelStatistics().reused, before.reused + 1);
    EXPECT_EQ(next.constBits(), base);
}

// Only the image that owns pool memory, held nowhere else, is resized, and
// only within its room and above the size ordinary memory holds; otherwise it
// stays as it was.
TEST(PixelMemory, AResizeThatCannotBeDoneLeavesTheImageAsItWas)
{
    QImage image = GdiNewImage(800, 600);
    ASSERT_FALSE(image.isNull());
    paintPattern(image);
    const uchar* base = image.constBits();
    const auto unchanged = [&] {
        EXPECT_EQ(image.constBits(), base);
        EXPECT_EQ(image.size(), QSize(800, 600));
        EXPECT_EQ(image.pixel(799, 599), pattern(799, 599));
    };
    {
        SCOPED_TRACE("a second holder");
        QImage copy = image;
        EXPECT_FALSE(GdiResizeImage(copy, 1000, 700, QSize(800, 600)));
        EXPECT_FALSE(GdiResizeImage(image, 1000, 700, QSize(800, 600)));
        unchanged();
    }
    {
        SCOPED_TRACE("a view of its pixels");
        QImage view(image.bits(), 800, 600, image.bytesPerLine(), QImage::Format_RGB32);
        EXPECT_FALSE(GdiResizeImage(view, 1000, 700, QSize(800, 600)));
        unchanged();
    }
    for (QSize size : {QSize(6000, 4000), QSize(200, 200), QSize(0, 700)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        EXPECT_FALSE(GdiResizeImage(image, size.width(), size.height(), QSize(800, 600)));
        unchanged();
    }
    {
        SCOPED_TRACE("an image in ordinary memory");
        QImage plain(800, 600, QImage::Format_RGB32);
        EXPECT_FALSE(GdiResizeImage(plain, 1000, 700, QSize(800, 600)));
        EXPECT_EQ(plain.size(), QSize(800, 600));
    }
}

} // namespace
