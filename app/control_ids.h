// Child-window identifiers of the wizard's controls. The end-to-end driver finds the controls
// by these identifiers, since their captions come from the language files.
#pragma once

enum ControlId : int {
  kBackBitBtnId = 1001,
  kNextBitBtnId = 1002,
  kFinishBitBtnId = 1003,
  kCancelBitBtnId = 1004,
  kNotebookId = 1010,
  kSelectLangLabelId = 1020,
  kVersionLabelId = 1021,
  kAudioExtLabelId = 1022,
  kComboBoxId = 1023,
  kInstallLabelId = 1030,
  kProgressBarId = 1031,
  kRebootLabelId = 1040,
  kRebootRadioButtonId = 1041,
  kNoRebootRadioButtonId = 1042,
};

// Window classes of the two forms, so that tools can find them.
constexpr const wchar_t* kMainFormClass = L"TMainForm";
constexpr const wchar_t* kBackgroundFormClass = L"TBackgroundForm";
