// The drive table, Windows paths <-> host paths, the per-drive current
// directories and the drive list.
//
// The table and the current directories belong to the program's one thread
// that does file work; only the last error is kept per thread.
#include "win/drives.h"

#include <dirent.h>
#include <mntent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <blkid/blkid.h>
#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <system_error>

#include "win/posix/internal.h"
#include "win/posix/stand_in.h"
#include "win/win.h"

namespace win {
namespace {

struct DriveState {
  std::vector<DriveMapping> table;               // sorted by letter, one entry per letter
  std::array<std::string, 26> currentDirectory;  // Windows path per letter; empty when unmapped
  char currentDrive = 0;                         // 0 only while the table is empty
};

// A Windows path taken apart: its drive and the names below the drive's root.
struct ResolvedPath {
  char letter;
  std::vector<std::string> names;
};

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::size_t LetterIndex(char upperLetter) { return static_cast<std::size_t>(upperLetter - 'A'); }

// Adds one path element to `names`, resolving "." and ".." on the way. ".."
// at the root stays at the root, as on Windows and POSIX alike.
void AppendName(std::vector<std::string>& names, std::string_view name) {
  if (name.empty() || name == ".") return;
  if (name == "..") {
    if (!names.empty()) names.pop_back();
    return;
  }
  names.emplace_back(name);
}

// Appends every element of `text` to `names`; `separators` are the
// characters that split it.
void AppendNames(std::vector<std::string>& names, std::string_view text,
                 std::string_view separators) {
  while (!text.empty()) {
    const std::size_t end = text.find_first_of(separators);
    AppendName(names, text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

std::string Join(const std::vector<std::string>& names, char separator) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += separator;
    text += name;
  }
  return text;
}

// An absolute host path with "//", "." and ".." resolved lexically and no
// trailing slash except for "/" itself.
std::string NormalHostPath(std::string_view hostPath) {
  std::vector<std::string> names;
  AppendNames(names, hostPath, "/");
  return "/" + Join(names, '/');
}

bool HostPathIsBelow(const std::string& hostPath, const std::string& root) {
  if (root == "/") return true;
  return hostPath.starts_with(root) &&
         (hostPath.size() == root.size() || hostPath[root.size()] == '/');
}

const DriveMapping* FindDrive(const std::vector<DriveMapping>& table, char letter) {
  const char upper = UpperLetter(letter);
  for (const DriveMapping& drive : table) {
    if (drive.letter == upper) return &drive;
  }
  return nullptr;
}

std::string WindowsPathOf(const ResolvedPath& path) {
  return std::string{path.letter, ':', '\\'} + Join(path.names, '\\');
}

std::string HostPathOf(const DriveMapping& drive, const std::vector<std::string>& names) {
  if (names.empty()) return drive.hostRoot;
  const std::string rest = Join(names, '/');
  return drive.hostRoot == "/" ? "/" + rest : drive.hostRoot + "/" + rest;
}

// The drive of `table` whose host directory is the longest prefix of
// `hostPath`; of two drives on the same directory the lower letter.
std::optional<std::string> WindowsPathIn(const std::vector<DriveMapping>& table,
                                         const std::string& hostPath) {
  if (hostPath.empty() || hostPath.front() != '/') return std::nullopt;
  const std::string normal = NormalHostPath(hostPath);
  const DriveMapping* best = nullptr;
  for (const DriveMapping& drive : table) {
    if (HostPathIsBelow(normal, drive.hostRoot) &&
        (best == nullptr || drive.hostRoot.size() > best->hostRoot.size())) {
      best = &drive;
    }
  }
  if (best == nullptr) return std::nullopt;
  ResolvedPath resolved{best->letter, {}};
  AppendNames(resolved.names, std::string_view(normal).substr(best->hostRoot.size()), "/");
  return WindowsPathOf(resolved);
}

// Upper-case letters, normalised roots, letter order. An entry without a
// letter is dropped; of several entries for one letter the first counts.
std::vector<DriveMapping> CleanTable(std::vector<DriveMapping> table) {
  std::erase_if(table, [](const DriveMapping& drive) { return !IsAsciiLetter(drive.letter); });
  for (DriveMapping& drive : table) {
    drive.letter = UpperLetter(drive.letter);
    drive.hostRoot = NormalHostPath(drive.hostRoot);
  }
  auto sameLetter = [](const DriveMapping& a, const DriveMapping& b) {
    return a.letter == b.letter;
  };
  std::stable_sort(table.begin(), table.end(), [](const DriveMapping& a, const DriveMapping& b) {
    return a.letter < b.letter;
  });
  table.erase(std::unique(table.begin(), table.end(), sameLetter), table.end());
  return table;
}

// Every drive's current directory is its root, except that the drive that
// holds the process's working directory starts there and is the current
// drive. When no drive holds it, C: (or else the first drive) is current.
void ResetCurrentDirectories(DriveState& state) {
  state.currentDirectory.fill({});
  state.currentDrive = 0;
  for (const DriveMapping& drive : state.table) {
    state.currentDirectory[LetterIndex(drive.letter)] = std::string{drive.letter, ':', '\\'};
  }
  std::error_code ignored;  // without a working directory the path is empty and maps nowhere
  const std::string workingDirectory = std::filesystem::current_path(ignored).string();
  if (const auto windowsPath = WindowsPathIn(state.table, workingDirectory)) {
    state.currentDrive = windowsPath->front();
    state.currentDirectory[LetterIndex(state.currentDrive)] = *windowsPath;
  } else if (FindDrive(state.table, 'C') != nullptr) {
    state.currentDrive = 'C';
  } else if (!state.table.empty()) {
    state.currentDrive = state.table.front().letter;
  }
}

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    if (entry->pw_dir[0] == '/') return entry->pw_dir;
  }
  return "/";
}

// The Wine prefix whose drives the table takes: $WINEPREFIX (absolute, as
// Wine wants it), else ~/.wine.
std::string WinePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix != nullptr && prefix[0] == '/') return prefix;
  return NormalHostPath(HomeDirectory() + "/.wine");
}

