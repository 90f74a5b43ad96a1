// The device probe against the prefix's SetupAPI. The devices are root-enumerated devices that
// the tests create and remove; their hardware IDs carry the revision 5D01, which no other test
// program uses, so that the walk over every device of the prefix changes only these.
//
// Wine counts every created device as present and refuses the property-change parameters that
// disable and enable a device (SetupDiSetClassInstallParamsW for DIF_PROPERTYCHANGE fails with
// 0xE000020E), so a real restart, and the difference between present and unplugged devices,
// cannot be exercised here: the tests check the result codes Wine gives and that the restart
// pass leaves the devices as they were.
#include <windows.h>
#include <setupapi.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "base/handles.h"
#include "config/device_id_mgr.h"
#include "system/devices.h"
#include "system/install_mgr.h"
#include "system/removal.h"
#include "tools/devid_codec.h"

namespace {

using INSTALL_MGR::CInstallMgr;
using Strings = std::vector<std::wstring>;

// Category passed to the walks of CInstallMgr. TestDevice registers no interface of it, and the
// table still expects matching devices to lose the filter.
constexpr GUID kAudioCategory = {0x6994AD04,
                                 0x93EF,
                                 0x11D0,
                                 {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
constexpr GUID kMediaClass = {0x4D36E96C,
                              0xE325,
                              0x11CE,
                              {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
// A second setup class, used by one table row to show that a matching hardware ID is enough,
// whatever class the device belongs to.
constexpr GUID kSystemClass = {0x4D36E97D,
                               0xE325,
                               0x11CE,
                               {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
// Counted in characters, without a terminator: 4 for "USB\", 8 each for the VID, PID and REV
// fields, 5 for "MI_00" and 3 separators give 36. kMatching has this length, kLonger has 38.
constexpr DWORD kIdLength = 36;  // "USB\VID_0D5E&PID_73XX&REV_0100&MI_00"
const std::wstring kFilter = L"Tolvex";
// One entry has to cover both PID_7301 and PID_7302 of the table, so the two XX places must accept
// different digits while the rest, including MI_00, must agree.
const std::string kGroupEntry = "USB\\VID_0D5E&PID_73XX&REV_5D01&MI_00";

const wchar_t kMatching[] = L"USB\\VID_0D5E&PID_7301&REV_5D01&MI_00";
const wchar_t kMatchingLowerCase[] = L"usb\\vid_0d5e&pid_7302&rev_5d01&mi_00";
// Differs from kMatching in the last digit only, so a comparison that stopped before the interface
// number would wrongly take it.
const wchar_t kOtherInterface[] = L"USB\\VID_0D5E&PID_7301&REV_5D01&MI_01";
// Begins with the whole of kMatching, so a comparison that looked only at the first 36 characters
// would wrongly take it.
const wchar_t kLonger[] = L"USB\\VID_0D5E&PID_7301&REV_5D01&MI_00&X";

// Each entry gets its own terminator and one more ends the list: {"a", "b"} becomes a 0 b 0 0,
// five characters. An empty list gives a single 0, and an empty entry would end the list early for
// a reader.
std::vector<wchar_t> MultiSz(const Strings& entries) {
  std::vector<wchar_t> list;
  for (const std::wstring& entry : entries) {
    list.insert(list.end(), entry.begin(), entry.end());
    list.push_back(L'\0');
  }
  list.push_back(L'\0');
  return list;
}

// The property and registry calls take sizes in bytes, terminators included: a list of 5
// characters gives 10.
DWORD Bytes(const std::vector<wchar_t>& list) {
  return static_cast<DWORD>(list.size() * sizeof(wchar_t));
}

// One root-enumerated device of the prefix, removed again when the object goes.
class TestDevice {
 public:
  // Pass null for lowerFilters to create a device without the property at all. instanceId_ is
  // filled only after every step has succeeded, so an early return or a failed step leaves it
  // empty and Created() reports false.
  TestDevice(const GUID& deviceClass, const wchar_t* hardwareId, const Strings* lowerFilters) {
    DeviceInfoSet set(SetupDiCreateDeviceInfoList(&deviceClass, nullptr));
    if (!set) return;
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof(device);
    // With DICD_GENERATE_ID the name is only a stem and each call gets an instance ID of its own,
    // so all the table's devices can exist side by side.
    if (!SetupDiCreateDeviceInfoW(set.Get(), L"SVCDEVTEST", &deviceClass, nullptr, nullptr,
                                  DICD_GENERATE_ID, &device)) {
      return;
    }
    // SPDRP_HARDWAREID is a multi-string property, so even a single ID needs the closing second
    // terminator.
    const std::vector<wchar_t> ids = MultiSz({hardwareId});
    bool ok = SetupDiSetDeviceRegistryPropertyW(set.Get(), &device, SPDRP_HARDWAREID,
                                                reinterpret_cast<const BYTE*>(ids.data()),
                                                Bytes(ids)) != FALSE;
    if (ok && lowerFilters != nullptr) {
      const std::vector<wchar_t> filters = MultiSz(*lowerFilters);
      ok = SetupDiSetDeviceRegistryPropertyW(set.Get(), &device, SPDRP_LOWERFILTERS,
                                             reinterpret_cast<const BYTE*>(filters.data()),
                                             Bytes(filters)) != FALSE;
    }
    // Registration comes after the properties are set and lets the device outlive this local set;
    // later calls find it again by its instance ID.
    ok = ok && SetupDiRegisterDeviceInfo(set.Get(), &device, 0, nullptr, nullptr, nullptr);
    std::vector<wchar_t> id(512);
    if (ok && SetupDiGetDeviceInstanceIdW(set.Get(), &device, id.data(),
                                          static_cast<DWORD>(id.size()), nullptr)) {
      instanceId_ = id.data();
    } else {
      SetupDiDeleteDeviceInfo(set.Get(), &device);
    }
  }

  // Reopens the device by its ID, since the set it was created in is long closed. When creation
  // failed, Open() returns false and nothing is removed.
  ~TestDevice() {
    if (!Open()) return;
    SetupDiRemoveDevice(set_.Get(), &device_);
  }
  // Two objects with the same instance ID would both try to remove the one device.
  TestDevice(const TestDevice&) = delete;
  TestDevice& operator=(const TestDevice&) = delete;

  bool Created() const { return !instanceId_.empty(); }

  // A fresh set holding only this device, so that what is read comes from the registry.
  bool Open() {
    if (instanceId_.empty()) return false;
    // Every call replaces set_ and resets device_, so a handle taken from Set() earlier must be
    // fetched again. The set is bound to no class, which lets it open a device of either test
    // class.
    set_.Reset(SetupDiCreateDeviceInfoList(nullptr, nullptr));
    device_ = {};
    device_.cbSize = sizeof(device_);
    return set_ && SetupDiOpenDeviceInfoW(set_.Get(), instanceId_.c_str(), nullptr, 0, &device_);
  }
  // Set() and Device() are usable only after a successful Open().
  HDEVINFO Set() const { return set_.Get(); }
  SP_DEVINFO_DATA* Device() { return &device_; }

  // The lower filters, or false when the device has no such property.
  bool LowerFilters(Strings& entries) {
    // Cleared before anything can fail, so a false result always comes with an empty list;
    // ExpectFilters compares both.
    entries.clear();
    if (!Open()) return false;
    DWORD type = 0;
    const std::vector<BYTE> data =
        INSTALL_MGR::GetDeviceRegistryProperty(Set(), Device(), SPDRP_LOWERFILTERS, &type);
    if (data.empty()) return false;
    const std::vector<wchar_t> list = INSTALL_MGR::TerminatedWideText(data);
    // Each step skips one entry and its terminator: in a 0 b 0 0 the walk stands at 0, 2 and 4,
    // and stops at 4 on the empty entry. It carries no length, so it depends on TerminatedWideText
    // to end the data even when the stored value has no terminators.
    for (const wchar_t* entry = list.data(); *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      entries.emplace_back(entry);
    }
    return true;
  }

  // Writes the lower filters straight into the device's registry key, to give it a value that
  // SetupAPI itself would not store (another type, missing terminators).
  void WriteRawLowerFilters(DWORD type, const std::vector<wchar_t>& data) {
    // An empty instanceId_ would make the path below name the Enum key itself, so the device must
    // open first. A failed ASSERT leaves only this method, not the calling test.
    ASSERT_TRUE(Open());
    const std::wstring path = L"SYSTEM\\CurrentControlSet\\Enum\\" + instanceId_;
    RegKey devnode;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, devnode.Receive()),
              ERROR_SUCCESS);
    // Writes exactly the characters given and adds no terminator, so the caller decides how the
    // stored value ends.
    ASSERT_EQ(RegSetValueExW(devnode.Get(), L"LowerFilters", 0, type,
                             reinterpret_cast<const BYTE*>(data.data()), Bytes(data)),
              ERROR_SUCCESS);
  }

 private:
  std::wstring instanceId_;
  DeviceInfoSet set_;
  SP_DEVINFO_DATA device_ = {};
};

// A device-ID group of one valid entry, loaded from a configuration file of its own.
class ProbeGroup {
 public:
  ProbeGroup() {
    std::vector<wchar_t> temp(MAX_PATH + 1);
    GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
    // GetTempPathW returns a path that ends in a backslash, so the file name follows directly. The
    // process ID keeps test programs that run at the same time from sharing a file.
    path_ = std::wstring(temp.data()) + L"svcdev_devices_" +
            std::to_wstring(GetCurrentProcessId()) + L".cfg";
  }
  ~ProbeGroup() { DeleteFileW(path_.c_str()); }

  // Returns -1 when the file cannot be prepared, otherwise the result of OpenFromFile, where the
  // tests take 0 as success.
  int Load() {
    const std::string code = EncipherDeviceId(kGroupEntry);
    if (code.empty()) return -1;
    // The section name must equal the one given to OpenFromFile below. The code after the comma is
    // computed from the entry at run time, so changing kGroupEntry needs no second edit.
    const std::string text = "[USB_VID_PID]\r\n1=" + kGroupEntry + "," + code + "\r\n";
    FileHandle file(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file ||
        !WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
      return -1;
    }
    // The file was opened with share mode 0, so it has to be closed before OpenFromFile can open
    // it.
    file.Reset();
    return group.OpenFromFile(path_, L"USB_VID_PID");
  }

  DEVICEID_MGR::CDeviceIdMgr group;
  // The group's match rule, as the engine hands it to the device walks.
  INSTALL_MGR::HardwareIdMatch Matches() const {
    // The rule holds a pointer to this object, not a copy of the group, so the ProbeGroup must
    // outlive every use of it.
    return [this](const std::wstring& id) { return group.IsMatch(id); };
  }

 private:
  std::wstring path_;
};

// One device and the lists expected of it. hasFilters tells a missing property from a list, and
// keepsProperty false means that the property must be gone, not merely empty. The rows pin down
// that a changed list is written back in upper case ({"otherflt", "Tolvex"} becomes {"OTHERFLT"}),
// while a list without the filter keeps its spelling.
struct FilterCase {
  const char* what;
  const GUID* deviceClass;
  const wchar_t* hardwareId;
  bool hasFilters;
  Strings filters;
  bool keepsProperty;  // after the probe with the group
  Strings expected;
};

// clang-format off
const FilterCase kFilterCases[] = {
    {"other filter kept in upper case", &kMediaClass, kMatching, true, {L"otherflt", L"Tolvex"},
     true, {L"OTHERFLT"}},
    {"filter alone: property deleted", &kMediaClass, kMatching, true, {L"Tolvex"}, false, {}},
    {"filter in lower case", &kMediaClass, kMatching, true, {L"tolvex"}, false, {}},
    {"filter between others", &kMediaClass, kMatching, true, {L"Alpha", L"TOLVEX", L"beta"},
     true, {L"ALPHA", L"BETA"}},
    {"list without the filter untouched", &kMediaClass, kMatching, true, {L"lowerflt"}, true,
     {L"lowerflt"}},
    {"device without the property", &kMediaClass, kMatching, false, {}, false, {}},
    {"device of another class", &kSystemClass, kMatching, true, {L"x", L"Tolvex"}, true, {L"X"}},
    {"hardware ID in lower case", &kMediaClass, kMatchingLowerCase, true, {L"Tolvex"}, false,
     {}},
    {"other interface not matched", &kMediaClass, kOtherInterface, true, {L"a", L"Tolvex"}, true,
     {L"a", L"Tolvex"}},
    {"longer hardware ID not matched", &kMediaClass, kLonger, true, {L"Tolvex"}, true,
     {L"Tolvex"}},
};
// clang-format on

class DeviceProbe : public testing::Test {
 protected:
  // Creates the devices in table order; ExpectFilters and the uninstall test pair devices_[i] with
  // kFilterCases[i] and rely on that.
  void CreateTableDevices() {
    for (const FilterCase& c : kFilterCases) {
      devices_.push_back(std::make_unique<TestDevice>(*c.deviceClass, c.hardwareId,
                                                      c.hasFilters ? &c.filters : nullptr));
      ASSERT_TRUE(devices_.back()->Created()) << c.what;
    }
  }

  // Every device holds what its case expects; `probed` false: what it was created with.
  void ExpectFilters(bool probed) {
    // Bounded by the devices that exist, not by the table, so the index stays valid when creation
    // stopped early.
    for (size_t i = 0; i < devices_.size(); ++i) {
      const FilterCase& c = kFilterCases[i];
      Strings filters;
      const bool has = devices_[i]->LowerFilters(filters);
      EXPECT_EQ(has, probed ? c.keepsProperty : c.hasFilters) << c.what;
      EXPECT_EQ(filters, probed ? c.expected : (c.hasFilters ? c.filters : Strings{})) << c.what;
    }
  }

  // Must stay declared before mgr_, which is constructed from it.
  const MachineFacts machine_;
  CInstallMgr mgr_{machine_};
  // Held by pointer because TestDevice can be neither copied nor moved. Destroying the vector
  // removes the devices from the prefix, also after a failed test.
  std::vector<std::unique_ptr<TestDevice>> devices_;
};

TEST_F(DeviceProbe, DetachRemovesTheFilterFromMatchingDevicesOnly) {
  ProbeGroup probe;
  ASSERT_EQ(probe.Load(), 0);
  // An entry that was not accepted would leave a group that matches nothing; this check shows it
  // here instead of as filter mismatches later.
  ASSERT_EQ(probe.group.Ids().size(), 1u);
  CreateTableDevices();

  mgr_.DetachFilterAndRestartDevices(kAudioCategory, kIdLength, probe.Matches(), kFilter,
                                     SPDRP_LOWERFILTERS);
  ExpectFilters(true);
}

// The uninstaller's walk: every device, matching the group or not, loses the filter by the same
// rule; a second walk finds none.
TEST_F(DeviceProbe, UninstallRemovesTheFilterFromEveryDevice) {
  CreateTableDevices();
  EXPECT_EQ(RemoveFilterFromAllDevices(kFilter), Removal::kRemoved);
  // The table's expected column applies to the group walk, so the result is worked out anew from
  // the starting list. The row for the other interface, {"a", "Tolvex"}, stays as it is there but
  // must become {"A"} here.
  for (size_t i = 0; i < devices_.size(); ++i) {
    const FilterCase& c = kFilterCases[i];
    Strings expected;
    bool hadFilter = false;
    for (const std::wstring& entry : c.filters) {
      std::wstring upper = entry;
      for (wchar_t& ch : upper) ch = static_cast<wchar_t>(std::towupper(ch));
      if (upper == L"TOLVEX") {
        hadFilter = true;
      } else {
        expected.push_back(upper);
      }
    }
    // A list that never held the filter is not rewritten, so "lowerflt" is expected in its own
    // case and not as "LOWERFLT".
    if (!hadFilter) expected = c.filters;
    Strings filters;
    // An empty expectation covers two cases: a device that never had the property, and one whose
    // only entry was the filter, where the property itself must go.
    EXPECT_EQ(devices_[i]->LowerFilters(filters), !expected.empty()) << c.what;
    EXPECT_EQ(filters, expected) << c.what;
  }
  EXPECT_EQ(RemoveFilterFromAllDevices(kFilter), Removal::kAbsent);
}

TEST_F(DeviceProbe, EmptyGroupChangesNothing) {
  // Default-constructed and never loaded: a group without entries must match no device, not every
  // device.
  const DEVICEID_MGR::CDeviceIdMgr empty;
  const INSTALL_MGR::HardwareIdMatch none = [&empty](const std::wstring& id) {
    return empty.IsMatch(id);
  };
  CreateTableDevices();
  EXPECT_TRUE(
      mgr_.RemoveFilterFromDevices(kAudioCategory, kIdLength, none, kFilter, SPDRP_LOWERFILTERS)
          .Succeeded());
  EXPECT_TRUE(mgr_.RestartMatchingDevices(kAudioCategory, kIdLength, none).Succeeded());
  ExpectFilters(false);
}

TEST_F(DeviceProbe, RestartPassWalksAndLeavesTheListsAlone) {
  ProbeGroup probe;
  ASSERT_EQ(probe.Load(), 0);
  // The list holds the filter next to another entry, so a pass that also detached would show up as
  // {"LOWERFLT"}.
  const Strings filters = {L"lowerflt", L"Tolvex"};
  TestDevice device(kMediaClass, kMatching, &filters);
  ASSERT_TRUE(device.Created());

  EXPECT_TRUE(mgr_.RestartMatchingDevices(kAudioCategory, kIdLength, probe.Matches()).Succeeded());
  Strings after;
  EXPECT_TRUE(device.LowerFilters(after));
  EXPECT_EQ(after, filters);
}

class DeviceProperty : public testing::Test {
 protected:
  // Null creates the device without lower filters. The final Open() makes Set() and Device() ready
  // for the property calls of the tests.
  void Create(const Strings* filters) {
    device_ = std::make_unique<TestDevice>(kMediaClass, kMatching, filters);
    ASSERT_TRUE(device_->Created());
    ASSERT_TRUE(device_->Open());
  }

  const MachineFacts machine_;
  CInstallMgr mgr_{machine_};
  std::unique_ptr<TestDevice> device_;
};

TEST_F(DeviceProperty, ReadsTheHardwareIdAsMultiString) {
  Create(nullptr);
  DWORD type = 0;
  const std::vector<BYTE> data =
      INSTALL_MGR::GetDeviceRegistryProperty(device_->Set(), device_->Device(), SPDRP_HARDWAREID,
                                             &type);
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  // Building the string from data() stops at the first terminator, so this compares the first
  // entry only.
  EXPECT_EQ(std::wstring(INSTALL_MGR::TerminatedWideText(data).data()), kMatching);

  EXPECT_TRUE(INSTALL_MGR::GetDeviceRegistryProperty(device_->Set(), device_->Device(),
                                                     SPDRP_LOWERFILTERS, &type)
                  .empty());
  EXPECT_TRUE(
      mgr_.GetMultiSzProperty(device_->Set(), device_->Device(), SPDRP_LOWERFILTERS).empty());
}

TEST_F(DeviceProperty, ListContainsIgnoresCaseOfWholeEntries) {
  const Strings filters = {L"Alpha", L"tolvex"};
  Create(&filters);
  struct Case {
    const wchar_t* name;
    bool contained;
  };
  // "Tolve" and "Tolvexx" catch a prefix comparison in either direction. The empty name must not
  // match the empty entry that closes the list.
  for (const Case& c : {Case{L"TOLVEX", true}, Case{L"Tolvex", true}, Case{L"alpha", true},
                        Case{L"Tolve", false}, Case{L"Tolvexx", false}, Case{L"", false}}) {
    EXPECT_EQ(INSTALL_MGR::PropertyListContains(device_->Set(), device_->Device(), c.name,
                                                SPDRP_LOWERFILTERS),
              c.contained)
        << static_cast<const void*>(c.name);
  }
  EXPECT_FALSE(INSTALL_MGR::PropertyListContains(device_->Set(), device_->Device(), kFilter,
                                                 SPDRP_UPPERFILTERS));
}

TEST_F(DeviceProperty, RemoveWithoutThePropertyNeedsNoChange) {
  Create(nullptr);
  EXPECT_TRUE(
      mgr_.RemoveFromPropertyList(device_->Set(), device_->Device(), kFilter, SPDRP_LOWERFILTERS)
          .Succeeded());
  // Removing from a property that does not exist must not create it as a side effect.
  Strings after;
  EXPECT_FALSE(device_->LowerFilters(after));
}

TEST_F(DeviceProperty, ListWithoutEntriesIsLeftAsItWas) {
  Create(nullptr);
  // Two terminators and no entry: the value exists but lists nothing. Unlike a missing property,
  // which succeeds, it is reported as ERROR_INVALID_DATA, and the last check finds its two
  // characters still stored.
  device_->WriteRawLowerFilters(REG_MULTI_SZ, {L'\0', L'\0'});
  ASSERT_TRUE(device_->Open());
  EXPECT_EQ(mgr_.RemoveFromPropertyList(device_->Set(), device_->Device(), kFilter,
                                        SPDRP_LOWERFILTERS)
                .Error(),
            static_cast<DWORD>(ERROR_INVALID_DATA));
  DWORD type = 0;
  EXPECT_EQ(INSTALL_MGR::GetDeviceRegistryProperty(device_->Set(), device_->Device(),
                                                   SPDRP_LOWERFILTERS, &type)
                .size(),
            2 * sizeof(wchar_t));
}

TEST_F(DeviceProperty, PropertyOfAnotherTypeIsNotAList) {
  Create(nullptr);
  // The text is exactly the filter's name, so only the type REG_SZ can keep it from being found.
  device_->WriteRawLowerFilters(REG_SZ, {L'T', L'o', L'l', L'v', L'e', L'x', L'\0'});
  ASSERT_TRUE(device_->Open());
  EXPECT_FALSE(INSTALL_MGR::PropertyListContains(device_->Set(), device_->Device(), kFilter,
                                                 SPDRP_LOWERFILTERS));
  EXPECT_TRUE(
      mgr_.GetMultiSzProperty(device_->Set(), device_->Device(), SPDRP_LOWERFILTERS).empty());
  EXPECT_TRUE(
      mgr_.RemoveFromPropertyList(device_->Set(), device_->Device(), kFilter, SPDRP_LOWERFILTERS)
          .Succeeded());
  DWORD type = 0;
  INSTALL_MGR::GetDeviceRegistryProperty(device_->Set(), device_->Device(), SPDRP_LOWERFILTERS,
                                         &type);
  // A rewrite as a list would have changed the type to REG_MULTI_SZ.
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
}

// A list stored without its terminators, and data cut in the middle of a character, still end
// where their data ends.
TEST_F(DeviceProperty, UnterminatedListIsReadToItsEnd) {
  Create(nullptr);
  // Nine characters, with no terminator after the last entry. The filter must still be found and
  // removed there, and the remaining "ab" is stored in upper case.
  device_->WriteRawLowerFilters(REG_MULTI_SZ,
                                {L'a', L'b', L'\0', L'T', L'O', L'L', L'V', L'E', L'X'});
  ASSERT_TRUE(device_->Open());
  EXPECT_TRUE(INSTALL_MGR::PropertyListContains(device_->Set(), device_->Device(), kFilter,
                                                SPDRP_LOWERFILTERS));
  EXPECT_TRUE(
      mgr_.RemoveFromPropertyList(device_->Set(), device_->Device(), kFilter, SPDRP_LOWERFILTERS)
          .Succeeded());
  Strings after;
  EXPECT_TRUE(device_->LowerFilters(after));
  EXPECT_EQ(after, (Strings{L"AB"}));

  // Three bytes make one and a half characters: 'A' 0 is L'A', and the lone 'B' is completed with
  // a zero byte to L'B'. The length of 4 below counts A, B and two terminators, so the text can
  // also be walked as a list.
  const std::vector<BYTE> oddBytes = {'A', 0, 'B'};
  const std::vector<wchar_t> text = INSTALL_MGR::TerminatedWideText(oddBytes);
  EXPECT_EQ(std::wstring(text.data()), L"AB");
  EXPECT_EQ(CInstallMgr::MultiSzLength(text.data()), 4u);
}

// Wine refuses the property-change parameters (see the top of this file): the disable stops
// at its first step, and so do the enable and the restart.
TEST_F(DeviceProperty, DisableAndEnableResultsUnderWine) {
  const Strings filters = {L"Tolvex"};
  Create(&filters);
  EXPECT_EQ(INSTALL_MGR::DisableDevice(device_->Set(), device_->Device()),
            INSTALL_MGR::DeviceDisable::kNotRequested);
  EXPECT_EQ(INSTALL_MGR::EnableDevice(device_->Set(), device_->Device()),
            INSTALL_MGR::DeviceEnable::kGlobalNotRequested);
  // The restart reports the result of its enable step, so its expected value is the one
  // EnableDevice gives above.
  EXPECT_EQ(INSTALL_MGR::RestartDevice(device_->Set(), device_->Device()),
            INSTALL_MGR::DeviceEnable::kGlobalNotRequested);
  Strings after;
  EXPECT_TRUE(device_->LowerFilters(after));
  EXPECT_EQ(after, filters);
}

// The length is in characters and includes the closing terminator: A B 0 C 0 0 gives 6. A list
// that starts with an empty entry counts as 0 whatever follows, and so does a null pointer.
TEST(MultiSzLength, CountsEveryTerminator) {
  struct Case {
    std::vector<wchar_t> list;
    size_t length;
  };
  // clang-format off
  const Case cases[] = {
      {{L'\0', L'\0'}, 0},
      {{L'A', L'\0', L'\0'}, 3},
      {{L'A', L'B', L'\0', L'C', L'\0', L'\0'}, 6},
      {{L'\0', L'X', L'\0', L'\0'}, 0},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(CInstallMgr::MultiSzLength(c.list.data()), c.length);
  EXPECT_EQ(CInstallMgr::MultiSzLength(nullptr), 0u);
}

}  // namespace
