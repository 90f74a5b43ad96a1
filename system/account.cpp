#include "system/account.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "base/handles.h"

namespace {

// The token's user SID, copied; empty when the token cannot be read.
std::vector<BYTE> TokenUserSid() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  KernelHandle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  if (!IsValidSid(sid)) return {};
  std::vector<BYTE> copy(GetLengthSid(sid));
  if (!CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid)) return {};
  return copy;
}

#ifdef SETUP_ACCOUNT_SEAM
// The variable's value, or empty.
std::wstring SeamValue(const wchar_t* name) {
  wchar_t value[32] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, ARRAYSIZE(value));
  return length > 0 && length < ARRAYSIZE(value) ? std::wstring(value, length) : std::wstring();
}
#endif

}  // namespace

bool IsLocalSystemSid(PSID sid) {
  return sid != nullptr && IsValidSid(sid) && IsWellKnownSid(sid, WinLocalSystemSid);
}

RunAccount ReadRunAccount() {
  RunAccount account;
  std::vector<BYTE> sid = TokenUserSid();
  account.localSystem = !sid.empty() && IsLocalSystemSid(sid.data());
  DWORD session = 0;
  if (ProcessIdToSessionId(GetCurrentProcessId(), &session)) account.session = session;
#ifdef SETUP_ACCOUNT_SEAM
  const std::wstring seamAccount = SeamValue(L"SETUP_TEST_ACCOUNT");
  const std::wstring seamSession = SeamValue(L"SETUP_TEST_SESSION");
  if (!seamAccount.empty()) {
    account.localSystem = seamAccount == L"SYSTEM";
    account.source = L"test seam";
  }
  if (!seamSession.empty()) {
    account.session = wcstoul(seamSession.c_str(), nullptr, 10);
    account.source = L"test seam";
  }
#endif
  return account;
}