// Wine's drives: each "x:" entry of the prefix's dosdevices folder is a
// symbolic link to drive X's folder, relative to that folder or absolute.
// The "x::" entries are devices, not drives. A drive whose folder is missing
// stays in the table and reads as not ready. Nothing when the prefix has no
// drives.
std::optional<std::vector<DriveMapping>> TableFromWinePrefix(const std::string& prefix) {
  namespace fs = std::filesystem;
  const fs::path devices = fs::path(prefix) / "dosdevices";
  std::error_code error;
  fs::directory_iterator entry(devices, error);
  if (error) return std::nullopt;
  std::vector<DriveMapping> table;
  for (; entry != fs::directory_iterator(); entry.increment(error)) {
    if (error) break;
    const std::string name = entry->path().filename().string();
    if (name.size() != 2 || name[1] != ':' || !IsAsciiLetter(name[0])) continue;
    fs::path target = fs::read_symlink(entry->path(), error);
    if (error) continue;
    if (target.is_relative()) target = devices / target;
    const fs::path resolved = fs::weakly_canonical(target, error);
    table.push_back({name[0], (error ? target : resolved).string()});
    error.clear();
  }
  if (table.empty()) return std::nullopt;
  return CleanTable(std::move(table));
}

std::vector<DriveMapping> TableFromEnvironment() {
  const char* text = std::getenv("NALTEP_DRIVES");
  if (text != nullptr && text[0] != '\0') {
    if (auto table = ParseDriveTable(text)) return std::move(*table);
    std::fprintf(stderr, "NALTEP_DRIVES is malformed, using the default drives: %s\n", text);
  }
  if (auto table = TableFromWinePrefix(WinePrefix())) return std::move(*table);
  return CleanTable({{'C', HomeDirectory()}, {'Z', "/"}});
}

DriveState& State() {
  static DriveState state = [] {
    DriveState initial;
    initial.table = TableFromEnvironment();
    ResetCurrentDirectories(initial);
    return initial;
  }();
  return state;
}

