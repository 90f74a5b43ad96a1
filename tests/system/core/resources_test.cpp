// Payload resources of this test program (payloads.rc): lookup by type name in any case,
// writing buffers to files, and the extraction of the update package.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "system/files.h"
#include "system/resources.h"
#include "tests/system/core/core_test_support.h"

namespace {

using core_test::FolderNames;
using core_test::HoldOpen;
using core_test::ReadText;
using core_test::ScratchFolder;
using core_test::WriteText;

const std::string kServiceBytes("service-x86\0", 12);
const std::string kPatchBytes = "MSCF update package bytes";

struct Lookup {
  WORD id;
  const wchar_t* type;
  const std::string* bytes;  // nullptr: no resource
};

TEST(LoadPayloadResource, FindsStoredTypesInAnyCaseAndNothingElse) {
  const Lookup cases[] = {
      {105, L"Service", &kServiceBytes},     {105, L"SERVICE", &kServiceBytes},
      {110, L"WindowPatch", &kPatchBytes},   {110, L"windowpatch", &kPatchBytes},
      {106, L"Service", nullptr},            {105, L"DRIVER", nullptr},
      {121, L"EmptyPayload", nullptr},  // present but empty
  };
  for (const Lookup& lookup : cases) {
    SCOPED_TRACE(std::to_string(lookup.id));
    DWORD size = 0xDEAD;
    const void* data = LoadPayloadResource(lookup.id, lookup.type, &size);
    if (!lookup.bytes) {
      EXPECT_EQ(data, nullptr);
      EXPECT_EQ(size, 0xDEADu);  // written only on success
      continue;
    }
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), *lookup.bytes);
  }
}

TEST(WriteBufferToFile, CreatesTruncatesAndReportsAnUnopenableFile) {
  ScratchFolder folder(L"write");
  const std::wstring path = folder.Path() + L"payload.bin";
  EXPECT_EQ(WriteBufferToFile(path, "first, longer content", 21), 0);
  EXPECT_EQ(ReadText(path), "first, longer content");
  EXPECT_EQ(WriteBufferToFile(path, "second", 6), 0);
  EXPECT_EQ(ReadText(path), "second");
  EXPECT_EQ(WriteBufferToFile(path, "", 0), 0);
  EXPECT_EQ(ReadText(path), "");

  EXPECT_EQ(WriteBufferToFile(folder.Path() + L"missing\\payload.bin", "x", 1), 1);
  CreateDirectoryW((folder.Path() + L"folder").c_str(), nullptr);
  EXPECT_EQ(WriteBufferToFile(folder.Path() + L"folder", "x", 1), 1);
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::wstring>{L"folder", L"payload.bin"}));
}

TEST(WriteBufferToFile, ReplacesAnExistingFileWithoutLeavingATemporaryFile) {
  ScratchFolder folder(L"replace");
  const std::wstring path = folder.Path() + L"payload.bin";
  WriteText(path, "the old, longer content");
  EXPECT_EQ(WriteBufferToFile(path, "new", 3), 0);
  EXPECT_EQ(ReadText(path), "new");
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::wstring>{L"payload.bin"});
}

// Another program holds the old file open; the write fails and nothing of it remains: the old
// bytes are whole and no temporary file is left beside them.
struct HeldFile {
  const char* holder;
  DWORD share;
  int result;
};

TEST(WriteBufferToFile, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
  const HeldFile cases[] = {
      {"without sharing", 0, 1},
      {"for reading by others only", FILE_SHARE_READ, 1},
      // Writable in place, but not to be replaced: the fault comes after the bytes are written.
      {"without delete sharing", FILE_SHARE_READ | FILE_SHARE_WRITE, 3},
  };
  for (const HeldFile& held : cases) {
    SCOPED_TRACE(held.holder);
    ScratchFolder folder(L"held");
    const std::wstring path = folder.Path() + L"payload.bin";
    WriteText(path, "the old driver");
    {
      FileHandle holder = HoldOpen(path, held.share);
      ASSERT_TRUE(holder.Valid());
      EXPECT_EQ(WriteBufferToFile(path, "a new driver, longer than the old", 33), held.result);
    }
    EXPECT_EQ(ReadText(path), "the old driver");
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::wstring>{L"payload.bin"});
  }
}

}  // namespace
