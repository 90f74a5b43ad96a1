/*
 * Unpacks a cabinet resource into a file while hashing what comes out. WritePayload hands the
 * recorder a callback that produces the content; its return value decides whether the new bytes
 * are accepted. The callback leaves its findings in two captured variables, from which the
 * recorder's result is afterwards turned into a trace line and a step code.
 */
#include "install/steps/payload.h"

#include "base/decimal.h"
#include "base/trace.h"
#include "system/cabinet.h"
#include "system/resources.h"
#include "system/sha256.h"

namespace install {

namespace {

DWORD PayloadMissing(const wchar_t* typeName, WORD id, DWORD code) {
  Trace(L"***** Load resource %ls %d FAIL! *****\n", typeName, static_cast<int>(id));
  return code;
}

DWORD PayloadDamaged(const std::wstring& path, const std::wstring& problem) {
  Trace(L"***** Write %ls FAIL!: %ls *****\n", path.c_str(), problem.c_str());
  return kPayloadDamaged;
}

DWORD NotKeptAside(const std::wstring& path, DWORD code) {
  Trace(L"***** %ls cannot be kept for a rollback; not written *****\n", path.c_str());
  return code;
}

DWORD PayloadNotWritten(const std::wstring& path, int result, DWORD code) {
  Trace(L"***** Write %ls FAIL!, %d *****\n", path.c_str(), result);
  return code;
}

}  // namespace

DWORD WritePayload(Recorder& recorder, PayloadCheck& check, WORD id, const wchar_t* typeName,
                   const std::wstring& path, const PayloadCodes& codes, bool native) {
  DWORD size = 0;
  const void* bytes = LoadPayloadResource(id, typeName, &size);
  if (bytes == nullptr) return PayloadMissing(typeName, id, codes.missing);
  // The resource is a cabinet of the file. What it unpacks to is hashed on its way to the
  // temporary file, which takes the file's name only when that digest is the recorded one.
  std::wstring damaged;
  // Tells two refusals apart: without a decoder the callback also returns kRefused, but this stays
  // false, so the step reports codes.notWritten and not a damaged distribution.
  bool unpacked = false;
  const int written = recorder.WriteFile(
      path,
      [&](const ContentWriter& write) {
        Sha256 sha;
        bool hashed = sha.Start().Succeeded();
        // Each piece is hashed before it is written. Once hashing fails, hashed stays false and
        // the callback returns false for every further piece.
        const Unpacked result = UnpackCabinet(bytes, size, [&](const void* piece, size_t length) {
          hashed = hashed && sha.Add(piece, length).Succeeded();
          return hashed && write(piece, length);
        });
        Sha256Digest digest{};
        if (result == Unpacked::kNoDecoder) return Handed::kRefused;
        unpacked = true;
        const std::wstring name = L"the payload " + std::wstring(typeName) + L" " + DecimalText(id);
        // Tested before the unpack result, since a hash failure also cuts the unpacking short and
        // the cabinet must not be blamed for it. Finish is reached only while hashed is true.
        if (!hashed || sha.Finish(digest).Failed()) {
          damaged = name + L" cannot be checked: the system's SHA-256 is not available.";
        } else if (result == Unpacked::kDamaged) {
          // The cabinet's own bytes say which payload and why, when the build checks them.
          damaged = check.Problem(typeName, id, bytes, size);
          // An empty text would count as success below, so a cabinet that does not unpack gets a
          // reason even when the check finds nothing wrong with its bytes.
          if (damaged.empty()) damaged = name + L" is damaged: it does not unpack.";
        } else if (result == Unpacked::kDone) {
          damaged = check.UnpackedProblem(typeName, id, digest);
        }
        return damaged.empty() ? Handed::kAll : Handed::kRefused;
      },
      native);
  // Must come before the general test for a nonzero result; the code is the same, but the trace
  // then names the missing rollback copy as the cause.
  if (written == kNotRecorded) return NotKeptAside(path, codes.notWritten);
  if (written == static_cast<int>(Written::kRefusedBySource) && unpacked)
    return PayloadDamaged(path, damaged);
  if (written != 0) return PayloadNotWritten(path, written, codes.notWritten);
  return 0;
}

}  // namespace install
