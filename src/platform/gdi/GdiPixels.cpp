#include "GdiPixels.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cwchar>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// Below this a 2 MiB page would mostly be waste.
constexpr size_t kLargeImage = size_t(1) << 20;
// Blocks kept for reuse: a surface being replaced, an off-screen bitmap and
// one spare; none larger than a window on a 4K screen needs, so a huge
// bitmap's memory goes back to the system with it.
constexpr int kKept = 3;
constexpr size_t kLargestKept = size_t(64) << 20;

struct Block {
    void* base = nullptr;
    size_t length = 0;
};

struct Pool {
    std::mutex mutex;
    std::condition_variable idle;
    Block kept[kKept];
    int preparing = 0;
    GdiPixelStats stats;
    // Trims so far, and the largest block the last one let stay: a block
    // prepared for a size the window has since left is not kept.
    unsigned trims = 0;
    size_t trimLimit = 0;
};

// Never destroyed: a helper may still hand in a block while the process ends.
Pool& pool()
{
    static Pool* p = new Pool;
    return *p;
}

size_t pageSize()
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}

size_t roundUp(size_t bytes, size_t granule)
{
    return (bytes + granule - 1) & ~(granule - 1);
}

// Large images below one 2 MiB page are held in small pages: rounded up to a
// 2 MiB page, a window of 800 x 600 would hold a fifth more than its pixels.
size_t blockLength(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const size_t bytes = size_t(width) * 4 * size_t(height);
    if (bytes < kLargeImage)
        return 0;
    return roundUp(bytes, bytes < kHugePage ? pageSize() : kHugePage);
}

// A block of small pages serving a smaller image gives back the pages past
// its pixels (a block prepared for a window serves the view inside it); they
// come back as they are written again.
void releaseTail(const Block& block, size_t used)
{
    if (block.length >= kHugePage || used >= block.length)
        return;
    madvise(static_cast<char*>(block.base) + used, block.length - used, MADV_DONTNEED);
}

size_t roomyLength(size_t length)
{
    return (length + length / 4 + kHugePage - 1) & ~(kHugePage - 1);
}

// A kept block serves an image it holds that is not much smaller than it.
bool fits(const Block& b, size_t length)
{
    return b.base && b.length >= length && b.length <= 2 * length;
}

Block mapBlock(size_t length)
{
    if (length < kHugePage) {
        void* raw = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return raw == MAP_FAILED ? Block{} : Block{raw, length};
    }
    // Mapped with room to spare, so the block can start on a 2 MiB boundary.
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return {};
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const uintptr_t end = start + length + kHugePage;
    if (end > aligned + length)
        munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE); // advice only: small pages work too
#endif
    return {reinterpret_cast<void*>(aligned), length};
}

// Keeps the block if there is room, or in place of a smaller kept one: a
// window growing step by step asks for more each time, and a larger block
// serves the smaller sizes too (a shrunk window trims what it no longer
// needs); what is not kept goes back to the system.
void keepOrUnmap(Block block)
{
    if (block.length <= kLargestKept) {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        Block* smallest = nullptr;
        for (Block& slot : p.kept) {
            if (!slot.base) {
                slot = block;
                return;
            }
            if (!smallest || slot.length < smallest->length)
                smallest = &slot;
        }
        if (smallest->length < block.length)
            std::swap(*smallest, block);
    }
    munmap(block.base, block.length);
}

void releaseBlock(void* info)
{
    auto* block = static_cast<Block*>(info);
    keepOrUnmap(*block);
    delete block;
}

