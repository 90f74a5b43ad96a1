// Deciphering of the codes in the device-ID groups: Base64 text to DES-CBC cipher text (zero
// IV, PKCS #5 padding) to the plain device ID, through CryptoAPI's enhanced provider.
#pragma once

#include <cstddef>

#include "base/handles.h"
#include "config/base64.h"

constexpr size_t kDesBlockBytes = 8;
constexpr size_t kDesKeyBytes = 8;
// The Base64 step's buffer: a code may stand for at most 1023 bytes (1364 characters).
constexpr size_t kCodeBufferBytes = 1024;
// The caller's buffer for the plain text of one code.
constexpr size_t kPlainBufferBytes = 4096;

// DecryptDes results.
constexpr int kDesBadLength = -1;
constexpr int kDesOk = 0;
constexpr int kDesNoContext = 1;
constexpr int kDesBadKey = 2;
constexpr int kDesBlockFailed = 3;
constexpr int kDesNoRoom = 4;

// DecipherConfigValue results.
constexpr int kDecipherOk = 0;
constexpr int kDecipherBase64Failed = 1;
constexpr int kDecipherDesFailed = 2;

// A verify-only context of the enhanced provider and a DES key imported from the first
// min(keyLength, 8) bytes of key (the rest zero). 0; 1 no context; 2 the key did not import.
// Declare the provider before the key so that the key is destroyed first.
int AcquireDesKey(const unsigned char* key, size_t keyLength, CryptProvider& provider,
                  CryptKey& desKey);

// Deciphers length bytes (a non-zero multiple of 8) block by block. size: capacity in, plain
// bytes out. -1 bad length; 1 no context; 2 bad key; 3 a block failed (bad padding included);
// 4 capacity smaller than length.
int DecryptDes(const unsigned char* cipher, size_t length, unsigned char* output, size_t& size,
               const unsigned char* key, size_t keyLength);

// A group entry's code with the build's group key. size: capacity in (the output is zeroed
// over it), plain length out. 0; 1 the Base64 step failed; 2 the DES step failed.
int DecipherConfigValue(const char* code, size_t length, unsigned char* output, size_t& size);

// DecipherConfigValue for a run of codes, all through one provider context. Acquiring the first
// context loads the provider's libraries and releasing the last unloads them again, about 12 ms
// a pair under Wine: a context per code cost the sample configuration's five codes 60 ms before
// the wizard showed. The context is acquired with the first code and kept until destruction.
class GroupCodeDecipherer {
 public:
  int Decipher(const char* code, size_t length, unsigned char* output, size_t& size);

 private:
  CryptProvider provider_;
};
