// The checks of the setup's own bytes and of its sealed distribution, part of the one check of
// the distribution (install/distribution/distribution.cpp):
//
//   - the payloads: every payload's SHA-256 as the build recorded it in the setup's INTEGRITY
//     resource (cmake/integrity_record.cmake), twice: of the resource as stored (a cabinet),
//     checked before anything is shown, and of the file it unpacks to, checked by the one
//     function that writes a payload as it unpacks it (install/steps/payload.cpp);
//   - the setup's own file, when the build seals the distribution: whole (not cut short), and
//     carrying a seal (install/distribution/seal_format.h) whose digest still holds the program and
//     its list of files together;
//   - the sealed files: each one there, with its size and SHA-256;
//   - no file added where the setup copies or reads from.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "system/sha256.h"

namespace install {

struct RecordedPayload {
  std::wstring type;  // the stored resource type, such as DRIVER
  WORD id = 0;
  Sha256Digest digest{};  // of the file the payload unpacks to, which is installed
  Sha256Digest stored{};  // of the resource as the program carries it
  std::wstring what;      // what the payload is, for messages ("the x64 filter driver")
};

struct IntegrityRecord {
  bool readable = false;  // the resource was there and held a record
  bool sealRequired = false;
  bool payloadsChecked = true;
  std::vector<RecordedPayload> payloads;
};

// The record in `text` (the resource's bytes); `readable` false when it is none.
IntegrityRecord ParseIntegrityRecord(const std::string& text);
// The running program's own record.
IntegrityRecord ReadIntegrityRecord();

// A payload's bytes against the record, every digest through one provider context.
class PayloadCheck {
 public:
  explicit PayloadCheck(const IntegrityRecord& record) : record_(record) {}

  // Empty when `bytes`, the resource as stored, are what the build recorded for the payload
  // `type` `id`, or the build checks no payload; else the payload named and why not ("the
  // payload DRIVER 103 (the x64 filter driver) is damaged: ...").
  std::wstring Problem(const std::wstring& type, WORD id, const void* bytes, size_t size);
  // The same for `digest`, that of the file the payload unpacked to.
  std::wstring UnpackedProblem(const std::wstring& type, WORD id, const Sha256Digest& digest);

 private:
  // The record of the payload, or nullptr with `problem` saying why there is none to go by.
  const RecordedPayload* Recorded(const std::wstring& type, WORD id, std::wstring& problem) const;

  const IntegrityRecord& record_;
  Sha256 sha_;
};

// A file as the seal lists it.
struct SealedFile {
  std::wstring path;  // relative to the distribution folder
  uint64_t size = 0;
  Sha256Digest digest{};
};

// What the checks of the setup's own bytes and of the sealed files found.
struct IntegrityFindings {
  // Each a sentence naming the file, in the order checked.
  std::vector<std::wstring> problems;
  // The sealed files; read only when the seal was whole.
  bool sealRead = false;
  std::vector<SealedFile> sealedFiles;
};

// What the copies from the distribution folder are held to, minutes after the check: the seal's
// list. Without a seal (a build that does not seal) nothing is checked.
class SealedContent {
 public:
  SealedContent() = default;
  // `folder`: the distribution folder, ending in a backslash.
  SealedContent(std::wstring folder, std::vector<SealedFile> files);

  bool Sealed() const noexcept { return sealed_; }
  // Empty when the bytes read from `source` (a full path) are the ones sealed for it, or
  // nothing is sealed; else a sentence naming the file: changed since the seal, or not sealed.
  std::wstring Problem(const std::wstring& source, uint64_t size, const Sha256Digest& digest) const;

 private:
  std::wstring folder_;
  std::vector<SealedFile> files_;  // in NameBefore's order: a tree of thousands is looked up
  bool sealed_ = false;
};

// The checks of the payloads, the program file and the sealed files. They hash a few megabytes
// (about 50 ms under Wine for the sample distribution) on the calling thread. On a thread of
// their own beside the reading of the configuration they would cost the first page less, but
// under qemu-i386 emulation a second thread dies while the main thread's trace line is
// dispatched as a debug-output exception, and the 32-bit tests run there.
IntegrityFindings CheckIntegrity(const std::wstring& programPath, const IntegrityRecord& record);

// Where a run copies or reads from in the distribution folder: whole folders (relative, without
// a trailing backslash; an empty name is the folder itself) and single files beside the setup.
struct CopiedPlaces {
  std::vector<std::wstring> folders;
  std::vector<std::wstring> files;
};

// The files of `places` below `sourceFolder` (ending in a backslash) that the seal does not
// list, each as a problem sentence; the setup's own file `programPath` is never one.
std::vector<std::wstring> UnsealedFiles(const std::wstring& sourceFolder,
                                        const std::wstring& programPath, const CopiedPlaces& places,
                                        const std::vector<SealedFile>& sealedFiles);

}  // namespace install
