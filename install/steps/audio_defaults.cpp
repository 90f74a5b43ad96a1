// Settings from AudioConfig.cfg that the wizard publishes in the registry for the installed
// software as soon as it is shown: the effect level map and the default audio settings.
#include <windows.h>

#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/product_names.h"
#include "base/trace.h"
#include "config/profile.h"
#include "config/text.h"
#include "install/steps/steps.h"

namespace install {

namespace {

constexpr const wchar_t* kLevelMapSection = L"EncValueMap";
constexpr const wchar_t* kDefaultsSection = L"DefaultSet";
// The level map has the keys "1" to "19".
constexpr int kLevelMapEntries = 19;

struct DefaultSetting {
  const wchar_t* configKey;
  const wchar_t* registryValue;
  bool zeroWhenMissing;
  const wchar_t* failureTrace;  // %d: the registry status
};

// In the order they are written.
constexpr DefaultSetting kDefaultSettings[] = {
    {L"EncEnable", L"EncEnable", true, L"***** Save REG_ENC_ENABLE to registry FAIL!, %d *****\n"},
    {L"VoiceMagicEnable", L"VoiceMagicEnable", false,
     L"***** Save REG_VOICE_MAGIC_ENABLE FAIL!, %d *****\n"},
    {L"VoiceMagicLevel", L"VoiceMagicLevel", false,
     L"***** Save REG_VOICE_MAGIC_LEVEL to registry FAIL!, %d *****\n"},
    {L"V7ch1Scalar", L"Virtual7ch1Scalar", false,
     L"***** Save REG_V7ch1_SCALAR to registry FAIL!, %d *****\n"},
    {L"EncScalar", L"EncScalar", false, L"***** Save REG_ENC_SCALAR to registry FAIL!, %d *****\n"},
    {L"EncGpio", L"EncGpio", false, L"***** Save REG_ENC_GPIO to registry FAIL!, %d *****\n"},
};

// The installed software reads the levels as DWORDs; a negative level keeps its bits.
DWORD LevelBits(const std::wstring& text) { return static_cast<DWORD>(TextToIntLenient(text)); }

}  // namespace

void SaveAudioDefaults(const AudioConfig& config, Recorder& recorder) {
  const std::wstring levelMapKey = std::wstring(product::kSoftwareKey) + L"\\" + kLevelMapSection;

  for (int entry = 1; entry <= kLevelMapEntries; ++entry) {
    std::wstring value;
    config.File.ReadString(kLevelMapSection, DecimalText(entry), value);
    std::vector<std::wstring> fields;
    if (SplitList(value, fields) < 2) continue;
    if (recorder.WriteDefault(levelMapKey, fields[0], LevelBits(fields[1])) != ERROR_SUCCESS) {
      Trace(L"***** Save level to registry FAIL! *****\n");
    }
  }

  for (const DefaultSetting& setting : kDefaultSettings) {
    std::wstring value;
    DWORD data = 0;
    if (config.File.ReadString(kDefaultsSection, setting.configKey, value) == 0) {
      std::vector<std::wstring> fields;
      SplitList(value, fields);
      data = LevelBits(fields[0]);
    } else if (!setting.zeroWhenMissing) {
      continue;
    }
    const int status = recorder.WriteDefault(product::kSoftwareKey, setting.registryValue, data);
    if (status != ERROR_SUCCESS) Trace(setting.failureTrace, status);
  }
}

}  // namespace install
