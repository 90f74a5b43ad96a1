// The state of one setup run: everything the install engine reads or decides, filled by the
// front end before the steps start (see InstallEngine for the order).
#pragma once

#include <windows.h>

#include <string>

#include "config/audio_config.h"
#include "config/decipher.h"
#include "config/device_id_mgr.h"
#include "system/machine_facts.h"
#include "system/uninstall_entry.h"

namespace install {

// The install options of AudioConfig.cfg, read when the run starts.
struct InstallOptions {
  int PluginEnabled = 0;
  int DesktopShortcutEnable = 0;
  int InstallWindowsKB = 0;
  int ShowRebootScreen = 0;
  int MultiDisplaySetting = 0;
};

// The texts of the chosen language that the engine itself shows.
struct EngineTexts {
  std::wstring deviceInUse;  // LabelWarning1: the audio extension's device is present
  std::wstring stepFailed;   // LabelWarning2: followed by the failing step's code text
};

struct InstallState {
  InstallState() : Machine(ReadMachineFacts()) {}
  InstallState(const InstallState&) = delete;
  InstallState& operator=(const InstallState&) = delete;

  // Read once, when the run starts.
  MachineFacts Machine;
  std::wstring ProgramPath;  // the running setup program
  std::wstring SetupVersion;
  AudioConfig Config;
  InstallOptions Options;
  // The per-user folder that keeps the chosen language: APPDATA\<InstallFolderName>\.
  std::wstring ProfileFolder;
  DEVICEID_MGR::CDeviceIdMgr UsbDeviceIds;
  DEVICEID_MGR::CDeviceIdMgr HidDeviceIds;
  DEVICEID_MGR::CDeviceIdMgr ProbeDeviceIds;
  // One provider context for the codes of all three groups.
  GroupCodeDecipherer DeviceIdDecipherer;
  INSTALL_MGR::_REG_UNINSTALL_INFO UninstallInfo;
  EngineTexts Texts;

  std::wstring ConfigFilePath() const;
};

}  // namespace install
