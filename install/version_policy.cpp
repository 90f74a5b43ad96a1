#include "install/version_policy.h"

namespace install {

bool ParseVersion(const std::wstring& text, std::array<unsigned, 4>& parts) {
  size_t position = 0;
  for (size_t index = 0; index < parts.size(); ++index) {
    if (index > 0) {
      if (position >= text.size() || text[position] != L'.') return false;
      ++position;
    }
    const size_t start = position;
    unsigned value = 0;
    while (position < text.size() && text[position] >= L'0' && text[position] <= L'9' &&
           position - start < 5) {
      value = value * 10 + static_cast<unsigned>(text[position] - L'0');
      ++position;
    }
    if (position == start || value > 65535) return false;
    parts[index] = value;
  }
  return position == text.size();
}

VersionAction DecideVersion(const std::wstring& installed, const std::wstring& own) {
  std::array<unsigned, 4> theirs{};
  std::array<unsigned, 4> ours{};
  if (!ParseVersion(installed, theirs) || !ParseVersion(own, ours)) return VersionAction::kInstall;
  if (theirs == ours) return VersionAction::kRepair;
  return theirs < ours ? VersionAction::kUpgrade : VersionAction::kDowngrade;
}

const wchar_t* VersionActionName(VersionAction action) {
  switch (action) {
    case VersionAction::kRepair: return L"repair";
    case VersionAction::kUpgrade: return L"upgrade";
    case VersionAction::kDowngrade: return L"downgrade";
    case VersionAction::kInstall: break;
  }
  return L"installation";
}

}  // namespace install
