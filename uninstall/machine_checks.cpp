/*
 * Compares journal entries with the links, shortcuts and Run values found on the machine, and
 * checks who can write the journal itself. CheckOnMachine takes the entries in order and stops at
 * the first it refuses; Refuse turns that entry into a problem with its line, text and reason. No
 * state is kept between calls, so an answer holds only for the moment it is given.
 */
#include "uninstall/machine_checks.h"

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "base/handles.h"
#include "base/product_names.h"
#include "system/install_mgr.h"
#include "system/paths.h"
#include "system/shortcuts.h"

namespace {

using journal::Entry;
using journal::Kind;

// The size test comes first: on a shorter path size() - 4 would wrap round and substr would throw.
// A bare ".lnk" has exactly four characters and does not count.
bool EndsWithLnk(const std::wstring& path) {
  return path.size() > 4 && SamePath(path.substr(path.size() - 4), L".lnk");
}

journal::Problem Refuse(const Entry& entry, const std::wstring& why) {
  journal::Problem problem;
  problem.line = entry.line;
  problem.lineText = journal::EntryText(entry);
  problem.reason = why;
  return problem;
}

// The Run value's command line, or empty when there is none.
std::wstring RunValueData(int view, const std::wstring& name) {
  RegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, product::kRunKeyPath, 0,
                    KEY_QUERY_VALUE | (view == 64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY),
                    key.Receive()) != ERROR_SUCCESS) {
    return std::wstring();
  }
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return std::wstring();
  }
  // One zero character more than the data needs, because a registry string may be stored without
  // its terminator and the return below reads up to the first null. 10 bytes give 10 / 2 + 1 = 6
  // characters.
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) {
    return std::wstring();
  }
  return data.data();
}

}  // namespace

journal::Problem CheckOnMachine(const std::vector<Entry>& entries,
                                const std::wstring& installFolder, bool wow64) {
  for (const Entry& entry : entries) {
    if (journal::IsPathKind(entry.kind) && !PassesNoLink(entry.target, wow64 && entry.view == 64)) {
      return Refuse(entry,
                    L"the path passes through a link (a symbolic link, junction or "
                    L"mount point) and would remove something elsewhere");
    }
    // A shortcut already gone is passed over, as there is nothing to read. One that exists but
    // cannot be read is refused like one that points elsewhere.
    if (entry.kind == Kind::kFile && EndsWithLnk(entry.target) &&
        !PathStartsWith(entry.target, installFolder) &&
        GetFileAttributesW(entry.target.c_str()) != INVALID_FILE_ATTRIBUTES) {
      std::wstring target;
      if (ReadShortcutTarget(entry.target, target).Failed() ||
          !PathStartsWith(target, installFolder)) {
        return Refuse(entry, L"the shortcut points at " + (target.empty() ? L"?" : target) +
                                 L", not into the install folder: it is not this product's");
      }
    }
    // The prefix test must come first: the comparison then starts 5 characters in, just after
    // "HKLM\".
    if (entry.kind == Kind::kValue && PathStartsWith(entry.target, L"HKLM\\") &&
        CompareStringOrdinal(entry.target.c_str() + 5, -1, product::kRunKeyPath, -1, TRUE) ==
            CSTR_EQUAL) {
      const std::wstring data = RunValueData(entry.view, entry.valueName);
      // A command line may begin with a quote or with the bare path, so both forms are accepted.
      // Empty data means no readable string value, and the entry passes.
      if (!data.empty() && !PathStartsWith(data, L"\"" + installFolder) &&
          !PathStartsWith(data, installFolder)) {
        return Refuse(entry, L"the Run value starts " + data +
                                 L", not a program in the install folder: it is not this "
                                 L"product's");
      }
    }
  }
  return journal::Problem();
}

TrustDecision CheckJournalWriters(const std::wstring& journalPath) {
  std::vector<std::wstring> roots = {ShellFolderPath(CSIDL_PROGRAM_FILES),
                                     ShellFolderPath(CSIDL_PROGRAM_FILESX86),
                                     ShellFolderPath(CSIDL_WINDOWS)};
  // The native Program Files, which a 32-bit process's CSIDL_PROGRAM_FILES does not name.
  std::vector<wchar_t> native(MAX_PATH + 1);
  // The result is 0 when the variable is not set and the needed size when the buffer is too small;
  // both leave the root out.
  const DWORD length =
      GetEnvironmentVariableW(L"ProgramW6432", native.data(), static_cast<DWORD>(native.size()));
  if (length != 0 && length < native.size()) roots.emplace_back(native.data(), length);
  return CheckPathTrustUpTo(journalPath, roots);
}
