// The uninstaller's texts: the [Uninstall] section of Language.ini in the language folder the
// setup remembered, below the language root that the installed AudioConfig.cfg names
// (<install folder><LanguageFolderName>\<name>\Language.ini), each key that is missing there, or
// the whole file, replaced by the English text built into the program.
#pragma once

#include <array>
#include <string>

enum class UiText : size_t {
  kTitle,
  kConfirm,
  kKeepProfile,
  kRemoveProfile,
  kUninstallButton,
  kCancelButton,
  kCloseButton,
  kRemoving,
  kDone,
  kDoneRestart,
  kFailed,
  kNothingToDo,
  kKeptFiles,
  kJournalRefused,
  kCount
};

class UninstallTexts {
 public:
  UninstallTexts();  // English
  // Reads every key of the [Uninstall] section from the language file; keys it lacks stay.
  void Load(const std::wstring& installFolder, const std::wstring& language);
  const std::wstring& Get(UiText key) const { return texts_[static_cast<size_t>(key)]; }

 private:
  std::array<std::wstring, static_cast<size_t>(UiText::kCount)> texts_;
};
