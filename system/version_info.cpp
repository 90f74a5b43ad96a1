// The running Windows version, read from ntdll's RtlGetVersion (GetVersionEx lies to programs
// without a compatibility manifest), and the file version of an executable.
#include "system/version_info.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/trace.h"
#include "system/safe_loading.h"

namespace {

constexpr int kUnknown = -1;
constexpr DWORD kFixedInfoSignature = 0xFEEF04BD;

struct RawWindowsVersion {
  DWORD major = 0;
  DWORD minor = 0;
  WORD servicePackMajor = 0;
};

// kNoFunction: Windows before 2000.
VERSIONINFO_MGR::VersionQuery ReadRawWindowsVersion(RawWindowsVersion& version) {
  using VERSIONINFO_MGR::VersionQuery;
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  FARPROC proc = ntdll ? GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
  if (!proc) return VersionQuery::kNoFunction;
  // Through the generic function-pointer type, which GCC accepts as a cast source.
  auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void (*)()>(proc));

  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (rtlGetVersion(&info) != 0) return VersionQuery::kFailed;
  version.major = info.dwMajorVersion;
  version.minor = info.dwMinorVersion;
  version.servicePackMajor = info.wServicePackMajor;
  return VersionQuery::kRead;
}

int FamilyOf(DWORD major, DWORD minor) {
  switch (major) {
    case 4: return 0;
    case 5: return minor == 0 ? 1 : 2;
    case 6:
      if (minor == 0) return 3;
      if (minor == 1) return 4;
      if (minor == 2 || minor == 3) return 5;
      return kUnknown;
    case 10: return 6;
    default: return kUnknown;
  }
}

int CodeOf(DWORD major, DWORD minor) {
  static constexpr int kKnownCodes[] = {0x400, 0x500, 0x501, 0x502, 0x600,
                                        0x601, 0x602, 0x603, 0xA00};
  if (major > 0xFF || minor > 0xFF) return kUnknown;
  int code = static_cast<int>(major * 256 + minor);
  for (int known : kKnownCodes) {
    if (known == code) return code;
  }
  return kUnknown;
}

void StoreVersion(const RawWindowsVersion& version, int* family, int* versionCode,
                  int* servicePackMajor) {
  if (family) *family = FamilyOf(version.major, version.minor);
  if (versionCode) *versionCode = CodeOf(version.major, version.minor);
  if (servicePackMajor) *servicePackMajor = version.servicePackMajor;
}

const wchar_t* CodeName(int versionCode) {
  switch (versionCode) {
    case 0x400: return L"NT4";
    case 0x500: return L"WIN2000";
    case 0x501: return L"WINXP";
    case 0x502: return L"Windows Server 2003";
    case 0x600: return L"VISTA";
    case 0x601: return L"WIN7";
    case 0x602: return L"WIN8";
    case 0x603: return L"WIN8.1";
    case 0xA00: return L"WIN10";
    default: return L"Unknown";
  }
}

const wchar_t* FamilyName(int family) {
  static constexpr const wchar_t* kNames[] = {L"NT4",  L"WIN2000", L"WINXP", L"VISTA",
                                              L"WIN7", L"WIN8",    L"WIN10"};
  if (family < 0 || family > 6) return L"Unknown";
  return kNames[family];
}

// VERSION.dll is no Known DLL: imported, it would be searched for in the program's folder
// before the program could say otherwise. It is loaded from the system folder instead, once.
struct VersionFunctions {
  ModuleHandle module = LoadSystemLibrary(L"version.dll");
  decltype(&GetFileVersionInfoSizeW) infoSize =
      ModuleFunction<decltype(&GetFileVersionInfoSizeW)>(module, "GetFileVersionInfoSizeW");
  decltype(&GetFileVersionInfoW) info =
      ModuleFunction<decltype(&GetFileVersionInfoW)>(module, "GetFileVersionInfoW");
  decltype(&VerQueryValueW) query =
      ModuleFunction<decltype(&VerQueryValueW)>(module, "VerQueryValueW");

  bool Complete() const noexcept { return infoSize && info && query; }
};

const VersionFunctions& Version() {
  static const VersionFunctions functions;
  return functions;
}

}  // namespace

namespace VERSIONINFO_MGR {

VersionQuery CVersionInfoMgr::GetWindowsVersion(int* family, int* versionCode,
                                                int* servicePackMajor) {
  RawWindowsVersion version;
  const VersionQuery result = ReadRawWindowsVersion(version);
  if (result != VersionQuery::kRead) return result;
  Trace(L"GetWindowsVersion: Major = 0x%.8X, Minor = 0x%.8X\n",
        static_cast<unsigned>(version.major), static_cast<unsigned>(version.minor));
  StoreVersion(version, family, versionCode, servicePackMajor);
  return VersionQuery::kRead;
}

void CVersionInfoMgr::LogWindowsVersion(const int* family, const int* versionCode,
                                        const int* servicePackMajor) {
  if (versionCode) {
    Trace(L"##### The OS is %ls #####\n", CodeName(*versionCode));
  } else if (family) {
    Trace(L"##### The OS is %ls #####\n", FamilyName(*family));
  }
  if (servicePackMajor) Trace(L"##### The service pack version = %d #####\n", *servicePackMajor);
}

}  // namespace VERSIONINFO_MGR

VERSIONINFO_MGR::VersionQuery GetWindowsVersion(int* family, int* versionCode,
                                                int* servicePackMajor) {
  using VERSIONINFO_MGR::VersionQuery;
  RawWindowsVersion version;
  const VersionQuery result = ReadRawWindowsVersion(version);
  if (result != VersionQuery::kRead) return result;
  StoreVersion(version, family, versionCode, servicePackMajor);
  return VersionQuery::kRead;
}

FileVersion GetFileVersionText(const std::wstring& path, std::wstring& text) {
  const VersionFunctions& version = Version();
  if (!version.Complete()) return FileVersion::kNoLibrary;
  DWORD ignored = 0;
  DWORD size = version.infoSize(path.c_str(), &ignored);
  if (size == 0) return FileVersion::kNoResource;

  // Twice the size, as the ANSI half of the call may convert the resource in place.
  std::vector<BYTE> block((static_cast<size_t>(size) + 1) * 2);
  if (!version.info(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data())) {
    return FileVersion::kNotRead;
  }
  void* root = nullptr;
  UINT rootLength = 0;
  if (!version.query(block.data(), L"\\", &root, &rootLength)) return FileVersion::kNoRootBlock;
  if (rootLength == 0) return FileVersion::kEmptyRootBlock;

  if (rootLength >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(root);
    if (fixed->dwSignature == kFixedInfoSignature) {
      text = DecimalText(HIWORD(fixed->dwFileVersionMS)) + L"." +
             DecimalText(LOWORD(fixed->dwFileVersionMS)) + L"." +
             DecimalText(HIWORD(fixed->dwFileVersionLS)) + L"." +
             DecimalText(LOWORD(fixed->dwFileVersionLS));
    }
  }
  return FileVersion::kRead;
}
