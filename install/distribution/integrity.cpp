/*
 * Holds the setup to what was recorded at its build and at its sealing: payload resources to a
 * text record, the program file to the seal block behind its image, and the files beside it to the
 * list in that seal. The record is parsed first and decides which of these checks run. The seal
 * has to match its digest before its list is used, and that list comes back in the findings in the
 * form SealedContent and UnsealedFiles take. Failures are gathered as sentences instead of being
 * thrown, so one run can report several. Sorted names and the searches in them share one order,
 * NameBefore, and have to keep doing so.
 */
#include "install/distribution/integrity.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/decimal.h"
#include "base/hex.h"
#include "base/log_file.h"
#include "install/distribution/seal_format.h"
#include "resources/resource_ids.h"
#include "system/paths.h"
#include "system/resources.h"

namespace install {

namespace {

// The first line has to equal this text exactly, so a record with any other header counts as
// unreadable.
constexpr const char* kRecordHeader = "NVQ73xx integrity record 2";
// A seal of this size would list far more files than any distribution holds.
constexpr uint64_t kLargestSealBytes = 64 << 20;
// Deeper than any distribution; a folder link that leads back into its own tree ends here.
constexpr int kDeepestFolder = 32;

// The length is compared before decoding, so Decode gets exactly two digits for each byte of
// `digest`, its target.
bool HexDigest(const std::string& digits, Sha256Digest& digest) {
  return digits.size() == digest.size() * 2 && hex::Decode(digits, 0, digits.size(), digest.data());
}

// "payload <TYPE> <id> <64 hex digits: the file> <64 hex digits: as stored> <what it is>"
bool ParsePayloadLine(const std::string& line, RecordedPayload& payload) {
  // Each search starts behind the space before it, and a missing space is carried along as npos,
  // so the one test of storedEnd catches any missing field. In "DRIVER 103 <64 digits> <64 digits>
  // the x64 filter driver" the spaces are at 6, 10, 75 and 140; what follows the last may itself
  // contain spaces.
  const size_t typeEnd = line.find(' ');
  const size_t idEnd = typeEnd == std::string::npos ? typeEnd : line.find(' ', typeEnd + 1);
  const size_t hexEnd = idEnd == std::string::npos ? idEnd : line.find(' ', idEnd + 1);
  const size_t storedEnd = hexEnd == std::string::npos ? hexEnd : line.find(' ', hexEnd + 1);
  if (storedEnd == std::string::npos || typeEnd == 0) return false;
  const std::string type = line.substr(0, typeEnd);
  const std::string id = line.substr(typeEnd + 1, idEnd - typeEnd - 1);
  // The order matters: std::stoul throws on empty text, so it runs only on one to five digits.
  // Five digits reach 99999, hence the last test: 65535 passes, 65536 does not, and the cast to
  // WORD below loses nothing.
  if (id.empty() || id.size() > 5 ||
      !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      std::stoul(id) > 0xFFFF) {
    return false;
  }
  // `payload` is filled in before the digests are known to be good, so its contents count only
  // when this returns true.
  payload.type = WideFromUtf8(type);
  payload.id = static_cast<WORD>(std::stoul(id));
  payload.what = WideFromUtf8(line.substr(storedEnd + 1));
  return !payload.type.empty() &&
         HexDigest(line.substr(idEnd + 1, hexEnd - idEnd - 1), payload.digest) &&
         HexDigest(line.substr(hexEnd + 1, storedEnd - hexEnd - 1), payload.stored);
}

// Ordinal comparison that ignores case (the TRUE). Names that differ only in case are neither
// before the other, so sorting puts them side by side and the searches treat them as equal.
bool NameBefore(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
}

// Offsets and ids as text; a PE file stays below 4 GB.
std::wstring Number(uint64_t value) { return DecimalText(value); }

// ---- the setup's own file and its seal ----

std::wstring CutShort(const std::wstring& program, uint64_t fileEnd, const wchar_t* part,
                      uint64_t partEnd) {
  return program + L": the file is cut short: it ends at byte " + Number(fileEnd) + L", inside " +
         part + L", which ends at byte " + Number(partEnd) + L".";
}

// The seal at the end of the program file, its digest checked; false (with the problem) when
// there is none to go by.
bool ReadSeal(const std::wstring& program, Sha256& sha, seal::Seal& found,
              std::vector<std::wstring>& problems) {
  // Writing is not shared: the open fails while another handle can write to the file, and none can
  // be opened for writing until this one closes. The headers, the seal and the digest are
  // therefore all taken from the same bytes.
  FileHandle file(CreateFileW(ExtendedLengthPath(program).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                              nullptr));
  LARGE_INTEGER length{};
  if (!file || !GetFileSizeEx(file.Get(), &length)) {
    problems.push_back(program + L": the setup cannot read its own file to check its seal.");
    return false;
  }
  const uint64_t size = static_cast<uint64_t>(length.QuadPart);
  // Sized to the file when that is shorter than kHeaderBytes, so a 1000-byte file is read whole
  // and then refused for its headers, not for a short read.
  std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(size, seal::kHeaderBytes)));
  DWORD read = 0;
  seal::ImageLayout layout;
  if (!ReadFile(file.Get(), head.data(), static_cast<DWORD>(head.size()), &read, nullptr) ||
      read != head.size()) {
    problems.push_back(program + L": the setup cannot read its own file to check its seal.");
    return false;
  }
  if (const std::string why = seal::ReadImageLayout(head.data(), head.size(), layout);
      !why.empty()) {
    problems.push_back(program + L": the file's headers cannot be read (" + WideFromUtf8(why) +
                       L").");
    return false;
  }
  // Comes before any use of the tail: with no signature, `end - layout.imageEnd` below would wrap
  // around if the file ended inside the image.
  if (size < layout.imageEnd) {
    problems.push_back(CutShort(program, size, L"the program", layout.imageEnd));
    return false;
  }
  // The seal has to lie between the image and `end`, which is the start of the certificate table
  // when there is one. With the image ending at 500000 and a table of 8000 bytes at 500160, the
  // file must reach 508160 and the tail is the 160 bytes between.
  uint64_t end = size;
  if (layout.certificatesOffset != 0) {
    const uint64_t signatureEnd = layout.certificatesOffset + layout.certificatesSize;
    if (signatureEnd > size) {
      problems.push_back(CutShort(program, size, L"its signature", signatureEnd));
      return false;
    }
    // A table that starts before the image's end would make the tail size below wrap around to a
    // huge number.
    if (layout.certificatesOffset < layout.imageEnd) {
      problems.push_back(program + L": its signature lies inside the program.");
      return false;
    }
    end = layout.certificatesOffset;
  }

