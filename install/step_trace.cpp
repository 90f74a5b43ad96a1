#include "install/step_trace.h"

#include "base/trace.h"

void TracePayloadMissing(const wchar_t* typeName, WORD id) {
  Trace(L"***** Load resource %ls %d FAIL! *****\n", typeName, static_cast<int>(id));
}

void TraceFileWriteFailed(const std::wstring& path, int result) {
  Trace(L"***** Write %ls FAIL!, %d *****\n", path.c_str(), result);
}
