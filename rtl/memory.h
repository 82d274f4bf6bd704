// Memory for the engine's entry buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rtl {

// One block of memory; freed when the buffer goes. Large blocks are kept
// for reuse by the next buffer that fits (memory.cpp), so a program that
// frees each buffer before it allocates the next never holds more than its
// largest one.
class Buffer {
 public:
  // Raises EOutOfMemory when the block cannot be had. Size 0 allocates
  // nothing. The contents of a new buffer are undefined.
  explicit Buffer(std::size_t size);
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  std::uint8_t* Data() { return data_; }
  std::size_t Size() const { return size_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t length_ = 0;  // of a large block's mapping; 0 for a heap block
};

// Tests: the `nth` allocation from now on (1 = the next one) fails as if
// memory had run out. 0 disarms.
void FailAllocation(int nth);

}  // namespace rtl