  const uint64_t tailSize = end - layout.imageEnd;
  // Bounds the allocation below, and keeps the size within the DWORD that ReadFile takes.
  if (tailSize > kLargestSealBytes) {
    problems.push_back(program + L": its seal is damaged.");
    return false;
  }
  std::vector<uint8_t> tail(static_cast<size_t>(tailSize));
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(layout.imageEnd);
  if (!SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN) ||
      !ReadFile(file.Get(), tail.data(), static_cast<DWORD>(tail.size()), &read, nullptr) ||
      read != tail.size()) {
    problems.push_back(program + L": the setup cannot read its own file to check its seal.");
    return false;
  }
  size_t blockLength = 0;
  switch (seal::DecodeBlock(tail.data(), tail.size(), found, blockLength)) {
    case seal::BlockState::kSealed: break;
    case seal::BlockState::kAbsent:
      problems.push_back(program +
                         L": the file carries no seal: it was cut short where its seal "
                         L"begins, or the distribution was never sealed (setup-seal).");
      return false;
    case seal::BlockState::kCutShort:
      problems.push_back(CutShort(program, end, L"its seal", layout.imageEnd + blockLength));
      return false;
    case seal::BlockState::kDamaged:
      problems.push_back(program + L": its seal is damaged.");
      return false;
  }

  // The pieces go in as the image's ranges first, then the block's; another order would give
  // another digest. The first failure clears `digested`, after which nothing more is added and
  // Finish is not called.
  Sha256Digest digest{};
  bool digested = sha.Start().Succeeded();
  for (const seal::Range& range : seal::ImageRanges(layout)) {
    digested =
        digested && AddFileBytes(sha, file.Get(), range.offset, range.size) == FileDigest::kDone;
  }
  // These ranges count from the start of the block, which is the start of `tail`; those of the
  // image are offsets into the file.
  for (const seal::Range& range : seal::BlockRanges(blockLength)) {
    digested = digested &&
               sha.Add(tail.data() + range.offset, static_cast<size_t>(range.size)).Succeeded();
  }
  if (!digested || sha.Finish(digest).Failed()) {
    problems.push_back(program + L": the setup cannot read its own file to check its seal.");
    return false;
  }
  if (!std::equal(digest.begin(), digest.end(), found.digest.begin())) {
    problems.push_back(program + L": the file has changed since the distribution was sealed.");
    return false;
  }
  return true;
}

}  // namespace

