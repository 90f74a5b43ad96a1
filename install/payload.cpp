#include "install/payload.h"

#include "base/trace.h"
#include "system/resources.h"

namespace install {

namespace {

DWORD PayloadMissing(const wchar_t* typeName, WORD id, DWORD code) {
  Trace(L"***** Load resource %ls %d FAIL! *****\n", typeName, static_cast<int>(id));
  return code;
}

DWORD PayloadNotWritten(const std::wstring& path, int result, DWORD code) {
  Trace(L"***** Write %ls FAIL!, %d *****\n", path.c_str(), result);
  return code;
}

}  // namespace

DWORD WritePayload(WORD id, const wchar_t* typeName, const std::wstring& path,
                   const PayloadCodes& codes) {
  DWORD size = 0;
  const void* bytes = LoadPayloadResource(id, typeName, &size);
  if (bytes == nullptr) return PayloadMissing(typeName, id, codes.missing);
  const int written = WriteBufferToFile(path, bytes, size);
  if (written != 0) return PayloadNotWritten(path, written, codes.notWritten);
  return 0;
}

}  // namespace install
