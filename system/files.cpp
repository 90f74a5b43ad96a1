// Files and folders written whole or not at all: folders, a file's new content through a
// temporary file that takes its place in one rename (ReplacementFile), single and tree copies held
// to a content check as they are read, the copy kept aside for a rollback, the log opened without
// following a planted link, and the setup's protected records folder. Paths are std::wstring
// throughout and long ones reach the system with the extended-length prefix, so trees deeper than
// MAX_PATH are copied like short ones.
#include "system/files.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/handles.h"
#include "base/hex.h"
#include "base/trace.h"
#include "system/sha256.h"

namespace {

bool EndsWithBackslash(const std::wstring& path) { return !path.empty() && path.back() == L'\\'; }

std::wstring WithBackslash(const std::wstring& path) {
  return EndsWithBackslash(path) ? path : path + L'\\';
}

// The last name of a path: the text after the last backslash, or, when that backslash ends the
// path, the text after the backslash before it together with the final backslash. False when
// the path has no such backslash.
bool LastName(const std::wstring& path, std::wstring& name) {
  size_t last = path.rfind(L'\\');
  if (last == std::wstring::npos) return false;
  if (last + 1 < path.size()) {
    name = path.substr(last + 1);
    return true;
  }
  if (last == 0) return false;
  size_t before = path.rfind(L'\\', last - 1);
  if (before == std::wstring::npos) return false;
  name = path.substr(before + 1);
  return true;
}

// Bounds the search for a free temporary name: names are unique per process and call, so only
// leftovers of earlier runs with the same process id can collide.
constexpr int kTemporaryNameTries = 64;

std::wstring FolderPart(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// A short name, whatever the destination's name: a long file name plus a suffix could pass the
// length a single name may have.
std::wstring TemporaryName() {
  static std::atomic<unsigned long> counter{0};
  return L"~setup-" + hex::LowerNumber(GetCurrentProcessId()) + L"-" + hex::LowerNumber(++counter) +
         L".tmp";
}

Written WriteFailed(Written failure, const std::wstring& path) {
  static constexpr const wchar_t* kStages[] = {L"", L"open", L"write", L"replace"};
  Trace(L"***** Write %ls: %ls FAIL! (error %lu) *****\n", path.c_str(),
        kStages[static_cast<int>(failure)], static_cast<unsigned long>(GetLastError()));
  return failure;
}

// What a checked copy reads and writes at a time.
constexpr DWORD kCopyChunkBytes = 256 * 1024;

bool WriteAll(HANDLE file, const BYTE* bytes, size_t size) {
  while (size > 0) {
    // WriteFile takes at most a DWORD per call.
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(size, 0x40000000));
    DWORD written = 0;
    if (!::WriteFile(file, bytes, piece, &written, nullptr) || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

// Moves the open file over `destination` (a full path), replacing a file of that name.
Result RenameOver(HANDLE file, const std::wstring& destination) {
  const size_t nameBytes = destination.size() * sizeof(wchar_t);
  if (nameBytes > MAXDWORD - sizeof(FILE_RENAME_INFO))
    return Result::Failure(ERROR_FILENAME_EXCED_RANGE);
  // FILE_RENAME_INFO ends in the name, with room for its terminating null already in it.
  std::vector<uint64_t> storage((sizeof(FILE_RENAME_INFO) + nameBytes) / sizeof(uint64_t) + 1);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(storage.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  std::copy(destination.begin(), destination.end(), rename->FileName);
  rename->FileName[destination.size()] = L'\0';
  if (!SetFileInformationByHandle(file, FileRenameInfo, rename,
                                  static_cast<DWORD>(storage.size() * sizeof(uint64_t)))) {
    return Result::LastError();
  }
  return Result::Success();
}

// The source is read once: each chunk is hashed and written to the temporary file through the
// handle that made it new, so that the digest the check sees is that of the very bytes the
// destination gets, whoever changes the source meanwhile, and no name is opened again (a link
// put in the temporary file's place by then is never written through).
// `chunk`: the caller's buffer of kCopyChunkBytes, one for many files (a new one for each would
// be filled with zeros each time).
CopyOutcome WriteThrough(const std::wstring& source, ReplacementFile& replacement,
                         const ContentCheck& check, std::vector<BYTE>& chunk) {
  FileHandle from(CreateFileW(ExtendedLengthPath(source).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!from) return CopyOutcome::kNotCopied;
  Sha256 sha;
  if (check && sha.Start().Failed()) return CopyOutcome::kNotCopied;
  uint64_t size = 0;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(from.Get(), chunk.data(), kCopyChunkBytes, &read, nullptr)) {
      return CopyOutcome::kNotCopied;
    }
    if (read == 0) break;
    if ((check && sha.Add(chunk.data(), read).Failed()) ||
        !WriteAll(replacement.Handle(), chunk.data(), read)) {
      return CopyOutcome::kNotCopied;
    }
    size += read;
  }
  if (check) {
    Sha256Digest digest{};
    if (sha.Finish(digest).Failed()) return CopyOutcome::kNotCopied;
    if (!check(source, size, digest)) {
      SetLastError(ERROR_INVALID_DATA);
      return CopyOutcome::kContentRefused;
    }
  }
  return CopyOutcome::kCopied;
}

CopyOutcome CopyThrough(const std::wstring& source, ReplacementFile& replacement,
                        const ContentCheck& check) {
  std::vector<BYTE> chunk(kCopyChunkBytes);
  const CopyOutcome written = WriteThrough(source, replacement, check, chunk);
  if (written != CopyOutcome::kCopied) return written;
  return replacement.Commit().Succeeded() ? CopyOutcome::kCopied : CopyOutcome::kNotCopied;
}

// Whether the destination can be written as before: absent, or open for writing. Checked
// first, so that a locked file costs no temporary copy of the payload.
bool DestinationWritable(const std::wstring& path) {
  FileHandle existing(CreateFileW(path.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return existing.Valid() || GetLastError() == ERROR_FILE_NOT_FOUND;
}

// A folder that is there already is no failure: a re-install copies over its own tree.
void TraceCreateDirectory(const std::wstring& folder, BOOL created, DWORD error) {
  if (!created && error == ERROR_ALREADY_EXISTS) {
    Trace(L"##### Directory exists = %ls\n", folder.c_str());
    return;
  }
  Trace(L"##### Create Directory = %ls\n", folder.c_str());
  if (!created) Trace(L"***** Create Directory FAIL! *****\n");
}

}  // namespace

void CreateDirectoryPath(const std::wstring& path) {
  for (size_t slash = path.find(L'\\'); slash != std::wstring::npos;
       slash = path.find(L'\\', slash + 1)) {
    CreateDirectoryW(ExtendedLengthPath(path.substr(0, slash + 1)).c_str(), nullptr);
  }
}

void DeleteTemporaryFile(const wchar_t* path) noexcept {
  SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path);
}

std::wstring AnnouncedTemporaryPath(const std::wstring& destination) {
  return FolderPart(destination) + TemporaryName();
}

ReplacementFile::ReplacementFile(const std::wstring& destination,
                                 const TemporaryObserver& beforeTemporary)
    : ReplacementFile(destination, std::wstring(), beforeTemporary) {}

ReplacementFile::ReplacementFile(const std::wstring& destination, const std::wstring& announced,
                                 const TemporaryObserver& beforeTemporary)
    : destination_(destination) {
  // Only a name that someone else holds is worth another try.
  const auto settled = [](const Result& made) {
    return made.Succeeded() || made.Error() != ERROR_FILE_EXISTS;
  };
  if (!announced.empty() && settled(CreateAt(announced))) return;
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    const std::wstring name = AnnouncedTemporaryPath(destination);
    if (beforeTemporary && !beforeTemporary(name)) return;
    if (settled(CreateAt(name))) return;
  }
}

Result ReplacementFile::CreateAt(const std::wstring& name) {
  temporary_ = ExtendedLengthPath(name);
  // DELETE, so that Commit can rename the file through this handle.
  file_.Reset(CreateFileW(temporary_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_) return Result::LastError();
  removal_.Reset(temporary_.c_str());
  Trace(L"##### Temporary file = %ls\n", name.c_str());
  return Result::Success();
}

Result ReplacementFile::Flush() {
  if (!Created() || !file_) return Result::Failure(ERROR_INVALID_HANDLE);
  if (!FlushFileBuffers(file_.Get())) return Result::LastError();
  flushed_ = true;
  return Result::Success();
}

Result ReplacementFile::Commit() {
  if (!Created()) return Result::Failure(ERROR_INVALID_HANDLE);
  const std::wstring destination = ExtendedLengthPath(destination_);
  if (file_) {
    // The rename may reach the disk before the data does; a power cut in between would leave
    // an empty file in the destination's place.
    if (!flushed_) {
      if (const Result flushed = Flush(); flushed.Failed()) return flushed;
    }
    // Through the handle that wrote it: no second open of the file by its name, which cost
    // more than the rename itself in a copy of many small files.
    if (const Result renamed = RenameOver(file_.Get(), destination); renamed.Failed()) {
      return renamed;
    }
    file_.Reset();
  } else if (!MoveFileExW(temporary_.c_str(), destination.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return Result::LastError();
  }
  removal_.Release();
  return Result::Success();
}

CopyOutcome CopyFileOverwrite(const std::wstring& source, const std::wstring& destination,
                              const TemporaryObserver& beforeTemporary) {
  return CopyFileChecked(source, destination, beforeTemporary, nullptr);
}

CopyOutcome CopyFileChecked(const std::wstring& source, const std::wstring& destination,
                            const TemporaryObserver& beforeTemporary, const ContentCheck& check) {
  ReplacementFile replacement(destination, beforeTemporary);
  if (!replacement.Created()) return CopyOutcome::kNotCopied;
  return CopyThrough(source, replacement, check);
}

Result CopyAside(const std::wstring& path, const std::wstring& asidePath) {
  const std::wstring part = ExtendedLengthPath(asidePath + kCopyAsidePartSuffix);
  // The part is made new, never opened where it is: a part left by a cut-off run goes first,
  // unless it is a link, which is neither followed nor deleted (under Wine deleting a link to a
  // file deletes that file).
  const auto exists = [] {
    return GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS;
  };
  BOOL copied = CopyFileW(ExtendedLengthPath(path).c_str(), part.c_str(), TRUE);
  if (!copied && exists()) {
    if (FindLinks(asidePath + kCopyAsidePartSuffix) != PathLinks::kNone) {
      return Result::Failure(ERROR_FILE_EXISTS);
    }
    DeleteTemporaryFile(part.c_str());
    copied = CopyFileW(ExtendedLengthPath(path).c_str(), part.c_str(), TRUE);
  }
  if (!copied) {
    const DWORD error = GetLastError();
    // A copy that failed after it made the part (a full disk) leaves none behind; a name that
    // someone took meanwhile is not ours to delete.
    if (!exists()) DeleteTemporaryFile(part.c_str());
    return Result::Failure(error);
  }
  if (!MoveFileExW(part.c_str(), ExtendedLengthPath(asidePath).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteTemporaryFile(part.c_str());
    return Result::Failure(error);
  }
  return Result::Success();
}

namespace {

// The files of a tree copy announced, written, flushed and renamed together: a batch costs the
// observer one write of its records to the disk, and the flushes of its files come one after
// the other, where each cost a wait of its own between the other work of its copy. Bounded, as
// every file of a batch stays open until its flush.
constexpr size_t kCopyBatchFiles = 64;

struct PendingCopy {
  std::wstring from;
  std::wstring to;
  std::wstring temporary;  // announced
  std::unique_ptr<ReplacementFile> file;
};

CopyOutcome CopyBatch(std::vector<PendingCopy>& batch, const std::wstring& folder,
                      const CopyObserver& before, const ContentCheck& check) {
  CopyOutcome result = CopyOutcome::kCopied;
  // Announced, every file before any is made; a file the observer leaves out is not copied.
  std::vector<PendingCopy> announced;
  for (PendingCopy& copy : batch) {
    if (before &&
        (!before(copy.to, CopyItem::kFile) || !before(copy.temporary, CopyItem::kTemporary))) {
      result = CopyOutcome::kNotCopied;
      continue;
    }
    announced.push_back(std::move(copy));
  }
  if (announced.empty()) return result;
  if (before && !before(folder, CopyItem::kBatch)) return CopyOutcome::kNotCopied;

  // A name taken since it was drawn (a file left by a cut-off run) is replaced by another, which
  // is announced on its own.
  const TemporaryObserver another =
      before ? TemporaryObserver([&before, &folder](const std::wstring& path) {
        return before(path, CopyItem::kTemporary) && before(folder, CopyItem::kBatch);
      })
             : TemporaryObserver();
  std::vector<BYTE> chunk(kCopyChunkBytes);
  for (PendingCopy& copy : announced) {
    copy.file = std::make_unique<ReplacementFile>(copy.to, copy.temporary, another);
    const CopyOutcome written = copy.file->Created()
                                    ? WriteThrough(copy.from, *copy.file, check, chunk)
                                    : CopyOutcome::kNotCopied;
    // The batch's temporary files go with it; what earlier batches copied stays.
    if (written == CopyOutcome::kContentRefused) return written;
    if (written != CopyOutcome::kCopied) {
      copy.file.reset();
      result = CopyOutcome::kNotCopied;
    }
  }
  // Every file's content is on the disk before any of them takes its name.
  for (PendingCopy& copy : announced) {
    if (copy.file && copy.file->Flush().Failed()) {
      copy.file.reset();
      result = CopyOutcome::kNotCopied;
    }
  }
  for (PendingCopy& copy : announced) {
    if (copy.file && copy.file->Commit().Failed()) result = CopyOutcome::kNotCopied;
  }
  return result;
}

}  // namespace

CopyOutcome CopyDirectory(const std::wstring& source, const std::wstring& destination,
                          const CopyObserver& before, const ContentCheck& check) {
  std::wstring sourceName;
  std::wstring destinationName;
  if (!LastName(source, sourceName) || !LastName(destination, destinationName)) {
    Trace(L"***** Copy %ls to %ls FAIL!: not a folder path *****\n", source.c_str(),
          destination.c_str());
    return CopyOutcome::kNotCopied;
  }

  std::wstring target =
      sourceName == destinationName ? destination : WithBackslash(destination) + sourceName;
  if (EndsWithBackslash(target)) target.pop_back();
  CopyOutcome result = CopyOutcome::kCopied;
  if (before && !before(target, CopyItem::kFolder)) return CopyOutcome::kNotCopied;
  const BOOL made = CreateDirectoryW(ExtendedLengthPath(target).c_str(), nullptr);
  const DWORD error = GetLastError();
  SetFileAttributesW(ExtendedLengthPath(target).c_str(), FILE_ATTRIBUTE_NORMAL);
  TraceCreateDirectory(target, made, error);

  const std::wstring sourceFolder = WithBackslash(source);
  std::vector<std::wstring> folders;
  std::vector<PendingCopy> batch;
  const auto copyBatch = [&] {
    const CopyOutcome copied = CopyBatch(batch, target, before, check);
    batch.clear();
    if (copied != CopyOutcome::kCopied) result = CopyOutcome::kNotCopied;
    return copied != CopyOutcome::kContentRefused;
  };
  WIN32_FIND_DATAW entry{};
  FindHandle listing(FindFirstFileW(ExtendedLengthPath(sourceFolder + L"*").c_str(), &entry));
  if (!listing) return result;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      folders.push_back(name);
      continue;
    }
    const std::wstring to = target + L'\\' + name;
    batch.push_back(PendingCopy{sourceFolder + name, to, AnnouncedTemporaryPath(to), nullptr});
    if (batch.size() == kCopyBatchFiles && !copyBatch()) return CopyOutcome::kContentRefused;
  } while (FindNextFileW(listing.Get(), &entry));
  listing.Reset();
  if (!batch.empty() && !copyBatch()) return CopyOutcome::kContentRefused;
  for (const std::wstring& name : folders) {
    // The names agree, so the call copies into the folder, which it makes (and traces) itself.
    const CopyOutcome copied =
        CopyDirectory(sourceFolder + name, target + L'\\' + name, before, check);
    if (copied == CopyOutcome::kContentRefused) return copied;
    if (copied != CopyOutcome::kCopied) result = CopyOutcome::kNotCopied;
  }
  return result;
}

Written WriteBufferToFile(const std::wstring& path, const void* bytes, size_t size,
                          const TemporaryObserver& beforeTemporary) {
  return WriteContentToFile(
      path,
      [bytes, size](const ContentWriter& write) {
        return write(bytes, size) ? Handed::kAll : Handed::kRefused;
      },
      beforeTemporary);
}

Written WriteContentToFile(const std::wstring& path, const ContentSource& source,
                           const TemporaryObserver& beforeTemporary) {
  if (!DestinationWritable(ExtendedLengthPath(path))) return WriteFailed(Written::kNotOpened, path);
  ReplacementFile file(path, beforeTemporary);
  if (!file.Created()) return WriteFailed(Written::kNotOpened, path);
  bool written = true;
  const Handed handed = source([&file, &written](const void* bytes, size_t size) {
    written = written && WriteAll(file.Handle(), static_cast<const BYTE*>(bytes), size);
    return written;
  });
  if (!written) return WriteFailed(Written::kShortWrite, path);
  if (handed != Handed::kAll) return Written::kRefusedBySource;
  if (const Result committed = file.Commit(); committed.Failed()) {
    SetLastError(committed.Error());
    return WriteFailed(Written::kNotReplaced, path);
  }
  return Written::kWritten;
}

namespace {

// The path of the object an open handle is on, as GetFinalPathNameByHandleW gives it, without the
// "\\?\" prefix; empty when it cannot tell.
std::wstring HandlePath(HANDLE handle) {
  std::vector<wchar_t> buffer(32768);
  const DWORD length =
      GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= buffer.size()) return std::wstring();
  std::wstring path(buffer.data(), length);
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\" + path.substr(7);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}

// The folder that holds `path`, opened as a folder with its links followed: where the log's name
// must lie.
std::wstring ResolvedFolder(const std::wstring& path) {
  const std::wstring folder = FolderPart(path);
  if (folder.empty()) return std::wstring();
  FileHandle handle(CreateFileW(ExtendedLengthPath(folder).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return std::wstring();
  std::wstring resolved = HandlePath(handle.Get());
  if (!resolved.empty() && resolved.back() != L'\\') resolved += L'\\';
  return resolved;
}

}  // namespace

FileHandle OpenLogFile(const std::wstring& givenPath, std::wstring& refusal) {
  // A relative name is relative to the current folder; the checks need the folder it lies in.
  std::wstring path = givenPath;
  if (const DWORD needed = GetFullPathNameW(givenPath.c_str(), 0, nullptr, nullptr); needed > 0) {
    path.resize(needed);
    const DWORD length = GetFullPathNameW(givenPath.c_str(), needed, path.data(), nullptr);
    path.resize(length < needed ? length : 0);
  }
  if (path.empty()) path = givenPath;
  const std::wstring full = ExtendedLengthPath(path);
  const DWORD access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES;
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  // An existing file is opened as it is; a missing one is made new, which a dangling link in its
  // place refuses (a name that exists), instead of creating the file it points at.
  FileHandle file(CreateFileW(full.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr));
  if (!file && GetLastError() == ERROR_FILE_NOT_FOUND) {
    file.Reset(CreateFileW(full.c_str(), access, share, nullptr, CREATE_NEW, flags, nullptr));
  }
  if (!file) {
    refusal = path + L": the log cannot be opened (error " + DecimalText(GetLastError()) + L").";
    return FileHandle();
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
  const std::wstring folder = ResolvedFolder(path);
  if (!GetFileInformationByHandle(file.Get(), &info)) {
    refusal = path + L": the log cannot be checked (error " + DecimalText(GetLastError()) + L").";
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    refusal = path +
              L": the name is a link (a symbolic link, junction or mount point); the log "
              L"is not written through it.";
  } else if (info.nNumberOfLinks != 1) {
    refusal = path +
              L": the file has more than one name (a hard link); the log is not written "
              L"to it.";
  } else if (folder.empty() || !SamePath(HandlePath(file.Get()), folder + name)) {
    refusal = path +
              L": the name leads to another file (a link); the log is not written through "
              L"it.";
  } else {
    return file;
  }
  return FileHandle();
}

Result MakeProtectedFolder(const std::wstring& folder) {
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    const Result failed = Result::LastError();
    Trace(L"***** Create Directory %ls FAIL!, %lu *****\n", folder.c_str(), failed.Error());
    return failed;
  }
  if (FindLinks(folder) != PathLinks::kNone) {
    Trace(L"***** %ls is a link: not used *****\n", folder.c_str());
    return Result::Failure(ERROR_CANT_ACCESS_FILE);
  }
  // Owner Administrators; the list not inherited from above, inherited by what is made inside.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)", SDDL_REVISION_1,
          &descriptor, nullptr)) {
    const Result failed = Result::LastError();
    Trace(L"***** Access list FAIL!, %lu *****\n", failed.Error());
    return failed;
  }
  const LocalMemory owned(descriptor);
  PSID owner = nullptr;
  PACL access = nullptr;
  BOOL defaulted = FALSE;
  BOOL present = FALSE;
  GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
  GetSecurityDescriptorDacl(descriptor, &present, &access, &defaulted);
  std::wstring name = folder;
  const DWORD set = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                              PROTECTED_DACL_SECURITY_INFORMATION,
                                          owner, nullptr, access, nullptr);
  if (set != ERROR_SUCCESS) {
    Trace(L"***** Protect %ls FAIL!, %lu *****\n", folder.c_str(), set);
    return Result::Failure(set);
  }
  return Result::Success();
}
