#include "system/sha256.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <vector>

#include "system/paths.h"
#include "system/safe_loading.h"

namespace {

constexpr size_t kReadChunkBytes = 256 * 1024;
// BCryptHashData takes a ULONG count.
constexpr size_t kLargestHashCall = 1u << 30;

// BCRYPT.dll is no Known DLL: imported, it would be searched for in the program's folder before
// the program could say otherwise. It is loaded from the system folder instead, once. CNG rather
// than CryptoAPI: opening its provider costs next to nothing, where acquiring a CryptoAPI context
// costs about 10 ms each time under Wine, and the first one 55 ms or more.
struct CngFunctions {
  ModuleHandle module = LoadSystemLibrary(L"bcrypt.dll");
  decltype(&BCryptOpenAlgorithmProvider) openAlgorithm =
      ModuleFunction<decltype(&BCryptOpenAlgorithmProvider)>(module, "BCryptOpenAlgorithmProvider");
  decltype(&BCryptCloseAlgorithmProvider) closeAlgorithm =
      ModuleFunction<decltype(&BCryptCloseAlgorithmProvider)>(module,
                                                              "BCryptCloseAlgorithmProvider");
  decltype(&BCryptGetProperty) getProperty =
      ModuleFunction<decltype(&BCryptGetProperty)>(module, "BCryptGetProperty");
  decltype(&BCryptCreateHash) createHash =
      ModuleFunction<decltype(&BCryptCreateHash)>(module, "BCryptCreateHash");
  decltype(&BCryptHashData) hashData =
      ModuleFunction<decltype(&BCryptHashData)>(module, "BCryptHashData");
  decltype(&BCryptFinishHash) finishHash =
      ModuleFunction<decltype(&BCryptFinishHash)>(module, "BCryptFinishHash");
  decltype(&BCryptDestroyHash) destroyHash =
      ModuleFunction<decltype(&BCryptDestroyHash)>(module, "BCryptDestroyHash");

  bool Complete() const noexcept {
    return openAlgorithm && closeAlgorithm && getProperty && createHash && hashData && finishHash &&
           destroyHash;
  }
};

const CngFunctions& Cng() {
  static const CngFunctions functions;
  return functions;
}

void CloseCngAlgorithm(BCRYPT_ALG_HANDLE algorithm) noexcept { Cng().closeAlgorithm(algorithm, 0); }
using CngAlgorithm = UniqueOwner<NullEmptyTraits<BCRYPT_ALG_HANDLE, &CloseCngAlgorithm>>;

// The SHA256 provider and the size of its hash objects, for the life of the process. Made after
// Cng(), so ended before it.
struct Sha256Provider {
  CngAlgorithm algorithm;
  ULONG objectBytes = 0;

  Sha256Provider() {
    if (!Cng().Complete()) return;
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!BCRYPT_SUCCESS(Cng().openAlgorithm(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return;
    algorithm.Reset(opened);
    ULONG written = 0;
    if (!BCRYPT_SUCCESS(Cng().getProperty(opened, BCRYPT_OBJECT_LENGTH,
                                          reinterpret_cast<PUCHAR>(&objectBytes),
                                          sizeof(objectBytes), &written, 0)) ||
        written != sizeof(objectBytes)) {
      objectBytes = 0;
    }
  }
  bool Usable() const noexcept { return algorithm && objectBytes != 0; }
};

const Sha256Provider& Provider() {
  static const Sha256Provider provider;
  return provider;
}

}  // namespace

void DestroyCngHash(void* hash) noexcept { Cng().destroyHash(hash); }

namespace {

// CNG reports an NTSTATUS; it is kept as the failure's code, which no caller reads as a Win32
// error beyond tracing it.
Result CngFailure(NTSTATUS status) { return Result::Failure(static_cast<DWORD>(status)); }

}  // namespace

Result Sha256::Start() {
  hash_.Reset();
  const Sha256Provider& provider = Provider();
  if (!provider.Usable()) return Result::Failure(ERROR_NOT_SUPPORTED);
  object_.assign(provider.objectBytes, 0);
  BCRYPT_HASH_HANDLE created = nullptr;
  const NTSTATUS status = Cng().createHash(provider.algorithm.Get(), &created, object_.data(),
                                           static_cast<ULONG>(object_.size()), nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) return CngFailure(status);
  hash_.Reset(created);
  return Result::Success();
}

Result Sha256::Add(const void* bytes, size_t size) {
  if (!hash_) return Result::Failure(ERROR_INVALID_HANDLE);
  const UCHAR* at = static_cast<const UCHAR*>(bytes);
  while (size > 0) {
    const size_t part = std::min(size, kLargestHashCall);
    // The input is only read; the declaration lacks the const.
    const NTSTATUS status =
        Cng().hashData(hash_.Get(), const_cast<PUCHAR>(at), static_cast<ULONG>(part), 0);
    if (!BCRYPT_SUCCESS(status)) return CngFailure(status);
    at += part;
    size -= part;
  }
  return Result::Success();
}

Result Sha256::Finish(Sha256Digest& digest) {
  if (!hash_) return Result::Failure(ERROR_INVALID_HANDLE);
  const NTSTATUS status =
      Cng().finishHash(hash_.Get(), digest.data(), static_cast<ULONG>(digest.size()), 0);
  hash_.Reset();
  return BCRYPT_SUCCESS(status) ? Result::Success() : CngFailure(status);
}

Result Sha256::Of(const void* bytes, size_t size, Sha256Digest& digest) {
  if (const Result started = Start(); started.Failed()) return started;
  if (const Result added = Add(bytes, size); added.Failed()) return added;
  return Finish(digest);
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
    if (sha.Add(chunk.data(), read).Failed()) return FileDigest::kNoDigest;
    size -= read;
  }
  return FileDigest::kDone;
}

FileDigest DigestFile(Sha256& sha, const std::wstring& path, uint64_t& size, Sha256Digest& digest) {
  FileHandle file(CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER length{};
  if (!file) return FileDigest::kNotOpened;
  if (!GetFileSizeEx(file.Get(), &length)) return FileDigest::kNotRead;
  size = static_cast<uint64_t>(length.QuadPart);
  if (sha.Start().Failed()) return FileDigest::kNoDigest;
  const FileDigest added = AddFileBytes(sha, file.Get(), 0, size);
  if (added != FileDigest::kDone) return added;
  return sha.Finish(digest).Succeeded() ? FileDigest::kDone : FileDigest::kNoDigest;
}
