// SHA-256 through CryptoAPI (CALG_SHA_256 of the RSA and AES provider), for the checks of the
// setup's payloads and of its sealed distribution. Reading only.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/handles.h"

constexpr size_t kSha256Bytes = 32;
using Sha256Digest = std::array<unsigned char, kSha256Bytes>;

// Digests one after the other through one provider context, acquired with the first: acquiring
// a context loads the provider (about 15 ms under Wine when none is loaded), so a check keeps
// one for all of its digests. One thread at a time.
class Sha256 {
 public:
  // Begins a digest; false when the provider or the hash cannot be had.
  bool Start();
  // Adds bytes to the digest begun; false when the provider fails.
  bool Add(const void* bytes, size_t size);
  // The digest of what was added since Start.
  bool Finish(Sha256Digest& digest);
  // Start, Add and Finish for one run of bytes.
  bool Of(const void* bytes, size_t size, Sha256Digest& digest);

 private:
  CryptProvider provider_;
  CryptHash hash_;
};

enum class FileDigest { kDone, kNotOpened, kNotRead, kNoDigest };

// Adds `size` bytes of `file` from `offset` on to the digest begun in `sha`.
FileDigest AddFileBytes(Sha256& sha, HANDLE file, uint64_t offset, uint64_t size);
// The digest and the size of the whole file at `path`.
FileDigest DigestFile(Sha256& sha, const std::wstring& path, uint64_t& size,
                      Sha256Digest& digest);
