// How the tool takes paths apart, and makes the folders on a path: the
// same on both platforms but for the separators and, on Windows, the drive.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "tools/platform.h"

namespace naltep::platform {
namespace {

bool IsSeparator(char c) { return std::string_view(kSeparators).find(c) != std::string_view::npos; }

// How much of `path` is its root: "/" on POSIX; "C:", "C:\" or "\" on Windows.
std::size_t RootLength(const std::string& path) {
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':') {
    return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  }
#endif
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

}  // namespace

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || IsSeparator(dir.back()) || RootLength(dir) == dir.size()) return dir + name;
  return dir + kSeparator + name;
}

std::string ParentPath(const std::string& path) {
  const std::size_t root = RootLength(path);
  const std::size_t separator = path.find_last_of(kSeparators);
  if (separator == std::string::npos || separator < root) return path.substr(0, root);
  std::size_t end = separator;
  while (end > root && IsSeparator(path[end - 1])) --end;
  return path.substr(0, std::max(end, root));
}

std::string FileName(const std::string& path) {
  const std::size_t start = std::max(path.find_last_of(kSeparators) + 1, RootLength(path));
  return path.substr(std::min(start, path.size()));
}

bool IsSameOrInside(const std::string& inner, const std::string& outer) {
  if (outer.empty() || inner.size() < outer.size()) return false;
  auto same = [](char a, char b) {
#ifdef _WIN32
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
#else
    return a == b;
#endif
  };
  if (!std::equal(outer.begin(), outer.end(), inner.begin(), same)) return false;
  return inner.size() == outer.size() || IsSeparator(outer.back()) ||
         IsSeparator(inner[outer.size()]);
}

bool MakeDirectories(const std::string& path) {
  const auto status = Status(path);
  if (status && status->kind == FileKind::kDirectory) return true;
  const std::string parent = ParentPath(path);
  if (!parent.empty() && parent != path && !MakeDirectories(parent)) return false;
  return MakeDirectory(path);
}

}  // namespace naltep::platform
