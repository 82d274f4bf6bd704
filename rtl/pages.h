// The large entry buffers' backing: blocks of whole pages straight from the
// system, one file per platform (posix/pages.cpp, windows/pages.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace rtl {

// A block of at least `size` bytes, readable and writable, its length (a
// whole number of pages) in `*length`; nullptr when the system has no room.
std::uint8_t* MapLarge(std::size_t size, std::size_t* length);

// Gives a block of MapLarge back.
void UnmapLarge(std::uint8_t* block, std::size_t length);

}  // namespace rtl