// All or nothing: one line that is neither blank nor understood discards the whole record,
// payloads already read included. Both the seal line and the payloads line must occur, in any
// order among the payload lines; if one is repeated, the last counts.
IntegrityRecord ParseIntegrityRecord(const std::string& text) {
  IntegrityRecord record;
  std::vector<std::string> lines;
  // A newline at the very end adds no empty line, and a last line without one is still taken:
  // `end` becomes the text's size and `start` passes it. Dropping the '\r' lets a record with
  // Windows line ends match the exact comparisons below.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  if (lines.empty() || lines.front() != kRecordHeader) return record;
  bool sealSaid = false;
  bool payloadsSaid = false;
  for (size_t index = 1; index < lines.size(); ++index) {
    const std::string& line = lines[index];
    RecordedPayload payload;
    if (line == "seal required" || line == "seal not required") {
      record.sealRequired = line == "seal required";
      sealSaid = true;
    } else if (line == "payloads checked" || line == "payloads not checked") {
      record.payloadsChecked = line == "payloads checked";
      payloadsSaid = true;
    } else if (line.compare(0, 8, "payload ") == 0 && ParsePayloadLine(line.substr(8), payload)) {
      record.payloads.push_back(std::move(payload));
    } else if (!line.empty()) {
      return IntegrityRecord{};
    }
  }
  record.readable = sealSaid && payloadsSaid;
  return record;
}

// A missing resource gives the default record, whose `readable` is false, so CheckIntegrity
// reports it like a damaged one. The text is built from the resource's size and needs no
// terminating zero.
IntegrityRecord ReadIntegrityRecord() {
  DWORD size = 0;
  const void* bytes = LoadPayloadResource(kIntegrityResourceId, kIntegrityResourceType, &size);
  if (bytes == nullptr) return IntegrityRecord{};
  return ParseIntegrityRecord(std::string(static_cast<const char*>(bytes), size));
}

namespace {

std::wstring Damaged(const RecordedPayload& payload) {
  return L"the payload " + payload.type + L" " + Number(payload.id) + L" (" + payload.what +
         L") is damaged: its SHA-256 is not the one recorded when the setup was built.";
}

}  // namespace

// The pointer returned leads into the caller's record, which has to outlive this object. `problem`
// is written only when nothing matches; UnpackedProblem relies on that.
const RecordedPayload* PayloadCheck::Recorded(const std::wstring& type, WORD id,
                                              std::wstring& problem) const {
  for (const RecordedPayload& payload : record_.payloads) {
    if (payload.id == id && SamePath(payload.type, type)) return &payload;
  }
  problem = L"the payload " + type + L" " + Number(id) + L" has no SHA-256 recorded in the setup.";
  return nullptr;
}

// Compares with `stored`, the digest of the resource as carried, while UnpackedProblem compares
// with `digest`, that of the unpacked file. The check is waived only by a record that could be
// read: an unreadable one lists no payloads, so the lookup ends in a problem.
std::wstring PayloadCheck::Problem(const std::wstring& type, WORD id, const void* bytes,
                                   size_t size) {
  if (record_.readable && !record_.payloadsChecked) return std::wstring();
  std::wstring problem;
  const RecordedPayload* recorded = Recorded(type, id, problem);
  if (recorded == nullptr) return problem;
  Sha256Digest digest{};
  if (sha_.Of(bytes, size, digest).Failed()) {
    return L"the payload " + recorded->type + L" " + Number(id) + L" (" + recorded->what +
           L") cannot be checked: the system's SHA-256 is not available.";
  }
  return digest == recorded->stored ? std::wstring() : Damaged(*recorded);
}

