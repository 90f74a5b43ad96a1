/*
 * Finds where a PE image ends, says which bytes the seal's digest covers, and writes and reads the
 * seal block that follows the image. It works on bytes in memory; opening files and hashing are
 * left to the caller. A caller takes the layout from the headers, decodes or encodes the block,
 * and hashes ImageRanges and then BlockRanges. EncodeBlock and DecodeBlock have to agree on every
 * offset and field width, and a change to either range function changes the digest of every seal.
 */
#include "install/distribution/seal_format.h"

#include <algorithm>
#include <cstring>

namespace seal {

namespace {

constexpr char kMagic[] = {'N', 'V', 'Q', 'S', 'E', 'A', 'L', '1'};
constexpr size_t kMagicBytes = sizeof(kMagic);
constexpr size_t kLengthOffset = 8;
constexpr size_t kCountOffset = 12;
constexpr size_t kDigestOffset = 16;
constexpr size_t kHeaderEnd = kDigestOffset + kDigestBytes;  // 48
constexpr size_t kBlockAlignment = 8;  // the certificate table that may follow starts at 8
// The length field, a path of one character, the size and the digest: 43 bytes.
constexpr size_t kSmallestEntry = 2 + 1 + 8 + kDigestBytes;

// PE layout: the offsets of the PE/COFF image format.
constexpr size_t kDosHeaderBytes = 64;
constexpr size_t kPeOffsetField = 0x3C;
constexpr size_t kCoffHeaderBytes = 20;
constexpr size_t kSectionHeaderBytes = 40;
constexpr size_t kMostSections = 96;  // what the loader accepts
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr size_t kSizeOfHeadersField = 60;
constexpr size_t kChecksumField = 64;
constexpr size_t kCertificateEntryIndex = 4;
constexpr size_t kDirectoryEntryBytes = 8;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The casts come before the shifts because a uint8_t is promoted to int, where a high byte shifted
// by 24 could reach the sign bit. Reading single bytes also works at any alignment and byte order.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint64_t Le64(const uint8_t* p) {
  return static_cast<uint64_t>(Le32(p)) | static_cast<uint64_t>(Le32(p + 4)) << 32;
}

// Keeps only the low `bytes` bytes: 0x0102 in two bytes is appended as 02 01. A path's length
// therefore has to fit 16 bits, as IsSealablePath demands.
void PutLe(std::vector<uint8_t>& out, uint64_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutLeAt(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// Every offset is compared with `size` before anything is read there, and `layout` is written only
// once all checks have passed. The sums are 64-bit, so a header offset near 4 GB cannot wrap
// around and pass.
std::string ReadImageLayout(const uint8_t* bytes, size_t size, ImageLayout& layout) {
  if (size < kDosHeaderBytes || bytes[0] != 'M' || bytes[1] != 'Z') return "no DOS header";
  const uint64_t pe = Le32(bytes + kPeOffsetField);
  if (pe + 4 + kCoffHeaderBytes > size) return "its PE header lies past the headers read";
  if (std::memcmp(bytes + pe, "PE\0\0", 4) != 0) return "no PE signature";
  const uint64_t coff = pe + 4;
  const size_t sections = Le16(bytes + coff + 2);
  const size_t optionalSize = Le16(bytes + coff + 16);
  const uint64_t optional = coff + kCoffHeaderBytes;
  const uint64_t sectionTable = optional + optionalSize;
  if (sections == 0 || sections > kMostSections) return "no plausible number of sections";
  if (sectionTable + sections * kSectionHeaderBytes > size) {
    return "its section table lies past the headers read";
  }

  uint64_t directoryCountField = 0;
  uint64_t directories = 0;
  // The two forms differ by 16 bytes at the directories, which puts the certificate entry at 128
  // or 144 in the optional header. SizeOfHeaders and CheckSum are at the same place in both.
  switch (Le16(bytes + optional)) {
    case kPe32Magic:
      directoryCountField = optional + 92;
      directories = optional + 96;
      break;
    case kPe32PlusMagic:
      directoryCountField = optional + 108;
      directories = optional + 112;
      break;
    default: return "an optional header of unknown form";
  }
  const uint64_t certificateEntry = directories + kCertificateEntryIndex * kDirectoryEntryBytes;
  // The entry has index 4, so the header must count at least 5 directories, and the entry must end
  // before the section table.
  if (certificateEntry + kDirectoryEntryBytes > sectionTable ||
      Le32(bytes + directoryCountField) <= kCertificateEntryIndex) {
    return "no certificate-table entry";
  }

  layout.checksumOffset = optional + kChecksumField;
  layout.certificateEntryOffset = certificateEntry;
  layout.certificatesOffset = Le32(bytes + certificateEntry);
  layout.certificatesSize = Le32(bytes + certificateEntry + 4);
  // Starts from the size of the headers and takes the furthest section end, as sections need not
  // be in file order. A section without raw data is skipped, since its offset marks no bytes in
  // the file.
  layout.imageEnd = Le32(bytes + optional + kSizeOfHeadersField);
  for (size_t index = 0; index < sections; ++index) {
    const uint8_t* section = bytes + sectionTable + index * kSectionHeaderBytes;
    const uint64_t rawSize = Le32(section + 16);
    const uint64_t rawOffset = Le32(section + 20);
    if (rawSize != 0) layout.imageEnd = std::max(layout.imageEnd, rawOffset + rawSize);
  }
  return std::string();
}

// Needs the checksum, the certificate entry and the image's end in that order, or the subtractions
// wrap. With the checksum at 216 and the entry at 296, the ranges are 0 to 216, 220 to 296, and
// 304 to the image's end.
std::vector<Range> ImageRanges(const ImageLayout& layout) {
  const uint64_t afterChecksum = layout.checksumOffset + 4;
  const uint64_t afterEntry = layout.certificateEntryOffset + kDirectoryEntryBytes;
  return {{0, layout.checksumOffset},
          {afterChecksum, layout.certificateEntryOffset - afterChecksum},
          {afterEntry, layout.imageEnd - afterEntry}};
}

std::vector<uint8_t> EncodeBlock(const Seal& seal) {
  std::vector<uint8_t> block(kMagic, kMagic + kMagicBytes);
  PutLe(block, 0, 4);  // the length, once known
  PutLe(block, seal.files.size(), 4);
  block.insert(block.end(), seal.digest.begin(), seal.digest.end());
  for (const FileEntry& file : seal.files) {
    PutLe(block, file.path.size(), 2);
    block.insert(block.end(), file.path.begin(), file.path.end());
    PutLe(block, file.size, 8);
    block.insert(block.end(), file.digest.begin(), file.digest.end());
  }
  // Rounds up to a multiple of 8: one file with a 9-character path takes 48 + 2 + 9 + 8 + 32 = 99
  // bytes, padded to 104. The length is filled in afterwards because it includes the padding.
  block.resize((block.size() + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment, 0);
  PutLeAt(block, kLengthOffset, static_cast<uint32_t>(block.size()));
  return block;
}

// Leaves out bytes 16 to 47, the digest itself, which cannot cover its own value. `blockLength`
// must be at least 48; a block of 104 gives ranges of 16 and 56 bytes.
std::vector<Range> BlockRanges(size_t blockLength) {
  return {{0, kDigestOffset}, {kHeaderEnd, blockLength - kHeaderEnd}};
}

// `seal` is assigned only when the result is kSealed; otherwise the caller's value stays as it
// was.
BlockState DecodeBlock(const uint8_t* bytes, size_t size, Seal& seal, size_t& blockLength) {
  blockLength = 0;
  if (size == 0) return BlockState::kAbsent;
  // Compares no more bytes than there are, so a tail of just "NVQ" counts as a block cut short,
  // not as damage.
  if (std::memcmp(bytes, kMagic, std::min(size, kMagicBytes)) != 0) return BlockState::kDamaged;
  if (size < kHeaderEnd) return BlockState::kCutShort;
  const size_t length = Le32(bytes + kLengthOffset);
  const size_t count = Le32(bytes + kCountOffset);
  if (length < kHeaderEnd || length % kBlockAlignment != 0) return BlockState::kDamaged;
  blockLength = length;
  if (length > size) return BlockState::kCutShort;

  Seal read;
  std::copy(bytes + kDigestOffset, bytes + kHeaderEnd, read.digest.begin());
  // The count is whatever the block claims, so the reservation is capped by how many entries could
  // fit: at most 104 / 43 = 2 for a block of 104 bytes.
  read.files.reserve(std::min(count, length / kSmallestEntry));
  size_t at = kHeaderEnd;
  for (size_t index = 0; index < count; ++index) {
    if (at + 2 > length) return BlockState::kDamaged;
    const size_t pathLength = Le16(bytes + at);
    at += 2;
    if (at + pathLength + 8 + kDigestBytes > length) return BlockState::kDamaged;
    FileEntry file;
    file.path.assign(reinterpret_cast<const char*>(bytes + at), pathLength);
    at += pathLength;
    file.size = Le64(bytes + at);
    at += 8;
    std::copy(bytes + at, bytes + at + kDigestBytes, file.digest.begin());
    at += kDigestBytes;
    // Readers join these paths to the setup's folder, so one with ".." or a drive has to be
    // refused before it gets into the list.
    if (!IsSealablePath(file.path)) return BlockState::kDamaged;
    read.files.push_back(std::move(file));
  }
  // Only the padding may follow the last entry.
  if (length - at >= kBlockAlignment ||
      std::any_of(bytes + at, bytes + length, [](uint8_t byte) { return byte != 0; })) {
    return BlockState::kDamaged;
  }
  seal = std::move(read);
  return BlockState::kSealed;
}

bool IsSealablePath(const std::string& path) {
  if (path.empty() || path.size() > UINT16_MAX) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find('\\', start);
    const std::string part = path.substr(start, end == std::string::npos ? end : end - start);
    // An empty part also catches a leading, trailing or doubled backslash, so the path can be
    // neither rooted nor a folder.
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      // The cast keeps UTF-8 bytes above 0x7F from counting as negative, and so as control
      // characters, where char is signed.
      if (static_cast<unsigned char>(c) < 0x20 || std::strchr("/:*?\"<>|", c) != nullptr) {
        return false;
      }
    }
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

uint32_t PeChecksum(const uint8_t* file, size_t size, uint64_t checksumOffset) {
  // The CheckSum field counts as zero.
  auto byteAt = [&](size_t at) -> uint32_t {
    return at >= checksumOffset && at < checksumOffset + 4 ? 0 : file[at];
  };
  uint64_t sum = 0;
  for (size_t at = 0; at < size; at += 2) {
    // Adds the file as little-endian 16-bit words; the last byte of an odd-sized file is paired
    // with zero.
    sum += byteAt(at) | (at + 1 < size ? byteAt(at + 1) << 8 : 0);
    // Folds the carry back in after each word: 0xFFFF + 0x0003 = 0x10002 becomes 0x0002 + 1 = 3.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + size);
}

}  // namespace seal
