/*
 * Turns one comma-separated value of Language.ini into a LanguageText record. LoadLanguageText
 * reads the key's value from an already parsed ProfileFile, splits it and hands the fields to
 * ParseLanguageText, which stores them by position. Records are updated in place, so a look whose
 * field is empty keeps what an earlier load stored.
 */
#include "config/language_text.h"

#include <array>

#include "config/profile.h"
#include "config/text.h"

namespace {

// Indexed by the TextKey value, so the order must match the enum; a list that is too short still
// compiles and ends in null pointers.
constexpr std::array<const wchar_t*, kTextCount> kKeyNames = {
    L"LabelBackBtn",    L"LabelNextBtn",        L"LabelFinishBtn",        L"LabelCancelBtn",
    L"LabelSelectLang", L"LabelVersion",        L"LabelAudioExt",         L"LabelInstall",
    L"LabelReboot",     L"LabelRebootRadioBtn", L"LabelNoRebootRadioBtn", L"LabelTitle",
    L"LabelWarning1",   L"LabelWarning2",       L"LabelWarning3",         L"LabelWarning4",
    L"AntivirusTip",    L"KB3033929Tip",        L"LabelInstallFailed",
};

constexpr size_t kMaxFields = 9;

std::wstring Cut(const std::wstring& text, size_t length) { return text.substr(0, length); }

// false, with the conversion's message in `error`, when the field is not a number.
bool SetInteger(const std::wstring& field, int& member, bool& flag, std::wstring& error) {
  // An empty field is no error: member and flag keep their earlier state.
  if (field.empty()) return true;
  int value = 0;
  if (TextToIntStrict(field, value, error) != 0) return false;
  member = value;
  flag = true;
  return true;
}

}  // namespace

const wchar_t* TextKeyName(TextKey key) { return kKeyNames[static_cast<size_t>(key)]; }

std::wstring LanguageFilePath(const std::wstring& sourceFolder, const std::wstring& languageRoot,
                              const std::wstring& folderPart) {
  // Nothing is put between the first two parts, so one of them must bring the separator.
  return sourceFolder + languageRoot + L"\\" + folderPart + L"\\Language.ini";
}

size_t ParseLanguageText(LanguageText& record, const std::vector<std::wstring>& fields,
                         std::wstring& error) {
  for (size_t index = 0; index < fields.size() && index < kMaxFields; ++index) {
    const std::wstring& field = fields[index];
    bool converted = true;
    switch (index) {
      case 0: record.text = Cut(field, LanguageText::kMaxText); break;
      case 1: converted = SetInteger(field, record.colour, record.hasColour, error); break;
      case 2: converted = SetInteger(field, record.reserved, record.hasReserved, error); break;
      case 3:
        if (!field.empty()) {
          record.fontName = Cut(field, LanguageText::kMaxFontName);
          record.hasFontName = true;
        }
        break;
      case 4: converted = SetInteger(field, record.fontSize, record.hasFontSize, error); break;
      case 5: converted = SetInteger(field, record.left, record.hasLeft, error); break;
      case 6: converted = SetInteger(field, record.top, record.hasTop, error); break;
      case 7: converted = SetInteger(field, record.width, record.hasWidth, error); break;
      case 8: converted = SetInteger(field, record.height, record.hasHeight, error); break;
      default: break;
    }
    // Fields already stored stay: with Next, 255, empty, Arial, x, 10 the text, colour and font
    // name are set, x ends the loop and left is not touched.
    if (!converted) break;
  }
  // Also counts fields past the ninth and those after a failed one.
  return fields.size();
}

bool LoadLanguageText(const ProfileFile& file, TextKey key, LanguageText& record,
                      std::wstring& error) {
  std::wstring value;
  file.ReadString(L"Setup", TextKeyName(key), value);
  std::vector<std::wstring> fields;
  SplitList(value, fields);
  // The result rests on this string alone, so a message from an earlier call would read as a
  // failure.
  error.clear();
  ParseLanguageText(record, fields, error);
  return error.empty();
}
