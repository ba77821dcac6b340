// Global memory blocks.
#include "winbase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(GlobalMemoryTest, ZeroFilledMoveableBlockLocksToItsBytes)
{
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 10);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(GlobalSize(mem), 10u);
    auto* p = static_cast<unsigned char*>(GlobalLock(mem));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(p[i], 0) << i;
    std::memcpy(p, "abcdefghij", 10);
    EXPECT_EQ(GlobalLock(mem), p) << "the same bytes every time";
    // The block has been locked twice, so the first unlock leaves one lock and returns true; the
    // second reaches zero and returns false.
    EXPECT_TRUE(GlobalUnlock(mem)) << "still locked once";
    EXPECT_FALSE(GlobalUnlock(mem)) << "now unlocked";
    EXPECT_EQ(std::memcmp(GlobalLock(mem), "abcdefghij", 10), 0);
    GlobalUnlock(mem);
    EXPECT_EQ(GlobalFree(mem), nullptr);
}

TEST(GlobalMemoryTest, FreedAndForeignHandlesAreRefused)
{
    HGLOBAL mem = GlobalAlloc(GHND, 4);
    ASSERT_EQ(GlobalFree(mem), nullptr);
    EXPECT_EQ(GlobalLock(mem), nullptr);
    EXPECT_EQ(GlobalSize(mem), 0u);
    // Null means success here; a failed free hands the same handle back.
    EXPECT_EQ(GlobalFree(mem), mem) << "freeing twice fails";
    int local = 0;
    EXPECT_EQ(GlobalLock(&local), nullptr);
    EXPECT_FALSE(GlobalUnlock(&local));
}

TEST(GlobalMemoryTest, HugeRequestsGiveNullInsteadOfThrowing)
{
    // The shift by 40 needs a 64-bit SIZE_T; the smallest request is 2 GiB.
    for (SIZE_T bytes : {SIZE_T(-1), SIZE_T(-1) / 2, SIZE_T(1) << 40, SIZE_T(0x80000000u)})
        EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes), nullptr) << bytes;
}

TEST(GlobalMemoryTest, TickCountMovesForward)
{
    const DWORD a = GetTickCount();
    DWORD b = a;
    // The bound ends the loop even if the tick count never changes.
    for (int i = 0; i < 100000000 && b == a; ++i)
        b = GetTickCount();
    // Unsigned subtraction survives the counter's wrap: from 0xFFFFFFFF to 0 it still gives 1.
    EXPECT_GE(DWORD(b - a), 1u) << "milliseconds";
    EXPECT_LT(DWORD(b - a), 1000u);
}

} // namespace
