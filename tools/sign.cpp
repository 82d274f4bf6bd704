// Signing with osslsigncode, which gets the certificate's password through
// a pipe (/dev/fd/N), and reading a signature back with OpenSSL.
#include "tools/sign.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tools/platform.h"

namespace naltep::sign {
namespace {

constexpr const char* kSigner = "osslsigncode";
constexpr const char* kLogName = "osslsigncode.log";

// The first lines of what osslsigncode said, for a message.
std::string FirstLines(const std::string& log) {
  std::string text;
  platform::Reader in(log);
  std::array<char, 1024> bytes{};
  // At most 1023 bytes are read. A log that cannot be opened or is empty gives an empty string, so
  // the caller can append the result to its message either way.
  const std::int64_t n = in.IsOpen() ? in.Read(bytes.data(), bytes.size() - 1) : -1;
  if (n > 0) text.assign(bytes.data(), static_cast<std::size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return text.empty() ? std::string() : ": " + text;
}

// Runs osslsigncode with `args`, the password readable at the pipe's end
// `passwordFd`, its output into `log`; its exit status, or the error.
std::optional<std::string> RunSigner(std::vector<std::string> args, const std::string& log,
                                     int& status) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is empty, so a read from it ends at once and does not wait for someone to type.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // This must come after the log is opened as standard output, because it copies that descriptor;
  // the other way round, error messages would miss the log.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // The pointers lead into the strings of `args`, which is taken by value: they are writable, as
  // argv asks, and live until the function returns.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, kSigner, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // posix_spawnp returns its error number and does not set errno, so `spawned` itself is turned
    // into text.
    return std::string("cannot run ") + kSigner + ": " + std::strerror(spawned) +
           (spawned == ENOENT ? " (install it: Debian's package osslsigncode)" : "");
  }
  int wait = 0;
  while (::waitpid(pid, &wait, 0) < 0) {
    if (errno != EINTR) return std::string("cannot wait for ") + kSigner;
  }
  // A signer ended by a signal has no exit status; -1 makes the caller treat it as failed.
  status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return std::nullopt;
}

// The arguments that sign `program` into `out`, the password read from
// `passwordFd`.
std::vector<std::string> SignArguments(const std::string& program, const std::string& out,
                                       const Signing& signing, int passwordFd) {
  // The first argument is the program's own name, as argv[0]. The password is not among the
  // arguments, which other processes can list; only the pipe's path is.
  std::vector<std::string> args = {kSigner,     "sign",
                                   "-pkcs12",   signing.certificate,
                                   "-readpass", "/dev/fd/" + std::to_string(passwordFd),
                                   "-h",        "sha256"};
  if (signing.timestampUrl) args.insert(args.end(), {"-ts", *signing.timestampUrl});
  // SOURCE_DATE_EPOCH is the usual variable for repeatable builds; when set, it fixes the signing
  // time. An empty value counts as unset.
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch != nullptr && *epoch != '\0') args.insert(args.end(), {"-time", epoch});
  args.insert(args.end(), {"-in", program, "-out", out});
  return args;
}

// A little-endian number of `size` bytes at `at` of `bytes`.
std::uint32_t LittleEndian(const std::vector<unsigned char>& bytes, std::size_t at,
                           std::size_t size) {
  std::uint32_t value = 0;
  // The highest byte is taken first and shifted up: the bytes 0b 02 give 0x02, then 0x020b. The
  // caller sees to it that `at` + `size` lies within `bytes`.
  for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[at + i];
  return value;
}

