// Entry buffers are as large as the entries, up to hundreds of megabytes,
// and the engine frees each one before it allocates the next. Fresh memory
// costs a page fault and a cleared page for every 4 KiB touched, which for
// such sizes takes longer than reading and writing the bytes. So a large
// buffer is a block of pages of its own (on huge pages where the system has
// them, pages.h), and a freed one is kept for the next buffer that fits into
// it, large or small: after the largest entry the installation touches no
// fresh memory at all, and it never holds more than its largest entry. Small
// buffers come from the heap while no block is kept.
#include "rtl/memory.h"

#include <cstdint>
#include <cstdlib>

#include "rtl/errors.h"
#include "rtl/pages.h"

// AddressSanitizer watches heap blocks, not mappings: under it every buffer
// comes from the heap, so that it sees each one's bounds.
#if defined(__SANITIZE_ADDRESS__)
#define NALTEP_HEAP_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NALTEP_HEAP_ONLY 1
#endif
#endif

namespace rtl {

namespace {

// Allocations still to go until the armed one fails; 0 when disarmed.
int allocationsUntilFailure = 0;

bool ArmedFailureDue() {
  if (allocationsUntilFailure <= 0) return false;
  return --allocationsUntilFailure == 0;
}

#ifdef NALTEP_HEAP_ONLY
constexpr std::size_t kLargeBuffer = SIZE_MAX;
#else
constexpr std::size_t kLargeBuffer = std::size_t{1} << 20;
#endif

// The large block freed last, kept for the next buffer that fits. Like the
// pending I/O code it belongs to the one thread that does file work.
struct KeptBlock {
  std::uint8_t* data = nullptr;
  std::size_t length = 0;
};
KeptBlock kept;

void Unmap(KeptBlock& block) {
  if (block.data != nullptr) UnmapLarge(block.data, block.length);
  block = {};
}

}  // namespace

Buffer::Buffer(std::size_t size) {
  if (size == 0) return;
  if (ArmedFailureDue()) throw EOutOfMemory();
  if (kept.length >= size) {
    // Even a small buffer takes the kept block: memory that the program
    // holds anyway costs nothing, where a heap block would come on top.
    data_ = kept.data;
    length_ = kept.length;
    kept = {};
  } else if (size < kLargeBuffer) {
    data_ = static_cast<std::uint8_t*>(std::malloc(size));
    if (data_ == nullptr) throw EOutOfMemory();
  } else {
    Unmap(kept);  // too small: give it back before asking for more
    data_ = MapLarge(size, &length_);
    if (data_ == nullptr) throw EOutOfMemory();
  }
  size_ = size;
}

Buffer::~Buffer() {
  if (length_ == 0) {
    std::free(data_);
    return;
  }
  // Of two large blocks the larger one is worth keeping.
  if (kept.length < length_) {
    Unmap(kept);
    kept = {data_, length_};
  } else {
    UnmapLarge(data_, length_);
  }
}

void FailAllocation(int nth) { allocationsUntilFailure = nth > 0 ? nth : 0; }

}  // namespace rtl
