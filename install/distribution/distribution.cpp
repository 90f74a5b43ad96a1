// The one check of the distribution (install/distribution/distribution.h). The check goes on
// after a problem wherever the rest can still be checked, so that a packager sees them all.
#include "install/distribution/distribution.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/handles.h"
#include "base/product_names.h"
#include "config/ini_mgr.h"
#include "config/language_text.h"
#include "config/profile.h"
#include "system/paths.h"

namespace install {

namespace {

// An icon file larger than this is not one a setup would carry.
constexpr LONGLONG kLargestIconBytes = 8 << 20;
constexpr size_t kIconHeaderBytes = 6;
constexpr size_t kIconEntryBytes = 16;
constexpr uint32_t kBitmapHeaderBytes = 40;  // BITMAPINFOHEADER, the form of an icon's bitmap
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// One folder name: not empty, not "." or "..", no drive, wildcard or other character a folder
// name cannot have, and no trailing dot or space (which Windows drops, naming another folder).
bool IsPlainName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  if (name.find_first_of(L":*?\"<>|") != std::wstring::npos) return false;
  for (wchar_t c : name) {
    if (c < 32) return false;
  }
  return name.back() != L'.' && name.back() != L' ';
}

// The install folder's name from the configuration must stay below Program Files (and the
// profile folder below APPDATA): one plain name, or several joined by backslashes.
bool IsPlainFolderName(const std::wstring& name) {
  size_t start = 0;
  for (;;) {
    const size_t end = name.find_first_of(L"\\/", start);
    if (!IsPlainName(name.substr(start, end == std::wstring::npos ? end : end - start))) {
      return false;
    }
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

std::wstring GroupProblem(int loaded, const std::wstring& section) {
  switch (loaded) {
    case 2: return L"the section [" + section + L"] is missing.";
    case 3: return L"the section [" + section + L"] is empty.";
    case 4: return L"an entry of [" + section + L"] has no hardware ID or no code.";
    case 5: return L"no entry of [" + section + L"] has a valid code for this setup.";
    default: return L"the file cannot be read.";
  }
}

uint32_t Little(const std::string& bytes, size_t at, size_t count) {
  uint32_t value = 0;
  for (size_t index = count; index-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + index]);
  }
  return value;
}

// Why the bytes are no icon file that Windows can show, or empty: the icon directory, each image
// inside the file, each a bitmap or a PNG picture.
std::wstring IconFormatProblem(const std::string& bytes) {
  if (bytes.size() < kIconHeaderBytes || Little(bytes, 0, 2) != 0 || Little(bytes, 2, 2) != 1 ||
      Little(bytes, 4, 2) == 0) {
    return L"no icon header";
  }
  const size_t count = Little(bytes, 4, 2);
  const size_t images = kIconHeaderBytes + count * kIconEntryBytes;
  if (bytes.size() < images) return L"its image list is cut off";
  for (size_t entry = kIconHeaderBytes; entry < images; entry += kIconEntryBytes) {
    const uint64_t size = Little(bytes, entry + 8, 4);
    const uint64_t offset = Little(bytes, entry + 12, 4);
    if (size < sizeof(kPngSignature) || offset < images || offset + size > bytes.size()) {
      return L"an image lies outside the file";
    }
    const bool png =
        bytes.compare(static_cast<size_t>(offset), sizeof(kPngSignature),
                      reinterpret_cast<const char*>(kPngSignature), sizeof(kPngSignature)) == 0;
    if (!png && Little(bytes, static_cast<size_t>(offset), 4) != kBitmapHeaderBytes) {
      return L"an image is neither a bitmap nor a PNG picture";
    }
  }
  return std::wstring();
}

std::wstring IconProblem(const std::wstring& path) {
  const std::wstring named = path + L": the icon file named by InstallIconFileName";
  FileHandle file(CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER size{};
  if (!file || !GetFileSizeEx(file.Get(), &size)) return named + L" is missing.";
  if (size.QuadPart == 0) return named + L" is empty.";
  if (size.QuadPart > kLargestIconBytes) return named + L" is too large to be an icon.";
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
      read != bytes.size()) {
    return named + L" cannot be read.";
  }
  const std::wstring format = IconFormatProblem(bytes);
  return format.empty() ? std::wstring() : named + L" is not an icon (" + format + L").";
}

// The language file lacks a text the wizard cannot do without.
std::wstring LanguageFileProblem(const std::wstring& path) {
  const ProfileFile file(path);
  std::wstring missing;
  for (TextKey key : kRequiredTexts) {
    std::wstring text;
    if (file.ReadString(L"Setup", TextKeyName(key), text) == 0) continue;
    missing += (missing.empty() ? L"" : L", ") + std::wstring(TextKeyName(key));
  }
  if (missing.empty()) return std::wstring();
  return path + L": [Setup] has no text for " + missing + L", which the wizard's buttons need.";
}

}  // namespace

