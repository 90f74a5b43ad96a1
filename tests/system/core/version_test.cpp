// Windows version classification under the versions Wine can report, seen through a child
// program started with a per-program version setting, and the file version of an executable.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "base/handles.h"
#include "system/version_info.h"
#include "tests/support/trace_capture.h"
#include "tests/system/core/core_test_support.h"

namespace {

// Starts a child program under each Windows version Wine can be told to report, and checks how
// that version is classified and traced. The fixture opens Wine's per-program key for the child's
// file name, SetVersion stores the version there, and the child's output passes through Parse into
// a ChildReport that is compared with the table row. The setting has to be in place before the
// child starts, because a process learns its version at startup. The last tests call the version
// functions in this process instead, for null outputs, unknown numbers and file versions.
constexpr wchar_t kChildName[] = L"core_version_child.exe";
constexpr wchar_t kAppDefaultsKey[] = L"Software\\Wine\\AppDefaults\\core_version_child.exe";

// No row expects -9, so a line the child never printed fails the comparison. The child starts its
// own outputs at -2, which tells a function that wrote nothing from a missing line.
struct ChildReport {
  int is64 = -9, family = -9, code = -9, servicePack = -9;
  std::vector<std::string> traces;
  int freeResult = -9, freeFamily = -9, freeCode = -9, freeServicePack = -9;
  int freeTraces = -9;
  std::vector<std::string> familyLines;
};

// The first word of a line picks the fields it fills; lines with another first word are skipped.
// Numbers arrive in decimal: for win7 "mgr 1 4 1537 1" gives code 1537, which is 0x601.
ChildReport Parse(const std::string& output) {
  ChildReport report;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    // Text output on Windows ends lines with CR LF and getline removes only the LF; the CR would
    // otherwise stay at the end of each trace text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    // Cut from the line itself and not read from the stream, so the spaces inside a trace text
    // survive.
    std::string rest = line.size() > kind.size() ? line.substr(kind.size() + 1) : "";
    if (kind == "mgr") {
      fields >> report.is64 >> report.family >> report.code >> report.servicePack;
    } else if (kind == "trace") {
      report.traces.push_back(rest);
    } else if (kind == "free") {
      fields >> report.freeResult >> report.freeFamily >> report.freeCode >>
          report.freeServicePack >> report.freeTraces;
    } else if (kind == "family") {
      report.familyLines.push_back(rest);
    }
  }
  return report;
}

// The code is major * 256 + minor: 6.1 gives 0x601 and 10.0 gives 0xA00. The two names differ
// where a family covers more than one version, as with WIN8.1 in family WIN8.
struct VersionCase {
  const wchar_t* wineVersion;
  unsigned major, minor;
  int family, code, servicePack;
  const char* codeName;
  const char* familyName;
};

// Ends in a backslash and an n, not a line feed, because the child spells line feeds out that way.
std::string OsLine(const char* name) {
  return std::string("##### The OS is ") + name + " #####\\n";
}

