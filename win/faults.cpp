// Fault injection: per kind of call, a counter and a list of armed faults,
// each waiting for one call number.
//
// Like the drive table, this belongs to the program's one thread that does
// file work; only the last error is kept per thread.
#include "win/faults.h"

#include <algorithm>
#include <array>
#include <vector>

#include "win/internal.h"

namespace win {
namespace {

constexpr std::size_t kCallKinds = static_cast<std::size_t>(Call::kSetCurrentDirectory) + 1;

struct ArmedFault {
  Call kind;
  int callNumber;  // the counter value at which it strikes
  DWORD code;
};

struct FaultState {
  std::array<int, kCallKinds> counts{};
  std::vector<ArmedFault> armed;
};

FaultState& State() {
  static FaultState state;
  return state;
}

std::size_t Index(Call kind) { return static_cast<std::size_t>(kind); }

}  // namespace

void InjectFault(Call kind, int nth, DWORD code) {
  if (nth < 1) return;  // a call that has already happened cannot fail
  FaultState& state = State();
  state.armed.push_back({kind, state.counts[Index(kind)] + nth, code});
}

void ClearFaults() {
  FaultState& state = State();
  state.counts.fill(0);
  state.armed.clear();
}

int CallCount(Call kind) { return State().counts[Index(kind)]; }

namespace internal {

bool FaultStrikes(Call kind) {
  FaultState& state = State();
  const int number = ++state.counts[Index(kind)];
  auto strikesNow = [&](const ArmedFault& fault) {
    return fault.kind == kind && fault.callNumber == number;
  };
  auto fault = std::find_if(state.armed.begin(), state.armed.end(), strikesNow);
  if (fault == state.armed.end()) return false;
  // Of several faults armed for the same call, the one armed first wins.
  SetLastError(fault->code);
  std::erase_if(state.armed, strikesNow);
  return true;
}

}  // namespace internal
}  // namespace win