std::wstring PayloadCheck::UnpackedProblem(const std::wstring& type, WORD id,
                                           const Sha256Digest& digest) {
  if (record_.readable && !record_.payloadsChecked) return std::wstring();
  std::wstring problem;
  const RecordedPayload* recorded = Recorded(type, id, problem);
  // On a match `problem` is still empty, which is the answer for an intact file.
  if (recorded == nullptr || digest == recorded->digest) return problem;
  return Damaged(*recorded);
}

// ---- the checks ----

namespace {

// Made for a single Run, which moves the findings out. It keeps references to the path and the
// record, so both must live until Run returns.
class Checks {
 public:
  Checks(const std::wstring& programPath, const IntegrityRecord& record)
      : programPath_(programPath), record_(record) {}

  IntegrityFindings Run();

 private:
  void CheckPayloads();
  void CheckSealedFiles(const seal::Seal& found, Sha256& sha);

  const std::wstring& programPath_;
  const IntegrityRecord& record_;
  IntegrityFindings findings_;
};

IntegrityFindings Checks::Run() {
  // Without a readable record it is unknown which payloads to expect or whether a seal is
  // required, so this is the one problem that ends the checks early.
  if (!record_.readable) {
    findings_.problems.push_back(programPath_ +
                                 L": the setup's record of its payloads and its seal is missing "
                                 L"or damaged.");
    return std::move(findings_);
  }
  CheckPayloads();
  // Payload problems do not prevent this step. When no seal is required none is looked for, and
  // sealRead stays false.
  if (record_.sealRequired) {
    Sha256 sha;
    seal::Seal found;
    if (ReadSeal(programPath_, sha, found, findings_.problems)) CheckSealedFiles(found, sha);
  }
  return std::move(findings_);
}

// A payload that is absent is reported even when the record says payloads are not checked, because
// the null test comes before Problem gets to waive anything.
void Checks::CheckPayloads() {
  PayloadCheck check(record_);
  for (const RecordedPayload& payload : record_.payloads) {
    DWORD size = 0;
    const void* bytes = LoadPayloadResource(payload.id, payload.type, &size);
    const std::wstring problem = bytes == nullptr
                                     ? L"the payload " + payload.type + L" " + Number(payload.id) +
                                           L" (" + payload.what + L") is missing."
                                     : check.Problem(payload.type, payload.id, bytes, size);
    if (!problem.empty()) findings_.problems.push_back(programPath_ + L": " + problem);
  }
}

// Works in two passes: the list is converted completely before sealRead is set, and only then are
// files hashed. A file that fails does not stop the others from being checked.
void Checks::CheckSealedFiles(const seal::Seal& found, Sha256& sha) {
  const std::wstring folder = programPath_.substr(0, programPath_.find_last_of(L'\\') + 1);
  for (const seal::FileEntry& entry : found.files) {
    const std::wstring relative = WideFromUtf8(entry.path);
    // DecodeBlock accepts no empty path, so an empty one here means that the conversion from UTF-8
    // failed.
    if (relative.empty()) {
      findings_.problems.push_back(programPath_ + L": its seal is damaged.");
      return;
    }
    findings_.sealedFiles.push_back(SealedFile{relative, entry.size, entry.digest});
  }
  findings_.sealRead = true;

  for (size_t index = 0; index < found.files.size(); ++index) {
    const std::wstring path = folder + findings_.sealedFiles[index].path;
    uint64_t size = 0;
    Sha256Digest digest{};
    switch (DigestFile(sha, path, size, digest)) {
      case FileDigest::kDone:
        if (size != found.files[index].size ||
            !std::equal(digest.begin(), digest.end(), found.files[index].digest.begin())) {
          findings_.problems.push_back(
              path + L": the file has changed since the distribution was sealed.");
        }
        break;
      case FileDigest::kNotOpened:
        // The failed open does not say why, so a second look at the path tells a missing file from
        // one that is there but cannot be opened.
        findings_.problems.push_back(
            path + (PathExists(path) ? std::wstring(L": the file cannot be read.")
                                     : std::wstring(L": the file is missing; the distribution was "
                                                    L"sealed with it.")));
        break;
      default: findings_.problems.push_back(path + L": the file cannot be read."); break;
    }
  }
}

}  // namespace

IntegrityFindings CheckIntegrity(const std::wstring& programPath, const IntegrityRecord& record) {
  return Checks(programPath, record).Run();
}

