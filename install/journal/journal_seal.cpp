// The journal's checksum through the setup's one SHA-256 (CNG). Apart from the reader, so
// that a build of the reader without Windows (the fuzz target) brings its own.
#include <string>

#include "base/hex.h"
#include "install/journal/journal_file.h"
#include "system/sha256.h"

namespace journal {

std::string Sha256Hex(const std::string& bytes) {
  Sha256 sha;
  Sha256Digest digest{};
  if (sha.Of(bytes.data(), bytes.size(), digest).Failed()) return std::string();
  return hex::Lower(digest.data(), digest.size());
}

}  // namespace journal
