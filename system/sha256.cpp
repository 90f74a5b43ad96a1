#include "system/sha256.h"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <vector>

#include "system/paths.h"

namespace {

constexpr size_t kReadChunkBytes = 256 * 1024;
// CryptHashData takes a DWORD count.
constexpr size_t kLargestHashCall = 1u << 30;

}  // namespace

bool Sha256::Start() {
  hash_.Reset();
  // The default provider of the type: its name differs between Windows versions.
  if (!provider_ && !CryptAcquireContextW(provider_.Receive(), nullptr, nullptr, PROV_RSA_AES,
                                          CRYPT_VERIFYCONTEXT)) {
    return false;
  }
  return CryptCreateHash(provider_.Get(), CALG_SHA_256, 0, 0, hash_.Receive()) != FALSE;
}

bool Sha256::Add(const void* bytes, size_t size) {
  const BYTE* at = static_cast<const BYTE*>(bytes);
  while (size > 0) {
    const size_t part = std::min(size, kLargestHashCall);
    if (!hash_ || !CryptHashData(hash_.Get(), at, static_cast<DWORD>(part), 0)) return false;
    at += part;
    size -= part;
  }
  return true;
}

bool Sha256::Finish(Sha256Digest& digest) {
  DWORD length = static_cast<DWORD>(digest.size());
  const bool done = hash_ &&
                    CryptGetHashParam(hash_.Get(), HP_HASHVAL, digest.data(), &length, 0) &&
                    length == digest.size();
  hash_.Reset();
  return done;
}

bool Sha256::Of(const void* bytes, size_t size, Sha256Digest& digest) {
  return Start() && Add(bytes, size) && Finish(digest);
}

FileDigest AddFileBytes(Sha256& sha, HANDLE file, uint64_t offset, uint64_t size) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) return FileDigest::kNotRead;
  std::vector<BYTE> chunk(static_cast<size_t>(std::min<uint64_t>(size, kReadChunkBytes)));
  while (size > 0) {
    const DWORD wanted = static_cast<DWORD>(std::min<uint64_t>(size, chunk.size()));
    DWORD read = 0;
    if (!ReadFile(file, chunk.data(), wanted, &read, nullptr) || read != wanted) {
      return FileDigest::kNotRead;
    }
    if (!sha.Add(chunk.data(), read)) return FileDigest::kNoDigest;
    size -= read;
  }
  return FileDigest::kDone;
}

FileDigest DigestFile(Sha256& sha, const std::wstring& path, uint64_t& size,
                      Sha256Digest& digest) {
  FileHandle file(CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER length{};
  if (!file) return FileDigest::kNotOpened;
  if (!GetFileSizeEx(file.Get(), &length)) return FileDigest::kNotRead;
  size = static_cast<uint64_t>(length.QuadPart);
  if (!sha.Start()) return FileDigest::kNoDigest;
  const FileDigest added = AddFileBytes(sha, file.Get(), 0, size);
  if (added != FileDigest::kDone) return added;
  return sha.Finish(digest) ? FileDigest::kDone : FileDigest::kNoDigest;
}
