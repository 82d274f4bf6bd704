/*
 * Gives each test a fresh folder of its own and makes the process work in it until the test ends.
 * The constructor makes the folder, notes the old working directory and enters the new one through
 * Apply(); the destructor undoes this in reverse. On POSIX the folder also becomes drive C:, and
 * Apply() builds the drive table from the list of drives. The free functions below read, write and
 * list files by UTF-8 host path and need no TempDrive.
 */
#include "support/tempdrive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "win/faults.h"
#include "win/win.h"
#ifndef _WIN32
#include "win/posix/stand_in.h"
#endif

namespace fs = std::filesystem;

namespace testsupport {
namespace {

// A new folder of a name of its own in the system's temporary folder.
std::string MakeTempFolder() {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = fs::temp_directory_path() / ("naltep-test-" + std::to_string(random()));
    // create_directory returns false when the folder exists already, so another number is tried.
    // The canonical path has no symbolic links, so it matches what the system reports as the
    // working directory.
    if (fs::create_directory(folder)) return fs::canonical(folder).string();
  }
  throw std::runtime_error("no temporary folder could be made");
}

// "a/b" in the separators of Windows paths.
std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

}  // namespace

TempDrive::TempDrive() {
  root_ = MakeTempFolder();
  // Must come before Apply(), which changes the working directory.
  savedCwd_ = fs::current_path().string();
  drives_.emplace_back('C', root_);
  Apply();
  win::ClearFaults();
}

TempDrive::~TempDrive() {
  win::ClearFaults();
  std::error_code ignored;
  // Leaves the folder first, as Windows does not remove a process's working directory. The
  // error_code overloads keep a failed cleanup from throwing out of the destructor.
  fs::current_path(savedCwd_, ignored);
  fs::remove_all(root_, ignored);
}

#ifdef _WIN32

std::string TempDrive::Host(const std::string& relative) const {
  return root_ + "\\" + Backslashed(relative);
}

std::string TempDrive::Win(const std::string& relative) const {
  return relative.empty() ? root_ : Host(relative);
}

// Every test starts in its folder.
void TempDrive::Apply() { win::SetCurrentDirectory(root_); }

#else

std::string TempDrive::Host(const std::string& relative) const { return root_ + "/" + relative; }

std::string TempDrive::Win(const std::string& relative) const {
  // An empty path gives the drive's root, "C:\", and "a/b" gives "C:\a\b".
  return "C:\\" + Backslashed(relative);
}

std::string TempDrive::AddDrive(char letter, const std::string& folderName, bool create) {
  std::string folder = root_ + "/" + folderName;
  if (create) fs::create_directories(folder);
  drives_.emplace_back(letter, folder);
  // Also takes the process back to the root of C:, so a test that changes directory does so after
  // adding its drives.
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

#endif

fs::path Utf8Path(const std::string& hostPath) {
  return fs::path(std::u8string(hostPath.begin(), hostPath.end()));
}

namespace {

std::string Utf8Name(const fs::path& path) {
  const std::u8string name = path.filename().u8string();
  return {name.begin(), name.end()};
}

}  // namespace

// A file that cannot be opened reads as empty, just like an empty one.
std::vector<std::uint8_t> ReadHostFile(const std::string& hostPath) {
  std::ifstream in(Utf8Path(hostPath), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteHostFile(const std::string& hostPath, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(Utf8Path(hostPath), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void WriteHostFile(const std::string& hostPath, const std::string& text) {
  WriteHostFile(hostPath, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool HostExists(const std::string& hostPath) {
  // Looks at the link itself, so a symbolic link whose target is gone still counts as existing.
  return fs::exists(fs::symlink_status(Utf8Path(hostPath)));
}

void MakeHostDir(const std::string& hostPath) { fs::create_directories(Utf8Path(hostPath)); }

std::vector<std::string> ListHostDir(const std::string& hostPath) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Utf8Path(hostPath)))
    names.push_back(Utf8Name(entry.path()));
  // Directory order is unspecified. The sort is by byte, so "NALTEP" comes before "setup".
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testsupport
