// Full paths and the system's drives, on the real Windows calls.
#include "win/drives.h"

#include <optional>
#include <string>

#include "win/win.h"
#include "win/windows/api.h"
#include "win/windows/system_dll.h"
#include "win/windows/text.h"

// WNetGetConnectionW; after the Windows API, which it needs.
#include <winnetwk.h>

namespace win {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether the system has a drive of that letter.
bool HasDrive(char letter) {
  if (!IsAsciiLetter(letter)) return false;
  return (GetLogicalDrives() >> (UpperLetter(letter) - 'A') & 1) != 0;
}

std::wstring Root(char letter) { return {static_cast<wchar_t>(UpperLetter(letter)), L':', L'\\'}; }

// Asking a drive without a medium about its volume must not bring up the
// system's "insert a disk" box; the call fails with 21 instead.
class NoCriticalErrorBox {
 public:
  NoCriticalErrorBox() : saved_(SetErrorMode(SEM_FAILCRITICALERRORS)) {
    SetErrorMode(saved_ | SEM_FAILCRITICALERRORS);
  }
  ~NoCriticalErrorBox() { SetErrorMode(saved_); }
  NoCriticalErrorBox(const NoCriticalErrorBox&) = delete;
  NoCriticalErrorBox& operator=(const NoCriticalErrorBox&) = delete;

 private:
  UINT saved_;
};

// The volume label of a drive; nothing when it has no medium.
std::optional<std::string> VolumeLabel(char letter) {
  const NoCriticalErrorBox quiet;
  wchar_t label[MAX_PATH + 1] = {};
  if (GetVolumeInformationW(Root(letter).c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr,
                            nullptr, 0) == 0) {
    return std::nullopt;
  }
  return internal::Utf8(label);
}

// The share a network drive stands for ("\\server\share"); empty when none.
std::string NetworkName(char letter) {
  const wchar_t local[] = {static_cast<wchar_t>(UpperLetter(letter)), L':', L'\0'};
  wchar_t remote[MAX_PATH + 1] = {};
  ::DWORD size = MAX_PATH + 1;
  // MPR is no known DLL: from the system folder only.
  static auto* const getConnection =
      SystemFunction<decltype(WNetGetConnectionW)>(L"mpr.dll", "WNetGetConnectionW");
  if (getConnection == nullptr || getConnection(local, remote, &size) != NO_ERROR) return {};
  return internal::Utf8(remote);
}

DriveKind KindOf(UINT type) {
  switch (type) {
    case DRIVE_REMOVABLE:
      return DriveKind::kRemovable;
    case DRIVE_CDROM:
      return DriveKind::kCdRom;
    case DRIVE_REMOTE:
      return DriveKind::kRemote;
    case DRIVE_RAMDISK:
      return DriveKind::kRamDisk;
    default:
      return DriveKind::kFixed;
  }
}

}  // namespace

std::optional<std::string> FullWindowsPath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const auto wide = internal::Wide(path);
  if (!wide) return std::nullopt;
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const ::DWORD length =
        GetFullPathNameW(wide->c_str(), static_cast<::DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return std::nullopt;
    const bool fits = length < full.size();
    full.resize(length);
    if (fits) break;
  }
  // The same form everywhere: "C:\" for a root, "C:\NAL_TEP" without a
  // trailing backslash, the drive letter in upper case.
  if (full.size() > 3 && full.back() == L'\\') full.pop_back();
  if (full.size() >= 2 && full[1] == L':' && full[0] >= L'a' && full[0] <= L'z') {
    full[0] = static_cast<wchar_t>(full[0] - L'a' + L'A');
  }
  return internal::Utf8(full);
}

std::optional<std::string> ToHostPath(const std::string& path) { return FullWindowsPath(path); }

std::optional<std::string> ToWindowsPath(const std::string& hostPath) {
  return FullWindowsPath(hostPath);
}

std::string DriveCurrentDirectory(char letter) {
  if (!HasDrive(letter)) return {};
  return FullWindowsPath(std::string{UpperLetter(letter), ':'}).value_or(std::string());
}

std::vector<DriveInfo> ListDrives() {
  std::vector<DriveInfo> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!HasDrive(letter)) continue;
    const UINT type = GetDriveTypeW(Root(letter).c_str());
    if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) continue;
    const auto label = VolumeLabel(letter);
    DriveInfo info{letter, KindOf(type), label.value_or(std::string()), {}, label.has_value()};
    if (info.kind == DriveKind::kRemote) info.networkName = NetworkName(letter);
    drives.push_back(std::move(info));
  }
  return drives;
}

bool DriveReady(char letter) {
  if (!HasDrive(letter)) {
    SetLastError(kErrorPathNotFound);
    return false;
  }
  const NoCriticalErrorBox quiet;
  // Without a medium GetVolumeInformation fails with 21, as Windows says it.
  return GetVolumeInformationW(Root(letter).c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                               0) != 0;
}

std::vector<std::string> SubdirectoryNames(const std::string& hostPath) {
  std::vector<std::string> names;
  const auto folder = internal::Wide(hostPath);
  if (!folder) return names;
  std::wstring pattern = *folder;
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  const ::HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == kNativeInvalidHandle) return names;
  do {
    const std::wstring name = found.cFileName;
    const DWORD attributes = found.dwFileAttributes;
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool hidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    if (name == L"." || name == L".." || !folder || hidden) continue;
    names.push_back(internal::Utf8(name));
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
  return names;
}

std::string NameSortKey(const std::string& name) {
  const auto wide = internal::Wide(name);
  if (!wide) return name;
  const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
  const int size = static_cast<int>(wide->size());
  // A sort key is bytes, though the call passes it as wide characters; its
  // length is in bytes and includes a closing zero byte, which is dropped.
  const int length = LCMapStringW(LOCALE_USER_DEFAULT, flags, wide->c_str(), size, nullptr, 0);
  if (length <= 0) return name;
  std::string key(static_cast<std::size_t>(length), '\0');
  if (LCMapStringW(LOCALE_USER_DEFAULT, flags, wide->c_str(), size,
                   reinterpret_cast<LPWSTR>(key.data()), length) != length) {
    return name;
  }
  key.pop_back();
  return key;
}

}  // namespace win
