// Anonymous mappings on transparent huge pages.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "rtl/pages.h"

namespace rtl {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t PageSize() {
  static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

// The mapping starts on a huge page boundary, so that every whole huge page
// of it can be one.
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

void UnmapLarge(std::uint8_t* block, std::size_t length) { munmap(block, length); }

}  // namespace rtl
