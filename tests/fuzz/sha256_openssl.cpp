// The journal's checksum in the fuzz build, from OpenSSL: the system's one needs Windows.
#include <openssl/sha.h>

#include <string>

#include "base/hex.h"
#include "install/journal/journal_file.h"

namespace journal {

std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return hex::Lower(digest, sizeof(digest));
}

}  // namespace journal
