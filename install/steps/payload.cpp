#include "install/steps/payload.h"

#include "base/trace.h"
#include "system/resources.h"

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
  if (const std::wstring damaged = check.Problem(typeName, id, bytes, size); !damaged.empty()) {
    return PayloadDamaged(path, damaged);
  }
  const int written = recorder.WriteFile(path, bytes, size, native);
  if (written == kNotRecorded) return NotKeptAside(path, codes.notWritten);
  if (written != 0) return PayloadNotWritten(path, written, codes.notWritten);
  return 0;
}

}  // namespace install