// Takes a Windows path apart. A path without a drive letter belongs to the
// current drive; a path that does not start with a separator after its
// drive continues that drive's current directory. Nothing for an empty
// path, a network path ("\\server\share") or a drive not in the table.
std::optional<ResolvedPath> Resolve(const DriveState& state, const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  std::string_view rest = path;
  char letter = state.currentDrive;
  if (path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0])) {
    letter = UpperLetter(path[0]);
    rest.remove_prefix(2);
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    return std::nullopt;
  }
  if (FindDrive(state.table, letter) == nullptr) return std::nullopt;

  ResolvedPath resolved{letter, {}};
  if (rest.empty() || !IsSeparator(rest.front())) {
    // Continue the drive's current directory ("C:\dir"), leaving out "C:".
    const std::string& current = state.currentDirectory[LetterIndex(letter)];
    AppendNames(resolved.names, std::string_view(current).substr(2), "\\");
  }
  AppendNames(resolved.names, rest, "\\/");
  return resolved;
}

// Resolve() for a call that then works on the disk; on failure sets the
// last error: 3 for a path that cannot be mapped, 21 for a drive whose
// host directory is missing.
std::optional<ResolvedPath> ResolveForCall(const DriveState& state, const std::string& path) {
  auto resolved = Resolve(state, path);
  if (!resolved) {
    SetLastError(kErrorPathNotFound);
    return std::nullopt;
  }
  if (!DriveReady(resolved->letter)) return std::nullopt;
  return resolved;
}

// A disc image mounted through FUSE by fuseiso.
constexpr std::string_view kFuseIso = "fuse.fuseiso";

DriveKind KindOfFileSystem(std::string_view type) {
  if (type == "iso9660" || type == "udf" || type == kFuseIso) return DriveKind::kCdRom;
  if (type == "nfs" || type == "nfs4" || type == "cifs" || type.starts_with("smb") ||
      type == "sshfs" || type == "fuse.sshfs" || type == "9p") {
    return DriveKind::kRemote;
  }
  if (type == "tmpfs" || type == "ramfs") return DriveKind::kRamDisk;
  return DriveKind::kFixed;
}

// The label that Wine gives a drive: the first line of ".windows-label" in
// the drive's folder; nothing when there is no such file.
std::optional<std::string> WineLabel(const std::string& hostRoot) {
  std::ifstream file(std::filesystem::path(hostRoot) / ".windows-label");
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The label stored in a volume's own superblock, read by libblkid from its
// device or its image file; empty when it cannot be read or has none.
std::string LabelOnVolume(const std::string& volume) {
  blkid_probe probe = blkid_new_probe_from_filename(volume.c_str());
  if (probe == nullptr) return {};
  std::string label;
  blkid_probe_enable_superblocks(probe, 1);
  blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL);
  const char* value = nullptr;
  if (blkid_do_safeprobe(probe) == 0 &&
      blkid_probe_lookup_value(probe, "LABEL", &value, nullptr) == 0 && value != nullptr) {
    label = value;
  }
  blkid_free_probe(probe);
  return label;
}

// The image file that fuseiso mounted on `mountPoint`: fuseiso notes each
// of its mounts in ~/.mtab.fuseiso as mtab does, the image first, the
// newest last. Empty when it is not noted there.
std::string FuseIsoImage(const std::string& mountPoint) {
  const char* home = std::getenv("HOME");
  if (home == nullptr) return {};
  FILE* mounts = ::setmntent((std::string(home) + "/.mtab.fuseiso").c_str(), "r");
  if (mounts == nullptr) return {};
  std::string image;
  while (const mntent* mount = ::getmntent(mounts)) {
    if (mount->mnt_dir == mountPoint) image = mount->mnt_fsname;
  }
  ::endmntent(mounts);
  return image;
}

// The mounted file system that holds a host folder: its source (a device,
// an image, a share), its type and where it is mounted.
struct Mount {
  std::string source;
  std::string type;
  std::string point;
};

// Whether the mount point `point` holds the canonical path `path`.
bool MountHolds(const std::string& point, const std::string& path) {
  if (point == "/") return true;
  return path.starts_with(point) && (path.size() == point.size() || path[point.size()] == '/');
}

