// Windows update KB3033929: its detection in the component-servicing data of 64-bit Windows,
// and the run of its standalone package (whether it applies is UpdateAppliesTo's answer).
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "base/handles.h"
#include "base/product_names.h"
#include "base/registry_view.h"
#include "base/trace.h"
#include "system/install_mgr.h"

namespace INSTALL_MGR {

namespace {

constexpr wchar_t kPackagesKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\Packages";
constexpr wchar_t kApplicabilityCacheKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\"
    L"ApplicabilityEvaluationCache\\";
constexpr wchar_t kUpdateIdentity[] = L"Package_for_KB3033929~31bf3856ad364e35~amd64~~6.1.1.1";
constexpr wchar_t kUpdateName[] = L"KB3033929";

// Only the ASCII letters fold: servicing package names are ASCII, and a locale-dependent
// comparison could take a different update for this one.
wchar_t FoldAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

bool StartsWithIgnoringAsciiCase(const wchar_t* name, size_t nameLength,
                                 const std::wstring& prefix) {
  if (nameLength < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (FoldAscii(name[i]) != FoldAscii(prefix[i])) return false;
  }
  return true;
}

RegKey OpenNativeKey(const std::wstring& path) {
  RegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | kNativeView, key.Receive()) !=
      ERROR_SUCCESS) {
    return RegKey();
  }
  return key;
}

}  // namespace

Result CInstallMgr::InstallWindowsUpdate(bool* installerRan) {
  if (installerRan != nullptr) *installerRan = false;
  if (IsUpdateApplicabilityCached(kUpdateIdentity)) return Result::Success();
  if (IsUpdatePackageInstalled(kUpdateName)) return Result::Success();

  Trace(L"***** Service pack KDB3033929 not EXIST! *****\n");
  // Written through the system folder, the package of the 32-bit setup lies in SysWOW64 on
  // 64-bit Windows, beside the other files of 32-bit programs. The shell hands it to whatever
  // program is registered for .msu files, which may be a 64-bit one (the native wusa.exe, a
  // deployment tool's handler): to such a program the "System32" name means the native folder,
  // where the package is not. So the package is started by SysWOW64's own name, which means the
  // same file to every program. (The native System32 has no such name: "Sysnative" exists for
  // 32-bit programs only, so a package placed there could not be named to both.)
  const Result ran =
      RunAndWait(machine_.SystemFolderForAnyBitness + product::kUpdatePackageFileName);
  if (ran.Failed()) {
    Trace(L"***** InstallKB3033929 *****\n");
    return ran;
  }
  if (installerRan != nullptr) *installerRan = true;
  return Result::Success();
}

bool CInstallMgr::IsUpdatePackageInstalled(const std::wstring& updateName) {
  RegKey packages = OpenNativeKey(kPackagesKey);
  if (!packages) return false;

  DWORD subkeyCount = 0;
  DWORD longestName = 0;
  if (RegQueryInfoKeyW(packages.Get(), nullptr, nullptr, nullptr, &subkeyCount, &longestName,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
      subkeyCount == 0) {
    return false;
  }

  const std::wstring prefix = L"Package_for_" + updateName + L"~";
  // Sized from the key itself; a subkey added while listing reports ERROR_MORE_DATA and the
  // buffer grows to the registry's limit for a key name.
  std::vector<wchar_t> name(static_cast<size_t>(longestName) + 1);
  for (DWORD index = 0; index < subkeyCount; ++index) {
    DWORD nameLength = static_cast<DWORD>(name.size());
    LSTATUS status = RegEnumKeyExW(packages.Get(), index, name.data(), &nameLength, nullptr,
                                   nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA && name.size() < 256) {
      name.resize(256);
      nameLength = static_cast<DWORD>(name.size());
      status = RegEnumKeyExW(packages.Get(), index, name.data(), &nameLength, nullptr, nullptr,
                             nullptr, nullptr);
    }
    if (status != ERROR_SUCCESS) continue;
    if (StartsWithIgnoringAsciiCase(name.data(), nameLength, prefix)) return true;
  }
  return false;
}

bool CInstallMgr::IsUpdateApplicabilityCached(const std::wstring& packageIdentity) {
  return OpenNativeKey(kApplicabilityCacheKey + packageIdentity).Valid();
}

Result CInstallMgr::RunAndWait(const std::wstring& path) {
  // The shell may hand the default action to an extension that lives in COM.
  ComApartment com = InitializeComApartment();

  SHELLEXECUTEINFOW execute{};
  execute.cbSize = sizeof(execute);
  execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  execute.lpFile = path.c_str();
  execute.nShow = SW_HIDE;
  if (!ShellExecuteExW(&execute)) return Result::LastError();

  // A start handed over through DDE, or to a program that was already running, succeeds with
  // no process handle: there is then nothing to wait for.
  KernelHandle process(execute.hProcess);
  if (process) WaitForSingleObject(process.Get(), INFINITE);
  return Result::Success();
}

}  // namespace INSTALL_MGR
