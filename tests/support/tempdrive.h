// A temporary folder for the files of one test, which goes when the test
// ends; the process works in it meanwhile. On the POSIX stand-in it is drive
// C: (and more drives on request); on Windows it is a folder in the system's
// temporary folder, and Win() names its files there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class TempDrive {
 public:
  TempDrive();
  ~TempDrive();
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  // Host folder of the temporary folder (of drive C: on the stand-in).
  const std::string& Root() const { return root_; }

  // Host path of a path below the folder ("NAL_TEP/Nal.cfg").
  std::string Host(const std::string& relative) const;

  // Windows path of a path below the folder: "C:\NAL_TEP\Nal.cfg" on the
  // stand-in, the folder's own full path on Windows.
  std::string Win(const std::string& relative = {}) const;

#ifndef _WIN32
  // Adds another drive whose host folder is a new folder below Root()
  // (created unless `create` is false) and returns that host folder.
  std::string AddDrive(char letter, const std::string& folderName, bool create = true);
#endif

 private:
  void Apply();

  std::string root_;
  std::string savedCwd_;
  std::vector<std::pair<char, std::string>> drives_;
};

// The file system library's path of a host path. Host paths are UTF-8 on
// both platforms; the library would read a plain string in Windows' ANSI
// code page.
std::filesystem::path Utf8Path(const std::string& hostPath);

// Small file helpers for tests.
std::vector<std::uint8_t> ReadHostFile(const std::string& hostPath);
void WriteHostFile(const std::string& hostPath, const std::vector<std::uint8_t>& bytes);
void WriteHostFile(const std::string& hostPath, const std::string& text);
bool HostExists(const std::string& hostPath);
void MakeHostDir(const std::string& hostPath);
std::vector<std::string> ListHostDir(const std::string& hostPath);  // sorted names

}  // namespace testsupport
