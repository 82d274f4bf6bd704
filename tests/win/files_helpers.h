// What the tests of file handles share on both platforms.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/tempdrive.h"
#include "win/win.h"

namespace filestest {

inline std::string ReadText(const std::string& hostPath) {
  const auto bytes = testsupport::ReadHostFile(hostPath);
  return {bytes.begin(), bytes.end()};
}

// Reads a whole open file from its current position.
inline std::string ReadAll(win::HANDLE file) {
  std::string text(256, '\0');
  win::DWORD read = 0;
  EXPECT_TRUE(win::ReadFile(file, text.data(), static_cast<win::DWORD>(text.size()), &read));
  text.resize(read);
  return text;
}

inline std::int64_t Position(win::HANDLE file) {
  std::int64_t position = -1;
  EXPECT_TRUE(win::GetFilePointer(file, &position));
  return position;
}

inline std::int64_t Size(win::HANDLE file) {
  std::int64_t size = -1;
  EXPECT_TRUE(win::GetFileSize(file, &size));
  return size;
}

// A call that should fail, as a bool; an opened handle counts as success
// and is closed again.
inline bool Opened(win::HANDLE file) {
  if (file == win::kInvalidHandleValue) return false;
  win::CloseHandle(file);
  return true;
}

}  // namespace filestest