// The file system mounted on the longest mount point that holds the folder,
// as the kernel lists the process's mounts; of two on the same point the
// later, which hides the earlier. Nothing when the folder cannot be
// resolved or no mount holds it.
std::optional<Mount> MountHolding(const std::string& hostRoot) {
  std::error_code error;
  const std::string path = std::filesystem::canonical(hostRoot, error).string();
  if (error) return std::nullopt;
  FILE* mounts = ::setmntent("/proc/self/mounts", "r");
  if (mounts == nullptr) return std::nullopt;
  std::optional<Mount> found;
  while (const mntent* mount = ::getmntent(mounts)) {
    const std::string point = mount->mnt_dir;
    if (MountHolds(point, path) && (!found || point.size() >= found->point.size())) {
      found = Mount{mount->mnt_fsname, mount->mnt_type, point};
    }
  }
  ::endmntent(mounts);
  return found;
}

// A name as udev writes it into /dev/disk/by-label, where each byte that
// may not stand in a file name is "\xNN", made plain again.
std::string DecodeUdevName(const std::string& name) {
  std::string plain;
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned value = 0;
    if (name.compare(i, 2, "\\x") == 0 && i + 4 <= name.size()) {
      const char* digits = name.data() + i + 2;
      const auto [end, error] = std::from_chars(digits, digits + 2, value, 16);
      if (error == std::errc() && end == digits + 2) {
        plain += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    plain += name[i];
  }
  return plain;
}

// The label that udev's /dev/disk/by-label gives a device; empty when none
// of its links leads to the device.
std::string LabelFromUdev(const std::string& device) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path wanted = fs::canonical(device, error);
  if (error) return {};
  for (fs::directory_iterator link("/dev/disk/by-label", error), end; !error && link != end;
       link.increment(error)) {
    std::error_code unresolved;
    if (fs::canonical(link->path(), unresolved) == wanted && !unresolved) {
      return DecodeUdevName(link->path().filename().string());
    }
  }
  return {};
}

// A drive's volume label: Wine's label file where the drive has one, else
// the label of the volume that holds the drive's folder, as the system's
// /dev/disk/by-label names it or, where udev keeps no such links, as the
// volume itself stores it; for a disc image that fuseiso mounted, the
// image's.
std::string VolumeLabel(const std::string& hostRoot, const std::optional<Mount>& mount) {
  if (auto label = WineLabel(hostRoot)) return std::move(*label);
  if (!mount) return {};
  if (mount->type == kFuseIso) {
    const std::string image = FuseIsoImage(mount->point);
    return image.empty() ? std::string() : LabelOnVolume(image);
  }
  if (!mount->source.starts_with("/dev/")) return {};
  std::string label = LabelFromUdev(mount->source);
  if (label.empty()) label = LabelOnVolume(mount->source);
  return label;
}

}  // namespace

const std::vector<DriveMapping>& DriveTable() { return State().table; }

void SetDriveTable(std::vector<DriveMapping> table) {
  DriveState& state = State();
  state.table = CleanTable(std::move(table));
  ResetCurrentDirectories(state);
}

void ReloadDriveTableFromEnvironment() { SetDriveTable(TableFromEnvironment()); }

std::optional<std::vector<DriveMapping>> ParseDriveTable(const std::string& text) {
  std::vector<DriveMapping> table;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find(';');
    const std::string_view entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (entry.empty()) continue;  // tolerate "C=/a;;Z=/" and a trailing ';'
    if (entry.size() < 3 || !IsAsciiLetter(entry[0]) || entry[1] != '=' || entry[2] != '/') {
      return std::nullopt;
    }
    const char letter = UpperLetter(entry[0]);
    if (FindDrive(table, letter) != nullptr) return std::nullopt;
    table.push_back({letter, std::string(entry.substr(2))});
  }
  return CleanTable(std::move(table));
}

std::optional<std::string> FullWindowsPath(const std::string& path) {
  const auto resolved = Resolve(State(), path);
  if (!resolved) return std::nullopt;
  return WindowsPathOf(*resolved);
}

std::optional<std::string> ToHostPath(const std::string& path) {
  const DriveState& state = State();
  const auto resolved = Resolve(state, path);
  if (!resolved) return std::nullopt;
  return HostPathOf(*FindDrive(state.table, resolved->letter), resolved->names);
}

std::optional<std::string> ToWindowsPath(const std::string& hostPath) {
  return WindowsPathIn(State().table, hostPath);
}

