#include "GdiPixels.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// Below this a block of its own would mostly be waste.
constexpr size_t kLargeImage = size_t(1) << 20;
// Blocks kept for reuse: a surface being replaced, an off-screen bitmap and
// one spare; none holding more than a window on a 4K screen needs, so a huge
// bitmap's memory goes back to the system with it.
constexpr int kKept = 3;
constexpr size_t kLargestKept = size_t(64) << 20;
// The address room of a block: any image up to the largest kept fits, so a
// growing window's images grow where they are. Unwritten, it costs no memory.
constexpr size_t kRoom = kLargestKept;

struct Block {
    char* base = nullptr;
    size_t reserved = 0;
    // How far from base pages may be resident: written since last given back.
    size_t resident = 0;
    // Advised to take 2 MiB pages; a block that has only held images below
    // one such page stays in small pages, so it holds no more than its pixels.
    bool huge = false;
};

// The cleanup information of a pool image.
struct Holder {
    Block block;
    // The serial number of the image that owns the block: a view of the same
    // pixels, or a copy, is not it.
    qint64 serial = 0;
    // The block went over to a resized image.
    bool moved = false;
};

struct Pool {
    std::mutex mutex;
    std::condition_variable idle;
    Block kept[kKept];
    // The blocks in images, by base, so that an image can be resized in place.
    std::unordered_map<const void*, Holder*> owners;
    int preparing = 0;
    GdiPixelStats stats;
    // Trims so far, and what the last one let a block hold: a block prepared
    // for a size the window has since left is trimmed as if it had been kept.
    unsigned trims = 0;
    size_t trimNeed = 0;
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

size_t granuleOf(const Block& b)
{
    return b.huge ? kHugePage : pageSize();
}

// The bytes of a large image; 0 for an image that ordinary memory holds.
size_t largeBytes(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const size_t bytes = size_t(width) * 4 * size_t(height);
    return bytes < kLargeImage ? 0 : bytes;
}

qint64 serialOf(const QImage& image)
{
    return image.cacheKey() >> 32;
}

void unmapBlock(const Block& b)
{
    if (b.base)
        munmap(b.base, b.reserved);
}

// Resident pages from `keep` on go back to the system; they come back, zeroed,
// as they are written again.
void giveBack(Block& b, size_t keep)
{
    keep = std::min(roundUp(keep, granuleOf(b)), b.reserved);
    if (b.resident <= keep)
        return;
    madvise(b.base + keep, b.resident - keep, MADV_DONTNEED);
    b.resident = keep;
}

// 2 MiB pages from the first image that fills one.
void adviseFor(Block& b, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (bytes >= kHugePage && !b.huge && madvise(b.base, b.reserved, MADV_HUGEPAGE) == 0)
        b.huge = true;
#endif
}

// Readies a block for an image of `bytes`, giving back what lies beyond a
// much smaller image. Below 2 MiB pages it holds only its pixels (a block
// prepared for a window serves the view inside it); 2 MiB pages are given
// back only when they would hold more than twice what the image takes.
void use(Block& b, size_t bytes)
{
    adviseFor(b, bytes);
    const size_t keep = roundUp(bytes, granuleOf(b));
    if (!b.huge || b.resident > 2 * keep)
        giveBack(b, keep);
    b.resident = std::max(b.resident, std::min(keep, b.reserved));
}

// The address room of a new block: four times its first image, at most the
// largest kept. A window grown step by step to twice its width and height
// then moves its pixels once at most. Address space is not free where it is
// limited (ulimit -v), so no more than that is asked for.
size_t roomFor(size_t bytes)
{
    if (bytes > kRoom)
        return roundUp(bytes, kHugePage);
    return std::min(kRoom, roundUp(bytes * 4, kHugePage));
}

// `length` bytes of fresh address space starting on a 2 MiB boundary; null
// when there is not that much to have.
char* mapAligned(size_t length)
{
    // Mapped with room to spare, so the block can start on a 2 MiB boundary.
    // Only written pages count, so the room is not charged as memory.
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const uintptr_t end = start + length + kHugePage;
    if (end > aligned + length)
        munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    return reinterpret_cast<char*>(aligned);
}

Block mapBlock(size_t bytes)
{
    size_t reserved = roomFor(bytes);
    char* base = mapAligned(reserved);
    if (!base) {
        // Short of address space: the image alone, with no room to grow.
        reserved = roundUp(bytes, kHugePage);
        base = mapAligned(reserved);
    }
    if (!base)
        return {};
#ifdef MADV_NOHUGEPAGE
    // Where the system gives 2 MiB pages unasked, a small image would hold a
    // whole one; use() asks for them once an image fills one.
    madvise(base, reserved, MADV_NOHUGEPAGE);
#endif
    return {base, reserved, 0, false};
}

// Keeps the block if there is room, or in place of one holding less: a
// window growing step by step asks for more each time, and the block holding
// the most serves the next size with the fewest fresh pages (a shrunk window
// trims what it no longer needs); what is not kept goes back to the system.
void keepOrUnmap(Block block)
{
    // A block nothing was written to (a new window's first pixels, replaced
    // before they were drawn) saves no work: only its address room would stay.
    if (block.resident && block.resident <= kLargestKept && block.reserved <= kRoom) {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        Block* least = nullptr;
        for (Block& slot : p.kept) {
            if (!slot.base) {
                slot = block;
                return;
            }
            if (!least || slot.resident < least->resident)
                least = &slot;
        }
        if (least->resident < block.resident)
            std::swap(*least, block);
    }
    unmapBlock(block);
}

void releaseImage(void* info)
{
    auto* holder = static_cast<Holder*>(info);
    if (!holder->moved) {
        {
            Pool& p = pool();
            std::lock_guard<std::mutex> lock(p.mutex);
            auto it = p.owners.find(holder->block.base);
            if (it != p.owners.end() && it->second == holder)
                p.owners.erase(it);
        }
        keepOrUnmap(holder->block);
    }
    delete holder;
}

// An image over the block that gives it back to the pool when it goes.
QImage imageOver(const Block& block, int width, int height)
{
    auto* holder = new Holder{block};
    QImage image(reinterpret_cast<uchar*>(block.base), width, height, qsizetype(width) * 4, QImage::Format_RGB32,
                 releaseImage, holder);
    if (image.isNull()) {
        delete holder;
        return {};
    }
    holder->serial = serialOf(image);
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.owners[block.base] = holder;
    return image;
}

// The kept block that serves `bytes` best: of those holding enough already
// the one holding least, or else the one holding most. Taken out of the pool.
Block takeKept(Pool& p, size_t bytes)
{
    Block* best = nullptr;
    for (Block& slot : p.kept) {
        if (!slot.base || slot.reserved < bytes)
            continue;
        if (!best)
            best = &slot;
        else if (slot.resident >= bytes)
            best = best->resident < bytes || slot.resident < best->resident ? &slot : best;
        else if (best->resident < bytes && slot.resident > best->resident)
            best = &slot;
    }
    if (!best)
        return {};
    return std::exchange(*best, Block{});
}

// A trim to `need` bytes: the block keeps the whole pages an image of that
// size fills and gives back the rest; one left with nothing is unmapped.
// Part of a 2 MiB page is not worth keeping: a shrinking window does not
// paint its view at every step, and memory kept for a paint that may not
// come is memory held.
void trim(Block block, size_t need)
{
    const size_t keep = need / granuleOf(block) * granuleOf(block);
    giveBack(block, keep);
    if (block.resident)
        keepOrUnmap(block);
    else
        unmapBlock(block);
}

void prepare(size_t bytes, int count, unsigned trimsAtStart)
{
    const size_t page = pageSize();
    for (int i = 0; i < count; ++i) {
        Block block = mapBlock(bytes);
        if (block.base) {
            use(block, bytes);
            // One write per page brings each in.
            auto* at = reinterpret_cast<volatile unsigned char*>(block.base);
            for (size_t offset = 0; offset < bytes; offset += page)
                at[offset] = 0;
            bool trimmed = false;
            size_t need = 0;
            {
                Pool& p = pool();
                std::lock_guard<std::mutex> lock(p.mutex);
                trimmed = p.trims != trimsAtStart;
                need = p.trimNeed;
            }
            if (trimmed)
                trim(block, need);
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

// An image in pool memory: in a kept block or a fresh one, or only ever a
// fresh one, whose pages nothing has written.
QImage newImage(int width, int height, bool unwritten)
{
    const size_t bytes = largeBytes(width, height);
    if (!bytes || size_t(width) * 4 > size_t(INT32_MAX))
        return width > 0 && height > 0 ? QImage(width, height, QImage::Format_RGB32) : QImage();
    Block block;
    if (!unwritten) {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        block = takeKept(p, bytes);
        if (block.base)
            ++p.stats.reused;
    }
    if (!block.base)
        block = mapBlock(bytes);
    if (!block.base)
        return {};
    // An unwritten block's record says nothing is resident: given back
    // unwritten it is not worth keeping, and once written and given back it
    // is unmapped whole.
    if (unwritten)
        adviseFor(block, bytes);
    else
        use(block, bytes);
    QImage image = imageOver(block, width, height);
    if (image.isNull())
        keepOrUnmap(block);
    return image;
}

} // namespace

QImage GdiNewUnwrittenImage(int width, int height)
{
    return newImage(width, height, true);
}

QImage GdiNewImage(int width, int height)
{
    return newImage(width, height, false);
}

bool GdiResizeImage(QImage& image, int width, int height, const QSize& keep)
{
    const size_t bytes = largeBytes(width, height);
    if (!bytes || size_t(width) * 4 > size_t(INT32_MAX) || image.isNull() || !image.isDetached() ||
        image.format() != QImage::Format_RGB32)
        return false;
    Holder* holder = nullptr;
    {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        auto it = p.owners.find(image.constBits());
        if (it == p.owners.end() || it->second->serial != serialOf(image) || it->second->block.reserved < bytes)
            return false;
        holder = it->second;
    }
    // The image is the block's only user: nothing else touches it meanwhile.
    Block block = holder->block;
    const size_t from = size_t(image.bytesPerLine());
    const size_t to = size_t(width) * 4;
    const int rows = std::min({keep.height(), image.height(), height});
    const size_t span = size_t(std::max(0, std::min({keep.width(), image.width(), width}))) * 4;
    // Before the rows spread over pages not yet written.
    adviseFor(block, bytes);
    // Rows move away from the start when they widen, towards it when they
    // narrow: in that order none is overwritten before it has moved.
    if (to > from) {
        for (int y = rows - 1; y >= 0; --y)
            std::memmove(block.base + size_t(y) * to, block.base + size_t(y) * from, span);
    } else if (to < from) {
        for (int y = 0; y < rows; ++y)
            std::memmove(block.base + size_t(y) * to, block.base + size_t(y) * from, span);
    }
    // The image holds nothing beyond its new size.
    giveBack(block, bytes);
    block.resident = std::max(block.resident, std::min(roundUp(bytes, granuleOf(block)), block.reserved));
    auto* next = new Holder{block};
    QImage resized(reinterpret_cast<uchar*>(block.base), width, height, qsizetype(to), QImage::Format_RGB32,
                   releaseImage, next);
    if (resized.isNull()) {
        // Not expected for a size the block holds; the old image keeps the block.
        delete next;
        holder->block = block;
        return false;
    }
    next->serial = serialOf(resized);
    {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        p.owners[block.base] = next;
        holder->moved = true;
    }
    image = std::move(resized);
    return true;
}

void GdiPrepareImages(int width, int height, int count)
{
    const size_t bytes = largeBytes(width, height);
    if (!bytes || count <= 0)
        return;
    Pool& p = pool();
    int wanted = count;
    unsigned trims = 0;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        // A kept block holding most of the image already is ready enough:
        // another block would hold more memory than the few pages it lacks.
        for (const Block& slot : p.kept)
            if (slot.base && slot.reserved >= bytes && slot.resident >= bytes - bytes / 4)
                --wanted;
        wanted -= p.preparing;
        if (wanted <= 0)
            return;
        p.preparing += wanted;
        trims = p.trims;
    }
    try {
        std::thread(prepare, bytes, wanted, trims).detach();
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
    const size_t need = largeBytes(width, height);
    Block over[kKept];
    {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        ++p.trims;
        p.trimNeed = need;
        for (int i = 0; i < kKept; ++i)
            if (p.kept[i].base && p.kept[i].resident > need)
                std::swap(over[i], p.kept[i]);
    }
    // Given back outside the lock: freeing many pages takes a while.
    for (const Block& b : over)
        if (b.base)
            trim(b, need);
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

size_t GdiReservedAt(const void* base)
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (auto it = p.owners.find(base); it != p.owners.end())
        return it->second->block.reserved;
    for (const Block& slot : p.kept)
        if (slot.base && slot.base == base)
            return slot.reserved;
    return 0;
}

void GdiDropKeptImages()
{
    GdiFinishPreparing();
    Block gone[kKept];
    {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        for (int i = 0; i < kKept; ++i)
            std::swap(gone[i], p.kept[i]);
    }
    for (const Block& b : gone)
        unmapBlock(b);
}
