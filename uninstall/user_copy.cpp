/*
 * Gives a user a first copy of the configuration kept in the install folder, in a profile folder
 * that mirrors the install folder's place below Program Files. MakeUserCopy derives that folder
 * through UserCopyFolder, stops if the configuration is already there or a link is found, then
 * copies the files and logs each outcome.
 */
#include "uninstall/user_copy.h"

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "base/decimal.h"
#include "base/exit_codes.h"
#include "base/product_names.h"
#include "system/files.h"
#include "system/machine_facts.h"
#include "system/paths.h"

std::wstring UserCopyFolder(const std::wstring& installFolder,
                            const std::wstring& programFilesFolder, const std::wstring& appData) {
  if (appData.empty() || programFilesFolder.empty()) return std::wstring();
  // The closing backslash keeps a sibling such as "C:\Program Files (x86)" from passing as a
  // folder below "C:\Program Files".
  const std::wstring root =
      programFilesFolder.back() == L'\\' ? programFilesFolder : programFilesFolder + L"\\";
  if (installFolder.size() <= root.size() || !PathStartsWith(installFolder, root)) {
    return std::wstring();
  }
  // With a root of 17 characters, "C:\Program Files\", the folder "C:\Program Files\A\B\" leaves
  // "A\B\". Its trailing backslash survives, and MakeUserCopy relies on it when appending file
  // names.
  std::wstring below = installFolder.substr(root.size());
  while (!below.empty() && below.front() == L'\\') below.erase(0, 1);
  if (below.empty()) return std::wstring();
  return appData + (appData.back() == L'\\' ? L"" : L"\\") + below;
}

int MakeUserCopy(const std::wstring& programPath, const UninstallLog& log) {
  const std::wstring installFolder = programPath.substr(0, programPath.find_last_of(L'\\') + 1);
  const std::wstring profile = UserCopyFolder(installFolder, ReadMachineFacts().ProgramFilesFolder,
                                              ShellFolderPath(CSIDL_APPDATA));
  if (profile.empty()) {
    log.Line(L"user copy: " + installFolder + L" is no install folder below Program Files");
    return exit_code::kFailed;
  }
  const std::wstring config = profile + product::kConfigFileName;
  if (PathExists(config)) {
    log.Line(L"user copy: " + config + L" is there already; kept");
    return exit_code::kSuccess;
  }
  // Checked before any directory is created, so none is made through a link.
  if (FindLinks(profile) != PathLinks::kNone) {
    log.Line(L"user copy: a link stands on " + profile + L"; nothing written");
    return exit_code::kFailed;
  }
  CreateDirectoryPath(profile);
  // If the run fails before the configuration is copied, the next run finds none and starts over.
  for (const wchar_t* name : {product::kDefaultProfileFileName, product::kConfigFileName}) {
    const std::wstring source = installFolder + name;
    const std::wstring target = profile + name;
    if (!PathExists(source)) continue;
    // The configuration last: its copy is what marks the profile folder made.
    if (FindLinks(target) != PathLinks::kNone ||
        CopyFileOverwrite(source, target) != CopyOutcome::kCopied) {
      log.Line(L"user copy: " + target + L" not written (" + DecimalText(GetLastError()) + L")");
      return exit_code::kFailed;
    }
    log.Line(L"user copy: " + target + L" written");
  }
  // A configuration missing from the install folder was skipped above without an error; it is
  // reported as a failure here.
  return PathExists(config) ? exit_code::kSuccess : exit_code::kFailed;
}
