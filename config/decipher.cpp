#include "config/decipher.h"

#include <cstring>
#include <vector>

#include "setup_group_key.h"

namespace {

int AcquireDesProvider(CryptProvider& provider) {
  return CryptAcquireContextW(provider.Receive(), nullptr, MS_ENHANCED_PROV_W, PROV_RSA_FULL,
                              CRYPT_VERIFYCONTEXT)
             ? kDesOk
             : kDesNoContext;
}

int ImportDesKey(const CryptProvider& provider, const unsigned char* key, size_t keyLength,
                 CryptKey& desKey) {
  // PLAINTEXTKEYBLOB: the blob header, the key size as a DWORD, then the key bytes.
  struct {
    BLOBHEADER header;
    DWORD keySize;
    BYTE keyBytes[kDesKeyBytes];
  } blob{};
  static_assert(sizeof(blob) == 20, "a DES plain-text key blob is 20 bytes");
  blob.header.bType = PLAINTEXTKEYBLOB;
  blob.header.bVersion = CUR_BLOB_VERSION;
  blob.header.reserved = 0;
  blob.header.aiKeyAlg = CALG_DES;
  blob.keySize = kDesKeyBytes;
  std::memcpy(blob.keyBytes, key, keyLength < kDesKeyBytes ? keyLength : kDesKeyBytes);
  // No mode, IV or padding is set: a block-cipher key of this provider defaults to CBC, an IV
  // of eight zero bytes and PKCS #5 padding.
  const BOOL imported = CryptImportKey(provider.Get(), reinterpret_cast<const BYTE*>(&blob),
                                       sizeof(blob), 0, 0, desKey.Receive());
  SecureZeroMemory(&blob, sizeof(blob));
  return imported ? kDesOk : kDesBadKey;
}

// DecryptDes with a key already imported.
int DecryptBlocks(const CryptKey& desKey, const unsigned char* cipher, size_t length,
                  unsigned char* output, size_t& size) {
  std::vector<BYTE> work(cipher, cipher + length);
  size_t plainLength = 0;
  for (size_t offset = 0; offset < length; offset += kDesBlockBytes) {
    const BOOL last = offset + kDesBlockBytes == length;
    DWORD blockLength = kDesBlockBytes;
    // The key carries the chaining state from block to block; the final call strips padding.
    if (!CryptDecrypt(desKey.Get(), 0, last, 0, work.data() + offset, &blockLength)) {
      return kDesBlockFailed;
    }
    plainLength += blockLength;
  }
  if (size < length) return kDesNoRoom;
  std::memcpy(output, work.data(), plainLength);
  size = plainLength;
  return kDesOk;
}

// No cipher text is empty: PKCS #5 always adds at least one byte.
bool IsCipherLength(size_t length) { return length != 0 && length % kDesBlockBytes == 0; }

}  // namespace

int AcquireDesKey(const unsigned char* key, size_t keyLength, CryptProvider& provider,
                  CryptKey& desKey) {
  const int acquired = AcquireDesProvider(provider);
  if (acquired != kDesOk) return acquired;
  return ImportDesKey(provider, key, keyLength, desKey);
}

int DecryptDes(const unsigned char* cipher, size_t length, unsigned char* output, size_t& size,
               const unsigned char* key, size_t keyLength) {
  if (!IsCipherLength(length)) return kDesBadLength;
  CryptProvider provider;
  CryptKey desKey;
  const int acquired = AcquireDesKey(key, keyLength, provider, desKey);
  if (acquired != kDesOk) return acquired;
  return DecryptBlocks(desKey, cipher, length, output, size);
}

int DecipherConfigValue(const char* code, size_t length, unsigned char* output, size_t& size) {
  GroupCodeDecipherer decipherer;
  return decipherer.Decipher(code, length, output, size);
}

int GroupCodeDecipherer::Decipher(const char* code, size_t length, unsigned char* output,
                                  size_t& size) {
  unsigned char decoded[kCodeBufferBytes] = {};
  size_t decodedLength = sizeof(decoded);
  if (DecodeBase64(code, length, decoded, decodedLength) != kBase64Ok) {
    return kDecipherBase64Failed;
  }
  std::memset(output, 0, size);
  if (!IsCipherLength(decodedLength)) return kDecipherDesFailed;
  if (!provider_ && AcquireDesProvider(provider_) != kDesOk) return kDecipherDesFailed;
  // A fresh key per code: the key carries the chaining state, and a code that fails part way
  // must not leave it to the next.
  CryptKey desKey;
  if (ImportDesKey(provider_, kSetupGroupKey, sizeof(kSetupGroupKey), desKey) != kDesOk ||
      DecryptBlocks(desKey, decoded, decodedLength, output, size) != kDesOk) {
    return kDecipherDesFailed;
  }
  return kDecipherOk;
}
