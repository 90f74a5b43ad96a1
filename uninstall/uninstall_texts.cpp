/*
 * Fills one table of interface texts in two layers: built-in English at construction, then any
 * translations found in the install folder's language file. Both passes walk the same definitions
 * and store by key, so a text is ready to show even if no language is ever loaded. The uninstaller
 * loads a language only after the journal has passed its checks, so earlier refusals appear in
 * English.
 */
#include "uninstall/uninstall_texts.h"

#include <string>

#include "base/product_names.h"
#include "config/language_text.h"
#include "config/profile.h"

namespace {

struct TextDefinition {
  UiText key;
  const wchar_t* name;     // the key in Language.ini
  const wchar_t* english;  // the built-in text
};

// A new UiText value needs a row here, since both the constructor and Load reach only the keys
// listed. Row order is free: the slot comes from the key's value.
constexpr TextDefinition kTexts[] = {
    {UiText::kTitle, L"Title", L"Uninstall NVQ 7.1 USB Audio"},
    {UiText::kConfirm, L"Confirm",
     L"This removes the NVQ 7.1 USB Audio software, its driver and its service from this "
     L"computer."},
    {UiText::kKeepProfile, L"KeepProfile", L"Keep my settings"},
    {UiText::kRemoveProfile, L"RemoveProfile", L"Remove my settings as well"},
    {UiText::kUninstallButton, L"UninstallButton", L"Uninstall"},
    {UiText::kCancelButton, L"CancelButton", L"Cancel"},
    {UiText::kCloseButton, L"CloseButton", L"Close"},
    {UiText::kRemoving, L"Removing", L"Removing the NVQ 7.1 USB Audio software..."},
    {UiText::kDone, L"Done", L"The NVQ 7.1 USB Audio software has been removed."},
    {UiText::kDoneRestart, L"DoneRestart",
     L"The NVQ 7.1 USB Audio software has been removed. Restart Windows to finish removing "
     L"files that are in use."},
    {UiText::kFailed, L"Failed", L"Not all of the NVQ 7.1 USB Audio software could be removed."},
    {UiText::kNothingToDo, L"NothingToDo",
     L"The NVQ 7.1 USB Audio software is not installed here: there is nothing to remove."},
    {UiText::kKeptFiles, L"KeptFiles", L"Files that the setup did not write were kept:"},
    {UiText::kJournalRefused, L"JournalRefused",
     L"The uninstaller removed nothing: its install journal is not one it can trust."},
};

}  // namespace

UninstallTexts::UninstallTexts() {
  for (const TextDefinition& text : kTexts) texts_[static_cast<size_t>(text.key)] = text.english;
}

// installFolder must end with a backslash, because the configuration file's name is appended
// directly. A second call overwrites only the texts its own language file supplies.
void UninstallTexts::Load(const std::wstring& installFolder, const std::wstring& language) {
  if (language.empty()) return;
  // The setup copies its configuration and its language folder into the install folder.
  std::wstring languageRoot = L"Language";
  // The folder name set above stays in use when the configuration gives none.
  ReadProfileString(installFolder + product::kConfigFileName, L"Language", L"LanguageFolderName",
                    languageRoot);
  const std::wstring path = LanguageFilePath(installFolder, languageRoot, language);
  for (const TextDefinition& text : kTexts) {
    // A failed read leaves the English text in place.
    ReadProfileString(path, L"Uninstall", text.name, texts_[static_cast<size_t>(text.key)]);
  }
}
