#include "rtl/memory.h"

#include <cstdlib>

#include "rtl/errors.h"

namespace rtl {

namespace {

// Allocations still to go until the armed one fails; 0 when disarmed.
int allocationsUntilFailure = 0;

bool ArmedFailureDue() {
  if (allocationsUntilFailure <= 0) return false;
  return --allocationsUntilFailure == 0;
}

}  // namespace

Buffer::Buffer(std::size_t size) {
  if (size == 0) return;
  if (ArmedFailureDue()) throw EOutOfMemory();
  data_ = static_cast<std::uint8_t*>(std::malloc(size));
  if (data_ == nullptr) throw EOutOfMemory();
  size_ = size;
}

Buffer::~Buffer() { std::free(data_); }

void FailAllocation(int nth) { allocationsUntilFailure = nth > 0 ? nth : 0; }

}  // namespace rtl
