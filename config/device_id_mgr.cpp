#include "config/device_id_mgr.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/trace.h"
#include "config/decipher.h"
#include "config/text.h"

namespace DEVICEID_MGR {

namespace {

// The code's UTF-16 units narrowed to their low bytes, as the Base64 step reads single bytes.
std::vector<char> NarrowLowBytes(const std::wstring& text) {
  std::vector<char> narrow(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    narrow[i] = static_cast<char>(static_cast<unsigned int>(text[i]) & 0xFFu);
  }
  return narrow;
}

// The device ID a code stands for, or false when it does not decipher.
bool DecipherCode(GroupCodeDecipherer& decipherer, const std::wstring& code, std::wstring& plain) {
  const std::vector<char> narrow = NarrowLowBytes(code);
  std::vector<unsigned char> buffer(kPlainBufferBytes);
  size_t length = buffer.size();
  if (decipherer.Decipher(narrow.data(), narrow.size(), buffer.data(), length) != kDecipherOk) {
    return false;
  }
  // The ID ends at the first NUL of the plain text.
  plain.clear();
  for (size_t i = 0; i < length && buffer[i] != 0; ++i) plain.push_back(WidenSignedByte(buffer[i]));
  return true;
}

}  // namespace

int CDeviceIdMgr::OpenFromFile(const std::wstring& configPath, const std::wstring& section) {
  GroupCodeDecipherer decipherer;
  return OpenFromFile(configPath, section, decipherer);
}

int CDeviceIdMgr::OpenFromFile(const std::wstring& configPath, const std::wstring& section,
                               GroupCodeDecipherer& decipherer) {
  if (ini_.OpenFromFile(configPath) != REGINI_MGR::kIniOk) return 1;
  Clear();
  if (!ini_.HasSection(section)) return 2;
  std::vector<std::wstring> names;
  ini_.GetValueNames(section, names);
  if (names.empty()) return 3;
  for (const std::wstring& name : names) entries_.push_back(ini_.GetValue(section, name));

  for (size_t index = 0; index < entries_.size(); ++index) {
    const std::wstring& entry = entries_[index];
    const size_t comma = entry.find(L',');
    if (comma == std::wstring::npos) {
      leftOut_.push_back(LeftOutEntry{names[index], entry, true});
      continue;
    }
    std::wstring hardwareId = entry.substr(0, comma);
    std::wstring code = entry.substr(comma + 1);
    TrimChar(hardwareId, L' ');
    TrimChar(code, L' ');
    if (hardwareId.empty() || code.empty()) return 4;
    std::wstring plain;
    if (!DecipherCode(decipherer, code, plain) || plain != hardwareId) {
      leftOut_.push_back(LeftOutEntry{names[index], entry, false});
      continue;
    }
    ids_.emplace(hardwareId, code);
  }
  return ids_.empty() ? 5 : 0;
}

void CDeviceIdMgr::Clear() {
  entries_.clear();
  ids_.clear();
  leftOut_.clear();
}

std::vector<std::wstring> CDeviceIdMgr::PublishedValues() const {
  std::vector<std::wstring> values;
  for (const auto& [hardwareId, code] : ids_) values.push_back(hardwareId + L"," + code);
  return values;
}

bool CDeviceIdMgr::IsMatch(const std::wstring& hardwareId) const {
  std::wstring upper = hardwareId;
  for (wchar_t& ch : upper) {
    if (ch >= L'a' && ch <= L'z') ch = static_cast<wchar_t>(ch - L'a' + L'A');
  }
  for (const auto& entry : ids_) {
    const std::wstring& pattern = entry.first;
    if (pattern.size() != upper.size()) continue;
    std::wstring candidate = upper;
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] == L'X') candidate[i] = L'X';
    }
    if (candidate == pattern) return true;
  }
  return false;
}

}  // namespace DEVICEID_MGR
