// The setup's resources as a program that links them carries them: every payload under the type
// name and id the install steps ask for, with the bytes of the configured file, and the
// manifest, icon and version.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "payload_files.h"
#include "payload_test_support.h"
#include "resources/resource_ids.h"

namespace {

struct PayloadCase {
  const wchar_t* askedType;
  unsigned short id;
  const char* file;
};

const PayloadCase kPayloads[] = {
    {kDriverResourceType, kDriverX86ResourceId, kDriverX86File},
    {kDriverResourceType, kDriverX64ResourceId, kDriverX64File},
    {kServiceResourceType, kServiceX86ResourceId, kServiceX86File},
    {kServiceResourceType, kServiceX64ResourceId, kServiceX64File},
    {kAppResourceType, kAppResourceId, kAppFile},
    {kAppResourceType, kEffectAppResourceId, kEffectAppFile},
    {kAppResourceType, kSoundEffectAppResourceId, kSoundEffectAppFile},
    {kUninstallResourceType, kUninstallResourceId, kUninstallFile},
    {kWindowPatchResourceType, kWindowPatchResourceId, kUpdateFile},
};

TEST(SetupResources, EveryPayloadIsFoundByItsAskedTypeWithTheFileBytes) {
  for (const PayloadCase& payload : kPayloads) {
    SCOPED_TRACE(std::wstring(payload.askedType) + L" " + std::to_wstring(payload.id));
    EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(payload.id), payload.askedType), nullptr);
    const std::vector<char> expected = ReadWholeFile(BuildPathInWine(payload.file));
    ASSERT_FALSE(expected.empty()) << payload.file;
    EXPECT_EQ(OwnPayload(payload.askedType, payload.id), expected);
  }
}

TEST(SetupResources, TypesAreStoredUnderTheirOwnNames) {
  // Asked for exactly as stored, and missing under another type or id.
  EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(105), L"SERVICE"), nullptr);
  EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(110), L"WINDOWPATCH"), nullptr);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(104), L"Service"), nullptr);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(105), L"APP"), nullptr);
}

TEST(SetupResources, ManifestAsksForAdministratorRightsAndCommonControls) {
  const std::vector<char> bytes =
      OwnResource(MAKEINTRESOURCEW(24), 1);  // RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID
  const std::string manifest(bytes.begin(), bytes.end());
  EXPECT_NE(manifest.find("level=\"requireAdministrator\" uiAccess=\"false\""), std::string::npos);
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
            std::string::npos);
  const char* architecture =
      sizeof(void*) == 4 ? "processorArchitecture=\"x86\"" : "processorArchitecture=\"amd64\"";
  EXPECT_NE(manifest.find(architecture), std::string::npos);
}

TEST(SetupResources, IconIsPresent) {
  EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(kSetupIconId), MAKEINTRESOURCEW(14)),
            nullptr);  // RT_GROUP_ICON
  EXPECT_NE(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kSetupIconId)), nullptr);
}

TEST(SetupResources, FileVersionIsTheProjectVersion) {
  std::vector<wchar_t> path(32768);
  ASSERT_NE(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())), 0u);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.data(), &ignored);
  ASSERT_NE(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.data(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwFileVersionMS, (kVersionMajor << 16) | kVersionMinor);
  EXPECT_EQ(fixed->dwFileVersionLS, (kVersionPatch << 16) | kVersionTweak);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
}

}  // namespace
