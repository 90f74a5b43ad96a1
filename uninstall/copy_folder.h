// The folder the uninstaller's copy runs from. An elevated uninstaller (often SYSTEM under a
// deployment tool) must not run from a folder that anyone else can write: a DLL left there would
// be loaded from the program's own folder, and a file put in the copy's place would run with the
// uninstaller's rights. So the folder is new, named at random, made where only administrators
// can write (%windir%\SystemTemp where Windows has it, else the setup's records folder), given
// an access list of its own (owner Administrators; SYSTEM and Administrators alone, nothing
// inherited), and held open without delete sharing so that it cannot be renamed or swapped while
// the copy starts. The copy is written into it as a new file and checked before it is started.
// A run without administrator rights can harm no one but its own user: it makes its new folder
// in the user's temporary folder.
#pragma once

#include <string>
#include <vector>

#include "base/handles.h"

// Whether this process runs with administrator rights (an elevated token, or SYSTEM).
bool RunsElevated();

// The folders a copy folder may be made in, the first that works taken: for an elevated run
// %windir%\SystemTemp when it is a plain folder, then the records folder (made protected when
// missing); else the temporary folder. Each ends in a backslash.
struct CopyFolderPlace {
  std::wstring parent;
  bool protect = false;  // the new folder gets the administrators-only access list
};
std::vector<CopyFolderPlace> CopyFolderPlaces(bool elevated);

// The name every copy folder begins with (then 32 random hex digits), and the copy's name in it.
constexpr const wchar_t* kCopyFolderPrefix = L"NvqUninstall-";
constexpr const wchar_t* kCopyProgramName = L"NvqUninstall.exe";

// The folder that holds `programPath` when it is a copy folder (its name has the prefix); empty
// otherwise, as for a copy started by hand from elsewhere.
std::wstring CopyFolderOf(const std::wstring& programPath);

class CopyFolder {
 public:
  // Makes a new folder under `place` (a name already taken is never reused: another random name
  // is tried, a few times) and holds it open. false, with GetLastError, when none can be made.
  bool Create(const CopyFolderPlace& place);
  // Writes `bytes` as the new file kCopyProgramName in the folder (CREATE_NEW), then opens it
  // again for reading with read sharing only, so that nobody writes, replaces or removes it
  // while it is held, and compares what it holds with `bytes`. false when it cannot be written
  // or differs.
  bool PlaceProgram(const std::vector<char>& bytes);

  const std::wstring& Path() const { return path_; }  // with a trailing backslash
  std::wstring ProgramPath() const { return path_ + kCopyProgramName; }

 private:
  std::wstring path_;
  FileHandle folder_;
  FileHandle program_;
};

// The whole content of a file; false when it cannot be read.
bool ReadWholeFile(const std::wstring& path, std::vector<char>& bytes);
