#include "system/trust.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/handles.h"
#include "system/paths.h"

namespace {

// Every right that changes the object or what it holds, or who may.
constexpr ACCESS_MASK kChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                        FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | DELETE |
                                        WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// NT SERVICE\TrustedInstaller, the owner of the system's own folders.
constexpr const wchar_t* kTrustedInstallerSid =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
  return IsValidSid(sid) && IsWellKnownSid(sid, type);
}

bool IsTrustedInstaller(PSID sid) {
  PSID known = nullptr;
  if (!ConvertStringSidToSidW(kTrustedInstallerSid, &known)) return false;
  const LocalMemory owned(known);
  return EqualSid(sid, known) != FALSE;
}

bool IsAdministration(PSID sid, PSID ownOwner) {
  return IsWellKnown(sid, WinBuiltinAdministratorsSid) || IsWellKnown(sid, WinLocalSystemSid) ||
         (ownOwner != nullptr && IsValidSid(sid) && EqualSid(sid, ownOwner));
}

std::wstring SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!IsValidSid(sid) || !ConvertSidToStringSidW(sid, &text)) return L"an unreadable account";
  const LocalMemory owned(text);
  return text;
}

std::wstring Hex(DWORD value) {
  wchar_t text[16] = {};
  wsprintfW(text, L"0x%08lX", value);
  return text;
}

TrustDecision NotTrusted(std::wstring reason) { return TrustDecision{false, std::move(reason)}; }

}  // namespace

TrustDecision DecideTrust(PSECURITY_DESCRIPTOR descriptor, PSID ownOwner) {
  if (descriptor == nullptr || !IsValidSecurityDescriptor(descriptor)) {
    return NotTrusted(L"its security descriptor cannot be read");
  }
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || owner == nullptr) {
    return NotTrusted(L"it has no owner");
  }
  if (!IsAdministration(owner, ownOwner)) {
    return NotTrusted(L"its owner is " + SidText(owner) + L", not Administrators or SYSTEM");
  }
  BOOL present = FALSE;
  PACL list = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) || !present ||
      list == nullptr) {
    return NotTrusted(L"it has no access list: anyone may change it");
  }
  for (DWORD index = 0; index < list->AceCount; ++index) {
    void* entry = nullptr;
    if (!GetAce(list, index, &entry)) return NotTrusted(L"its access list cannot be read");
    const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
    switch (header->AceType) {
      case ACCESS_ALLOWED_ACE_TYPE: break;
      case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
      case ACCESS_ALLOWED_COMPOUND_ACE_TYPE:
        return NotTrusted(
            L"its access list has an allow entry of a kind this check does not "
            L"read (type " +
            DecimalText(header->AceType) + L")");
      default: continue;  // deny, audit and label entries grant nothing
    }
    const ACCESS_ALLOWED_ACE* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    const ACCESS_MASK changing = allowed->Mask & kChangingRights;
    if (changing == 0 || IsAdministration(sid, ownOwner) || IsTrustedInstaller(sid) ||
        IsWellKnown(sid, WinCreatorOwnerSid) || IsWellKnown(sid, WinCreatorOwnerRightsSid)) {
      continue;
    }
    return NotTrusted(L"its access list lets " + SidText(sid) +
                      L" write, delete or change it (rights " + Hex(allowed->Mask) + L")");
  }
  return TrustDecision{true, std::wstring()};
}

std::vector<BYTE> OwnerWhereDescriptorsAreNotKept(const std::wstring& folder) {
  // A protected list of two entries: a file system that keeps it gives it back as it was set.
  PSECURITY_DESCRIPTOR set = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)(A;;FA;;;BA)",
                                                            SDDL_REVISION_1, &set, nullptr)) {
    return {};
  }
  const LocalMemory ownedSet(set);
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), set, FALSE};
  const std::wstring probe = folder + (folder.empty() || folder.back() == L'\\' ? L"" : L"\\") +
                             L"~nvq-access-probe-" + DecimalText(GetCurrentProcessId()) + L"-" +
                             DecimalText(GetTickCount()) + L".tmp";
  const FileHandle file(CreateFileW(ExtendedLengthPath(probe).c_str(), READ_CONTROL | DELETE, 0,
                                    &attributes, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!file) return {};
  PSID owner = nullptr;
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR read = nullptr;
  if (GetSecurityInfo(file.Get(), SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                      &list, nullptr, &read) != ERROR_SUCCESS) {
    return {};
  }
  const LocalMemory ownedRead(read);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(read, &control, &revision);
  const bool kept = (control & SE_DACL_PROTECTED) != 0 && list != nullptr && list->AceCount == 2;
  if (kept || owner == nullptr || !IsValidSid(owner)) return {};
  const BYTE* bytes = static_cast<const BYTE*>(owner);
  return std::vector<BYTE>(bytes, bytes + GetLengthSid(owner));
}

TrustDecision CheckPathTrust(const std::wstring& path) {
  std::wstring name = path;
  while (name.size() > 3 && name.back() == L'\\') name.pop_back();
  if (FindLinks(name) != PathLinks::kNone) {
    return NotTrusted(L"a symbolic link, junction or mount point is on its path");
  }
  const FileHandle handle(
      CreateFileW(ExtendedLengthPath(name).c_str(), READ_CONTROL,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle) {
    return NotTrusted(L"it cannot be opened (error " + DecimalText(GetLastError()) + L")");
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read = GetSecurityInfo(handle.Get(), SE_FILE_OBJECT,
                                     OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                     nullptr, nullptr, nullptr, nullptr, &descriptor);
  if (read != ERROR_SUCCESS) {
    return NotTrusted(L"its security descriptor cannot be read (error " + DecimalText(read) + L")");
  }
  const LocalMemory owned(descriptor);
  const size_t slash = name.find_last_of(L'\\');
  std::vector<BYTE> ownOwner = slash == std::wstring::npos
                                   ? std::vector<BYTE>()
                                   : OwnerWhereDescriptorsAreNotKept(name.substr(0, slash + 1));
  return DecideTrust(descriptor, ownOwner.empty() ? nullptr : ownOwner.data());
}

TrustDecision CheckPathTrustUpTo(const std::wstring& path, const std::vector<std::wstring>& roots) {
  const auto same = [](std::wstring a, std::wstring b) {
    while (a.size() > 3 && a.back() == L'\\') a.pop_back();
    while (b.size() > 3 && b.back() == L'\\') b.pop_back();
    return SamePath(a, b);
  };
  std::wstring name = path;
  while (name.size() > 3 && name.back() == L'\\') name.pop_back();
  for (;;) {
    for (const std::wstring& root : roots) {
      if (!root.empty() && same(name, root)) return TrustDecision{true, std::wstring()};
    }
    TrustDecision decision = CheckPathTrust(name);
    if (!decision.trusted) {
      decision.reason = name + L": " + decision.reason;
      return decision;
    }
    const size_t slash = name.find_last_of(L'\\');
    if (slash == std::wstring::npos || name.size() <= 3) return decision;
    name = name.substr(0, slash < 3 ? 3 : slash);
  }
}
