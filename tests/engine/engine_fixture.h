// What the tests of the installation engine share: a setup window on a
// temporary drive C:, with the medium in C:\medium and the target
// directory C:\NAL_TEP, and every message window answered and recorded.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rtl/inout.h"
#include "rtl/memory.h"
#include "src/install/install.h"
#include "support/messages.h"
#include "support/package.h"
#include "support/tempdrive.h"
#include "win/faults.h"

namespace enginetest {

using testsupport::Bytes;

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rtl::IOResult();
    rtl::FailAllocation(0);
    testsupport::ClearMessages();
    testsupport::AnswerMessagesAutomatically();
    testsupport::MakeHostDir(Medium());
    form_ = new TFrmSetup();
    FrmSetup = form_;
    form_->SourcePath = drive_.Win("medium") + "\\";
    form_->TargetPath = drive_.Win("NAL_TEP") + "\\";
  }

  void TearDown() override {
    testsupport::AnswerMessagesAutomatically();
    FrmSetup = nullptr;
    delete form_;
    rtl::FailAllocation(0);
    rtl::IOResult();
  }

  // Host paths of the medium's folder and the target directory, or of a
  // file in them.
  std::string Medium(const std::string& name = {}) const {
    return drive_.Host(name.empty() ? "medium" : "medium/" + name);
  }
  std::string Target(const std::string& name = {}) const {
    return drive_.Host(name.empty() ? "NAL_TEP" : "NAL_TEP/" + name);
  }

  void WritePackage(const Bytes& bytes) const {
    testsupport::WriteHostFile(Medium("NALTEP"), bytes);
  }

  testsupport::TempDrive drive_;
  TFrmSetup* form_ = nullptr;
};

// Whether `piece` is the start of `whole` (an empty piece is).
inline bool IsPrefixOf(const Bytes& piece, const Bytes& whole) {
  return piece.size() <= whole.size() && std::equal(piece.begin(), piece.end(), whole.begin());
}

// Whether `piece` occurs as one run of bytes in `whole`.
inline bool OccursIn(const Bytes& piece, const Bytes& whole) {
  return std::search(whole.begin(), whole.end(), piece.begin(), piece.end()) != whole.end();
}

inline Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count = SIZE_MAX) {
  from = std::min(from, bytes.size());
  count = std::min(count, bytes.size() - from);
  return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
          bytes.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

#ifdef _WIN32
// Windows sets no limit on one process's address space: there the
// allocation is tried as it is.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(std::uint64_t /*headroom*/) {}
  bool active() const { return false; }
};
#else
// Keeps the process's address space within what it uses now plus
// `headroom` bytes while it lives, so that an allocation far beyond that
// fails instead of being granted lazily by the host.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(std::uint64_t headroom) {
    if (getrlimit(RLIMIT_AS, &saved_) != 0) return;
    std::uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    if (pages == 0) return;
    rlimit limit = saved_;
    limit.rlim_cur = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + headroom;
    if (saved_.rlim_max != RLIM_INFINITY && limit.rlim_cur > saved_.rlim_max) return;
    active_ = setrlimit(RLIMIT_AS, &limit) == 0;
  }
  ~AddressSpaceLimit() {
    if (active_) setrlimit(RLIMIT_AS, &saved_);
  }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

  bool active() const { return active_; }

 private:
  rlimit saved_{};
  bool active_ = false;
};

#endif

// Far more than any package of these tests, far less than a length field
// can claim.
inline constexpr std::uint64_t kAllocationHeadroom = 256ull << 20;

}  // namespace enginetest