// Where a PE file keeps its certificate table: offset and size, both 0
// for none; nothing when it is no PE file.
std::optional<std::pair<std::uint32_t, std::uint32_t>> CertificateTable(platform::Reader& in,
                                                                        std::uint64_t offset,
                                                                        std::uint64_t size) {
  std::vector<unsigned char> head(1024);
  const std::int64_t n =
      in.ReadAt(reinterpret_cast<char*>(head.data()),
                static_cast<std::size_t>(std::min<std::uint64_t>(size, 1024)), offset);
  // The 64 bytes of the DOS header must be there, because its last four, at 0x3c, say where the PE
  // header starts.
  if (n < 64 || head[0] != 'M' || head[1] != 'Z') return std::nullopt;
  const std::uint32_t pe = LittleEndian(head, 0x3c, 4);
  if (pe + 24 + 2 > static_cast<std::uint64_t>(n) || std::memcmp(&head[pe], "PE\0\0", 4) != 0) {
    return std::nullopt;
  }
  // The optional header follows the 4-byte signature and the 20-byte file header.
  const std::size_t optional = pe + 24;
  const std::uint32_t magic = LittleEndian(head, optional, 2);
  // The fifth data directory (8 bytes each), after the optional header's
  // fixed part.
  constexpr std::size_t kDirectorySize = 8;
  // The magic 0x20b marks a 64-bit program, whose fixed part is 16 bytes longer. With `pe` at 128
  // the optional header starts at 152 and the entry at 152 + 96 + 32 = 280, or at 296 for 64 bits.
  const std::size_t directory = optional + (magic == 0x20b ? 112 : 96) + 4 * kDirectorySize;
  if (directory + 8 > static_cast<std::uint64_t>(n)) return std::nullopt;
  // Unlike the other directories, this one holds a position in the file and not a memory address,
  // so Signer() can use it for reading as it is.
  return std::make_pair(LittleEndian(head, directory, 4), LittleEndian(head, directory + 4, 4));
}

// The subject of the first signer in the DER-encoded PKCS#7 `der`.
std::string SignerSubject(const std::vector<unsigned char>& der) {
  // d2i_PKCS7 moves the pointer it is given, so it gets a copy.
  const unsigned char* next = der.data();
  const std::unique_ptr<PKCS7, decltype(&PKCS7_free)> pkcs7(
      d2i_PKCS7(nullptr, &next, static_cast<long>(der.size())), &PKCS7_free);
  if (!pkcs7 || PKCS7_type_is_signed(pkcs7.get()) == 0) return {};
  STACK_OF(X509)* signers = PKCS7_get0_signers(pkcs7.get(), nullptr, 0);
  if (signers == nullptr) return {};
  std::string subject;
  if (sk_X509_num(signers) > 0) {
    const std::unique_ptr<BIO, decltype(&BIO_free)> text(BIO_new(BIO_s_mem()), &BIO_free);
    // Without ASN1_STRFLGS_ESC_MSB, letters outside ASCII, such as umlauts, are printed as they
    // are and not as backslash codes.
    X509_NAME_print_ex(text.get(), X509_get_subject_name(sk_X509_value(signers, 0)), 0,
                       XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long length = BIO_get_mem_data(text.get(), &data);
    if (length > 0) subject.assign(data, static_cast<std::size_t>(length));
  }
  // Only the list is freed: the certificates in it still belong to `pkcs7`.
  sk_X509_free(signers);
  return subject;
}

}  // namespace

SignedCopy::SignedCopy(const std::string& program, const std::string& folder,
                       const Signing& signing) {
  std::string pattern = platform::JoinPath(folder, ".naltep-sign-XXXXXX");
  if (::mkdtemp(pattern.data()) == nullptr) {
    error_ = folder + ": cannot make a folder to sign " + program + " in: " + std::strerror(errno);
    return;
  }
  // Set only once the folder exists, because the destructor takes an empty `folder_` to mean that
  // there is nothing to remove.
  folder_ = pattern;
  const std::string out = platform::JoinPath(folder_, platform::FileName(program));
  const std::string log = platform::JoinPath(folder_, kLogName);
  // The password goes through a pipe; it is small enough to wait there
  // whole before osslsigncode reads it.
  int fds[2];
  if (::pipe(fds) != 0) {
    error_ = std::string("cannot make a pipe for the password: ") + std::strerror(errno);
    return;
  }
  ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  // The password is written before the signer starts, and the write end is closed right after, so
  // the signer finds the end of the input behind the password. The read end stays open in this
  // process meanwhile, and the signer inherits it under the same number, which is what makes
  // /dev/fd/N work.
  const bool handed = ::write(fds[1], signing.password.data(), signing.password.size()) ==
                      static_cast<ssize_t>(signing.password.size());
  ::close(fds[1]);
  int status = -1;
  std::optional<std::string> error;
  if (!handed) error = "cannot hand the password to osslsigncode";
  if (!error) error = RunSigner(SignArguments(program, out, signing, fds[0]), log, status);
  ::close(fds[0]);
  // `error` tells of a signer that never ran or could not be waited for, `status` of one that ran
  // and failed; only the latter has a log worth quoting.
  if (!error && status != 0) {
    error = std::string(kSigner) + " failed" + FirstLines(log) + "; check the certificate " +
            signing.certificate + " and its password";
  }
  if (error) {
    error_ = program + ": cannot sign: " + *error;
    return;
  }
  // Reached only after a successful signing, so `path_` stays empty whenever `error_` is set.
  path_ = out;
}

