#include "rtl/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "rtl/errors.h"

namespace {

class BufferTest : public ::testing::Test {
 protected:
  void SetUp() override { rtl::FailAllocation(0); }
  void TearDown() override { rtl::FailAllocation(0); }
};

TEST_F(BufferTest, HoldsTheAskedBytes) {
  rtl::Buffer buffer(1 << 20);
  ASSERT_NE(buffer.Data(), nullptr);
  EXPECT_EQ(buffer.Size(), 1u << 20);
  std::memset(buffer.Data(), 0xA5, buffer.Size());
  EXPECT_EQ(buffer.Data()[buffer.Size() - 1], 0xA5);
}

TEST_F(BufferTest, SizeZeroAllocatesNothingAndNeverFails) {
  rtl::FailAllocation(1);
  rtl::Buffer empty(0);
  EXPECT_EQ(empty.Data(), nullptr);
  EXPECT_EQ(empty.Size(), 0u);
  // The empty buffer did not use up the armed failure.
  EXPECT_THROW(rtl::Buffer(1), rtl::EOutOfMemory);
}

TEST_F(BufferTest, ArmedFailureHitsTheNthAllocationOnly) {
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

TEST_F(BufferTest, ZeroDisarms) {
  rtl::FailAllocation(1);
  rtl::FailAllocation(0);
  EXPECT_NO_THROW(rtl::Buffer(10));
}

TEST_F(BufferTest, RealShortageRaisesOutOfMemory) {
  // No machine has this much: the allocator itself says no.
  EXPECT_THROW(rtl::Buffer(std::numeric_limits<std::size_t>::max() / 2), rtl::EOutOfMemory);
}

}  // namespace
