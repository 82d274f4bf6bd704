#include "support/fuse_disc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
// The image comes out through libisofs' own copy of libburn's burn_source.
#define LIBISOFS_WITHOUT_LIBBURN
#include <libisofs/libisofs.h>

#include "support/shell.h"

namespace testsupport {

namespace {

// Adds a file holding `bytes` to the disc's root; true on success.
bool AddFile(IsoImage* image, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  // libisofs takes the buffer over and frees it.
  auto* data = static_cast<unsigned char*>(std::malloc(bytes.size() + 1));
  if (data == nullptr) return false;
  std::memcpy(data, bytes.data(), bytes.size());
  IsoStream* stream = nullptr;
  if (iso_memory_stream_new(data, bytes.size(), &stream) < 0) {
    std::free(data);
    return false;
  }
  // The new file takes the stream over.
  if (iso_image_add_new_file(image, iso_image_get_root(image), name.c_str(), stream, nullptr) < 0) {
    iso_stream_unref(stream);
    return false;
  }
  return true;
}

// Writes a disc image labelled `label` with `files`; true on success.
bool MakeImage(const std::string& path, const std::string& label, const FuseDisc::Files& files) {
  if (iso_init() < 0) return false;
  IsoImage* image = nullptr;
  IsoWriteOpts* opts = nullptr;
  burn_source* source = nullptr;
  bool ok = iso_image_new(label.c_str(), &image) >= 0;
  for (const auto& [name, bytes] : files) ok = ok && AddFile(image, name, bytes);
  ok = ok && iso_write_opts_new(&opts, 0) >= 0 && iso_write_opts_set_rockridge(opts, 1) >= 0 &&
       iso_image_create_burn_source(image, opts, &source) >= 0;
  if (ok) {
    FILE* file = std::fopen(path.c_str(), "wb");
    unsigned char block[2048];
    int n = 0;
    while (file != nullptr && (n = source->read_xt(source, block, sizeof block)) > 0) {
      ok = ok &&
           std::fwrite(block, 1, static_cast<std::size_t>(n), file) == static_cast<std::size_t>(n);
    }
    ok = ok && file != nullptr && n == 0 && std::fclose(file) == 0;
  }
  if (source != nullptr) {
    source->free_data(source);
    std::free(source);
  }
  if (opts != nullptr) iso_write_opts_free(opts);
  if (image != nullptr) iso_image_unref(image);
  iso_finish();
  return ok;
}

}  // namespace

FuseDisc::FuseDisc(const std::string& image, const std::string& folder, const std::string& label,
                   const Files& files)
    : folder_(folder) {
  std::filesystem::create_directories(folder_);
  if (files.empty() || !MakeImage(image, label, files)) {
    why_ = "libisofs could not make " + image;
    return;
  }
  // The script mounts the image the one way the demo and the end-to-end
  // tests do, and waits until its files show.
  const std::string command = "bash " + ShellQuoted(NALTEP_DISC_SCRIPT) + " mount " +
                              ShellQuoted(image) + " " + ShellQuoted(folder_) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    why_ = "cannot run " NALTEP_DISC_SCRIPT;
    return;
  }
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) why_ += line;
  const int status = pclose(pipe);
  mounted_ = status == 0;
  if (mounted_) {
    why_.clear();
  } else if (why_.empty()) {
    why_ = "fuseiso could not mount " + image + " on " + folder_;
  }
}

FuseDisc::~FuseDisc() {
  if (mounted_) {
    RunQuietly("bash " + ShellQuoted(NALTEP_DISC_SCRIPT) + " unmount " + ShellQuoted(folder_));
  }
}

}  // namespace testsupport
