// Global memory blocks and the tick count.
#include "winbase.h"

#include <chrono>
#include <cstring>
#include <new>
#include <unordered_set>

namespace {

struct Block {
    SIZE_T size;
    unsigned locks;
    unsigned char* data;
};

// Global memory is the process's, whichever thread allocated it.
std::unordered_set<Block*> g_blocks;

// The original platform was 32-bit: no block could reach 2 GiB, so nothing
// larger is attempted (an allocator asked for it might abort instead of
// failing).
constexpr SIZE_T kLargestBlock = 0x7FFFFFFF;

Block* blockOf(HGLOBAL mem)
{
    auto* b = static_cast<Block*>(mem);
    return g_blocks.count(b) ? b : nullptr;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    if (bytes > kLargestBlock)
        return nullptr;
    auto* b = new (std::nothrow) Block{bytes, 0, nullptr};
    if (!b)
        return nullptr;
    b->data = new (std::nothrow) unsigned char[bytes ? bytes : 1];
    if (!b->data) {
        delete b;
        return nullptr;
    }
    if (flags & GMEM_ZEROINIT)
        std::memset(b->data, 0, bytes ? bytes : 1);
    g_blocks.insert(b);
    return b;
}

LPVOID GlobalLock(HGLOBAL mem)
{
    Block* b = blockOf(mem);
    if (!b)
        return nullptr;
    ++b->locks;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem)
{
    Block* b = blockOf(mem);
    if (!b || b->locks == 0)
        return FALSE;
    --b->locks;
    return b->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL mem)
{
    Block* b = blockOf(mem);
    if (!b)
        return mem;
    g_blocks.erase(b);
    delete[] b->data;
    delete b;
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL mem)
{
    Block* b = blockOf(mem);
    return b ? b->size : 0;
}

DWORD GetTickCount()
{
    using namespace std::chrono;
    return DWORD(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
