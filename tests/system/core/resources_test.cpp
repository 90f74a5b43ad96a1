// Payload resources of this test program (payloads.rc): lookup by type name in any case,
// writing buffers and content made as it is written to files, and the unpacking of cabinets as
// gcab packs them (cabinets.rc) through the system's cabinet.dll.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "system/cabinet.h"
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
      {105, L"Service", &kServiceBytes},   {105, L"SERVICE", &kServiceBytes},
      {110, L"WindowPatch", &kPatchBytes}, {110, L"windowpatch", &kPatchBytes},
      {106, L"Service", nullptr},          {105, L"DRIVER", nullptr},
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
  EXPECT_EQ(WriteBufferToFile(path, "first, longer content", 21), Written::kWritten);
  EXPECT_EQ(ReadText(path), "first, longer content");
  EXPECT_EQ(WriteBufferToFile(path, "second", 6), Written::kWritten);
  EXPECT_EQ(ReadText(path), "second");
  EXPECT_EQ(WriteBufferToFile(path, "", 0), Written::kWritten);
  EXPECT_EQ(ReadText(path), "");

  EXPECT_EQ(WriteBufferToFile(folder.Path() + L"missing\\payload.bin", "x", 1),
            Written::kNotOpened);
  CreateDirectoryW((folder.Path() + L"folder").c_str(), nullptr);
  EXPECT_EQ(WriteBufferToFile(folder.Path() + L"folder", "x", 1), Written::kNotOpened);
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::wstring>{L"folder", L"payload.bin"}));
}

TEST(WriteBufferToFile, ReplacesAnExistingFileWithoutLeavingATemporaryFile) {
  ScratchFolder folder(L"replace");
  const std::wstring path = folder.Path() + L"payload.bin";
  WriteText(path, "the old, longer content");
  EXPECT_EQ(WriteBufferToFile(path, "new", 3), Written::kWritten);
  EXPECT_EQ(ReadText(path), "new");
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::wstring>{L"payload.bin"});
}

// Another program holds the old file open; the write fails and nothing of it remains: the old
// bytes are whole and no temporary file is left beside them.
struct HeldFile {
  const char* holder;
  DWORD share;
  Written result;
};

TEST(WriteBufferToFile, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
  const HeldFile cases[] = {
      {"without sharing", 0, Written::kNotOpened},
      {"for reading by others only", FILE_SHARE_READ, Written::kNotOpened},
      // Writable in place, but not to be replaced: the fault comes after the bytes are written.
      {"without delete sharing", FILE_SHARE_READ | FILE_SHARE_WRITE, Written::kNotReplaced},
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

// A source that hands on its pieces one by one and then says whether it refuses them: the old
// file stays whole whenever the write does not end with the new content in its place.
TEST(WriteContentToFile, TheContentTakesTheNameOnlyWhenItsSourceGaveItAll) {
  struct Source {
    const char* what;
    Handed handed;  // what the source returns after its pieces
    Written result;
  };
  for (const Source& source : {Source{"given whole", Handed::kAll, Written::kWritten},
                               Source{"refused", Handed::kRefused, Written::kRefusedBySource}}) {
    SCOPED_TRACE(source.what);
    ScratchFolder folder(L"content");
    const std::wstring path = folder.Path() + L"payload.bin";
    WriteText(path, "the old driver");
    EXPECT_EQ(WriteContentToFile(path,
                                 [&source](const ContentWriter& write) {
                                   for (const char* piece : {"a new ", "driver"}) {
                                     if (!write(piece, std::strlen(piece))) {
                                       return Handed::kRefused;
                                     }
                                   }
                                   return source.handed;
                                 }),
              source.result);
    EXPECT_EQ(ReadText(path),
              source.result == Written::kWritten ? "a new driver" : "the old driver");
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::wstring>{L"payload.bin"});
  }
}

// The resource `id` of type CABINET (cabinets.rc).
std::string Resource(WORD id) {
  DWORD size = 0;
  const void* bytes = LoadPayloadResource(id, L"CABINET", &size);
  EXPECT_NE(bytes, nullptr) << id;
  return bytes == nullptr ? std::string() : std::string(static_cast<const char*>(bytes), size);
}

struct Unpacking {
  Unpacked result;
  std::string bytes;
  size_t pieces = 0;
};

Unpacking Unpack(const std::string& cabinet, size_t acceptedPieces = SIZE_MAX) {
  Unpacking unpacking;
  unpacking.result =
      UnpackCabinet(cabinet.data(), cabinet.size(), [&](const void* bytes, size_t size) {
        if (unpacking.pieces == acceptedPieces) return false;
        ++unpacking.pieces;
        unpacking.bytes.append(static_cast<const char*>(bytes), size);
        return true;
      });
  return unpacking;
}

TEST(UnpackCabinet, GivesTheOneFileBlockByBlockAndRefusesAnythingElse) {
  const std::string text = Resource(204);
  ASSERT_EQ(text.size(), 100000u);
  const std::string packed = Resource(201);
  EXPECT_LT(packed.size(), text.size() / 10);

  for (const WORD id : {WORD{201}, WORD{202}}) {
    SCOPED_TRACE(id);
    const Unpacking whole = Unpack(Resource(id));
    EXPECT_EQ(whole.result, Unpacked::kDone);
    EXPECT_EQ(whole.bytes, text);
    // At most 32 KB a block: the decoder holds no more than one.
    EXPECT_GE(whole.pieces, 4u);
  }

  std::string flipped = packed;
  flipped[packed.size() - 20] ^= 0x10;
  struct Damage {
    const char* what;
    std::string cabinet;
  };
  for (const Damage& damage : {
           Damage{"two files", Resource(203)},
           Damage{"cut short", packed.substr(0, packed.size() - 10)},
           Damage{"cut in its header", packed.substr(0, 20)},
           Damage{"no cabinet", text},
           Damage{"empty", std::string()},
       }) {
    SCOPED_TRACE(damage.what);
    EXPECT_EQ(Unpack(damage.cabinet).result, Unpacked::kDamaged);
  }
  // A flipped bit in the packed data: the decoder refuses it or gives other bytes, which the
  // payload's recorded SHA-256 then refuses.
  const Unpacking changed = Unpack(flipped);
  EXPECT_TRUE(changed.result == Unpacked::kDamaged || changed.bytes != text);

  const Unpacking stopped = Unpack(packed, 1);
  EXPECT_EQ(stopped.result, Unpacked::kStopped);
  EXPECT_EQ(stopped.pieces, 1u);
}

}  // namespace