bool CheckDistribution(InstallState& state) {
  const AudioConfig& config = state.Config;
  std::vector<std::wstring>& problems = state.Problems;
  const std::wstring configPath = state.ConfigFilePath();
  WIN32_FILE_ATTRIBUTE_DATA file{};
  if (!GetFileAttributesExW(configPath.c_str(), GetFileExInfoStandard, &file)) {
    problems.push_back(configPath + L": the configuration file is missing.");
    return false;
  }
  if (file.nFileSizeLow == 0 && file.nFileSizeHigh == 0) {
    problems.push_back(configPath + L": the configuration file is empty.");
    return false;
  }
  REGINI_MGR::CIniMgr ini;
  if (ini.OpenFromFile(configPath) != REGINI_MGR::kIniOk || !ini.HasSection(L"Install")) {
    problems.push_back(configPath + L": not a configuration file (no [Install] section).");
    return false;
  }
  if (!IsPlainFolderName(config.InstallFolderName)) {
    problems.push_back(configPath + L": InstallFolderName \"" + config.InstallFolderName +
                       L"\" is not a plain folder name.");
  }
  const std::wstring iconPath = config.SourceFolderFullPath + config.InstallIconFileName;
  if (config.InstallIconFileName.empty()) {
    problems.push_back(iconPath + L": the icon file named by InstallIconFileName is missing.");
  } else if (std::wstring icon = IconProblem(iconPath); !icon.empty()) {
    problems.push_back(icon);
  }
  for (auto [group, section] : {std::pair{&state.UsbDeviceIds, product::kUsbGroupSection},
                                std::pair{&state.HidDeviceIds, product::kHidGroupSection}}) {
    const int loaded = group->OpenFromFile(configPath, section, state.DeviceIdDecipherer);
    if (loaded != 0) problems.push_back(configPath + L": " + GroupProblem(loaded, section));
    for (const DEVICEID_MGR::LeftOutEntry& entry : group->LeftOut()) {
      state.LeftOutEntries.push_back(
          configPath + L": [" + section + L"] " + entry.name + L"=" + entry.value + L": " +
          (entry.noComma ? L"no comma between the hardware ID and the code"
                         : L"the code is not valid for this setup's group key") +
          L"; a run leaves the entry out.");
    }
  }
  return true;
}

void TakeIntegrityFindings(InstallState& state, IntegrityFindings findings,
                           bool configurationRead) {
  std::vector<std::wstring> problems = std::move(findings.problems);
  if (findings.sealRead && configurationRead) {
    // Where a run copies or reads from: a file added there would be installed or shown.
    const AudioConfig& config = state.Config;
    CopiedPlaces places;
    places.folders = {config.SkinFolderName, config.LanguageFolderName, product::kManualFolderName};
    if (state.Options.PluginEnabled == 1) places.folders.push_back(config.PluginFolderName);
    places.files = {product::kConfigFileName,         config.InstallIconFileName,
                    product::kSoundFileName,          product::kPluginLibraryFileName,
                    product::kDefaultProfileFileName, config.InstallBackgroundFileName};
    for (std::wstring& added : UnsealedFiles(config.SourceFolderFullPath, state.ProgramPath, places,
                                             findings.sealedFiles)) {
      problems.push_back(std::move(added));
    }
  }
  if (findings.sealRead) {
    state.Sealed =
        SealedContent(state.ProgramPath.substr(0, state.ProgramPath.find_last_of(L'\\') + 1),
                      std::move(findings.sealedFiles));
  }
  problems.insert(problems.end(), state.Problems.begin(), state.Problems.end());
  state.Problems = std::move(problems);
}

void FindLanguages(InstallState& state, const std::wstring& requestedLanguage,
                   const std::wstring& wanted) {
  const AudioConfig& config = state.Config;
  auto file = [&config](const std::wstring& folderPart) {
    return LanguageFilePath(config.SourceFolderFullPath, config.LanguageFolderName, folderPart);
  };

  // Texts by screen size when the configuration asks for them and the wanted language has them.
  state.LanguageLevel.clear();
  if (state.Options.MultiDisplaySetting == 1) {
    const std::wstring bySize =
        ScreenSizeFolder(state.Machine.ScreenWidth, state.Machine.ScreenHeight);
    if (!bySize.empty() && PathExists(file(bySize + wanted))) state.LanguageLevel = bySize;
  }

  const std::wstring root = config.SourceFolderFullPath + config.LanguageFolderName + L"\\";
  for (const std::wstring& name : SubfolderNames(root + state.LanguageLevel)) {
    std::wstring display;
    if (config.File.ReadString(L"MultiLanguageFolderMap", name, display) != 0) {
      continue;
    }
    const std::wstring path = file(state.LanguageLevel + name);
    if (!PathExists(path)) continue;
    state.Languages.push_back(OfferedLanguage{name, display});
    if (std::wstring problem = LanguageFileProblem(path); !problem.empty()) {
      state.Problems.push_back(problem);
    }
  }
  if (state.Languages.empty()) {
    state.Problems.push_back(config.SourceFolderFullPath + config.LanguageFolderName +
                             L": no language folder with a Language.ini that "
                             L"[MultiLanguageFolderMap] names.");
    return;
  }

  state.Language = state.Languages.front().Folder;
  for (const OfferedLanguage& language : state.Languages) {
    if (SamePath(language.Folder, wanted)) {
      state.Language = language.Folder;
      return;
    }
  }
  state.RequestedLanguageMissing = !requestedLanguage.empty();
}

}  // namespace install
