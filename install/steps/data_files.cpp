// STEP5, STEP6 and STEP7: what lies beside the setup program is copied into the install folder.
// A source that is not there is left out; a file that is there but cannot be copied (a locked
// destination, for instance) fails STEP5 and STEP7. A file whose bytes, as read for the copy, are
// not the sealed ones fails every one of them as a damaged distribution: it may have been
// swapped since the check before the first page.
#include <windows.h>

#include <string>

#include "base/handles.h"
#include "base/product_names.h"
#include "base/trace.h"
#include "install/steps/payload.h"
#include "install/steps/steps.h"
#include "system/paths.h"

namespace install {

namespace {

constexpr DWORD kDataFileNotCopied = 0x80000510;
constexpr DWORD kPluginFileNotCopied = 0x80000701;

// `copied`: the recorder's result for the copy of `what`.
DWORD NotCopied(const std::wstring& what, int copied, DWORD code) {
  Trace(L"***** Copy %ls FAIL! *****\n", what.c_str());
  return copied == kSourceNotSealed ? kPayloadDamaged : code;
}

}  // namespace

DWORD Copy_InstallFiles(StepContext& step) {
  const AudioConfig& config = step.state.Config;
  Recorder& recorder = step.recorder;
  const std::wstring& source = config.SourceFolderFullPath;
  const std::wstring& install = config.InstallPath;

  for (const std::wstring& tree : {config.SkinFolderName, config.LanguageFolderName}) {
    if (const int copied = recorder.CopyTree(source + tree + L"\\", install); copied != 0) {
      return NotCopied(source + tree, copied, kDataFileNotCopied);
    }
  }

  for (const std::wstring& name :
       {std::wstring(product::kConfigFileName), config.InstallIconFileName,
        std::wstring(product::kSoundFileName), std::wstring(product::kPluginLibraryFileName)}) {
    if (!PathExists(source + name)) continue;
    if (const int copied = recorder.CopyFile(source + name, install + name); copied != 0) {
      return NotCopied(source + name, copied, kDataFileNotCopied);
    }
  }

  // One retry; the update step later finds out for itself whether the package is there.
  if (Copy_KB3033929(step) != 0) Copy_KB3033929(step);

  step.Progress(90);
  return 0;
}

DWORD Copy_UserManual(StepContext& step) {
  const AudioConfig& config = step.state.Config;
  const std::wstring& language = step.state.Language;
  const std::wstring manualSource =
      config.SourceFolderFullPath + product::kManualFolderName + L"\\" + language + L"\\";
  const std::wstring manualDestination = config.InstallPath + product::kManualFolderName + L"\\";

  std::wstring manualFile;
  if (!FindFirstFileName(manualSource, manualFile)) return 0;

  step.recorder.MakeFolders(manualDestination);
  // A manual that cannot be copied is no failure; one that is not the sealed one is.
  if (const int copied = step.recorder.CopyTree(manualSource, manualDestination);
      copied == kSourceNotSealed) {
    return NotCopied(manualSource, copied, 0);
  }
  step.recorder.MakeStartMenuShortcut(config.ShortcutFolderName, config.UserManualShortcutName,
                                      std::wstring(),
                                      manualDestination + language + L"\\" + manualFile);
  return 0;
}

DWORD Copy_Plugin(StepContext& step) {
  const AudioConfig& config = step.state.Config;
  Recorder& recorder = step.recorder;
  const std::wstring pluginSource = config.SourceFolderFullPath + config.PluginFolderName + L"\\";
  const std::wstring pluginDestination = config.InstallPath + config.PluginFolderName + L"\\";

  recorder.MakeFolders(pluginDestination);
  // Both folders bear the same last name, so the contents land directly in the destination.
  if (const int copied =
          PathExists(pluginSource) ? recorder.CopyTree(pluginSource, pluginDestination) : 0;
      copied != 0) {
    return NotCopied(pluginSource, copied, kPluginFileNotCopied);
  }

  step.Progress(95);
  return 0;
}

bool FindFirstFileName(const std::wstring& folder, std::wstring& name) {
  WIN32_FIND_DATAW entry{};
  FindHandle search(FindFirstFileW((folder + L"*.*").c_str(), &entry));
  if (!search) return false;
  do {
    if (entry.cFileName[0] == L'.') continue;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    name = entry.cFileName;
    return true;
  } while (FindNextFileW(search.Get(), &entry));
  return false;
}

std::wstring InstallFilesWrites(const InstallState& state) {
  const AudioConfig& config = state.Config;
  return config.InstallPath + L": " + config.SkinFolderName + L"\\, " + config.LanguageFolderName +
         L"\\ and the files beside the setup; the update package " +
         UpdatePackagePath(state.Machine);
}

std::wstring UserManualWrites(const InstallState& state) {
  return state.Config.InstallPath + product::kManualFolderName + L"\\" + state.Language +
         L"\\ and its shortcut, when the distribution has that manual";
}

std::wstring PluginWrites(const InstallState& state) {
  return state.Config.InstallPath + state.Config.PluginFolderName + L"\\";
}

}  // namespace install
