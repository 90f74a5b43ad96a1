// The journal's checksum through CryptoAPI, which the setup uses for its DES codes already. Apart
// from the reader, so that a build of the reader without Windows (the fuzz target) brings its own.
#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "base/handles.h"
#include "install/journal_file.h"

namespace journal {

namespace {

using CryptHash = UniqueOwner<NullEmptyTraits<HCRYPTHASH, &CryptDestroyHash>>;

}  // namespace

std::string Sha256Hex(const std::string& bytes) {
  CryptProvider provider;
  if (!CryptAcquireContextW(provider.Receive(), nullptr, nullptr, PROV_RSA_AES,
                            CRYPT_VERIFYCONTEXT)) {
    return std::string();
  }
  CryptHash hash;
  if (!CryptCreateHash(provider.Get(), CALG_SHA_256, 0, 0, hash.Receive())) return std::string();
  // CryptHashData takes at most a DWORD per call; a journal is far below that.
  if (!CryptHashData(hash.Get(), reinterpret_cast<const BYTE*>(bytes.data()),
                     static_cast<DWORD>(bytes.size()), 0)) {
    return std::string();
  }
  BYTE digest[32] = {};
  DWORD size = sizeof(digest);
  if (!CryptGetHashParam(hash.Get(), HP_HASHVAL, digest, &size, 0) || size != sizeof(digest)) {
    return std::string();
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (BYTE byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

}  // namespace journal
