// One user-interface text of Language.ini with the optional looks of the label that shows it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class ProfileFile;

struct LanguageText {
  // Longer texts and font names are cut to these lengths.
  static constexpr size_t kMaxText = 127;
  static constexpr size_t kMaxFontName = 63;

  std::wstring text;
  int colour = 0;
  int reserved = 0;
  std::wstring fontName;
  int fontSize = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  // Set once a field was present; never reset, also across language changes.
  bool hasColour = false;
  bool hasReserved = false;
  bool hasFontName = false;
  bool hasFontSize = false;
  bool hasLeft = false;
  bool hasTop = false;
  bool hasWidth = false;
  bool hasHeight = false;
};

// The keys of the Setup section of Language.ini, in the order they are loaded.
enum class TextKey : size_t {
  LabelBackBtn,
  LabelNextBtn,
  LabelFinishBtn,
  LabelCancelBtn,
  LabelSelectLang,
  LabelVersion,
  LabelAudioExt,
  LabelInstall,
  LabelReboot,
  LabelRebootRadioBtn,
  LabelNoRebootRadioBtn,
  LabelTitle,
  LabelWarning1,
  LabelWarning2,
  LabelWarning3,
  LabelWarning4,
  AntivirusTip,
  KB3033929Tip,
  LabelInstallFailed,  // the finish page after a failed, refused or undone installation
  Count
};

constexpr size_t kTextCount = static_cast<size_t>(TextKey::Count);

// The texts without which the wizard cannot be used: the captions of its buttons. A language
// file without one of them is a problem of the distribution.
constexpr TextKey kRequiredTexts[] = {TextKey::LabelNextBtn, TextKey::LabelFinishBtn,
                                      TextKey::LabelCancelBtn};

// The key name in Language.ini.
const wchar_t* TextKeyName(TextKey key);

// The path of the Language.ini of one language, "<source folder><language root>\<folder
// part>\Language.ini", where the folder part is the language folder name, after the
// screen-size folder when texts are chosen by screen size.
std::wstring LanguageFilePath(const std::wstring& sourceFolder, const std::wstring& languageRoot,
                              const std::wstring& folderPart);

// Fills `record` from the comma-separated fields of one Language.ini value: the text (always
// overwritten), then colour, reserved, font name, font size, left, top, width and height (each
// only when present). Numeric fields take the strict conversion; on the first that fails,
// `error` gets its message and the rest of the record is left as it was. Returns the number of
// fields.
size_t ParseLanguageText(LanguageText& record, const std::vector<std::wstring>& fields,
                         std::wstring& error);

// Reads one key of the Setup section of a Language.ini (read once by the caller) into `record`
// as ParseLanguageText does. false, with `error` set, when a numeric field is not a number.
bool LoadLanguageText(const ProfileFile& file, TextKey key, LanguageText& record,
                      std::wstring& error);