std::string DriveCurrentDirectory(char letter) {
  const DriveState& state = State();
  if (FindDrive(state.table, letter) == nullptr) return {};
  return state.currentDirectory[LetterIndex(UpperLetter(letter))];
}

std::vector<DriveInfo> ListDrives() {
  std::vector<DriveInfo> drives;
  for (const DriveMapping& drive : State().table) {
    DriveInfo info{
        drive.letter, DriveKind::kFixed, {}, {}, internal::IsHostDirectory(drive.hostRoot)};
    // A missing directory has no file system to ask and stays a fixed disk.
    // A removable medium is not told apart from a fixed disk.
    if (info.ready) {
      const std::optional<Mount> mount = MountHolding(drive.hostRoot);
      if (mount) {
        info.kind = KindOfFileSystem(mount->type);
        if (info.kind == DriveKind::kRemote) info.networkName = mount->source;
      }
      info.volumeLabel = VolumeLabel(drive.hostRoot, mount);
    }
    drives.push_back(std::move(info));
  }
  return drives;
}

// A letter that is not in the table is no drive at all: 3, not 21.
bool DriveReady(char letter) {
  const DriveMapping* drive = FindDrive(State().table, letter);
  if (drive == nullptr) {
    SetLastError(kErrorPathNotFound);
    return false;
  }
  if (!internal::IsHostDirectory(drive->hostRoot)) {
    SetLastError(kErrorNotReady);
    return false;
  }
  return true;
}

std::vector<std::string> SubdirectoryNames(const std::string& hostPath) {
  std::vector<std::string> names;
  DIR* dir = opendir(hostPath.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.starts_with('.')) continue;  // ".", ".." and hidden folders
    // A link, or a file system that does not say the kind, is asked again.
    const bool folder =
        entry->d_type == DT_DIR || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                                    internal::IsHostDirectory(hostPath + "/" + name));
    if (folder) names.push_back(name);
  }
  closedir(dir);
  return names;
}

bool SetCurrentDirectory(const std::string& path) {
  if (internal::FaultStrikes(Call::kSetCurrentDirectory)) return false;
  DriveState& state = State();
  const auto resolved = ResolveForCall(state, path);
  if (!resolved) return false;
  const std::string hostPath =
      HostPathOf(*FindDrive(state.table, resolved->letter), resolved->names);
  if (chdir(hostPath.c_str()) != 0) {
    SetLastError(ErrorFromErrno(errno, hostPath));
    return false;
  }
  state.currentDirectory[LetterIndex(resolved->letter)] = WindowsPathOf(*resolved);
  state.currentDrive = resolved->letter;
  return true;
}

std::string GetCurrentDirectory() {
  const DriveState& state = State();
  if (state.currentDrive == 0) return {};
  return state.currentDirectory[LetterIndex(state.currentDrive)];
}

std::string NameSortKey(const std::string& name) {
  // One German collator for the program's life, made on the first sort.
  // Case is a third-level difference, so at the second level it counts for
  // nothing, while an umlaut still sorts just after its base letter.
  static const std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> german(
        icu::Collator::createInstance(icu::Locale::getGermany(), status));
    if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
    german->setStrength(icu::Collator::SECONDARY);
    return german;
  }();
  if (!collator) return name;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
  std::string key(64, '\0');
  for (;;) {
    // The length includes the key's closing zero byte, which is dropped.
    const int32_t length = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()),
                                                static_cast<int32_t>(key.size()));
    if (length <= 0) return name;
    if (static_cast<std::size_t>(length) <= key.size()) {
      key.resize(static_cast<std::size_t>(length) - 1);
      return key;
    }
    key.resize(static_cast<std::size_t>(length));
  }
}

namespace internal {

std::optional<std::string> HostPathForCall(const std::string& path) {
  const DriveState& state = State();
  const auto resolved = ResolveForCall(state, path);
  if (!resolved) return std::nullopt;
  return HostPathOf(*FindDrive(state.table, resolved->letter), resolved->names);
}

bool IsHostDirectory(const std::string& hostPath) {
  struct stat info {};
  return stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace internal
}  // namespace win