// Sets sealed_ even for an empty list, and then every source is reported as added. Only the
// default constructor gives an object that lets everything pass.
SealedContent::SealedContent(std::wstring folder, std::vector<SealedFile> files)
    : folder_(std::move(folder)), files_(std::move(files)), sealed_(true) {
  std::sort(files_.begin(), files_.end(),
            [](const SealedFile& a, const SealedFile& b) { return NameBefore(a.path, b.path); });
}

std::wstring SealedContent::Problem(const std::wstring& source, uint64_t size,
                                    const Sha256Digest& digest) const {
  if (!sealed_) return std::wstring();
  if (PathStartsWith(source, folder_)) {
    const std::wstring relative = source.substr(folder_.size());
    const auto file = std::lower_bound(files_.begin(), files_.end(), relative,
                                       [](const SealedFile& a, const std::wstring& b) {
                                         return NameBefore(a.path, b);
                                       });
    // lower_bound gives the first name not before the one sought, which may be another: looking
    // for b.txt among a.txt and c.txt stops at c.txt.
    if (file != files_.end() && SamePath(file->path, relative)) {
      if (file->size == size && file->digest == digest) return std::wstring();
      return source + L": the file has changed since the distribution was sealed.";
    }
  }
  return source + L": the file was added after the distribution was sealed.";
}

// ---- files added after the seal ----

namespace {

// The files below `relative` (empty, or ending in a backslash) of `root`, as relative paths.
void ListFiles(const std::wstring& root, const std::wstring& relative, int depth,
               std::vector<std::wstring>& files) {
  if (depth > kDeepestFolder) return;
  WIN32_FIND_DATAW found{};
  FindHandle search(FindFirstFileW(ExtendedLengthPath(root + relative + L"*").c_str(), &found));
  // A folder that does not exist adds no files and is no problem here.
  if (!search) return;
  do {
    const std::wstring name = found.cFileName;
    // Following these two entries would list the same folder again or climb out of it.
    if (name == L"." || name == L"..") continue;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      ListFiles(root, relative + name + L"\\", depth + 1, files);
    } else {
      files.push_back(relative + name);
    }
  } while (FindNextFileW(search.Get(), &found));
}

}  // namespace

std::vector<std::wstring> UnsealedFiles(const std::wstring& sourceFolder,
                                        const std::wstring& programPath, const CopiedPlaces& places,
                                        const std::vector<SealedFile>& sealedFiles) {
  std::vector<std::wstring> present;
  for (const std::wstring& folder : places.folders) {
    // An empty name stays empty, since a lone backslash would break the form ListFiles expects for
    // the folder itself.
    ListFiles(sourceFolder, folder.empty() ? folder : folder + L"\\", 0, present);
  }
  for (const std::wstring& file : places.files) {
    const DWORD attributes = GetFileAttributesW(ExtendedLengthPath(sourceFolder + file).c_str());
    // An empty name would ask about the folder itself. A file that is absent is passed over, since
    // this function looks only for files that are there and should not be.
    if (!file.empty() && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      present.push_back(file);
    }
  }
  // Places may overlap, such as a folder and one inside it. std::unique drops only neighbours, so
  // the sort has to come first for each file to be reported once.
  std::sort(present.begin(), present.end(), NameBefore);
  present.erase(std::unique(present.begin(), present.end(), SamePath), present.end());

  std::vector<std::wstring> sealed;
  for (const SealedFile& file : sealedFiles) sealed.push_back(file.path);
  // The list comes in the seal's own order, but binary_search needs it sorted by the comparison it
  // is given.
  std::sort(sealed.begin(), sealed.end(), NameBefore);
  // A bare file name, so it exempts the program directly in the source folder but not a file of
  // the same name in a subfolder. ReadSeal holds the program to the seal's own digest instead.
  const std::wstring program = programPath.substr(programPath.find_last_of(L'\\') + 1);
  std::vector<std::wstring> problems;
  for (const std::wstring& file : present) {
    if (SamePath(file, program) ||
        std::binary_search(sealed.begin(), sealed.end(), file, NameBefore)) {
      continue;
    }
    problems.push_back(sourceFolder + file +
                       L": the file was added after the distribution was sealed.");
  }
  return problems;
}

}  // namespace install