void prepare(size_t length, int count, unsigned trimsAtStart)
{
    const size_t page = pageSize();
    for (int i = 0; i < count; ++i) {
        Block block = mapBlock(length);
        if (block.base) {
            // One write per page brings each in.
            auto* bytes = static_cast<volatile unsigned char*>(block.base);
            for (size_t at = 0; at < block.length; at += page)
                bytes[at] = 0;
            bool stale = false;
            {
                Pool& p = pool();
                std::lock_guard<std::mutex> lock(p.mutex);
                stale = p.trims != trimsAtStart && block.length > p.trimLimit;
            }
            if (stale)
                munmap(block.base, block.length);
            else
                keepOrUnmap(block);
        }
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        if (block.base)
            ++p.stats.prepared;
        if (--p.preparing == 0)
            p.idle.notify_all();
    }
}

} // namespace

namespace {

QImage imageIn(Block block, int width, int height)
{
    auto* info = new Block(block);
    QImage image(static_cast<uchar*>(block.base), width, height, qsizetype(size_t(width) * 4), QImage::Format_RGB32,
                 releaseBlock, info);
    if (image.isNull())
        releaseBlock(info);
    return image;
}

} // namespace

QImage GdiNewUnwrittenImage(int width, int height)
{
    const size_t length = blockLength(width, height);
    if (!length || size_t(width) * 4 > size_t(INT32_MAX))
        return width > 0 && height > 0 ? QImage(width, height, QImage::Format_RGB32) : QImage();
    const Block block = mapBlock(roomyLength(length));
    return block.base ? imageIn(block, width, height) : QImage();
}

QImage GdiNewImage(int width, int height)
{
    const size_t length = blockLength(width, height);
    const size_t stride = size_t(width) * 4;
    if (!length || stride > size_t(INT32_MAX))
        return width > 0 && height > 0 ? QImage(width, height, QImage::Format_RGB32) : QImage();
    Block block;
    {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        Block* best = nullptr;
        for (Block& slot : p.kept)
            if (fits(slot, length) && (!best || slot.length < best->length))
                best = &slot;
        if (best) {
            block = *best;
            *best = {};
            ++p.stats.reused;
        }
    }
    // A new block gets room beyond the image: a window grown step by step
    // asks for a little more each time, and the next request then finds it
    // kept. Room never written costs no memory.
    if (!block.base)
        block = mapBlock(roomyLength(length));
    if (!block.base)
        return {};
    releaseTail(block, length);
    return imageIn(block, width, height);
}

void GdiPrepareImages(int width, int height, int count)
{
    const size_t length = blockLength(width, height);
    if (!length || count <= 0)
        return;
    Pool& p = pool();
    int wanted = count;
    unsigned trims = 0;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        for (const Block& slot : p.kept)
            if (fits(slot, length))
                --wanted;
        wanted -= p.preparing;
        if (wanted <= 0)
            return;
        p.preparing += wanted;
        trims = p.trims;
    }
    try {
        std::thread(prepare, length, wanted, trims).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the images are made when asked for.
        std::lock_guard<std::mutex> lock(p.mutex);
        p.preparing -= wanted;
        if (p.preparing == 0)
            p.idle.notify_all();
    }
}

void GdiTrimImages(int width, int height)
{
    // What a fitting request could take, and at least one large image's worth.
    const size_t limit = 2 * std::max(blockLength(width, height), blockLength(1024, 256));
    Block gone[kKept];
    {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        ++p.trims;
        p.trimLimit = limit;
        for (int i = 0; i < kKept; ++i)
            if (p.kept[i].base && p.kept[i].length > limit)
                std::swap(gone[i], p.kept[i]);
    }
    for (const Block& b : gone)
        if (b.base)
            munmap(b.base, b.length);
}

void GdiFillPixels(uint32_t* pixels, size_t n, uint32_t value)
{
    static_assert(sizeof(wchar_t) == sizeof(uint32_t), "a wide character is a pixel");
    if (n)
        std::wmemset(reinterpret_cast<wchar_t*>(pixels), static_cast<wchar_t>(value), n);
}

GdiPixelStats GdiPixelStatistics()
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.stats;
}

void GdiFinishPreparing()
{
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    p.idle.wait(lock, [&p] { return p.preparing == 0; });
}
