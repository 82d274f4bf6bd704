// A temporary folder that stands in for drive C: (and more drives on
// request) for the length of one test. The folder goes when the test ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class TempDrive {
 public:
  TempDrive();
  ~TempDrive();
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  // Host folder of drive C:.
  const std::string& Root() const { return root_; }

  // Host path of a path below drive C:'s folder ("NAL_TEP/Nal.cfg").
  std::string Host(const std::string& relative) const;

  // Adds another drive whose host folder is a new folder below Root()
  // (created unless `create` is false) and returns that host folder.
  std::string AddDrive(char letter, const std::string& folderName, bool create = true);

 private:
  void Apply();

  std::string root_;
  std::string savedCwd_;
  std::vector<std::pair<char, std::string>> drives_;
};

// Small file helpers for tests.
std::vector<std::uint8_t> ReadHostFile(const std::string& hostPath);
void WriteHostFile(const std::string& hostPath, const std::vector<std::uint8_t>& bytes);
void WriteHostFile(const std::string& hostPath, const std::string& text);
bool HostExists(const std::string& hostPath);
void MakeHostDir(const std::string& hostPath);
std::vector<std::string> ListHostDir(const std::string& hostPath);  // sorted names

}  // namespace testsupport
