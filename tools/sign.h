// Authenticode signatures of the Windows setup program: signed with the
// publisher's code-signing certificate (a PKCS#12 file) by osslsigncode as
// the program goes onto a medium, and read back from a disc to say who
// signed it. The Linux build does both (sign.cpp); the Windows build says
// that signing needs the Linux build and reads no signatures
// (windows/sign.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace naltep::sign {

struct Signing {
  std::string certificate;  // the PKCS#12 file
  // Its password: handed to osslsigncode through a pipe, never on a
  // command line, in a log or in a message.
  std::string password;
  std::optional<std::string> timestampUrl;  // a time stamp server, if any
};

// A signed copy of the Windows program `program`, made in a hidden folder
// of its own inside `folder` under the program's own name, and removed
// with that folder when it goes. The signing time is SOURCE_DATE_EPOCH's
// when that is set, so that the same files sign alike.
class SignedCopy {
 public:
  SignedCopy(const std::string& program, const std::string& folder, const Signing& signing);
  ~SignedCopy();
  SignedCopy(const SignedCopy&) = delete;
  SignedCopy& operator=(const SignedCopy&) = delete;

  // The signed copy; empty when signing failed.
  const std::string& Path() const { return path_; }
  // Why signing failed, naming the program.
  const std::string& Error() const { return error_; }

 private:
  std::string folder_;
  std::string path_;
  std::string error_;
};

// The certificate's password, asked for on the terminal without showing
// what is typed; nothing when there is no terminal to ask on.
std::optional<std::string> AskPassword(const std::string& prompt);

// Who signed the Windows program in the `size` bytes at `offset` of the
// file `path`: "signed by SUBJECT" or "unsigned"; empty where this build
// cannot tell.
std::string Signer(const std::string& path, std::uint64_t offset, std::uint64_t size);

}  // namespace naltep::sign
