// The user-interface language: the language list, the texts of Language.ini and where they
// are shown, and the remembered choice in the per-user copy of the configuration.
#include <windows.h>

#include <string>
#include <vector>

#include "app/main_form.h"
#include "config/profile.h"
#include "config/text.h"
#include "ui/error.h"
#include "ui/folder_list.h"
#include "ui/screen.h"

std::wstring TMainForm::LanguageFilePath(const std::wstring& folderPart) const {
  const AudioConfig& config = State().Config;
  return ::LanguageFilePath(config.SourceFolderFullPath, config.LanguageFolderName, folderPart);
}

void TMainForm::CheckDefaultLanguageFile(const std::wstring& defaultName) {
  const std::wstring resolution =
      State().Options.MultiDisplaySetting == 1 ? ResolutionFolder : std::wstring();
  const std::wstring path = LanguageFilePath(resolution + defaultName);
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) ResolutionFolder.clear();
}

int TMainForm::FillLanguageList(const std::wstring& defaultName) {
  const AudioConfig& config = State().Config;
  std::wstring marker = config.LanguageFolderName + L"\\";
  if (State().Options.MultiDisplaySetting == 1) marker += ResolutionFolder;
  const ui::FolderList folders = ui::ListFolderTree(config.SourceFolderFullPath + marker);

  ComboBox.SetItemIndex(-1);
  int count = 0;
  for (const std::wstring& path : folders.paths) {
    // Looked for below the setup folder only, so that a setup folder whose own path holds the
    // marker's text does not count its parents as languages.
    size_t at = path.find(marker, config.SourceFolderFullPath.size());
    if (at == std::wstring::npos) continue;
    const std::wstring name = path.substr(at + marker.size());
    std::wstring display;
    if (ReadProfileString(State().ConfigFilePath(), L"MultiLanguageFolderMap", name, display) !=
        0) {
      continue;
    }
    OriginalComboBox.push_back(name);
    int index = ComboBox.Add(display);
    if (name == defaultName) ComboBox.SetItemIndex(index);
    ++count;
  }
  if (ComboBox.ItemIndex() < 0 && count > 0) ComboBox.SetItemIndex(0);
  return count;
}

void TMainForm::LoadLanguageTexts(const std::wstring& folderName) {
  const std::wstring folderPart =
      State().Options.MultiDisplaySetting == 1 ? ResolutionFolder + folderName : folderName;
  const std::wstring path = LanguageFilePath(folderPart);
  for (size_t index = 0; index < kTextCount; ++index) {
    std::wstring error;
    // A numeric field that is no number ends the handler that loads the texts, as the window
    // framework's conversion error does.
    if (!LoadLanguageText(path, static_cast<TextKey>(index), Texts[index], error)) {
      throw ui::Error(error);
    }
  }
  SetText(TitleText());
}

void TMainForm::ApplyLanguageTexts() {
  appliedTexts_.push_back(Texts);
  ApplyTextsTo(kOnForm, Texts);
  for (int page = 0; page < Notebook.PageCount(); ++page) ApplyTextsTo(page, Texts);
  SetText(TitleText());
}

void TMainForm::ApplyLabelText(const LanguageText& record, ui::Label& label) {
  if (!record.text.empty() && record.text != L"(null)") {
    label.SetVisible(true);
    label.SetText(record.text);
  } else {
    label.SetVisible(false);
  }
  if (record.hasColour) label.SetFontColour(ui::ColourFromValue(record.colour));
  if (record.hasFontName) label.SetFontName(record.fontName);
  if (record.hasFontSize) label.SetFontSize(record.fontSize);
  if (record.hasLeft) label.SetLeft(record.left);
  if (record.hasTop) label.SetTop(record.top);
  if (record.hasWidth) label.SetWidth(record.width);
  if (record.hasHeight) label.SetHeight(record.height);
}

std::wstring TMainForm::LanguageFolderAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= OriginalComboBox.size()) return std::wstring();
  return OriginalComboBox[static_cast<size_t>(index)];
}

void TMainForm::ComboBoxChange() {
  const std::wstring name = LanguageFolderAt(ComboBox.ItemIndex());
  LoadLanguageTexts(name);
  ApplyLanguageTexts();
  Engine_.SaveDefaultLanguage(name);
}
