// Windows version classification and the file version of an executable.
#pragma once

#include <string>

namespace VERSIONINFO_MGR {

constexpr int kWindows7Family = 4;

// How a query of the Windows version ended.
enum class [[nodiscard]] VersionQuery{
    kRead = 0,
    kNoFunction = 1,  // RtlGetVersion not found
    kFailed = 2,
};

// Family codes: 0 NT4, 1 WIN2000, 2 WINXP (5.1/5.2), 3 VISTA, 4 WIN7, 5 WIN8 (6.2/6.3),
// 6 WIN10 (major 10), -1 anything else. Version codes: major * 256 + minor for the listed
// versions, else -1.
class CVersionInfoMgr {
 public:
  // Outputs are written only when read and only where an address is given. Traces the major and
  // minor version.
  VersionQuery GetWindowsVersion(int* family, int* versionCode, int* servicePackMajor);
  void LogWindowsVersion(const int* family, const int* versionCode, const int* servicePackMajor);
};

}  // namespace VERSIONINFO_MGR

// The same rules as CVersionInfoMgr::GetWindowsVersion, without the trace line.
VERSIONINFO_MGR::VersionQuery GetWindowsVersion(int* family, int* versionCode,
                                                int* servicePackMajor);

enum class [[nodiscard]] FileVersion{
    kRead = 0,  // the text is written when the fixed-information signature is present
    kNoResource = 1,     kNotRead = 2,
    kNoRootBlock = 3,  // the root block could not be queried
    kEmptyRootBlock = 4,
    kNoLibrary = 5,  // VERSION.dll could not be loaded from the system folder (traced)
};
// The first call loads VERSION.dll: it must not be made while WOW64 file system redirection is
// off, which would give a 32-bit setup the 64-bit DLL.
FileVersion GetFileVersionText(const std::wstring& path, std::wstring& text);
