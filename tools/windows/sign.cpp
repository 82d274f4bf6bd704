// Signing needs osslsigncode, which the Windows build does not run; it
// reads no signatures either (sign.h).
#include "tools/sign.h"

namespace naltep::sign {

SignedCopy::SignedCopy(const std::string& /*program*/, const std::string& /*folder*/,
                       const Signing& /*signing*/)
    : error_("--sign: setup.exe is signed by the Linux build of naltep") {}

SignedCopy::~SignedCopy() = default;

std::optional<std::string> AskPassword(const std::string& /*prompt*/) { return std::nullopt; }

std::string Signer(const std::string& /*path*/, std::uint64_t /*offset*/, std::uint64_t /*size*/) {
  return {};
}

}  // namespace naltep::sign
