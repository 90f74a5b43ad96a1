// SHA-256 through CNG (the system's SHA256 algorithm provider), for the checks of the setup's
// payloads and of its sealed distribution, and for the install journal's checksum. Reading only.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/result.h"
#include "base/unique_owner.h"

constexpr size_t kSha256Bytes = 32;
using Sha256Digest = std::array<unsigned char, kSha256Bytes>;

// Ends a CNG hash object (a BCRYPT_HASH_HANDLE) through the provider loaded at run time.
void DestroyCngHash(void* hash) noexcept;
using CngHash = UniqueOwner<NullEmptyTraits<void*, &DestroyCngHash>>;

// Digests one after the other, each in a hash object of its own. One thread at a time per
// object; the algorithm provider behind them is opened once for the process and shared by all.
class Sha256 {
 public:
  // Begins a digest; fails when the system's SHA-256 cannot be had.
  Result Start();
  // Adds bytes to the digest begun; fails when the provider fails.
  Result Add(const void* bytes, size_t size);
  // The digest of what was added since Start.
  Result Finish(Sha256Digest& digest);
  // Start, Add and Finish for one run of bytes.
  Result Of(const void* bytes, size_t size, Sha256Digest& digest);

 private:
  // The hash object's memory, which Windows 7 does not allocate itself; it outlives hash_.
  std::vector<unsigned char> object_;
  CngHash hash_;
};

enum class [[nodiscard]] FileDigest{kDone, kNotOpened, kNotRead, kNoDigest};

// Adds `size` bytes of `file` from `offset` on to the digest begun in `sha`.
FileDigest AddFileBytes(Sha256& sha, HANDLE file, uint64_t offset, uint64_t size);
// The digest and the size of the whole file at `path`.
FileDigest DigestFile(Sha256& sha, const std::wstring& path, uint64_t& size, Sha256Digest& digest);
