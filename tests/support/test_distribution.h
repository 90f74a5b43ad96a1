// A distribution folder that a test writes into a scratch folder: AudioConfig.cfg (with valid
// device-ID groups made with the build's key), the icon, and whatever else the test lays beside
// them; APPDATA points into the scratch folder meanwhile.
#pragma once

#include <string>

namespace test_dist {

// The [Setup] section of a language file with only the texts the wizard needs: its buttons.
constexpr const char* kButtonTexts =
    "[Setup]\r\nLabelNextBtn=Next >\r\nLabelFinishBtn=Finish\r\nLabelCancelBtn=Cancel\r\n";

// "USB\VID_0D5E&PID_73XX&REV_0100&MI_00,<code>" lines made with the build's group key.
std::wstring GroupEntry(const std::string& hardwareId);

// A configuration with every section a run needs; `extra` is appended (later keys of a
// repeated section are read from the first occurrence by the profile functions, so tests pass
// sections that the base text does not have).
std::string BaseConfig(const std::string& installFolderName);

void WriteFile(const std::wstring& path, const std::string& bytes);  // replaces the file

class ScratchDistribution {
 public:
  // Makes <scratch>\dist\ with AudioConfig.cfg = `config`, the icon and an English language
  // folder with the button texts alone, and points APPDATA at <scratch>\appdata\.
  ScratchDistribution(const std::wstring& scratch, const std::string& config);
  // Restores APPDATA and removes what a run publishes under the setup's own keys.
  ~ScratchDistribution();
  ScratchDistribution(const ScratchDistribution&) = delete;
  ScratchDistribution& operator=(const ScratchDistribution&) = delete;

  const std::wstring& Dist() const { return dist_; }
  const std::wstring& AppData() const { return appData_; }
  std::wstring ProgramPath() const { return dist_ + L"Setup.exe"; }

 private:
  std::wstring dist_;
  std::wstring appData_;
  std::wstring savedAppData_;
};

}  // namespace test_dist
