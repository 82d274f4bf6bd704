// A slow medium: a folder shown read-only through FUSE on a mount point,
// every read taking as long as a drive reading RATE bytes per second would
// take, as a disc does. Runs in the foreground until it is unmounted or
// ends.
//
//   slow_medium SOURCE MOUNTPOINT RATE
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string source;
double bytesPerSecond = 0;

std::string Real(const char* path) { return source + path; }

int GetAttr(const char* path, struct stat* st, fuse_file_info* /*fi*/) {
  if (lstat(Real(path).c_str(), st) != 0) return -errno;
  st->st_mode &= ~static_cast<mode_t>(0222);  // a disc is read-only
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t /*offset*/,
            fuse_file_info* /*fi*/, fuse_readdir_flags /*flags*/) {
  DIR* dir = opendir(Real(path).c_str());
  if (dir == nullptr) return -errno;
  while (const dirent* entry = readdir(dir)) {
    fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  }
  closedir(dir);
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  const int fd = open(Real(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -errno;
  fi->fh = static_cast<std::uint64_t>(fd);
  return 0;
}

int Read(const char* /*path*/, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
  const ssize_t n = pread(static_cast<int>(fi->fh), buffer, size, offset);
  if (n < 0) return -errno;
  std::this_thread::sleep_for(
      std::chrono::duration<double>(static_cast<double>(n) / bytesPerSecond));
  return static_cast<int>(n);
}

int Release(const char* /*path*/, fuse_file_info* fi) {
  close(static_cast<int>(fi->fh));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::atof(argv[3]) <= 0) {
    std::fprintf(stderr, "usage: slow_medium SOURCE MOUNTPOINT RATE\n");
    return 2;
  }
  source = argv[1];
  bytesPerSecond = std::atof(argv[3]);
  fuse_operations operations{};
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  operations.open = Open;
  operations.read = Read;
  operations.release = Release;
  // In the foreground, one request at a time, as one drive reads.
  std::vector<std::string> words = {argv[0], argv[2], "-f", "-s", "-o", "ro,default_permissions"};
  std::vector<char*> fuseArgs;
  for (std::string& word : words) fuseArgs.push_back(word.data());
  return fuse_main(static_cast<int>(fuseArgs.size()), fuseArgs.data(), &operations, nullptr);
}
