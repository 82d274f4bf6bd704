// Entry buffers are as large as the entries, up to hundreds of megabytes,
// and the engine frees each one before it allocates the next. Fresh memory
// costs a page fault and a cleared page for every 4 KiB touched, which for
// such sizes takes longer than reading and writing the bytes. So a large
// buffer is a mapping of its own on transparent huge pages, and a freed one
// is kept for the next buffer that fits into it, large or small: after the
// largest entry the installation touches no fresh memory at all, and it
// never holds more than its largest entry. Small buffers come from the
// heap while no block is kept.
#include "rtl/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "rtl/errors.h"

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
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t PageSize() {
  static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// A mapping of at least `size` bytes that starts on a huge page boundary, so
// that every whole huge page of it can be one; its length in `*length`.
// nullptr when the system has no room for it.
std::uint8_t* MapLarge(std::size_t size, std::size_t* length) {
  if (size > SIZE_MAX - 2 * kHugePage) return nullptr;
  *length = (size + PageSize() - 1) & ~(PageSize() - 1);
  const std::size_t mapped = *length + kHugePage;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  // Trim the mapping to the huge page boundary and the length.
  auto* start = static_cast<std::uint8_t*>(raw);
  const std::size_t head =
      (kHugePage - reinterpret_cast<std::uintptr_t>(raw) % kHugePage) % kHugePage;
  std::uint8_t* block = start + head;
  std::uint8_t* end = block + *length;
  if (head > 0) munmap(start, head);
  if (start + mapped > end) munmap(end, static_cast<std::size_t>(start + mapped - end));
  madvise(block, *length, MADV_HUGEPAGE);  // a hint: without huge pages it is only slower
  return block;
}

// The large block freed last, kept for the next buffer that fits. Like the
// pending I/O code it belongs to the one thread that does file work.
struct KeptBlock {
  std::uint8_t* data = nullptr;
  std::size_t length = 0;
};
KeptBlock kept;

void Unmap(KeptBlock& block) {
  if (block.data != nullptr) munmap(block.data, block.length);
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
    munmap(data_, length_);
  }
}

void FailAllocation(int nth) { allocationsUntilFailure = nth > 0 ? nth : 0; }

}  // namespace rtl
