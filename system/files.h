// Folder paths, single files and folder trees on the local file system.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "base/handles.h"
#include "base/result.h"
#include "system/content.h"
#include "system/paths.h"
#include "system/sha256.h"

// Creates every folder named by the text up to each backslash; a last name without a following
// backslash is not created. Results are ignored (existing folders and the drive root cost
// nothing).
void CreateDirectoryPath(const std::wstring& path);

// Lets go of the temporary file of a replacement that has not taken its destination's place.
// A copy of a read-only source is read-only too, and DeleteFileW refuses read-only files.
void DeleteTemporaryFile(const wchar_t* path) noexcept;

// Asked with the full path of a temporary file before it is created, so that a caller can
// record it first (a run that is cut off then still knows to remove it); false: the file is not
// created, and the operation fails as if it could not be.
using TemporaryObserver = std::function<bool(const std::wstring& temporaryPath)>;

// New content for a file without a moment in which the file is half written: the content goes
// to a temporary file in the destination's folder, which then takes the destination's place in
// one rename through the handle that wrote it, replacing (a rename within one volume is one
// step of the file system's own log, which MoveFileExW's write-through would not change: that
// flag flushes only a move done as a copy). Until then the old file is untouched; if the object
// goes without a successful Commit, the temporary file is removed.
class ReplacementFile {
 public:
  // Creates the empty temporary file, open for writing without sharing, and traces its name.
  // Check Created().
  explicit ReplacementFile(const std::wstring& destination,
                           const TemporaryObserver& beforeTemporary = nullptr);
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool Created() const noexcept { return removal_.Valid(); }
  // The open temporary file, until CloseHandle or Commit.
  HANDLE Handle() const noexcept { return file_.Get(); }
  // Closes the temporary file, so that another writer (CopyFileW) can write over it by Path().
  void CloseHandle() noexcept { file_.Reset(); }
  const std::wstring& Path() const noexcept { return temporary_; }

  // The temporary file at `announced` (a name from AnnouncedTemporaryPath, already recorded),
  // or, when that name is taken, at a name found as above.
  ReplacementFile(const std::wstring& destination, const std::wstring& announced,
                  const TemporaryObserver& beforeTemporary);

  // Puts the content written so far on the disk, so that the files of a batch can be flushed
  // together before any of them takes its name. Write nothing more after it.
  Result Flush();
  // Flushes the temporary file if still open and not flushed, then moves it over the
  // destination (through its handle while open) and closes it. A failure leaves the
  // destination as it was.
  Result Commit();

 private:
  Result CreateAt(const std::wstring& name);

  std::wstring destination_;
  std::wstring temporary_;
  UniqueOwner<NullEmptyTraits<const wchar_t*, &DeleteTemporaryFile>> removal_;
  FileHandle file_;  // after removal_: closed before the file is deleted
  bool flushed_ = false;
};

// How a copy ended; only kCopied is a success.
enum class [[nodiscard]] CopyOutcome{
    kCopied,
    kNotCopied,      // a path without a usable backslash, or a file not copied or left out
    kContentRefused  // the ContentCheck refused a file's bytes
};

// Copies `source` over `destination` through a ReplacementFile, written through the handle that
// made it: a copy that fails part way leaves the old destination whole and no temporary file.
// The copy has normal attributes. kCopied, or kNotCopied (GetLastError tells why): nothing
// changed.
CopyOutcome CopyFileOverwrite(const std::wstring& source, const std::wstring& destination,
                              const TemporaryObserver& beforeTemporary = nullptr);

// Asked when every byte of `source` has been read for a copy, hashed as it was read, and
// written to the temporary file, before the copy takes its destination's name: the bytes that
// reach the destination are the ones checked, whatever the source holds a moment later. false
// refuses them: the destination stays as it was and no temporary file is left.
using ContentCheck =
    std::function<bool(const std::wstring& source, uint64_t size, const Sha256Digest& digest)>;

// CopyFileOverwrite whose bytes pass `check` first (none: every copy passes). Not copied:
// GetLastError tells why.
CopyOutcome CopyFileChecked(const std::wstring& source, const std::wstring& destination,
                            const TemporaryObserver& beforeTemporary, const ContentCheck& check);

// Keeps a copy of `path` at `asidePath` for a rollback: copied to `asidePath` + ".part" first and
// renamed when whole, so that a file at `asidePath` is always a whole copy. A copy that fails
// (a full disk) leaves no part behind.
Result CopyAside(const std::wstring& path, const std::wstring& asidePath);
constexpr const wchar_t* kCopyAsidePartSuffix = L".part";

// A new temporary name in the folder of `destination`, for a ReplacementFile made later: a caller
// records several before it makes any.
std::wstring AnnouncedTemporaryPath(const std::wstring& destination);

// What CopyDirectory is about to make at a path: a folder, a file, or the temporary file a copy
// goes through; or kBatch, said with the folder a batch of files goes into, once the batch's
// files and temporary files have been announced and before any of them is made.
enum class CopyItem { kFolder, kFile, kTemporary, kBatch };
// Asked before CopyDirectory makes each item; false leaves that entry out (a whole batch for
// kBatch), and the copy then reports a failure.
using CopyObserver = std::function<bool(const std::wstring& target, CopyItem item)>;

// Copies the tree of `source` into `destination`, or into a subfolder of `destination` named
// like the source when the last names of the two paths differ. Each file is copied as by
// CopyFileChecked with `check`, a folder's files in batches: every file and temporary file of a
// batch is announced, then kBatch, then each is written and hashed to its temporary file, the
// batch's temporary files are flushed one after the other, and only then take their names. Copies
// and created folders get normal attributes. Each folder is traced as made, or as there already.
// kNotCopied when a path holds no usable backslash (nothing copied), or when a file could not be
// copied or `before` left one out (the rest is copied all the same); kContentRefused, at once, when
// `check` refuses a file (what was copied before stays, for the caller's rollback).
CopyOutcome CopyDirectory(const std::wstring& source, const std::wstring& destination,
                          const CopyObserver& before = nullptr,
                          const ContentCheck& check = nullptr);

// Writes the bytes as the file's whole content. An existing file is never emptied or half
// written: the bytes go to a temporary file in the same folder, which then replaces the file in
// one rename (see ReplacementFile above). Each failure (system/content.h: Written) is traced
// with the system's error code; after any of them no temporary file is left. The new file has
// normal attributes; the old file's attributes are not carried over.
Written WriteBufferToFile(const std::wstring& path, const void* bytes, size_t size,
                          const TemporaryObserver& beforeTemporary = nullptr);

// WriteBufferToFile for content made as it is written (system/content.h).
Written WriteContentToFile(const std::wstring& path, const ContentSource& source,
                           const TemporaryObserver& beforeTemporary = nullptr);

// Opens the log at `path` for appending (others may append and read meanwhile), creating it when
// missing, so that a link planted at its name is never written through: a symbolic link,
// junction or mount point (opened as itself, never followed), a file with a second name (a hard
// link to another file), and a name whose file lies elsewhere (under Wine a Linux symbolic link to
// a file shows no link attribute; a dangling one is never created through). Links in the folders
// above are the caller's choice and are followed. Not valid: `refusal` says why, a sentence that
// names the path.
FileHandle OpenLogFile(const std::wstring& path, std::wstring& refusal);

// The folder of the setup's own records: made when missing, then, on every call, given the
// Administrators group as its owner and a protected access list (SYSTEM and Administrators
// full control, Users read), since anyone may have made it before. A failure is traced: it
// cannot be made, is a link, or its access cannot be set.
Result MakeProtectedFolder(const std::wstring& folder);
