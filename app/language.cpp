// The user-interface language: the list of the languages the run offers, the texts of the
// chosen one and where they are shown. The engine finds, loads and remembers them.
#include <windows.h>

#include <string>
#include <vector>

#include "app/main_form.h"
#include "ui/screen.h"

int TMainForm::FillLanguageList() {
  const install::RunView& view = View();
  ComboBox.SetItemIndex(-1);
  OriginalComboBox.clear();
  for (const install::OfferedLanguage& language : view.Languages) {
    OriginalComboBox.push_back(language.Folder);
    const int index = ComboBox.Add(language.DisplayName);
    if (language.Folder == view.Language) ComboBox.SetItemIndex(index);
  }
  return static_cast<int>(OriginalComboBox.size());
}

void TMainForm::ApplyLanguageTexts() {
  appliedTexts_.push_back(View().Texts);
  ApplyTextsTo(kOnForm, View().Texts);
  for (int page = 0; page < Notebook.PageCount(); ++page) ApplyTextsTo(page, View().Texts);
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
  // The language file's places are design pixels, as the wizard's own.
  if (record.hasLeft) label.SetLeft(label.Scale(record.left));
  if (record.hasTop) label.SetTop(label.Scale(record.top));
  if (record.hasWidth) label.SetWidth(label.Scale(record.width));
  if (record.hasHeight) label.SetHeight(label.Scale(record.height));
}

std::wstring TMainForm::LanguageFolderAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= OriginalComboBox.size()) return std::wstring();
  return OriginalComboBox[static_cast<size_t>(index)];
}

void TMainForm::ComboBoxChange() {
  const install::RunView& view = Engine_.ChooseLanguage(LanguageFolderAt(ComboBox.ItemIndex()));
  // A numeric field that is no number ends the change here: the texts are not applied and the
  // choice is not remembered.
  if (!view.TextsError.empty()) {
    ReportError(view.TextsError);
    return;
  }
  ApplyLanguageTexts();
}
