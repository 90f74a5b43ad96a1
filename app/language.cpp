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

namespace {

constexpr size_t kMaxFields = 9;

std::wstring Cut(const std::wstring& text, size_t length) { return text.substr(0, length); }

// A numeric field of Language.ini: the framework's strict conversion, whose error ends the
// handler that is loading the texts.
int StrictInteger(const std::wstring& field) {
  int value = 0;
  std::wstring message;
  if (TextToIntStrict(field, value, message) != 0) throw ui::Error(message);
  return value;
}

void SetInteger(const std::wstring& field, int& member, bool& flag) {
  if (field.empty()) return;
  member = StrictInteger(field);
  flag = true;
}

}  // namespace

std::wstring TMainForm::ReadDefaultLanguage() const {
  std::wstring name;
  ReadProfileString(ProfileFolder + L"AudioConfig.cfg", L"Language", L"DefaultLanguage", name);
  return name;
}

void TMainForm::SaveDefaultLanguage(const std::wstring& name) const {
  WriteProfileString(ProfileFolder + L"AudioConfig.cfg", L"Language", L"DefaultLanguage", name);
}

std::wstring TMainForm::LanguageFilePath(const std::wstring& folderPart) const {
  return Config.SourceFolderFullPath + Config.LanguageFolderName + L"\\" + folderPart +
         L"\\Language.ini";
}

void TMainForm::CheckDefaultLanguageFile(const std::wstring& defaultName) {
  const std::wstring resolution = MultiDisplaySetting == 1 ? ResolutionFolder : std::wstring();
  const std::wstring path = LanguageFilePath(resolution + defaultName);
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) ResolutionFolder.clear();
}

int TMainForm::FillLanguageList(const std::wstring& defaultName) {
  std::wstring marker = Config.LanguageFolderName + L"\\";
  if (MultiDisplaySetting == 1) marker += ResolutionFolder;
  const ui::FolderList folders = ui::ListFolderTree(Config.SourceFolderFullPath + marker);

  ComboBox.SetItemIndex(-1);
  int count = 0;
  for (const std::wstring& path : folders.paths) {
    // Looked for below the setup folder only, so that a setup folder whose own path holds the
    // marker's text does not count its parents as languages.
    size_t at = path.find(marker, Config.SourceFolderFullPath.size());
    if (at == std::wstring::npos) continue;
    const std::wstring name = path.substr(at + marker.size());
    std::wstring display;
    if (ReadProfileString(ConfigFilePath(), L"MultiLanguageFolderMap", name, display) != 0) {
      continue;
    }
    OriginalComboBox.Add(name);
    int index = ComboBox.Add(display);
    if (name == defaultName) ComboBox.SetItemIndex(index);
    ++count;
  }
  if (ComboBox.ItemIndex() < 0 && count > 0) ComboBox.SetItemIndex(0);
  return count;
}

void TMainForm::LoadLanguageTexts(const std::wstring& folderName) {
  const std::wstring folderPart =
      MultiDisplaySetting == 1 ? ResolutionFolder + folderName : folderName;
  for (size_t index = 0; index < kTextCount; ++index) {
    LoadLanguageText(static_cast<TextKey>(index), folderPart, Texts[index]);
  }
  SetText(TitleText());
}

void TMainForm::LoadLanguageText(TextKey key, const std::wstring& folderPart,
                                 LanguageText& record) {
  std::wstring value;
  ReadProfileString(LanguageFilePath(folderPart), L"Setup", TextKeyName(key), value);
  std::vector<std::wstring> fields;
  SplitList(value, fields);
  ParseLanguageText(record, fields);
}

size_t TMainForm::ParseLanguageText(LanguageText& record, const std::vector<std::wstring>& fields) {
  for (size_t index = 0; index < fields.size() && index < kMaxFields; ++index) {
    const std::wstring& field = fields[index];
    switch (index) {
      case 0: record.text = Cut(field, LanguageText::kMaxText); break;
      case 1: SetInteger(field, record.colour, record.hasColour); break;
      case 2: SetInteger(field, record.reserved, record.hasReserved); break;
      case 3:
        if (!field.empty()) {
          record.fontName = Cut(field, LanguageText::kMaxFontName);
          record.hasFontName = true;
        }
        break;
      case 4: SetInteger(field, record.fontSize, record.hasFontSize); break;
      case 5: SetInteger(field, record.left, record.hasLeft); break;
      case 6: SetInteger(field, record.top, record.hasTop); break;
      case 7: SetInteger(field, record.width, record.hasWidth); break;
      case 8: SetInteger(field, record.height, record.hasHeight); break;
      default: break;
    }
  }
  return fields.size();
}

void TMainForm::ApplyLanguageTexts() {
  BackBitBtn.SetText(Text(TextKey::LabelBackBtn).text);
  NextBitBtn.SetText(Text(TextKey::LabelNextBtn).text);
  FinishBitBtn.SetText(Text(TextKey::LabelFinishBtn).text);
  CancelBitBtn.SetText(Text(TextKey::LabelCancelBtn).text);
  ApplyLabelText(Text(TextKey::LabelSelectLang), SelectLangLabel);
  ApplyLabelText(Text(TextKey::LabelVersion), VersionLabel);
  ApplyLabelText(Text(TextKey::LabelAudioExt), AudioExtLabel);
  ApplyLabelText(Text(TextKey::LabelInstall), InstallLabel);
  ApplyLabelText(Text(TextKey::LabelReboot), RebootLabel);
  RebootRadioButton.SetText(Text(TextKey::LabelRebootRadioBtn).text);
  NoRebootRadioButton.SetText(Text(TextKey::LabelNoRebootRadioBtn).text);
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

void TMainForm::ComboBoxChange() {
  const std::wstring name = OriginalComboBox.Item(ComboBox.ItemIndex());
  LoadLanguageTexts(name);
  ApplyLanguageTexts();
  SaveDefaultLanguage(name);
}
