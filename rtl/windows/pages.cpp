// Blocks of committed pages from VirtualAlloc. Large pages would need a
// privilege that an ordinary user lacks, so the pages are the normal ones.
#include <cstdint>

#include "rtl/pages.h"
#include "win/windows/api.h"

namespace rtl {

std::uint8_t* MapLarge(std::size_t size, std::size_t* length) {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  const std::size_t page = system.dwPageSize;
  if (size > SIZE_MAX - page) return nullptr;
  *length = (size + page - 1) / page * page;
  return static_cast<std::uint8_t*>(
      VirtualAlloc(nullptr, *length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void UnmapLarge(std::uint8_t* block, std::size_t /*length*/) { VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace rtl