SignedCopy::~SignedCopy() {
  if (folder_.empty()) return;
  platform::RemoveQuietly(platform::JoinPath(folder_, kLogName));
  if (!path_.empty()) platform::RemoveQuietly(path_);
  // A failed signing may leave an output file while `path_` is empty. Whatever is left is removed
  // here, since the folder can be deleted only when it is empty.
  for (const std::string& name : platform::FolderNames(folder_)) {
    platform::RemoveQuietly(platform::JoinPath(folder_, name));
  }
  platform::RemoveEmptyFolder(folder_);
}

std::optional<std::string> AskPassword(const std::string& prompt) {
  // The terminal is opened directly, so the question works even when standard input or output is
  // redirected.
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return std::nullopt;
  termios before{};
  const bool terminal = ::tcgetattr(tty, &before) == 0;
  termios quiet = before;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // TCSAFLUSH also drops what was typed before the prompt, so stray keys do not end up in the
  // password.
  if (terminal) ::tcsetattr(tty, TCSAFLUSH, &quiet);
  const bool asked = ::write(tty, prompt.data(), prompt.size()) >= 0;
  std::string password;
  char c = 0;
  while (asked && ::read(tty, &c, 1) == 1 && c != '\n') password.push_back(c);
  if (terminal) ::tcsetattr(tty, TCSAFLUSH, &before);
  if (::write(tty, "\n", 1) < 0) password.clear();
  ::close(tty);
  // Nothing means that nobody could be asked; a bare Enter gives an empty password instead.
  if (!terminal || !asked) return std::nullopt;
  return password;
}

std::string Signer(const std::string& path, std::uint64_t offset, std::uint64_t size) {
  platform::Reader in(path);
  if (!in.IsOpen()) return {};
  // `offset` and `size` mark where the program lies in the file, so one inside a larger image can
  // be read in place; positions in the table count from the program's start.
  const auto table = CertificateTable(in, offset, size);
  if (!table) return {};
  const auto [at, length] = *table;
  // A WIN_CERTIFICATE: its length, revision and type, then the PKCS#7.
  constexpr std::uint32_t kHeader = 8;
  // The sum is made in 64 bits because two 32-bit numbers could wrap round to a small one and
  // pass. Ruling out a length of 8 or less also keeps the subtraction below from going under zero.
  if (at == 0 || length <= kHeader || static_cast<std::uint64_t>(at) + length > size) {
    return "unsigned";
  }
  // With a table at 1000 of length 508, the 500 bytes from 1008 on are read. They may end in
  // padding, which the decoder leaves alone.
  std::vector<unsigned char> der(length - kHeader);
  if (in.ReadAt(reinterpret_cast<char*>(der.data()), der.size(), offset + at + kHeader) !=
      static_cast<std::int64_t>(der.size())) {
    return {};
  }
  const std::string subject = SignerSubject(der);
  return subject.empty() ? "signed, by a signer that cannot be read" : "signed by " + subject;
}

}  // namespace naltep::sign
