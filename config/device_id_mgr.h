// One device-ID group of AudioConfig.cfg: hardware IDs whose code deciphers to themselves.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "config/decipher.h"
#include "config/ini_mgr.h"

namespace DEVICEID_MGR {

// An entry of the group's section that a load leaves out: no comma between the hardware ID and
// the code, or a code that does not decipher to its hardware ID with the build's key.
struct LeftOutEntry {
  std::wstring name;   // the value name ("3")
  std::wstring value;  // as the file has it
  bool noComma = false;
};

class CDeviceIdMgr {
 public:
  // 0 loaded; 1 the file cannot be read (the group keeps what it had); 2 no such section;
  // 3 the section has no entries; 4 an entry with an empty hardware ID or code; 5 no entry has
  // a code that deciphers to its hardware ID (a group that would match no device).
  int OpenFromFile(const std::wstring& configPath, const std::wstring& section);
  // The same, deciphering through a decipherer that several groups share.
  int OpenFromFile(const std::wstring& configPath, const std::wstring& section,
                   GroupCodeDecipherer& decipherer);
  void Clear();
  // The entries as the group is published ("hardware ID,code", in the order of Ids()).
  std::vector<std::wstring> PublishedValues() const;
  // An upper-case X in an entry matches any character; the device side is upper-cased.
  bool IsMatch(const std::wstring& hardwareId) const;

  // Hardware ID to code, ordered by hardware ID, equal IDs kept in insertion order.
  const std::multimap<std::wstring, std::wstring>& Ids() const { return ids_; }
  // The entries the last load left out, in file order.
  const std::vector<LeftOutEntry>& LeftOut() const { return leftOut_; }

 private:
  REGINI_MGR::CIniMgr ini_;
  std::vector<std::wstring> entries_;
  std::multimap<std::wstring, std::wstring> ids_;
  std::vector<LeftOutEntry> leftOut_;
};

}  // namespace DEVICEID_MGR
