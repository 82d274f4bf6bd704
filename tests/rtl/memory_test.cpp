#include "rtl/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "rtl/errors.h"

// Built with AddressSanitizer, every buffer comes from the heap.
#if defined(__SANITIZE_ADDRESS__)
#define HEAP_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_ONLY 1
#endif
#endif

namespace {

class MemoryBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { rtl::FailAllocation(0); }
  void TearDown() override { rtl::FailAllocation(0); }
};

TEST_F(MemoryBufferTest, HoldsTheAskedBytes) {
  rtl::Buffer buffer(1 << 20);
  ASSERT_NE(buffer.Data(), nullptr);
  EXPECT_EQ(buffer.Size(), 1u << 20);
  std::memset(buffer.Data(), 0xA5, buffer.Size());
  EXPECT_EQ(buffer.Data()[buffer.Size() - 1], 0xA5);
}

TEST_F(MemoryBufferTest, SizeZeroAllocatesNothingAndNeverFails) {
  rtl::FailAllocation(1);
  rtl::Buffer empty(0);
  EXPECT_EQ(empty.Data(), nullptr);
  EXPECT_EQ(empty.Size(), 0u);
  // The empty buffer did not use up the armed failure.
  EXPECT_THROW(rtl::Buffer(1), rtl::EOutOfMemory);
}

TEST_F(MemoryBufferTest, ArmedFailureHitsTheNthAllocationOnly) {
  rtl::FailAllocation(3);
  rtl::Buffer first(10);
  rtl::Buffer second(10);
  try {
    rtl::Buffer third(10);
    FAIL() << "the third allocation must fail";
  } catch (const rtl::EOutOfMemory& e) {
    EXPECT_STREQ(e.what(), "Speicher reicht nicht aus");
  }
  rtl::Buffer fourth(10);  // a failure fires once
  EXPECT_NE(fourth.Data(), nullptr);
}

TEST_F(MemoryBufferTest, ZeroDisarms) {
  rtl::FailAllocation(1);
  rtl::FailAllocation(0);
  EXPECT_NO_THROW(rtl::Buffer(10));
}

// Large buffers (a megabyte and more) are mappings that are kept for reuse.
constexpr std::size_t kLarge = std::size_t{8} << 20;

bool HoldsOnly(rtl::Buffer& buffer, std::uint8_t value) {
  return std::all_of(buffer.Data(), buffer.Data() + buffer.Size(),
                     [value](std::uint8_t byte) { return byte == value; });
}

TEST_F(MemoryBufferTest, LargeBuffersAliveTogetherNeverShareMemory) {
  {
    rtl::Buffer warm(kLarge);  // leaves a block behind to be kept
  }
  rtl::Buffer first(kLarge);
  rtl::Buffer second(kLarge / 2);
  rtl::Buffer third(kLarge + 1);
  rtl::Buffer small(100);
  std::memset(first.Data(), 1, first.Size());
  std::memset(second.Data(), 2, second.Size());
  std::memset(third.Data(), 3, third.Size());
  std::memset(small.Data(), 4, small.Size());
  EXPECT_TRUE(HoldsOnly(first, 1));
  EXPECT_TRUE(HoldsOnly(second, 2));
  EXPECT_TRUE(HoldsOnly(third, 3));
  EXPECT_TRUE(HoldsOnly(small, 4));
}

// A block that is reused still holds what was written into it; fresh
// memory is all zeros.
TEST_F(MemoryBufferTest, AFreedLargeBlockServesTheNextBufferThatFits) {
#ifdef HEAP_ONLY
  GTEST_SKIP() << "with AddressSanitizer every buffer comes from the heap";
#endif
  std::uint8_t* block = nullptr;
  {
    rtl::Buffer buffer(kLarge);
    block = buffer.Data();
    buffer.Data()[0] = 7;
  }
  {
    rtl::Buffer smaller(kLarge / 2);
    EXPECT_EQ(smaller.Data(), block);
    EXPECT_EQ(smaller.Data()[0], 7);
    EXPECT_EQ(smaller.Size(), kLarge / 2);
  }
  {
    // A small one too: the block is held anyway, a heap block would add.
    rtl::Buffer small(10);
    EXPECT_EQ(small.Data(), block);
    EXPECT_EQ(small.Data()[0], 7);
  }
  // One that does not fit gets a block of its own, with all its bytes.
  rtl::Buffer larger(2 * kLarge);
  std::memset(larger.Data(), 0x5A, larger.Size());
  EXPECT_TRUE(HoldsOnly(larger, 0x5A));
}

TEST_F(MemoryBufferTest, OfTwoFreedBlocksTheLargerIsKept) {
#ifdef HEAP_ONLY
  GTEST_SKIP() << "with AddressSanitizer every buffer comes from the heap";
#endif
  {
    rtl::Buffer small(kLarge / 4);
    // Larger than any block that other tests leave behind.
    rtl::Buffer large(8 * kLarge);
    large.Data()[0] = 9;
  }  // the large one goes first, then the small one
  rtl::Buffer next(8 * kLarge);
  EXPECT_EQ(next.Data()[0], 9);
}

TEST_F(MemoryBufferTest, ArmedFailureOfALargeBufferLeavesTheNextOneWhole) {
  { rtl::Buffer kept(kLarge); }
  rtl::FailAllocation(1);
  EXPECT_THROW(rtl::Buffer{kLarge}, rtl::EOutOfMemory);
  rtl::Buffer next(kLarge);
  std::memset(next.Data(), 0xC3, next.Size());
  EXPECT_EQ(next.Data()[kLarge - 1], 0xC3);
}

TEST_F(MemoryBufferTest, RealShortageRaisesOutOfMemory) {
  // No machine has this much: the allocator itself says no.
  EXPECT_THROW(rtl::Buffer(std::numeric_limits<std::size_t>::max() / 2), rtl::EOutOfMemory);
}

}  // namespace
