// What a run does about an installation that is already there, decided by the versions: the
// setup's own and the DisplayVersion of the entry in the list of installed programs.
#pragma once

#include <array>
#include <string>

namespace install {

enum class VersionAction {
  kInstall,    // nothing of ours is installed (no entry, or no version that can be read)
  kRepair,     // the same version: every step runs again over it
  kUpgrade,    // an older version: replaced
  kDowngrade,  // a newer version: only when the user or /ALLOWDOWNGRADE says so
};

// "a.b.c.d": four decimal numbers of at most 65535 each, as a file version has.
bool ParseVersion(const std::wstring& text, std::array<unsigned, 4>& parts);

// `installed`: the entry's DisplayVersion (empty: none); `own`: this setup's version. A version
// that is not four numbers counts as none.
VersionAction DecideVersion(const std::wstring& installed, const std::wstring& own);

// "installation", "repair", "upgrade", "downgrade": the word of the log.
const wchar_t* VersionActionName(VersionAction action);

}  // namespace install
