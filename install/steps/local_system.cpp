/*
 * Readies each user's profile copy for a run as LocalSystem. RegisterUserCopies first puts the
 * profile source into the install folder and then writes the Active Setup entry, whose command and
 * version come from the two text helpers. Both changes go through the recorder, and the first one
 * that fails ends the function with its code.
 */
#include "install/steps/local_system.h"

#include <windows.h>

#include <string>

#include "base/product_names.h"
#include "base/trace.h"
#include "system/paths.h"

namespace install {

namespace {

constexpr DWORD kUserCopySourceNotCopied = 0x80000411;
constexpr DWORD kActiveSetupNotWritten = 0x80000412;

}  // namespace

// UninstallString goes in as it stands, so any quotes its path needs must already be in it. No
// space comes before &&, because set would take it into the variable's value.
std::wstring UserCopyCommand(const RunView& run) {
  // cmd takes the outer quotes off: "set ...&& "program" /USERCOPY" runs the program with the
  // variable set, for it alone.
  return L"\"" + run.Machine.SystemFolder +
         L"cmd.exe\" /d /c \"set __COMPAT_LAYER=RunAsInvoker&& " +
         run.UninstallInfo.UninstallString + L" /" + product::kUserCopySwitch + L"\"";
}

std::wstring ActiveSetupVersion(const std::wstring& version) {
  std::wstring text = version;
  for (wchar_t& c : text) {
    if (c == L'.') c = L',';
  }
  return text;
}

DWORD RegisterUserCopies(Recorder& recorder, const RunView& run) {
  if (!run.Account.localSystem) return 0;
  const AudioConfig& config = run.Config;
  Trace(
      L"##### Running as LocalSystem (%ls): no profile copy in the system profile; each user's "
      L"is made at their next sign-in #####\n",
      run.Account.source);
  if (run.Options.DesktopShortcutEnable == 1) {
    Trace(
        L"##### Running as LocalSystem: the desktop shortcut is on the all-users desktop "
        L"#####\n");
  }
  const std::wstring source = config.SourceFolderFullPath + product::kDefaultProfileFileName;
  // A distribution without the profile file is no failure: the copy is skipped and the entry is
  // still written.
  if (PathExists(source)) {
    const int copied =
        recorder.CopyFile(source, config.InstallPath + product::kDefaultProfileFileName);
    if (copied != 0) {
      Trace(L"***** Copy %ls FAIL! *****\n", source.c_str());
      return copied == kSourceNotSealed ? kPayloadDamaged : kUserCopySourceNotCopied;
    }
  }
  const std::wstring command = UserCopyCommand(run);
  // Active Setup runs the command again for a user only when this version is higher than the one
  // recorded for that user.
  const int written = recorder.WriteActiveSetupEntry(config.UninstallDisplayName, command,
                                                     ActiveSetupVersion(run.SetupVersion));
  if (written != 0) {
    Trace(L"***** Write HKLM\\%ls FAIL!, %d *****\n", product::kActiveSetupKeyPath, written);
    return kActiveSetupNotWritten;
  }
  Trace(L"##### Active Setup HKLM\\%ls: StubPath %ls #####\n", product::kActiveSetupKeyPath,
        command.c_str());
  return 0;
}

}  // namespace install
