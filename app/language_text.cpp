/*
 * Maps a TextKey to its name by using the key's value as an index.
 */
#include "app/language_text.h"

#include <array>

namespace {

// A name's position decides which key it answers to, so reordering must match TextKey.
constexpr std::array<const wchar_t*, kTextCount> kKeyNames = {
    L"LabelBackBtn",       L"LabelNextBtn",          L"LabelFinishBtn",  L"LabelCancelBtn",
    L"LabelSelectLang",    L"LabelVersion",          L"LabelAudioExt",   L"LabelInstall",
    L"LabelReboot",        L"LabelRebootRadioBtn",   L"LabelNoRebootRadioBtn",
    L"LabelTitle",         L"LabelWarning1",         L"LabelWarning2",   L"LabelWarning3",
    L"LabelWarning4",      L"AntivirusTip",          L"KB3033929Tip",
};

}  // namespace

// No range check: the key's value must be below kTextCount.
const wchar_t* TextKeyName(TextKey key) { return kKeyNames[static_cast<size_t>(key)]; }
