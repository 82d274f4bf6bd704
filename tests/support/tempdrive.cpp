#include "support/tempdrive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "win/drives.h"
#include "win/faults.h"

namespace fs = std::filesystem;

namespace testsupport {

TempDrive::TempDrive() {
  std::string pattern = (fs::temp_directory_path() / "naltep-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = fs::canonical(pattern).string();
  savedCwd_ = fs::current_path().string();
  drives_.emplace_back('C', root_);
  Apply();
  win::ClearFaults();
}

TempDrive::~TempDrive() {
  win::ClearFaults();
  std::error_code ignored;
  fs::current_path(savedCwd_, ignored);
  fs::remove_all(root_, ignored);
}

std::string TempDrive::Host(const std::string& relative) const { return root_ + "/" + relative; }

std::string TempDrive::AddDrive(char letter, const std::string& folderName, bool create) {
  std::string folder = root_ + "/" + folderName;
  if (create) fs::create_directories(folder);
  drives_.emplace_back(letter, folder);
  Apply();
  return folder;
}

void TempDrive::Apply() {
  std::vector<win::DriveMapping> table;
  for (const auto& [letter, folder] : drives_) table.push_back({letter, folder});
  win::SetDriveTable(table);
  // Start every test on drive C:'s root, with the process there too.
  fs::current_path(root_);
  win::SetCurrentDirectory("C:\\");
}

std::vector<std::uint8_t> ReadHostFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteHostFile(const std::string& hostPath, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void WriteHostFile(const std::string& hostPath, const std::string& text) {
  WriteHostFile(hostPath, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool HostExists(const std::string& hostPath) { return fs::exists(fs::symlink_status(hostPath)); }

void MakeHostDir(const std::string& hostPath) { fs::create_directories(hostPath); }

std::vector<std::string> ListHostDir(const std::string& hostPath) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(hostPath))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testsupport