class WindowsVersionUnderWine : public ::testing::TestWithParam<VersionCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kAppDefaultsKey, 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr,
                              key_.Receive(), nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    // A deleted key lingers until its last handle is closed, so the handle goes first. The delete
    // takes the Version value along; it would fail only if the key had subkeys.
    key_.Reset();
    RegDeleteKeyExW(HKEY_CURRENT_USER, kAppDefaultsKey, KEY_WOW64_64KEY, 0);
  }
  void SetVersion(const std::wstring& version) {
    ASSERT_EQ(RegSetValueExW(key_.Get(), L"Version", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(version.c_str()),
                             static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  RegKey key_;
};

TEST_P(WindowsVersionUnderWine, ClassifiesAndTraces) {
  const VersionCase& expected = GetParam();
  SetVersion(expected.wineVersion);
  const std::string output = core_test::RunAndCapture(core_test::ProgramFolder() + kChildName);
  ChildReport report = Parse(output);
  SCOPED_TRACE(output);

  // The version setting changes the reported version, not the architecture, so each row expects
  // 64-bit.
  EXPECT_EQ(report.is64, 1);
  EXPECT_EQ(report.family, expected.family);
  EXPECT_EQ(report.code, expected.code);
  EXPECT_EQ(report.servicePack, expected.servicePack);
  char majorMinor[96];
  // Eight hex digits with leading zeros: major 10 appears as 0x0000000A.
  std::snprintf(majorMinor, sizeof(majorMinor),
                "GetWindowsVersion: Major = 0x%.8X, Minor = 0x%.8X\\n", expected.major,
                expected.minor);
  const std::vector<std::string> traces = {majorMinor, OsLine(expected.codeName),
                                           "##### The service pack version = " +
                                               std::to_string(expected.servicePack) + " #####\\n"};
  // Comparing the whole list also fixes the order and allows no fourth line.
  EXPECT_EQ(report.traces, traces);

  // The free function follows the same rules without a trace line.
  EXPECT_EQ(report.freeResult, 0);
  EXPECT_EQ(report.freeFamily, expected.family);
  EXPECT_EQ(report.freeCode, expected.code);
  EXPECT_EQ(report.freeServicePack, expected.servicePack);
  EXPECT_EQ(report.freeTraces, 0);
  EXPECT_EQ(report.familyLines, std::vector<std::string>{OsLine(expected.familyName)});
}

INSTANTIATE_TEST_SUITE_P(
    Versions, WindowsVersionUnderWine,
    ::testing::Values(VersionCase{L"win7", 6, 1, 4, 0x601, 1, "WIN7", "WIN7"},
                      VersionCase{L"win81", 6, 3, 5, 0x603, 0, "WIN8.1", "WIN8"},
                      VersionCase{L"win8", 6, 2, 5, 0x602, 0, "WIN8", "WIN8"},
                      VersionCase{L"win10", 10, 0, 6, 0xA00, 0, "WIN10", "WIN10"},
                      VersionCase{L"vista", 6, 0, 3, 0x600, 2, "VISTA", "VISTA"},
                      VersionCase{L"winxp64", 5, 2, 2, 0x502, 2, "Windows Server 2003", "WINXP"},
                      VersionCase{L"win2003", 5, 2, 2, 0x502, 2, "Windows Server 2003", "WINXP"},
                      VersionCase{L"win2k", 5, 0, 1, 0x500, 4, "WIN2000", "WIN2000"}));

// A given code decides the name even when a family is given too: family 6 alone is WIN10 in the
// table above, yet with code -1 the line says Unknown. A null pointer drops its part, so the four
// calls leave four lines: two, one, one and none.
TEST(LogWindowsVersion, NamesUnlistedCodesAndFamiliesUnknown) {
  VERSIONINFO_MGR::CVersionInfoMgr versions;
  TraceCapture capture;
  const int unlistedCode = -1;  // e.g. 10.1
  const int zeroCode = 0;       // members left at 0 by a failed query
  const int futureFamily = 6;
  const int unknownFamily = -1;
  const int servicePack = 0;
  versions.LogWindowsVersion(&futureFamily, &unlistedCode, &servicePack);
  versions.LogWindowsVersion(nullptr, &zeroCode, nullptr);
  versions.LogWindowsVersion(&unknownFamily, nullptr, nullptr);
  versions.LogWindowsVersion(nullptr, nullptr, nullptr);
  const std::vector<std::wstring> expected = {L"##### The OS is Unknown #####\n",
                                              L"##### The service pack version = 0 #####\n",
                                              L"##### The OS is Unknown #####\n",
                                              L"##### The OS is Unknown #####\n"};
  EXPECT_EQ(capture.Lines(), expected);
}

TEST(GetWindowsVersion, WritesOnlyTheOutputsWhoseAddressIsGiven) {
  int code = -7;
  EXPECT_EQ(GetWindowsVersion(nullptr, &code, nullptr), VERSIONINFO_MGR::VersionQuery::kRead);
  // The per-program setting names only the child, so this process sees the prefix's own version;
  // the test needs that to be 6.1.
  EXPECT_EQ(code, 0x601);
}

TEST(GetFileVersionText, ReadsTheFileVersionOfAnExecutable) {
  std::wstring text = L"untouched";
  EXPECT_EQ(GetFileVersionText(core_test::ProgramFolder() + kChildName, text), FileVersion::kRead);
  EXPECT_EQ(text, L"3.37.2019.116");
}

// A missing file and a program without the resource give the same result, and the caller's text
// must stay as it was in both cases.
TEST(GetFileVersionText, FilesWithoutVersionResourceKeepTheText) {
  const std::wstring withoutVersion = core_test::ProgramFolder() + L"system_core_tests.exe";
  const std::wstring missing = core_test::ProgramFolder() + L"no-such-program.exe";
  for (const std::wstring& path : {withoutVersion, missing}) {
    SCOPED_TRACE(path == missing ? "missing file" : "program without version resource");
    std::wstring text = L"untouched";
    EXPECT_EQ(GetFileVersionText(path, text), FileVersion::kNoResource);
    EXPECT_EQ(text, L"untouched");
  }
}

}  // namespace
